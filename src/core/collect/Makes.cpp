/*
 * Keeps one table of descriptions that ties each make to its recognition words, collector and
 * hang-up, and finds a unit's make from it. Both ReadUnitMake forms hand readMake a way to get
 * objects; it reads the system group, matches the description through RecogniseMake and, if that
 * names nothing, probes the presence objects. The hang-up adapters give differently shaped
 * requests one signature so that the table can hold them. Table order decides between competing
 * matches, and MakeNone's entry has to stay last.
 */
#include "collect/Makes.h"

#include "collect/AccelPppCollector.h"
#include "collect/AscendCollector.h"
#include "collect/CiscoCollector.h"
#include "collect/PattonCollector.h"
#include "collect/PortMasterCollector.h"
#include "collect/VersaNetCollector.h"
#include "hangup/Telnet.h"
#include "snmp/Snmp.h"

#include <algorithm>

namespace {

// Each instantiation is a plain function of one signature, so a description can hold the
// constructor of its collector. The caller owns the object returned.
template <typename Collector>
std::unique_ptr<CUnitCollector> collectorOf(const CUnitJob& job, CCollectorSink* sink,
                                            const std::atomic<bool>* cancel) {
    return std::make_unique<Collector>(job, sink, cancel);
}

// For requests that report only success or failure: every failure becomes SetFailed with an empty
// reason.
CHangUpResult ended(bool done) {
    return {done ? HangUpEnd::Done : HangUpEnd::SetFailed, {}};
}

// Unlike its neighbours, this request already returns a HangUpEnd, so it is passed on without
// ended().
CHangUpResult hangUpAscend(const CHangUpRequest& r) {
    return {HangUpAscendSession(r.session, r.host, r.snmp, r.timeoutMs, r.retries), {}};
}

// A telnet login with the credentials "password[:port]" resets the session's port (its modem
// text); SNMP is not used.
CHangUpResult hangUpPortMaster(const CHangUpRequest& r) {
    CHangUpResult result;
    const bool done = ResetPortMasterPort(r.host, r.password, r.modem, &result.reason) != 0;
    // A reason text is what tells a failed connect or login from a reset that did not work.
    // Success is tested first, so a text that comes with it does not change the outcome.
    result.end = done                       ? HangUpEnd::Done
                 : !result.reason.isEmpty() ? HangUpEnd::NoLogin
                                            : HangUpEnd::SetFailed;
    return result;
}

CHangUpResult hangUpPatton(const CHangUpRequest& r) {
    return ended(HangUpPatton(r.session, r.host, r.snmp, r.timeoutMs, r.retries));
}

CHangUpResult hangUpVersaNet(const CHangUpRequest& r) {
    return ended(HangUpVersaNet(r.session, r.host, r.snmp, r.timeoutMs, r.retries));
}

// The session is found by its modem and service texts; r.session is not used.
CHangUpResult hangUpCisco(const CHangUpRequest& r) {
    return ended(
        HangUpCisco(r.modem, r.service, r.host, r.snmp, r.timeoutMs, r.retries, r.debugLog));
}

CHangUpResult hangUpAccelPpp(const CHangUpRequest& r) {
    return ended(HangUpAccelPpp(r.session, r.user, r.host, r.snmp, r.timeoutMs, r.retries));
}

// An accel-ppp session's row index: the session id as a string index (its length, then its
// character codes).
QString accelPppIndex(const QString& sid) {
    // "ab12" gives "4.97.98.49.50". There is no leading dot, since the column text for this make
    // ends in one.
    const QByteArray bytes = sid.toLatin1();
    QString index = QString::number(bytes.size());
    for (const char c : bytes)
        index += '.' + QString::number(uchar(c));
    return index;
}

// Every make, in the order its words are tested. Adding a make is its code in UnitMake, one
// description here and its collector (and, for the desktop's hang-up, a line of its messages).
QList<CMakeDescription> describeMakes() {
    // Each entry starts from an empty description, so no field carries over from the make before
    // it.
    QList<CMakeDescription> makes;
    CMakeDescription d;

    d = {};
    d.make = MakePortMaster;
    d.name = "PortMaster";
    d.displayName = "Livingston";
    d.words = {QStringLiteral("Livingston"), QStringLiteral("Lucent")};
    d.collector = collectorOf<CPortMasterCollector>;
    d.hangUp = hangUpPortMaster;
    makes.append(d);

    d = {};
    d.make = MakeAscend;
    d.name = d.displayName = "Ascend";
    d.words = {QStringLiteral("Ascend")};
    d.collector = collectorOf<CAscendCollector>;
    d.hangUp = hangUpAscend;
    d.userColumn = QStringLiteral(".1.3.6.1.4.1.529.12.3.1.4.");
    makes.append(d);

    d = {};
    d.make = MakePatton;
    d.name = d.displayName = "Patton";
    d.words = {QStringLiteral("Patton")};
    d.collector = collectorOf<CPattonCollector>;
    d.hangUp = hangUpPatton;
    d.userColumn = QStringLiteral(".1.3.6.1.4.1.1768.5.100.1.56.");
    makes.append(d);

    d = {};
    d.make = MakeVersaNet;
    d.name = d.displayName = "VersaNet";
    d.words = {QStringLiteral("ISP Accelerator")};
    d.collector = collectorOf<CVersaNetCollector>;
    d.hangUp = hangUpVersaNet;
    d.userColumn = QStringLiteral(".1.3.6.1.4.1.2180.27.1.1.3.");
    makes.append(d);

    d = {};
    d.make = MakeCisco;
    d.name = d.displayName = "Cisco";
    d.words = {QStringLiteral("Cisco")};
    d.collector = collectorOf<CCiscoCollector>;
    d.hangUp = hangUpCisco;
    makes.append(d);

    // Recognised, but nothing is read from a 3Com unit and it has no hang-up.
    d = {};
    // Without a collector or hangUp these members stay empty, so callers have to test them before
    // use. With firstWordRule off, MakeRule::FirstWord does not report this make.
    d.make = MakeThreeCom;
    d.name = "ThreeCom";
    d.displayName = "3Com";
    d.words = {QStringLiteral("3COM")};
    d.firstWordRule = false;
    makes.append(d);

    // accel-ppp runs on a host whose system group names only the host: its own objects say it
    // is there.
    d = {};
    d.make = MakeAccelPpp;
    d.name = "AccelPpp";
    d.displayName = "accel-ppp";
    // There are no words here, so RecogniseMake cannot return this make; only the presence read in
    // readMake can.
    d.presenceOid = CAccelPppCollector::presenceOid();
    d.collector = collectorOf<CAccelPppCollector>;
    d.hangUp = hangUpAccelPpp;
    d.userColumn = CAccelPppCollector::tableEntryOid() + QStringLiteral(".3.");
    d.sessionIndex = accelPppIndex;
    makes.append(d);

    d = {};
    // MakeDescription falls back to the last entry, so new makes go above this one.
    d.make = MakeNone;
    d.firstWordRule = false;
    makes.append(d);
    return makes;
}

// Reads the system objects with get, then the presence objects while the description names
// no make.
UnitMake readMake(const std::function<CSnmpResult(oid_var* items, int count)>& get,
                  const CSystemObjects& objects, MakeRule rule, const std::atomic<bool>* cancel,
                  CSnmpResult* read, const std::function<bool(bool)>& afterRead) {
    // Checked before each request; one that is already under way is left to get itself.
    const auto cancelled = [cancel] { return cancel && cancel->load(); };
    QString descr;
    oid_var items[5];
    int count = 0;
    const struct {
        const char* oid;
        // The description is always requested, into a local when the caller does not want it, so
        // items[0] is the description whichever other pointers are null.
        QString* value;
    } wanted[] = {{".1.3.6.1.2.1.1.1.0", objects.descr ? objects.descr : &descr},
                  {".1.3.6.1.2.1.1.3.0", objects.upTime},
                  {".1.3.6.1.2.1.1.4.0", objects.contact},
                  {".1.3.6.1.2.1.1.5.0", objects.name},
                  {".1.3.6.1.2.1.1.6.0", objects.location}};
    for (const auto& w : wanted)
        if (w.value)
            items[count++] = {QString::fromLatin1(w.oid), w.value};
    const CSnmpResult got =
        cancelled() ? CSnmpResult{CSnmpResult::Kind::Cancelled} : get(items, count);
    const bool ok = got.ok();
    // Stored before afterRead runs, so the callback can already look at the result. Later presence
    // reads do not change it.
    if (read)
        *read = got;
    // afterRead is told of failures too. Returning false skips the presence reads, but a make
    // named by the description is still returned.
    const bool goOn = !afterRead || afterRead(ok);
    if (!ok)
        return MakeNone;
    UnitMake make = RecogniseMake(*items[0].value, rule);
    if (!goOn)
        return make;
    for (const CMakeDescription& d : MakeDescriptions()) {
        if (make != MakeNone || d.presenceOid.isEmpty())
            continue;
        QString value;
        oid_var presence{d.presenceOid, &value};
        // Each object is asked for in its own get, so a unit lacking one does not spoil the
        // others. A failed or empty answer counts as absent, and the first one present settles the
        // make.
        if (!cancelled() && get(&presence, 1).ok() && !value.isEmpty())
            make = d.make;
    }
    return make;
}

} // namespace

