#include "hangup/HangUpCommand.h"

#include "app/MessageBox.h"
#include "collect/Makes.h"
#include "radius/DynAuth.h"

#include <optional>

namespace {

const char kSnmpAdvice[] = "Verify the SNMP write community and your network connection.";

// Texts of a row that cannot name a call: what the operator is told, with its icon.
struct RowProblem {
    QString text;
    int icon = CMessageBox::NoIcon;
};

// Cisco: a modem text that names no slot and port, or a digital call (slot and port 0), which
// the unit's modem objects cannot end.
std::optional<RowProblem> ciscoRow(const QString&, const QString& modem) {
    QString slot, port;
    if (!SplitCiscoModem(modem, &slot, &port))
        return RowProblem{QStringLiteral("Error Performing Hang-up.")};
    if (slot.trimmed() == QLatin1String("0") && port.trimmed() == QLatin1String("0"))
        return RowProblem{QStringLiteral("Quorvia does not support digital call termination on "
                                         "the Cisco Series products.  It is not within the scope "
                                         "of the Cisco POP-MGMT MIB."),
                          CMessageBox::Stop};
    return std::nullopt;
}

// VersaNet: a row without a session number.
std::optional<RowProblem> versaNetRow(const QString& session, const QString&) {
    if (session.isEmpty() || session == QLatin1String("N/A"))
        return RowProblem{QStringLiteral("Error Performing Hang-up.")};
    return std::nullopt;
}

// What the command needs of a make and what it shows as the make's hang-up ends. A make that
// is not here (3Com, units of no known make) is passed over.
struct CommandMake {
    UnitMake make = MakeNone;
    // The column the hang-up needs: Modem, else Session #; told when the list has none.
    bool modemColumn = false;
    const char* columnMissing = nullptr;
    // Rows whose texts cannot name a call are told and passed over before anything is sent.
    std::optional<RowProblem> (*rowCheck)(const QString& session, const QString& modem) = nullptr;
    // A single-unit window asks for the "!root" password once, for the first such row.
    bool rootPassword = false;
    // A read the hang-up makes first: told when it failed (a group window then says
    // readFailedInGroup and goes on with the next row), said when it succeeded.
    const char* readFailed = nullptr;
    const char* readFailedInGroup = nullptr;
    const char* readDone = nullptr;
    // When the unit did not take the hang-up: told (a group window also says which user
    // failed), or said with the user's name after it.
    const char* refusedTold = kSnmpAdvice;
    const char* refusedSaid = nullptr;
    // Once done: "Resetting port MODEM  [user]" rather than "<Click!>".
    bool saysPort = false;
};

const CommandMake kCommandMakes[] = {
    {.make = MakeCisco,
     .modemColumn = true,
     .columnMissing =
         "'Modem' column must be present to use hang-up feature on Cisco AS5x00 Series.",
     .rowCheck = ciscoRow},
    {.make = MakeVersaNet,
     .columnMissing = "'Session #' column must be present to use hang-up feature on the ISP "
                      "Accelerator Series.",
     .rowCheck = versaNetRow},
    {.make = MakePatton,
     .columnMissing =
         "'Session #' column must be present to use hang-up feature on Patton Series."},
    {.make = MakePortMaster,
     .modemColumn = true,
     .columnMissing = "'Modem' column must be present to use hang-up feature on Livingston "
                      "Portmaster Series.",
     .rootPassword = true,
     .refusedTold = nullptr,
     .refusedSaid = "Error during Hang-up of ",
     .saysPort = true},
    // Exactly the session listed, by its session id: the user's other sessions stay.
    {.make = MakeAccelPpp,
     .columnMissing = "'Session #' column must be present to use hang-up feature on accel-ppp."},
    {.make = MakeAscend,
     .columnMissing = "'Session #' column must be present to use hang-up feature on Ascend Series.",
     .readFailed = "Unable to Access System.  Verify the SNMP write community and your network "
                   "connection.",
     .readFailedInGroup = "Unable To Hang-up User. Verify Write Community!",
     .readDone = "Session Index Retrieved.",
     .refusedTold = "Verify the SNMP write community, your network connection, and the version "
                    "of the Max OS.  Note:  Hang-up is supported ONLY in 5.0Ai releases and "
                    "above, not patch releases (e.g. 5.0Ap42)."}};

} // namespace

UnitMake CHangUpCommand::GetUnitType(const QString& host, const CSnmpCredentials& snmp,
                                     int timeoutMs, int retries) {
    QString description;
    return ReadUnitMake(host, snmp, timeoutMs, retries, {&description}, MakeRule::FirstWord);
}

void CHangUpCommand::tell(const QString& text, int icon) {
    if (message)
        message(text, icon);
}

