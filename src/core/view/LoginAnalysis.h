#pragma once

class CSessionList;
class CSessionTable;
struct CListSettings;

// The marks of the session list: digital customers and excessive users per table row while
// the list is built, and afterwards multiple logins of one user, with the channels of one
// login folded into a single row. Folding works on the list; the table keeps every channel.
class CLoginAnalysis {
public:
    // Icon of a table row by the digital-customer and excessive-user rules. The modem entry
    // is read as it stands; the rebuild has made a missing one good first.
    static int RowIcon(const CSessionTable& table, int row, const CListSettings& settings);

    // Marks every two rows of one user (trimmed, non-empty, not "N/A") with the multiple-logins
    // icon and, with "Combined" on and an "IP Address" column, folds a row into the first row of
    // the same login (same address, or one of them 000.000.000.000): speeds add up, the greater
    // elapsed text stays, and the folded row leaves the list. The first row in list order
    // survives, so the sort before this decides which one carries the sums.
    static void FindDualLogins(CSessionList& list, const CListSettings& settings);

    // Three-way comparison of two row indexes for the removal list.
    static int CompareUINT(unsigned a, unsigned b);
};
