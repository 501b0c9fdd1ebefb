#pragma once

#include "view/SessionList.h"

#include <QString>
#include <QStringList>

// The session window's filter: the text the operator types. It matches, without regard to
// case and taken literally, any cell of a row; "Column:text" matches only under that column,
// named by its header text or its "Columns" key ("Alias:pop3", "IP Address:10.1.",
// "IpAddress:10.1."). A text whose part before the first ":" names no column is plain text,
// so "00:12" still finds a time.
class CRowFilter {
public:
    void setText(const QString& text);
    QString text() const { return m_text; }
    bool isActive() const { return !m_text.isEmpty(); }

    // The column the text names (a catalogue header text), or empty for plain text.
    QString columnName() const { return m_column; }

    // Whether the list's row is shown under this filter.
    bool accepts(const CSessionList& list, int row) const;

    // The header text of a column named by its header text or its "Columns" key, without
    // regard to case; empty when the name is no column of the list.
    static QString ColumnByName(const QString& name);
    // The column names known: the thirteen header texts, in catalogue order.
    static const QStringList& CatalogueHeaders();

private:
    QString m_text;
    QString m_column; // empty: any column
    QString m_needle;
};
