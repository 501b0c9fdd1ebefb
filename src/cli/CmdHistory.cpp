// who and history: look-ups in the session history; and the recording of runs into it for
// view/group --history and watch, with the users who keep reconnecting told and mailed.
#include "CliCommon.h"

#include "app/SettingsStore.h"
#include "history/FlapNotice.h"
#include "history/HistoryStore.h"
#include "history/HistoryWriter.h"
#include "run/PollSnapshot.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

const QStringList kLookUpFormats = {"text", "csv", "json"};

// How times are printed: as --at and --since take them, to the second, local time.
QString timeText(const QDateTime& t) {
    // An invalid time becomes an empty string, so it shows as an empty cell in text and csv and as
    // "" in json. The printed time carries no offset.
    return t.isValid() ? t.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
                       : QString();
}

// One session as the look-ups print it.
struct Sighting {
    // sighting() fills these by position, so the declaration order is part of its contract: two
    // strings swapped here would still compile and put values under the wrong heading.
    QString unit, user, ip, port, session, service;
    QDateTime firstSeen, lastSeen;
};

Sighting sighting(const CHistorySession& s) {
    return {s.unit, s.user, s.ip, s.port, s.session, s.service, s.firstSeen, s.lastSeen};
}

// Quotes a field only when it holds a quote, a comma or a line break, and doubles the quotes
// inside: a"b,c becomes "a""b,c", while a plain name passes unchanged.
QByteArray csvField(const QString& text) {
    if (!text.contains(QRegularExpression(QStringLiteral("[\",\r\n]"))))
        return text.toUtf8();
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return '"' + quoted.toUtf8() + '"';
}

// Must stay in the order of cells() and of the csv header line in table(). The service is in
// neither; only the json form carries it.
const QStringList kTextHeader = {"Unit",    "User",       "IP Address", "Port",
                                 "Session", "First Seen", "Last Seen"};

QStringList cells(const Sighting& s) {
    return {s.unit, s.user, s.ip, s.port, s.session, timeText(s.firstSeen), timeText(s.lastSeen)};
}

// The sessions as a table: text (a header, cells by tabs), csv (a header line, then one line
// each) or json (an object per session). `answers`, when given, is each row's certainty.
QByteArray table(const QString& format, const QList<Sighting>& rows, const QStringList& answers) {
    // Rows and answers are paired by index, so a caller that gives answers must give one for each
    // row, in the same order.
    QByteArray out;
    if (format == "json") {
        QJsonArray list;
        for (int i = 0; i < rows.size(); ++i) {
            const Sighting& s = rows.at(i);
            QJsonObject o;
            o["unit"] = s.unit;
            o["user"] = s.user;
            o["ip"] = s.ip;
            o["port"] = s.port;
            o["session"] = s.session;
            o["service"] = s.service;
            o["first_seen"] = timeText(s.firstSeen);
            o["last_seen"] = timeText(s.lastSeen);
            list.append(o);
        }
        // The json form returns before `answers` is looked at, and it ends without a newline.
        // RunWho parses these bytes back into an array; RunHistory prints them and adds the
        // newline itself.
        return QJsonDocument(list).toJson(QJsonDocument::Compact);
    }
    // An empty list leaves out the whole answer column, heading included; this is how RunHistory
    // gets a table without it.
    const bool withAnswer = !answers.isEmpty();
    if (format == "csv") {
        out += "unit,user,ip,port,session,first_seen,last_seen";
        out += withAnswer ? ",answer\n" : "\n";
        for (int i = 0; i < rows.size(); ++i) {
            QList<QByteArray> fields;
            for (const QString& c : cells(rows.at(i)))
                fields << csvField(c);
            if (withAnswer)
                fields << csvField(answers.value(i));
            out += fields.join(',') + '\n';
        }
        return out;
    }
    out +=
        (kTextHeader + (withAnswer ? QStringList{"Answer"} : QStringList{})).join('\t').toUtf8() +
        '\n';
    for (int i = 0; i < rows.size(); ++i)
        out += (cells(rows.at(i)) + (withAnswer ? QStringList{answers.value(i)} : QStringList{}))
                   .join('\t')
                   .toUtf8() +
               '\n';
    return out;
}

