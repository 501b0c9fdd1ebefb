#pragma once

#include <QComboBox>

// An editable drop-down box that completes what is typed to the first entry beginning with
// it, without regard to case, with the completed part selected so that typing on replaces
// it. Delete and Backspace do not complete, so that a completion can be taken back.
class CComboBoxExt : public QComboBox {
    Q_OBJECT
public:
    explicit CComboBoxExt(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void noteKey(const QKeyEvent* e);
    void OnEditUpdate(const QString& typed);

    bool m_bAutoComplete = true;
    int m_nCaret = 0;
};
