#pragma once

#include "collect/HostLookup.h"
#include "view/ListSettings.h"
#include "view/RowMarks.h"
#include "view/SessionList.h"

#include <QString>

#include <functional>

class CHostParams;
class CQuorviaDoc;

// What a rebuild gives the caller to show.
struct CRebuildResult {
    int rowCount = 0;         // sessions in the table
    bool sizeColumns = false; // the table has rows: size the columns (to their contents when
                              // the document's m_bAutoSize is on, else to the saved widths)
    QString windowStatus;     // for the window's first status pane
    QString mainStatus;       // for the main window's first status pane
};

// The session list of one session window and how it is rebuilt from the document's table.
// The desktop window shows `list`; the command line prints it.
class CSessionView {
public:
    CSessionList list;
    // Marks from outside the table that the next rebuild gives its rows: a row is unaccounted
    // by its unit's alias, session and user as the table holds them, flapping by its user as
    // the list shows it.
    CRowMarks marks;

    // Status texts of a rebuild ("Resolving: [address]") go here.
    void setStatusHandler(std::function<void(const QString&)> handler) {
        m_status = std::move(handler);
    }
    // The reverse look-up behind the "IP Address" column's host names.
    void setReverseLookup(ReverseLookupFn lookup) { m_lookup = std::move(lookup); }

    // Rebuilds the list from the document's table after a completion or for a redraw: applies
    // the document's pending column change, makes one row per table row with its icon, in the
    // reverse of the table's order, then (when there are rows) sorts with "AutoSort" on and
    // marks multiple logins. Missing and empty entries of the list's columns, and of the modem
    // column that decides the icon, become "N/A" in the table too (an empty user name stays
    // empty); host names looked up are stored in m_csaHostName.
    // While a run goes on, call it under the worker's table lock.
    //
    // The automatic exports and the tray animation are the caller's, after this returns: only
    // on the completion that ends a run (the worker's completion signal says so; its busy flag
    // may already be clear when an earlier completion is handled) and never for a redraw.
    CRebuildResult Rebuild(CQuorviaDoc& doc, const CListSettings& settings);

    // Turns the host bar's host text into the address a run polls, when the host bar says it
    // must be resolved again: a text starting with a letter is looked up (":port" kept), any
    // other is the address itself. 1 on success; 0 after "Host Not defined in DNS". The
    // resolver (LookUpHost when none is given) returns "NONE" for a name it
    // cannot find.
    static int ResolveAddress(CHostParams& hostParams,
                              const std::function<QString(const QString&)>& resolve = {});

private:
    int rowMarks(const CQuorviaDoc& doc, int row) const;
    QString hostNameCell(CQuorviaDoc& doc, int row, const QString& address);

    std::function<void(const QString&)> m_status;
    ReverseLookupFn m_lookup = ReverseLookupName;
};
