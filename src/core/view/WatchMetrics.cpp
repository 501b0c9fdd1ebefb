/*
 * Renders one run's results as metric families, each a HELP and TYPE pair followed by its samples.
 * Text first builds the label sets for the group and for each unit, then appends the families in a
 * fixed order: sessions and unit figures, run totals, and last the accounting and flapping figures
 * when they were gathered. Group, alias and host texts pass through LabelValue before they enter a
 * label. Nothing in the struct is changed, so the caller fills its fields first.
 */
#include "view/WatchMetrics.h"

#include <functional>

namespace {

// Must come before the samples of its family, and once per name. The help text goes in unescaped,
// so it may hold no backslash or line feed.
void family(QByteArray& out, const char* name, const char* type, const char* help) {
    out += QByteArray("# HELP ") + name + ' ' + help + '\n';
    out += QByteArray("# TYPE ") + name + ' ' + type + '\n';
}

QByteArray number(double value) {
    // Fifteen digits keep a Unix time with its milliseconds whole: 1700000000.123 needs thirteen,
    // while the default of six would print 1.7e+09.
    return QByteArray::number(value, 'g', 15);
}

} // namespace

QString CWatchMetrics::LabelValue(const QString& text) {
    QString out;
    out.reserve(text.size());
    // One pass over the input, so a backslash that was just added is not escaped again: a"b
    // becomes a\"b.
    for (const QChar ch : text) {
        if (ch == '\\')
            out += QLatin1String("\\\\");
        else if (ch == '"')
            out += QLatin1String("\\\"");
        else if (ch == '\n')
            out += QLatin1String("\\n");
        else
            out += ch;
    }
    return out;
}

