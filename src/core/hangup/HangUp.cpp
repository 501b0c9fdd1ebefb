/*
 * Ends a single session on an access unit through SNMP sets, with the object and the sequence of
 * requests chosen by the unit's make. Some makes take one set, while others need a read or a first
 * set whose success decides whether the next request is sent. Two helpers take composite session
 * and modem texts apart into the index parts those objects need. The current user of a session can
 * also be read back, so that a reused session number does not cost someone else the connection. No
 * state is kept between calls, and a failed step ends the sequence.
 */
#include "hangup/HangUp.h"

#include "app/TextConvert.h"
#include "collect/Makes.h"
#include "snmp/Snmp.h"

#include <algorithm>

namespace {

// One INTEGER set of one object; the value text is a copy, as the set replaces it with the
// agent's echo.
int SetInteger(const QString& oid, const QString& value, const QString& host,
               const CSnmpCredentials& snmp, int timeoutMs, int retries) {
    QString text = value;
    oid_var item[] = {{oid, &text}};
    return SnmpSet(1, item, 1, host, snmp, timeoutMs, retries).ok();
}

// The match is exact, so a text of blanks does not count as missing; ReadSessionUser trims its
// session before asking.
bool IsMissing(const QString& text) {
    return text.isEmpty() || text == QLatin1String("N/A");
}

} // namespace

// The user is compared without regard to case or surrounding blanks. A read that fails also stops
// the hang-up, unlike in SessionUserChangedText, where it yields no objection.
int HangUpAccelPpp(const QString& session, const QString& user, const QString& host,
                   const CSnmpCredentials& snmp, int timeoutMs, int retries) {
    if (IsMissing(session))
        return 0;
    QString now;
    if (!ReadSessionUser(MakeAccelPpp, session, host, snmp, timeoutMs, retries, &now) ||
        now.trimmed().compare(user.trimmed(), Qt::CaseInsensitive) != 0)
        return 0;
    QString sid = session;
    oid_var item[] = {{QStringLiteral(".1.3.6.1.4.1.8072.100.3.1.1.0"), &sid}};
    return SnmpSet(0, item, 1, host, snmp, timeoutMs, retries).ok();
}

// The session number only finds the index; the set goes to the index the unit returned. If session
// 1234 answers 17, the object set ends in .17.
HangUpEnd HangUpAscendSession(const QString& session, const QString& host,
                              const CSnmpCredentials& snmp, int timeoutMs, int retries) {
    QString index;
    oid_var get[] = {{QStringLiteral(".1.3.6.1.4.1.529.12.3.1.2.") + session, &index}};
    if (!SnmpGet(get, 1, host, snmp, timeoutMs, retries).ok())
        return HangUpEnd::ReadFailed;
    return SetInteger(QStringLiteral(".1.3.6.1.4.1.529.12.2.1.2.") + index, QStringLiteral("1"),
                      host, snmp, timeoutMs, retries)
               ? HangUpEnd::Done
               : HangUpEnd::SetFailed;
}

// The session number is used directly as the last part of the object, with no read before it.
int HangUpPatton(const QString& session, const QString& host, const CSnmpCredentials& snmp,
                 int timeoutMs, int retries) {
    return SetInteger(QStringLiteral(".1.3.6.1.4.1.1768.5.100.1.3.") + session,
                      QStringLiteral("10"), host, snmp, timeoutMs, retries);
}

// Only the first dot divides: "3.17" gives "3" and "17", and "3.17.2" gives "3" and "17.2".
void SplitVersaNetSession(const QString& session, QString* first, QString* second) {
    const qsizetype dot = session.indexOf('.');
    *first = dot < 0 ? QString() : session.left(dot);
    *second = dot < 0 ? QString() : session.mid(dot + 1);
}

int HangUpVersaNet(const QString& session, const QString& host, const CSnmpCredentials& snmp,
                   int timeoutMs, int retries) {
    if (IsMissing(session))
        return 0;
    QString first, second;
    SplitVersaNetSession(session, &first, &second);
    // Empty parts go out as 0, the way the set converts any text without digits.
    oid_var select[] = {{QStringLiteral(".1.3.6.1.4.1.2180.1.5.2"), &first},
                        {QStringLiteral(".1.3.6.1.4.1.2180.1.5.3"), &second}};
    // The trigger below carries no session number, so it must not go out unless this set has named
    // the call; otherwise it would act on whatever the two objects held before.
    if (!SnmpSet(1, select, 2, host, snmp, timeoutMs, retries).ok())
        return 0;
    return SetInteger(QStringLiteral(".1.3.6.1.4.1.2180.1.5.1"), QStringLiteral("1"), host, snmp,
                      timeoutMs, retries);
}

