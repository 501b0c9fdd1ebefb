/*
 * Turns the group lists and the host history into the text of the groups file, and reads the file
 * back at start-up. Writers build the whole new content in memory, group section first and
 * "[DropDown]" section after it, and hand it to WriteConfigFile in one piece. The "[Encrypt]" line
 * ties the two directions together: it has to stand before the values it covers, because reading
 * goes from top to bottom and switches decryption on when it meets that line. A failed write
 * leaves its reason in m_strError, which RetryWrite shows.
 */
#include "groups/QuorConfig.h"

#include "app/AppPaths.h"
#include "app/HostHistory.h"
#include "app/MessageBox.h"
#include "app/SettingsStore.h"
#include "groups/GroupsFile.h"

#include <QFile>

namespace {

void addLine(QByteArray& text, const QString& line) {
    text += line.toUtf8();
    text += "\r\n";
}

// The value as stored: scrambled and escaped, or as it is.
QString stored(const QString& value, bool scramble, const QString& key) {
    // Scrambling comes first and escaping second, so a reader has to unescape before it
    // unscrambles, as InitConfigFile does.
    return scramble ? EscapeScrambled(CryptPass(value, key)) : value;
}

} // namespace

int CQuorConfig::ReadMulti() {
    return ReadGroupsFile(ConfigFilePath(), *this);
}

QString CQuorConfig::CryptPass(const QString& text) {
    // The leading "::" picks the free function; without it the member would call itself without
    // end.
    return ::CryptPass(text);
}

QByteArray CQuorConfig::GroupSection(bool scramble) const {
    const QString key = ScrambleKey();
    QByteArray text;
    addLine(text, "[ZivavUzoz]");
    if (scramble)
        addLine(text, "[Encrypt]");
    for (const QString& name : m_csaGroupNames) {
        const QString group = TrimTrailing(name);
        if (group.isEmpty())
            continue;
        addLine(text, "[Group]");
        addLine(text, "Groupname=" + group);
        // All units are scanned for each group, so a unit whose group matches no entry of
        // m_csaGroupNames is not written. Both names are compared without trailing blanks: a unit
        // of "west " still lands under "west".
        for (const CGroupUnit& unit : m_units) {
            if (TrimTrailing(unit.group) != group)
                continue;
            addLine(text, "Alias=" + unit.alias);
            addLine(text, "Host=" + unit.host);
            addLine(text, "Community=" + stored(unit.community, scramble, key));
            addLine(text, "Portmaster=" + stored(unit.password, scramble, key));
            // These lines carry no host name of their own, so they must stay behind the unit they
            // describe and before the next Alias line.
            for (const QString& line : SnmpConfigLines(unit.snmp, scramble, key))
                addLine(text, line);
            for (const QString& line : RadiusConfigLines(unit.radius, scramble, key))
                addLine(text, line);
        }
        addLine(text, QString());
    }
    addLine(text, "[EndZivavUzoz]");
    addLine(text, QString());
    return text;
}

void CQuorConfig::AppendDropDown(QByteArray& text, bool scramble, const CHostHistory& history) {
    const QString key = ScrambleKey();
    for (const QString& host : history.m_csaHostBox) {
        // The host box and the history may differ in order, so the index comes from a lookup by
        // name. A host without a history entry has no community to store and is left out.
        const int i = history.FindHost(host);
        if (i < 0)
            continue;
        addLine(text, "Host=" + host);
        addLine(text, "Community=" + stored(history.m_csaHistoryCommunity.value(i), scramble, key));
        for (const QString& line : SnmpConfigLines(history.m_historySnmp.value(i), scramble, key))
            addLine(text, line);
    }
}

int CQuorConfig::WriteMulti(const CHostHistory& history) {
    return WriteMulti(history, Value(Setting::ECFG) != 0);
}

int CQuorConfig::WriteMulti(const CHostHistory& history, bool scramble) {
    // groups and drop-down section go out together, so a failure leaves the old file whole
    QByteArray text = GroupSection(scramble);
    addLine(text, "[DropDown]");
    AppendDropDown(text, scramble, history);
    return WriteConfigFile(ConfigFilePath(), text, &m_strError);
}

int CQuorConfig::WriteDropDown(qint64 position, bool scramble, const CHostHistory& history) {
    const QString path = ConfigFilePath();
    QByteArray text;
    QFile file(path);
    // A file that does not exist is no failure: the text stays empty and the result holds just the
    // drop-down section.
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            m_strError = path + QStringLiteral(": ") + file.errorString();
            return 0;
        }
        text = file.readAll();
        file.close();
    }

    if (position != 0) {
        // The position counts bytes, not characters, and has to fall right after a line end, since
        // the section line is added without a check for one.
        text.truncate(position);
        addLine(text, "[DropDown]");
    } else {
        // The caller's switch is dropped here; an "[Encrypt]" line found before the section sets
        // it again, so that new values match how the file will be read.
        scramble = false;
        qsizetype cut = -1;
        for (qsizetype start = 0; start < text.size();) {
            qsizetype end = text.indexOf('\n', start);
            // Keeps the offset behind the line feed before end is moved back over the CR LF. With
            // "A", CR LF, "[DropDown]", CR LF, the second line starts at 3 and next is 15, so 15
            // bytes are kept and the old hosts go.
            const qsizetype next = end < 0 ? text.size() : end + 1;
            if (end < 0)
                end = text.size();
            if (end > start && text.at(end - 1) == '\r')
                --end;
            const QString line = QString::fromUtf8(text.constData() + start, end - start);
            QString key, value;
            SplitConfigLine(line, key, value);
            if (key == QLatin1String("[encrypt]"))
                scramble = true;
            // The comparison is exact, case included, as in InitConfigFile, so both find the
            // section at the same line.
            if (line == QLatin1String("[DropDown]")) {
                cut = next;
                break;
            }
            start = next;
        }
        if (cut >= 0)
            text.truncate(cut);
        // the section must start on a line of its own
        if (!text.isEmpty() && !text.endsWith('\n'))
            text += "\r\n";
        if (cut < 0)
            addLine(text, "[DropDown]");
    }
    AppendDropDown(text, scramble, history);
    return WriteConfigFile(path, text, &m_strError);
}