QByteArray CWatchMetrics::Text() const {
    const QByteArray g = "group=\"" + LabelValue(group).toUtf8() + '"';
    // Runs parallel to units: labels.at(i) belongs to units.at(i). A unit without an alias is
    // labelled with its host in both places.
    QList<QByteArray> labels;
    for (const CUnitPoll& u : units)
        labels << g + ",unit=\"" + LabelValue(u.alias.isEmpty() ? u.host : u.alias).toUtf8() +
                      "\",host=\"" + LabelValue(u.host).toUtf8() + '"';
    QByteArray out;
    const auto perUnit = [&](const char* name, const char* type, const char* help,
                             const std::function<QByteArray(const CUnitPoll&)>& value) {
        family(out, name, type, help);
        for (int i = 0; i < units.size(); ++i) {
            const QByteArray v = value(units.at(i));
            // An empty value leaves out this unit's sample, but the family's HELP and TYPE lines
            // are still written.
            if (!v.isEmpty())
                out += QByteArray(name) + '{' + labels.at(i) + "} " + v + '\n';
        }
    };
    family(out, "quorvia_group_sessions", "gauge", "Sessions in the list after the last run.");
    out += "quorvia_group_sessions{" + g + "} " + QByteArray::number(sessions) + '\n';
    perUnit("quorvia_unit_sessions", "gauge", "Sessions read from the unit in the last run.",
            [](const CUnitPoll& u) { return QByteArray::number(u.sessions); });
    perUnit("quorvia_unit_up", "gauge", "1 when the unit answered in the last run, else 0.",
            [](const CUnitPoll& u) {
                // Incomplete counts as up because the unit did answer, but not as complete below:
                // such a unit shows up 1 and complete 0.
                const bool up = u.state == CUnitPoll::State::Answering ||
                                u.state == CUnitPoll::State::Slow ||
                                u.state == CUnitPoll::State::Incomplete;
                return QByteArray(up ? "1" : "0");
            });
    perUnit("quorvia_unit_complete", "gauge",
            "1 when the unit's session table was read whole in the last run, else 0.",
            [](const CUnitPoll& u) {
                const bool whole =
                    u.state == CUnitPoll::State::Answering || u.state == CUnitPoll::State::Slow;
                return QByteArray(whole ? "1" : "0");
            });
    // Milliseconds are divided as doubles, so 2500 gives 2.5 and not 2.
    perUnit("quorvia_unit_poll_duration_seconds", "gauge", "How long the unit's last poll took.",
            [](const CUnitPoll& u) { return number(double(u.durationMs) / 1000.0); });
    perUnit("quorvia_unit_snmp_requests", "gauge", "SNMP requests sent in the unit's last poll.",
            [](const CUnitPoll& u) { return QByteArray::number(u.requests); });
    perUnit("quorvia_unit_snmp_timeouts", "gauge",
            "SNMP requests of the unit's last poll that got no answer after every retry.",
            [](const CUnitPoll& u) { return QByteArray::number(u.timeouts); });
    perUnit("quorvia_unit_snmp_retries", "gauge", "SNMP retries sent in the unit's last poll.",
            [](const CUnitPoll& u) { return QByteArray::number(u.retries); });
    perUnit("quorvia_unit_last_success_timestamp_seconds", "gauge",
            "When a poll of the unit last answered (Unix time); absent when it never did.",
            [](const CUnitPoll& u) {
                // Returning nothing makes perUnit skip the sample; a 0 would read as an answer in
                // 1970.
                return u.lastAnswered.isValid()
                           ? number(double(u.lastAnswered.toMSecsSinceEpoch()) / 1000.0)
                           : QByteArray();
            });
    // How each unit is asked, as labels of a constant 1 (no secret is among them).
    family(out, "quorvia_unit_snmp_info", "gauge",
           "The unit's SNMP version and security level, as labels; the value is always 1.");
    // Written out by hand because perUnit has no place for the two extra labels.
    for (int i = 0; i < units.size(); ++i) {
        const CUnitPoll& u = units.at(i);
        // a community is no security: SNMPv1 and SNMPv2c are noAuthNoPriv
        const CSnmpCredentials::Level level = u.version == CSnmpCredentials::Version::V3
                                                  ? u.level
                                                  : CSnmpCredentials::Level::NoAuthNoPriv;
        out += "quorvia_unit_snmp_info{" + labels.at(i) + ",version=\"" +
               CSnmpCredentials::VersionText(u.version).toUtf8() + "\",security_level=\"" +
               CSnmpCredentials::LevelText(level).toUtf8() + "\"} 1\n";
    }
    family(out, "quorvia_run_duration_seconds", "gauge", "How long the last run took.");
    out += "quorvia_run_duration_seconds{" + g + "} " + number(double(runMs) / 1000.0) + '\n';
    family(out, "quorvia_run_timestamp_seconds", "gauge", "When the last run ended (Unix time).");
    out += "quorvia_run_timestamp_seconds{" + g + "} " +
           number(double(finished.toMSecsSinceEpoch()) / 1000.0) + '\n';
    family(out, "quorvia_run_success", "gauge", "1 when the last run succeeded, else 0.");
    out += "quorvia_run_success{" + g + "} " + (lastRunOk ? "1" : "0") + '\n';
    family(out, "quorvia_runs_total", "counter", "Runs since the watcher started.");
    out += "quorvia_runs_total{" + g + "} " + QByteArray::number(runs) + '\n';
    family(out, "quorvia_hangup_sessions", "gauge",
           "Sessions the automatic hang-up pass ended in the last run.");
    out += "quorvia_hangup_sessions{" + g + "} " + QByteArray::number(hungUp) + '\n';
    // Without a check these families are absent altogether, so a missing figure can be told from a
    // real 0.
    if (accountingChecked) {
        family(out, "quorvia_accounting_check_success", "gauge",
               "1 when the accounting database was read for the last run's check, else 0.");
        out += "quorvia_accounting_check_success{" + g + "} " + (accountingOk ? "1" : "0") + '\n';
        // The member pointer picks which count is printed. The checked units are a list of their
        // own that need not match units, so their labels are built here and not taken from labels.
        // With an empty list only the HELP and TYPE lines appear.
        const auto perChecked = [&](const char* name, const char* help,
                                    int AccountingUnit::*value) {
            family(out, name, "gauge", help);
            for (const AccountingUnit& u : accounting)
                out += QByteArray(name) + '{' + g + ",unit=\"" +
                       LabelValue(u.alias.isEmpty() ? u.host : u.alias).toUtf8() + "\",host=\"" +
                       LabelValue(u.host).toUtf8() + "\"} " + QByteArray::number(u.*value) + '\n';
        };
        perChecked("quorvia_ghost_sessions",
                   "Open accounting records of the unit whose sessions it no longer has.",
                   &AccountingUnit::ghosts);
        perChecked("quorvia_unaccounted_sessions",
                   "Sessions on the unit without an open accounting record.",
                   &AccountingUnit::unaccounted);
    }
    // A count of 0 is still reported; only a negative one, meaning no history is kept, drops the
    // family.
    if (flappingUsers >= 0) {
        family(out, "quorvia_flapping_users", "gauge",
               "Users who started more sessions than allowed within the window, from the "
               "session history.");
        out += "quorvia_flapping_users{" + g + "} " + QByteArray::number(flappingUsers) + '\n';
    }
    return out;
}