// An empty `time` stands for "not given": RunWho then uses the present moment and RunHistory sets
// no lower bound.
struct LookUpOptions {
    QStringList positional;
    QString format = QStringLiteral("text");
    QString time; // --at or --since, as given
};

// Parses FIRST --at/--since TIME and --format; false after saying why.
bool parseLookUp(const QString& command, const QString& timeOption, const QStringList& args,
                 LookUpOptions& o) {
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        QString name = a, value;
        // Both "--at TIME" and "--at=TIME" are accepted. The second is split at its first '=', so
        // any later '=' stays in the value.
        const bool inlineValue = a.startsWith("--") && a.contains('=');
        if (inlineValue) {
            name = a.section('=', 0, 0);
            value = a.section('=', 1);
        }
        // Only the calling command's own time option is known here, so who refuses --since and
        // history refuses --at. An option given twice keeps its last value.
        QString* target = name == timeOption ? &o.time : name == "--format" ? &o.format : nullptr;
        if (!target) {
            // A lone "-" is not an option and goes to the positional arguments; anything longer
            // that starts with '-' must be a known option.
            if (a.startsWith('-') && a.size() > 1) {
                PrintErr(QStringLiteral("quorvia-cli %1: unknown option '%2'").arg(command, a));
                return false;
            }
            o.positional << a;
            continue;
        }
        if (!inlineValue) {
            if (i + 1 >= args.size()) {
                PrintErr(QStringLiteral("quorvia-cli %1: %2 needs a value").arg(command, name));
                return false;
            }
            // The next argument is taken as the value whatever it looks like, and stepping `i`
            // keeps the loop from reading it again as an argument.
            value = args.at(++i);
        }
        *target = value;
    }
    // Checked after the loop, so it is the last --format given that counts, and a default left
    // alone passes too.
    if (!kLookUpFormats.contains(o.format)) {
        PrintErr(QStringLiteral("quorvia-cli %1: unknown format '%2' (%3)")
                     .arg(command, o.format, kLookUpFormats.join(", ")));
        return false;
    }
    return true;
}

// Opens the store the "History" settings name; nothing, after saying why, when it cannot be.
std::unique_ptr<CHistoryStore> openStore(const QString& command) {
    auto store = std::make_unique<CHistoryStore>(CHistoryStore::FromSettings());
    QString error;
    if (!store->open(&error)) {
        PrintErr(QStringLiteral("quorvia-cli %1: cannot open the session history: %2")
                     .arg(command, error));
        return nullptr;
    }
    return store;
}

// Standard output is buffered, so a full disk or a closed pipe may show only at the flush; both
// results are needed to know that the bytes went out. Empty output counts as written.
bool writeOut(const QByteArray& bytes) {
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) ==
               size_t(bytes.size()) &&
           std::fflush(stdout) == 0;
}

} // namespace

// Writes *out only on success, as local time, so a default the caller put there survives a
// refusal. Surrounding blanks are ignored, but the pattern must match all the rest.
bool ParseHistoryTime(const QString& text, QDateTime* out) {
    // ISO 8601: a day, or a day and a time to the minute, second or millisecond; local time
    // unless an offset or Z follows.
    static const QRegularExpression iso(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:T(\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,3}))?)?)"
        R"((Z|[+-]\d{2}(?::?\d{2})?)?)?$)"));
    const QRegularExpressionMatch m = iso.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    QTime time(0, 0);
    // A bare day has no time groups and stays at midnight. With a time, missing seconds or
    // fraction are empty captures that convert to 0, so 14:05 means 14:05:00.000.
    if (m.hasCaptured(4)) {
        QString ms = m.captured(7);
        // The fraction is padded on the right to three digits, so ".5" becomes 500 ms and ".25"
        // 250 ms; converted directly they would be 5 and 25 ms.
        while (!ms.isEmpty() && ms.size() < 3)
            ms += '0';
        time =
            QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms.toInt());
    }
    // The pattern counts digits only. Days such as 2026-02-30 and times such as 25:00 match it and
    // are refused here.
    if (!date.isValid() || !time.isValid())
        return false;
    const QString zone = m.captured(8);
    QDateTime t;
    if (zone.isEmpty()) {
        t = QDateTime(date, time);
    } else if (zone == "Z") {
        t = QDateTime(date, time, Qt::UTC);
    } else {
        const int sign = zone.startsWith('-') ? -1 : 1;
        // With the colon removed, "+05:30" gives "0530", so 5 hours and 30 minutes, or 19800
        // seconds. "+01" leaves no minute digits, which convert to 0. The sign applies to the
        // whole sum: "-03:30" is -12600 seconds.
        const QString digits = zone.mid(1).remove(':');
        const int hours = digits.left(2).toInt(), minutes = digits.mid(2).toInt();
        if (hours > 23 || minutes > 59)
            return false;
        t = QDateTime(date, time, Qt::OffsetFromUTC, sign * (hours * 3600 + minutes * 60));
    }
    if (!t.isValid())
        return false;
    *out = t.toLocalTime();
    return true;
}

