#pragma once

#include "view/SessionList.h"

#include <QAbstractTableModel>

// The session list of a window as a table model: the list's columns and rows as they stand,
// the row's icon in the first column and the cell text (cut short) as its tooltip.
class CSessionModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CSessionModel(CSessionList* list, QObject* parent = nullptr);

    // The list is about to change wholesale, and has changed (rebuild, sort, columns).
    void beginRebuild() { beginResetModel(); }
    void endRebuild() { endResetModel(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Tooltips show at most this many characters of a cell.
    static constexpr int kTipLength = 79;

private:
    CSessionList* m_list;
};