// Built on the first call and unchanged afterwards. The language makes that initialisation safe
// across threads, and references into the list stay valid while the program runs.
const QList<CMakeDescription>& MakeDescriptions() {
    static const QList<CMakeDescription> makes = describeMakes();
    return makes;
}

// Never fails: a code without an entry gets MakeNone's description.
const CMakeDescription& MakeDescription(UnitMake make) {
    const QList<CMakeDescription>& makes = MakeDescriptions();
    for (const CMakeDescription& d : makes)
        if (d.make == make)
            return d;
    return makes.last(); // MakeNone's
}

// Words are matched anywhere in the text and case-sensitively. FirstWord takes the first matching
// entry of the table, not the word that stands first in the text; under another rule the last
// match wins. A text with both "Lucent" and "Ascend" thus gives MakePortMaster under FirstWord and
// MakeAscend otherwise.
UnitMake RecogniseMake(const QString& sysDescr, MakeRule rule) {
    UnitMake make = MakeNone;
    for (const CMakeDescription& d : MakeDescriptions()) {
        if (rule == MakeRule::FirstWord && !d.firstWordRule)
            continue;
        const bool named = std::any_of(d.words.cbegin(), d.words.cend(),
                                       [&](const QString& w) { return sysDescr.contains(w); });
        if (!named)
            continue;
        make = d.make;
        if (rule == MakeRule::FirstWord)
            break;
    }
    return make;
}

// All gets, presence reads included, go through the caller's session.
UnitMake ReadUnitMake(CSnmpSession& session, const CSystemObjects& objects, MakeRule rule,
                      const std::atomic<bool>* cancel, CSnmpResult* read,
                      const std::function<bool(bool)>& afterRead) {
    return readMake(
        [&session](oid_var* items, int count) { return SnmpGet(session, items, count); }, objects,
        rule, cancel, read, afterRead);
}

UnitMake ReadUnitMake(const QString& host, const CSnmpCredentials& snmp, int timeoutMs, int retries,
                      const CSystemObjects& objects, MakeRule rule, const std::atomic<bool>* cancel,
                      CSnmpResult* read, const std::function<bool(bool)>& afterRead) {
    return readMake(
        [&](oid_var* items, int count) {
            // Timeout and retries apply to each get separately, so a unit that needs presence
            // reads can take several times as long. Capturing by reference is sound because
            // readMake calls this only before it returns.
            return SnmpGet(items, count, host, snmp, timeoutMs, retries);
        },
        objects, rule, cancel, read, afterRead);
}