// Arguments are all checked before the store is opened, so a mistyped command ends with ExitUsage
// whatever state the history is in. ExitNotFound is kept for a history that was read and has no
// answer.
int RunWho(CliContext& ctx) {
    const char* usage = "Usage: quorvia-cli who IP [--at TIME] [--format text|csv|json]";
    LookUpOptions o;
    if (!parseLookUp("who", "--at", ctx.args, o))
        return ExitUsage;
    if (o.positional.size() != 1) {
        PrintErr(QString::fromLatin1(usage));
        return ExitUsage;
    }
    QDateTime at = QDateTime::currentDateTime();
    if (!o.time.isEmpty() && !ParseHistoryTime(o.time, &at)) {
        PrintErr(QStringLiteral("quorvia-cli who: --at takes a time as 2026-12-16T14:05 (local "
                                "time; seconds and an offset such as +01:00 or Z may follow), "
                                "not '%1'")
                     .arg(o.time));
        return ExitUsage;
    }
    // The normalised form serves only for the check below; the store, the messages and the json
    // get the address as typed, less surrounding blanks.
    const QString ip = o.positional.at(0).trimmed();
    // A list's padded form ("010.000.000.009") is an address too, read in decimal.
    if (QHostAddress(CHistoryStore::NormalAddress(ip)).isNull()) {
        PrintErr(QStringLiteral("quorvia-cli who: '%1' is not an IP address (for a user's "
                                "sessions: quorvia-cli history USER)")
                     .arg(ip));
        return ExitUsage;
    }
    const std::unique_ptr<CHistoryStore> store = openStore("who");
    if (!store)
        return ExitFailure;
    QString error;
    const QList<CWhoAnswer> answers = store->who(ip, at, &error);
    // Must come before the test for an empty list: a failed read could otherwise pass for "nobody
    // had the address".
    if (!error.isEmpty()) {
        PrintErr(QStringLiteral("quorvia-cli who: cannot read the session history: ") + error);
        return ExitFailure;
    }
    if (answers.isEmpty()) {
        PrintErr(
            QStringLiteral("Nobody had %1 at %2 in the session history").arg(ip, timeText(at)));
        return ExitNotFound;
    }
    // Each unit's answer: the session that certainly had the address, or the two polls the
    // time falls between and what each saw.
    QList<Sighting> rows;
    // `certainty` runs parallel to `rows`: whatever adds a row must add its text too, or table()
    // would put the wrong answer beside a session. `notes` holds what a row cannot say, such as a
    // poll that saw nobody.
    QStringList certainty, notes;
    QJsonArray json;
    for (const CWhoAnswer& a : answers) {
        QJsonObject o;
        o["unit"] = a.unit;
        o["certain"] = a.certain;
        if (a.certain) {
            rows << sighting(a.session);
            certainty << QStringLiteral("certain");
            // The session goes through table() and is parsed back, so its json fields are the same
            // ones that the history command prints.
            o["sessions"] =
                QJsonDocument::fromJson(table("json", {sighting(a.session)}, {})).array();
            json.append(o);
            continue;
        }
        // A side that is no poll is shown as "-", for example "between polls at
        // 2026-12-16T14:00:00 and -".
        notes << QStringLiteral("uncertain: between polls at %1 and %2 (%3)")
                     .arg(a.before.isPoll() ? timeText(a.before.polledAt) : QStringLiteral("-"),
                          a.after.isPoll() ? timeText(a.after.polledAt) : QStringLiteral("-"),
                          a.unit);
        // Both sides are handled alike, so a session seen at both polls gives two rows, each with
        // the time of its own poll.
        for (const CHistorySighting* poll : {&a.before, &a.after}) {
            QList<Sighting> seen;
            for (const CHistorySession& s : poll->sessions)
                seen << sighting(s);
            // Only a poll that took place can say "not seen"; a side without a poll gets no such
            // note.
            if (poll->isPoll() && !poll->seen())
                notes << QStringLiteral("  not seen at %1 (%2)")
                             .arg(timeText(poll->polledAt), a.unit);
            for (const Sighting& s : seen) {
                rows << s;
                certainty << QStringLiteral("uncertain: seen at %1").arg(timeText(poll->polledAt));
            }
            const QString key =
                poll == &a.before ? QStringLiteral("before") : QStringLiteral("after");
            QJsonObject p;
            // A side without a poll gets null here, not an empty string, which tells it apart from
            // a poll whose "sessions" array is empty.
            p["polled_at"] = poll->isPoll() ? QJsonValue(timeText(poll->polledAt)) : QJsonValue();
            p["sessions"] = QJsonDocument::fromJson(table("json", seen, {})).array();
            o[key] = p;
        }
        json.append(o);
    }
    QByteArray out;
    if (o.format == "json") {
        QJsonObject root;
        root["ip"] = ip;
        // The time as understood, not as typed: the present moment without --at, and a time given
        // with an offset converted to local time.
        root["at"] = timeText(at);
        root["answers"] = json;
        out = QJsonDocument(root).toJson(QJsonDocument::Indented);
    } else if (o.format == "csv") {
        out = table("csv", rows, certainty);
    } else {
        for (const QString& n : notes)
            out += n.toUtf8() + '\n';
        out += table("text", rows, certainty);
    }
    // A script reading csv or json learns of an uncertain answer there; a person also here.
    if (o.format != "text")
        for (const QString& n : notes)
            PrintErr(n.trimmed());
    return writeOut(out) ? ExitOk : ExitFailure;
}