int CQuorConfig::InitConfigFile(CHostHistory& history) {
    const QString remembered = Value(Setting::GroupName);
    history.m_strGroupName.clear();
    history.ClearLists();

    QStringList lines;
    int result = ReadConfigLines(ConfigFilePath(), lines) ? 1 : 0;

    const QString key = ScrambleKey();
    bool dropDown = false;
    bool decrypt = false;
    // A Groupname line counts once after each "[Group]" line; a blank name uses up that turn too.
    bool expectName = false;
    bool afterHost = false;      // the last host or community line was a host line
    bool afterCommunity = false; // the host just read had its community line
    bool matched = false;
    for (const QString& line : lines) {
        if (line == QLatin1String("[DropDown]")) {
            dropDown = true;
            continue;
        }
        if (line == QLatin1String("[ZivavUzoz]")) {
            dropDown = false;
            continue;
        }
        QString k, value;
        SplitConfigLine(line, k, value);
        if (k == QLatin1String("[encrypt]")) {
            decrypt = true;
        } else if (k == QLatin1String("[group]")) {
            expectName = true;
        } else if (k == QLatin1String("groupname") && expectName) {
            expectName = false;
            if (value.isEmpty())
                continue;
            history.AddGroupEntry(value);
            // The first exact match with the remembered name wins.
            if (!matched && !remembered.isEmpty() && value == remembered) {
                history.m_strGroupName = value;
                matched = true;
            }
        } else if (dropDown && k == QLatin1String("host")) {
            // a host without a community line keeps "public"
            history.m_csaHostBox.append(value);
            history.AddHistory(value, QStringLiteral("public"));
            afterHost = true;
            afterCommunity = false;
        } else if (dropDown && k == QLatin1String("community")) {
            // A community must follow a host that has not had one yet, so a second Community line
            // for the same host ends the reading as a syntax error.
            if (!afterHost) {
                CMessageBox::show(QString::fromLatin1(kDropDownSyntaxError),
                                  CMessageBox::Exclamation);
                result = 0;
                break;
            }
            QString community = decrypt ? ::CryptPass(UnescapeScrambled(value), key) : value;
            if (community.isEmpty())
                community = QStringLiteral("public");
            history.m_csaHistoryCommunity.last() = community;
            afterHost = false;
            afterCommunity = true;
        } else if (dropDown && !history.m_historySnmp.isEmpty()) {
            // how the host just read is asked, when it is not SNMPv1
            CSnmpCredentials snmp = history.m_historySnmp.last();
            const int taken = ReadSnmpConfigLine(k, value, decrypt, key, snmp);
            if (taken < 0)
                continue;
            // Unknown keys were passed over above. A known key is refused when its value is bad or
            // when it comes before the host's community line.
            if (taken == 0 || !afterCommunity) {
                CMessageBox::show(QString::fromLatin1(kDropDownSyntaxError),
                                  CMessageBox::Exclamation);
                result = 0;
                break;
            }
            // The line was read into a copy, so a refused value leaves the history entry as it
            // was.
            history.m_historySnmp.last() = snmp;
        }
    }

    // This also runs after a syntax error, so the host bar still gets a group and host from what
    // was read before it.
    if (!matched && !history.m_csaGroupBox.isEmpty())
        history.m_strGroupName = history.m_csaGroupBox.first();
    if (!history.m_csaHostBox.isEmpty()) {
        history.m_strHost = TrimTrailing(history.m_csaHostBox.first());
        const int i = history.FindHost(history.m_strHost);
        if (i >= 0) {
            history.m_strCommunity = history.m_csaHistoryCommunity.at(i);
            history.m_snmp = history.m_historySnmp.value(i);
        }
    }
    return result;
}

int CQuorConfig::RetryWrite(const std::function<int()>& write) const {
    while (!write()) {
        const int answer = CMessageBox::show(
            QStringLiteral("Unable to open the Quorvia.cfg file.  The file may be in use.\n\n") +
                m_strError +
                QStringLiteral("\n\nWould you like to discard the changes and continue?\n\nIf "
                               "you select no, Quorvia will attempt to write the file again."),
            CMessageBox::Exclamation, CMessageBox::YesNo);
        // Any answer but No discards the changes; No runs write again, with no limit on the
        // attempts.
        if (answer != CMessageBox::IdNo)
            return 0;
    }
    return 1;
}
