#pragma once

#include <QStringList>
#include <QWidget>

class QTreeWidget;

// The one free-standing window that lists what the system reads of every session window
// brought back: blocks of six rows, the newest block first.
class CSystemInformation : public QWidget {
    Q_OBJECT
public:
    explicit CSystemInformation(QWidget* parent = nullptr);

    // Puts a block at the top: the five fields and values of a read, then its separator row.
    void AddBlock(const QStringList& fields, const QStringList& values);
    void Clear();
    int rowCount() const;
    QString field(int row) const;
    QString data(int row) const;
    QTreeWidget* list() const { return m_pList; }
    // The selected rows in list order: field, a tab and the data, each row ending in CR LF.
    QString SelectedRowsText() const;

    // Sizes the columns to their contents (and headers), from the given column on.
    void AutoSizeColumns(int first);
    // The size that shows the newest block whole (both columns, every row), within most of
    // the screen; the window grows to it when a block comes, until the user sizes it.
    QSize sizeForNewestBlock() const;

Q_SIGNALS:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTreeWidget* m_pList;
    int m_nContentWidth = 0; // the columns' widths as AutoSizeColumns last made them
    QSize m_autoSize; // the size last set here; another means the user (or a saved one) chose
};