QList<int> CHangUpCommand::Run() {
    m_user = int(headers.indexOf(QStringLiteral("Username")));
    m_session = int(headers.indexOf(QStringLiteral("Session #")));
    m_modem = int(headers.indexOf(QStringLiteral("Modem")));
    m_alias = int(headers.indexOf(QStringLiteral("Alias")));
    m_ip = int(headers.indexOf(QStringLiteral("IP Address")));
    if (m_alias < 0)
        m_alias = 0;
    m_prompted = false;

    QList<int> done;
    QStringList failedUnits;
    for (const Row& row : rows) {
        if (stop)
            break;
        QString rowHost = host, credentials;
        CSnmpCredentials rowSnmp = snmp;
        rowSnmp.community = community;
        CRadiusUnit rowRadius = radius;
        QString alias;
        if (multi) {
            alias = cell(row, m_alias);
            if (failedUnits.contains(alias))
                continue;
            const auto unit = std::find_if(units.cbegin(), units.cend(),
                                           [&](const Unit& u) { return u.alias == alias; });
            // A row of no unit of the group must not reach some other unit.
            if (unit == units.cend()) {
                tell(QStringLiteral("No unit of this group is named \"%1\": %2 was not hung up.")
                         .arg(alias, m_user >= 0 ? cell(row, m_user) : QStringLiteral("N/A")),
                     CMessageBox::NoIcon);
                continue;
            }
            rowHost = unit->host;
            rowSnmp = unit->snmp;
            rowSnmp.community = unit->community;
            credentials = unit->credentials;
            rowRadius = unit->radius;
        }
        const UnitMake make = GetUnitType(rowHost, rowSnmp, timeoutMs, retries);
        const Outcome outcome = rowRadius.disconnect
                                    ? hangUpByDynAuth(row, make, rowHost, rowRadius)
                                    : hangUpRow(row, make, rowHost, rowSnmp, &credentials);
        if (outcome == Done) {
            done.append(row.number);
        } else if (outcome == Failed) {
            if (!multi)
                break; // every row of a single-unit window is on the failed unit
            failedUnits.append(alias);
        }
    }
    std::sort(done.begin(), done.end());
    return done;
}

CHangUpCommand::Outcome CHangUpCommand::hangUpByDynAuth(const Row& row, UnitMake make,
                                                        const QString& rowHost,
                                                        const CRadiusUnit& rowRadius) {
    const QString user = m_user >= 0 ? cell(row, m_user) : QString();
    const CDynAuthSession session =
        CDynAuth::RowSession(make, user, m_session >= 0 ? cell(row, m_session) : QString(),
                             m_ip >= 0 ? cell(row, m_ip) : QString(), rowHost, rowRadius);
    const CRadiusResult result = CDynAuth::Disconnect(session, rowHost, rowRadius, &stop);
    if (result.ok) {
        say(QStringLiteral("<Click!>"));
        return Done;
    }
    if (result.end == CRadiusResult::End::Cancelled)
        return Next;
    tell(result.text, CMessageBox::NoIcon);
    if (multi)
        say(QStringLiteral("Hang-up failed: [") + user + ']');
    // A NAS that does not answer will not answer for its next session either; a refused
    // session says nothing about the others.
    return result.end == CRadiusResult::End::NoReply ? Failed : Next;
}

CHangUpCommand::Outcome CHangUpCommand::hangUpRow(const Row& row, UnitMake make,
                                                  const QString& rowHost,
                                                  const CSnmpCredentials& rowSnmp,
                                                  QString* credentials) {
    const QString user = m_user >= 0 ? cell(row, m_user) : QStringLiteral("N/A");
    const CommandMake* m = std::find_if(std::begin(kCommandMakes), std::end(kCommandMakes),
                                        [make](const CommandMake& c) { return c.make == make; });
    const CMakeDescription& description = MakeDescription(make);
    if (m == std::end(kCommandMakes) || !description.hangUp)
        return Next;
    if ((m->modemColumn ? m_modem : m_session) < 0) {
        tell(QString::fromLatin1(m->columnMissing), CMessageBox::NoIcon);
        return Next;
    }

    const QString session = m_session >= 0 ? cell(row, m_session) : QString();
    const QString modem = m_modem >= 0 ? cell(row, m_modem) : QString();
    // The list may be minutes old: a session number given to someone else since is skipped.
    if (m_user >= 0) {
        const QString changed =
            SessionUserChangedText(make, session, user, rowHost, rowSnmp, timeoutMs, retries);
        if (!changed.isEmpty()) {
            say(changed);
            return Next;
        }
    }
    if (m->rowCheck) {
        if (const std::optional<RowProblem> problem = m->rowCheck(session, modem)) {
            tell(problem->text, problem->icon);
            return Next;
        }
    }
    if (m->rootPassword) {
        if (!multi && !m_prompted) {
            QString typed;
            if (!askRootPassword || !askRootPassword(&typed))
                return Next; // asked again for the next such row
            m_rootCredentials = typed;
            m_prompted = true;
        }
        if (!multi)
            *credentials = m_rootCredentials;
    }

    CHangUpRequest request;
    request.user = user;
    request.session = session;
    request.modem = modem;
    request.host = rowHost;
    request.snmp = rowSnmp;
    request.password = *credentials;
    request.timeoutMs = timeoutMs;
    request.retries = retries;
    const CHangUpResult result = description.hangUp(request);

    if (result.end == HangUpEnd::ReadFailed && m->readFailed) {
        tell(QString::fromLatin1(m->readFailed), CMessageBox::NoIcon);
        if (!multi)
            return Failed;
        say(QString::fromLatin1(m->readFailedInGroup));
        return Next;
    }
    if (m->readDone)
        say(QString::fromLatin1(m->readDone));
    if (result.done()) {
        say(m->saysPort
                ? QStringLiteral("Resetting port ") + modem + QStringLiteral("  [") + user + ']'
                : QStringLiteral("<Click!>"));
        return Done;
    }
    if (!result.reason.isEmpty()) {
        say(result.reason); // no connection or no login: nothing was asked of the unit
        return Next;
    }
    if (m->refusedSaid) {
        say(QString::fromLatin1(m->refusedSaid) + user);
        return Failed;
    }
    tell(QString::fromLatin1(m->refusedTold), CMessageBox::NoIcon);
    if (multi)
        say(QStringLiteral("Hang-up failed: [") + user + ']');
    return Failed;
}
