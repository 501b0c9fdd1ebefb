#pragma once

#include <QList>
#include <QStringList>

class CSessionList;

enum class PrintAlign { Left, Center, Right };

// What is printed: the list's header titles with their alignment and its rows of cells.
struct CPrintTable {
    QStringList titles;
    QList<PrintAlign> aligns; // per column; a missing entry is left-aligned
    QList<QStringList> rows;  // a short row has empty cells
    PrintAlign align(int column) const {
        return column < aligns.size() ? aligns.at(column) : PrintAlign::Left;
    }
    // The session list as the window shows it: the first column left-aligned, the others
    // centred.
    static CPrintTable fromList(const CSessionList& list);
};