// Follows the same stages and exit statuses as RunWho, but each session is a plain row with no
// certainty attached.
int RunHistory(CliContext& ctx) {
    const char* usage = "Usage: quorvia-cli history USER [--since TIME] [--format text|csv|json]";
    LookUpOptions o;
    if (!parseLookUp("history", "--since", ctx.args, o))
        return ExitUsage;
    if (o.positional.size() != 1) {
        PrintErr(QString::fromLatin1(usage));
        return ExitUsage;
    }
    QDateTime since; // all that is kept
    if (!o.time.isEmpty() && !ParseHistoryTime(o.time, &since)) {
        PrintErr(QStringLiteral("quorvia-cli history: --since takes a time as 2026-12-16T14:05 "
                                "(local time; seconds and an offset such as +01:00 or Z may "
                                "follow), not '%1'")
                     .arg(o.time));
        return ExitUsage;
    }
    const QString user = o.positional.at(0);
    const std::unique_ptr<CHistoryStore> store = openStore("history");
    if (!store)
        return ExitFailure;
    QString error;
    const QList<CHistorySession> sessions = store->history(user, since, &error);
    if (!error.isEmpty()) {
        PrintErr(QStringLiteral("quorvia-cli history: cannot read the session history: ") + error);
        return ExitFailure;
    }
    QList<Sighting> rows;
    for (const CHistorySession& s : sessions)
        rows << sighting(s);
    // Finding nothing, also because of --since, is told on standard error with ExitNotFound.
    // Standard output then stays empty: no header and no empty json array.
    if (rows.isEmpty()) {
        PrintErr(QStringLiteral("No session of %1 in the session history").arg(user));
        return ExitNotFound;
    }
    QByteArray out = table(o.format, rows, {});
    if (o.format == "json")
        out += '\n';
    return writeOut(out) ? ExitOk : ExitFailure;
}

// ---- recording runs ---------------------------------------------------------------------

struct CCliHistory::Private {
    // Made by the first record() and dropped by finish(). While it is null there is nothing to
    // wait for.
    std::unique_ptr<CHistoryWriter> writer;
    // Read once, in the constructor, so recording, notices and flappingNow() all use the same
    // store settings and limits.
    CHistoryConfig config;
    QString title;
    int pending = 0; // snapshots submitted and not yet answered
    // Set only while wait() is running; it points to a loop on that function's stack.
    QEventLoop* waiting = nullptr;
    QStringList failures; // kinds of failure told so far: each once
    QStringList problems; // what failed since the last take
};

