#include "hangup/HangUpCommand.h"

#include "hangup/HangUp.h"
#include "hangup/Telnet.h"

#include "app/MessageBox.h"
#include "collect/UnitType.h"
#include "snmp/Snmp.h"

namespace {

const char kSnmpAdvice[] = "Verify the SNMP write community and your network connection.";

int MakeOf(const QString& name) {
    if (name == QLatin1String("Ascend"))
        return MakeAscend;
    if (name == QLatin1String("Patton"))
        return MakePatton;
    if (name == QLatin1String("VersaNet"))
        return MakeVersaNet;
    if (name == QLatin1String("Cisco"))
        return MakeCisco;
    if (name == QLatin1String("Livingston"))
        return MakePortMaster;
    if (name == QLatin1String("accel-ppp"))
        return MakeAccelPpp;
    return MakeNone;
}

} // namespace

QString CHangUpCommand::GetUnitType(const QString& host, const CSnmpCredentials& snmp,
                                    int timeoutMs, int retries) {
    QString description;
    oid_var item[] = {{QStringLiteral(".1.3.6.1.2.1.1.1.0"), &description}};
    if (!SnmpGet(item, 1, host, snmp, timeoutMs, retries))
        return QStringLiteral("None");
    const QString name = UnitMakeNameFromDescription(description);
    if (name == QLatin1String("None") && IsAccelPppUnit(host, snmp, timeoutMs, retries))
        return UnitMakeName(MakeAccelPpp);
    return name;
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
        }
        const QString make = GetUnitType(rowHost, rowSnmp, timeoutMs, retries);
        const Outcome outcome = hangUpRow(row, make, rowHost, rowSnmp, &credentials);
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

CHangUpCommand::Outcome CHangUpCommand::hangUpRow(const Row& row, const QString& make,
                                                  const QString& rowHost,
                                                  const CSnmpCredentials& rowSnmp,
                                                  QString* credentials) {
    const QString user = m_user >= 0 ? cell(row, m_user) : QStringLiteral("N/A");
    const int makeCode = MakeOf(make);
    if (makeCode == MakeNone)
        return Next;

    struct Need {
        int make;
        int column;
        const char* text;
    };
    const Need needs[] = {
        {MakeCisco, m_modem,
         "'Modem' column must be present to use hang-up feature on Cisco AS5x00 Series."},
        {MakeVersaNet, m_session,
         "'Session #' column must be present to use hang-up feature on the ISP Accelerator "
         "Series."},
        {MakePatton, m_session,
         "'Session #' column must be present to use hang-up feature on Patton Series."},
        {MakePortMaster, m_modem,
         "'Modem' column must be present to use hang-up feature on Livingston Portmaster "
         "Series."},
        {MakeAccelPpp, m_session,
         "'Session #' column must be present to use hang-up feature on accel-ppp."},
        {MakeAscend, m_session,
         "'Session #' column must be present to use hang-up feature on Ascend Series."}};
    for (const Need& n : needs) {
        if (n.make == makeCode && n.column < 0) {
            tell(QString::fromLatin1(n.text), CMessageBox::NoIcon);
            return Next;
        }
    }

    const QString session = m_session >= 0 ? cell(row, m_session) : QString();
    const QString modem = m_modem >= 0 ? cell(row, m_modem) : QString();
    // The list may be minutes old: a session number given to someone else since is skipped.
    if (m_user >= 0) {
        const QString changed =
            SessionUserChangedText(makeCode, session, user, rowHost, rowSnmp, timeoutMs, retries);
        if (!changed.isEmpty()) {
            say(changed);
            return Next;
        }
    }

    const auto snmpFailed = [&](const QString& text) {
        tell(text, CMessageBox::NoIcon);
        if (multi)
            say(QStringLiteral("Hang-up failed: [") + user + ']');
        return Failed;
    };
    const auto clicked = [&] {
        say(QStringLiteral("<Click!>"));
        return Done;
    };
    const QString advice = QString::fromLatin1(kSnmpAdvice);

    switch (makeCode) {
    case MakeCisco: {
        QString slot, port;
        if (!SplitCiscoModem(modem, &slot, &port)) {
            tell(QStringLiteral("Error Performing Hang-up."), CMessageBox::NoIcon);
            return Next;
        }
        if (slot.trimmed() == QLatin1String("0") && port.trimmed() == QLatin1String("0")) {
            tell(QStringLiteral("Quorvia does not support digital call termination on the "
                                "Cisco Series products.  It is not within the scope of the "
                                "Cisco POP-MGMT MIB."),
                 CMessageBox::Stop);
            return Next;
        }
        if (!HangUpCisco(modem, QString(), rowHost, rowSnmp, timeoutMs, retries))
            return snmpFailed(advice);
        return clicked();
    }
    case MakeVersaNet:
        if (session.isEmpty() || session == QLatin1String("N/A")) {
            tell(QStringLiteral("Error Performing Hang-up."), CMessageBox::NoIcon);
            return Next;
        }
        if (!HangUpVersaNet(session, rowHost, rowSnmp, timeoutMs, retries))
            return snmpFailed(advice);
        return clicked();
    case MakePatton:
        if (!HangUpPatton(session, rowHost, rowSnmp, timeoutMs, retries))
            return snmpFailed(advice);
        return clicked();
    case MakeAccelPpp:
        // Exactly the session listed, by its session id: the user's other sessions stay.
        if (!HangUpAccelPpp(session, user, rowHost, rowSnmp, timeoutMs, retries))
            return snmpFailed(advice);
        return clicked();
    case MakeAscend: {
        QString index;
        oid_var get[] = {{QStringLiteral(".1.3.6.1.4.1.529.12.3.1.2.") + session, &index}};
        if (!SnmpGet(get, 1, rowHost, rowSnmp, timeoutMs, retries)) {
            tell(QStringLiteral("Unable to Access System.  ") + advice, CMessageBox::NoIcon);
            if (!multi)
                return Failed;
            say(QStringLiteral("Unable To Hang-up User. Verify Write Community!"));
            return Next;
        }
        say(QStringLiteral("Session Index Retrieved."));
        QString value = QStringLiteral("1");
        oid_var set[] = {{QStringLiteral(".1.3.6.1.4.1.529.12.2.1.2.") + index, &value}};
        if (!SnmpSet(1, set, 1, rowHost, rowSnmp, timeoutMs, retries))
            return snmpFailed(QStringLiteral(
                "Verify the SNMP write community, your network connection, and the version of "
                "the Max OS.  Note:  Hang-up is supported ONLY in 5.0Ai releases and above, not "
                "patch releases (e.g. 5.0Ap42)."));
        return clicked();
    }
    case MakePortMaster: {
        if (!multi && !m_prompted) {
            QString typed;
            if (!askRootPassword || !askRootPassword(&typed))
                return Next; // asked again for the next PortMaster row
            m_rootCredentials = typed;
            m_prompted = true;
        }
        if (!multi)
            *credentials = m_rootCredentials;
        QString reason;
        if (ResetPortMasterPort(rowHost, *credentials, modem, &reason)) {
            say(QStringLiteral("Resetting port ") + modem + QStringLiteral("  [") + user + ']');
            return Done;
        }
        if (!reason.isEmpty()) {
            say(reason); // no connection or no login: nothing was asked of the unit
            return Next;
        }
        say(QStringLiteral("Error during Hang-up of ") + user);
        return Failed;
    }
    default:
        return Next;
    }
}