// Both results are cleared first, so a return of 0 leaves them empty and never holding an earlier
// row's values.
int SplitCiscoModem(const QString& modem, QString* slot, QString* port) {
    slot->clear();
    port->clear();
    if (IsMissing(modem))
        return 0;
    const qsizetype plus = modem.indexOf('+');
    if (plus < 0)
        return 0;
    // "[1:23] + [...]": the modem part sits between the opening bracket and the "] " before
    // the "+". A "+" too early to leave room for it gives an empty part.
    const qsizetype length = plus - 3;
    // For "[1:23] + [2:4]" the "+" is at 7, the length is 4 and the part is "1:23", giving slot 1
    // and port 23. The length is checked because mid() takes a negative one as the whole rest of
    // the text.
    const QString part = length > 0 ? TrimBlanks(modem.mid(1, length)) : QString();
    const qsizetype colon = part.indexOf(':');
    if (colon < 0)
        return 0;
    *slot = part.left(colon);
    *port = part.mid(colon + 1);
    return 1;
}

int HangUpCisco(const QString& modem, const QString& service, const QString& host,
                const CSnmpCredentials& snmp, int timeoutMs, int retries,
                const std::function<void(const QString&)>& debugLog) {
    if (service == QLatin1String("Digital")) {
        if (debugLog)
            debugLog(QStringLiteral("Cannot Terminate Digital Cisco Calls"));
        return 0;
    }
    QString slot, port;
    if (!SplitCiscoModem(modem, &slot, &port))
        return 0;
    const QString oid = QStringLiteral(".1.3.6.1.4.1.9.9.47.1.3.2.1.4.") + slot + '.' + port;
    // Both sets go to the same object, and their order matters. The 2 is sent only after the 1 was
    // accepted, and the hang-up counts only when both were.
    if (!SetInteger(oid, QStringLiteral("1"), host, snmp, timeoutMs, retries))
        return 0;
    return SetInteger(oid, QStringLiteral("2"), host, snmp, timeoutMs, retries);
}

// On a return of 0 *user is left as it was, so callers must look at the result before they use it.
int ReadSessionUser(UnitMake make, const QString& session, const QString& host,
                    const CSnmpCredentials& snmp, int timeoutMs, int retries, QString* user) {
    const CMakeDescription& d = MakeDescription(make);
    if (d.userColumn.isEmpty())
        return 0;
    if (IsMissing(session.trimmed()))
        return 0;
    QString now;
    // Some makes index their table by something other than the plain session number and supply a
    // function to convert it. The index is joined to the column with nothing between, so the dot
    // must come from one of the two.
    const QString index = d.sessionIndex ? d.sessionIndex(session.trimmed()) : session.trimmed();
    oid_var item[] = {{d.userColumn + index, &now}};
    if (!SnmpGet(item, 1, host, snmp, timeoutMs, retries).ok())
        return 0;
    *user = now;
    return 1;
}

QString SessionUserChangedText(UnitMake make, const QString& session, const QString& listedUser,
                               const QString& host, const CSnmpCredentials& snmp, int timeoutMs,
                               int retries) {
    QString now;
    // Empty text therefore does not prove that the user is unchanged; it also covers a unit that
    // gave no answer.
    if (!ReadSessionUser(make, session, host, snmp, timeoutMs, retries, &now))
        return {};
    if (now.trimmed().compare(listedUser.trimmed(), Qt::CaseInsensitive) == 0)
        return {};
    // The three texts are filled in by one arg() call, so a "%1" inside a user name is not taken
    // for a place marker.
    return QStringLiteral("Not hung up: session %1 now belongs to %2, not %3")
        .arg(session.trimmed(), now.trimmed().isEmpty() ? QStringLiteral("no user") : now.trimmed(),
             listedUser.trimmed());
}