CCliHistory::CCliHistory(const QString& title) : d(std::make_unique<Private>()) {
    d->config = CHistoryStore::FromSettings();
    d->title = title;
}

// Ending the object can therefore block for as long as wait() does. After an explicit finish()
// this second call does nothing.
CCliHistory::~CCliHistory() {
    finish();
}

void CCliHistory::record(const CPollSnapshot& snapshot) {
    if (!d->writer) {
        d->writer = std::make_unique<CHistoryWriter>(d->config);
        // Run for each answer, good or bad, so that `pending` returns to 0. Outside wait() there
        // is no loop to end and only the count changes.
        const auto answered = [this] {
            if (--d->pending <= 0 && d->waiting)
                d->waiting->quit();
        };
        QObject::connect(d->writer.get(), &CHistoryWriter::recorded,
                         [this, answered](const QStringList& users) {
                             // The notices come before the count goes down, so wait() does not see
                             // the last snapshot as answered until its users have been told and
                             // mailed.
                             onFlapping(users);
                             answered();
                         });
        QObject::connect(d->writer.get(), &CHistoryWriter::failed,
                         [this, answered](const QString& why) {
                             // Told once per kind of failure, not once per run.
                             const QString kind = why.section(':', 0, 0);
                             // The kind is the text before the first colon: "cannot open: A" and
                             // "cannot open: B" are one kind. A repeat is neither printed nor
                             // added to `problems`, but it still counts as an answer.
                             if (!d->failures.contains(kind)) {
                                 d->failures << kind;
                                 const QString text =
                                     QStringLiteral("cannot record the session history: ") + why;
                                 d->problems << text;
                                 PrintErr(QStringLiteral("quorvia-cli: ") + text);
                             }
                             answered();
                         });
    }
    // Counted before it is submitted, so an answer can never arrive for a snapshot not yet in the
    // count.
    ++d->pending;
    d->writer->submit(snapshot);
}

void CCliHistory::onFlapping(const QStringList& users) {
    for (const QString& u : users)
        PrintErr(CFlapNotice::LogLine(u, d->config.flapSessions, d->config.flapMinutes));
    // The command line may wait for the mail server: nothing else waits on it. A user mailed
    // about today (by this or another process) is not mailed again.
    for (const QString& p : CFlapNotice::MailAdministrator(users, d->config.flapSessions,
                                                           d->config.flapMinutes, d->title)) {
        // Mail problems are not filtered by kind. They join the failures to record, so a caller of
        // takeProblems() sees both.
        d->problems << p;
        PrintErr(QStringLiteral("quorvia-cli: ") + p);
    }
}

void CCliHistory::wait() {
    if (!d->writer || d->pending <= 0)
        return;
    // Written on the writer's thread; its answers come here as events.
    d->writer->flush();
    QEventLoop loop;
    d->waiting = &loop;
    // Gives up after 30 seconds. The loop is the timer's context object, so a timer still pending
    // when wait() returns cannot reach a loop that is gone.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit); // a writer that never answers
    // Answers may already have come in during the flush. Quitting a loop that has not started has
    // no effect, so starting it with nothing pending would sit out the full 30 seconds.
    if (d->pending > 0)
        loop.exec();
    // The loop dies with this function; an answer that comes after the time limit must not find a
    // pointer to it.
    d->waiting = nullptr;
}

// Waits first, so that answers still due are handled before the writer goes. The problems outlive
// it, and takeProblems() may be called afterwards.
void CCliHistory::finish() {
    wait();
    d->writer.reset();
}

// Waits for the snapshots already submitted so that they are in the count, then reads through a
// store of its own. A result of -1 means unknown, while 0 means that no user is flapping.
int CCliHistory::flappingNow() {
    wait();
    // A history that cannot be read has no count: the metric is left out, not given as 0.
    CHistoryStore store(d->config);
    QString error;
    if (!store.open(&error))
        return -1;
    const QStringList users = store.flapping(QDateTime::currentDateTime(), d->config.flapSessions,
                                             d->config.flapMinutes, &error);
    return error.isEmpty() ? int(users.size()) : -1;
}

// Hands over the list and leaves it empty. The kinds already told are kept, so a failure of the
// same kind is not reported again after a take.
QStringList CCliHistory::takeProblems() {
    return std::exchange(d->problems, {});
}
