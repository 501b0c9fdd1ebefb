/*
 * Shows the polls of a group's units as lines of a tree widget. Update gets the whole picture at
 * each call: it first merges the group's units and the polls into one ordered list, then drops the
 * old items and builds new ones, so no line carries anything over from the call before. stateOf
 * reads its answer back from the items and so tells what the last Update showed.
 */
#include "session/UnitsPane.h"

#include <algorithm>

#include "collect/UnitType.h"

#include <QHeaderView>

CUnitsPane::CUnitsPane(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("unitsPane"));
    setAccessibleName(QStringLiteral("Units"));
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setHeaderLabels({QStringLiteral("Unit"), QStringLiteral("Host"), QStringLiteral("SNMP"),
                     QStringLiteral("Make"), QStringLiteral("Sessions"),
                     QStringLiteral("Poll (ms)"), QStringLiteral("Time-outs"),
                     QStringLiteral("Retries"), QStringLiteral("Last answer"),
                     QStringLiteral("State")});
    header()->setStretchLastSection(true);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The call without a column sets the mode of every section, so the exception for the state
    // column has to come after it.
    header()->setSectionResizeMode(ColState, QHeaderView::Stretch);
}

namespace {

QColor stateColour(CUnitPoll::State state) {
    switch (state) {
    case CUnitPoll::State::Answering:
        return QColor(0x1b, 0x7f, 0x2a);
    case CUnitPoll::State::Slow:
    case CUnitPoll::State::Incomplete:
        return QColor(0xb0, 0x6a, 0x00);
    case CUnitPoll::State::Unreachable:
        return QColor(0xc0, 0x10, 0x10);
    // Leaves the switch for the grey below, which also serves a value that no case names.
    case CUnitPoll::State::NotRead:
        break;
    }
    return QColor(0x60, 0x60, 0x60);
}

} // namespace

void CUnitsPane::Update(const QList<CUnitPoll>& polls,
                        const QList<QPair<QString, QString>>& units) {
    // Lines in the group's file order; a poll of a unit no longer in the file still shows.
    QList<CUnitPoll> lines;
    QList<bool> polled;
    for (const auto& unit : units) {
        auto it = std::find_if(polls.cbegin(), polls.cend(),
                               [&](const CUnitPoll& p) { return p.alias == unit.first; });
        if (it != polls.cend()) {
            lines << *it;
            polled << true;
        } else {
            CUnitPoll p;
            p.alias = unit.first;
            p.host = unit.second;
            lines << p;
            polled << false;
        }
    }
    for (const CUnitPoll& p : polls) {
        if (std::none_of(units.cbegin(), units.cend(),
                         [&](const auto& u) { return u.first == p.alias; })) {
            lines << p;
            polled << true;
        }
    }
    // Deletes the old items, so a pointer to a line must not be kept across an Update.
    clear();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const CUnitPoll& p = lines.at(i);
        auto* item = new QTreeWidgetItem(this);
        item->setText(ColAlias, p.alias);
        item->setText(ColHost, p.host);
        // A unit without a poll keeps these cells blank, because a 0 under "Sessions" would read
        // as a poll that found none.
        if (polled.at(i)) {
            // How the unit was asked, without its user: "SNMPv1", "SNMPv3 authPriv".
            CSnmpCredentials asked;
            asked.version = p.version;
            asked.level = p.level;
            item->setText(ColSnmp, asked.describe());
            item->setText(ColMake, p.make ? UnitMakeName(p.make) : QStringLiteral("-"));
            item->setText(ColSessions, QString::number(p.sessions));
            item->setText(ColDuration, QString::number(p.durationMs));
            item->setText(ColTimeouts, QString::number(p.timeouts));
            item->setText(ColRetries, QString::number(p.retries));
        }
        item->setText(ColLastAnswer, p.lastAnswered.isValid()
                                         ? p.lastAnswered.toLocalTime().toString(
                                               QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                         : QStringLiteral("never"));
        item->setText(ColState, UnitPollStateText(p.state));
        item->setForeground(ColState, stateColour(p.state));
        QFont bold = item->font(ColState);
        bold.setBold(p.state != CUnitPoll::State::Answering);
        item->setFont(ColState, bold);
        // Why a unit gave no sessions, as the status line names it, then what it last said.
        QStringList why;
        if (polled.at(i))
            why << UnitProblemText(p);
        why << p.text;
        // Either text may be empty; without this the join would put a blank line in the tool tip.
        why.removeAll(QString());
        if (!why.isEmpty())
            item->setToolTip(ColState, why.join('\n'));
        // Counts on the enum keeping the four number columns, from ColSessions to ColRetries, next
        // to each other.
        for (int c = ColSessions; c <= ColRetries; ++c)
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
}

QString CUnitsPane::stateOf(const QString& alias) const {
    for (int i = 0; i < topLevelItemCount(); ++i) {
        if (topLevelItem(i)->text(ColAlias) == alias)
            return topLevelItem(i)->text(ColState);
    }
    return {};
}
