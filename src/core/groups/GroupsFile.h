#pragma once

#include "groups/GroupLists.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

// The groups file Quorvia.cfg: helpers shared by its reader and writer (CQuorConfig) and by
// every document that reads the groups at the start of a group run.
//
// The file is UTF-8 text; lines are written with CR LF and read with CR LF or LF. A line is a
// key and a value split at the first "=": the key is matched in lower case and not trimmed,
// the value loses its trailing blanks.
//
// Scrambled values (communities and passwords after "[Encrypt]") can hold any character,
// including NUL, CR, LF and trailing blanks, none of which survive a line-based file. They are
// therefore stored with an escape: every control character (below 0x20), the space, DEL and
// "%" itself become "%" followed by two upper-case hex digits ("%00", "%0D", "%0A", "%20",
// "%25"). Since a "%" of the scrambled text is always escaped, every "%" in a stored
// scrambled value starts an escape. Plain values are stored as they are.

inline constexpr char kGroupsFileSyntaxError[] =
    "Error In Quorvia.Cfg File.  Delete the Quorvia.cfg file and let Quorvia rebuild it.";
inline constexpr char kDropDownSyntaxError[] =
    "Error In Quorvia.Cfg File DropDown Section.  Delete the [DropDown] section of the "
    "Quorvia.cfg file and let Quorvia rebuild it.";

// Reads the group section of the file at path into lists, which are emptied first. A missing
// file is created empty (owner-only). Returns 0 without a message when the file cannot be
// opened, and 0 after showing kGroupsFileSyntaxError on a syntax error, the lists then
// holding what was read before the faulty line. Given syntaxError (a reader on a worker
// thread), the message goes there instead of before the user.
int ReadGroupsFile(const QString& path, CGroupLists& lists, QString* syntaxError = nullptr);

// Scrambles or unscrambles a text (the operation is its own inverse) with the groups file key.
QString CryptPass(const QString& text);
QString CryptPass(const QString& text, const QString& key);
// The 13-digit key: the "ScrambleKey" setting, or its default when the stored one is not
// exactly 13 decimal digits.
QString ScrambleKey();

// Stored form of a scrambled value and back (the escape described above).
QString EscapeScrambled(const QString& scrambled);
QString UnescapeScrambled(const QString& stored);

// The file's lines without their line ends. False when the file cannot be read.
bool ReadConfigLines(const QString& path, QStringList& lines);
// Splits a line into its lower-case key and its value.
void SplitConfigLine(const QString& line, QString& key, QString& value);
// Removes trailing blanks (space, tab, CR, LF, VT, FF).
QString TrimTrailing(const QString& text);
// Replaces the whole file atomically with text; a new file is readable by its owner only.
int WriteConfigFile(const QString& path, const QByteArray& text, QString* error = nullptr);

// How a unit (group section) or a host (drop-down section) is asked when it is not SNMPv1:
// lines that follow its community and PortMaster lines. An SNMPv1 unit has none, so a file
// without SNMPv2c or SNMPv3 units reads and writes as it always has.
//   Snmpversion=2c|3
//   Securityname=NAME, Securitylevel=noAuthNoPriv|authNoPriv|authPriv (SNMPv3)
//   Authprotocol=SHA|SHA-256|SHA-512|MD5, Authpassphrase=... (authNoPriv and authPriv)
//   Privprotocol=AES|AES-256|DES, Privpassphrase=... (authPriv)
//   Context=NAME (when there is one)
// Passphrases are stored as the communities are: scrambled and escaped after "[Encrypt]".
QStringList SnmpConfigLines(const CSnmpCredentials& c, bool scramble, const QString& key);
// Takes one line of those into c (the key in any case): 1 taken, 0 a value it cannot be, -1
// not one of those keys.
int ReadSnmpConfigLine(QStringView key, QStringView value, bool decrypt, const QString& scrambleKey,
                       CSnmpCredentials& c);

// A unit's RADIUS side, in lines after its SNMP lines; a unit with nothing of it set writes
// none, so a file without RADIUS units reads and writes as it always has.
//   Nasip=ADDRESS (its NAS-IP-Address in accounting, when set)
//   Hangupmethod=rfc5176 (its sessions are hung up by Disconnect-Request), then
//   Dynauthport=N, Dynauthsecret=... (scrambled as the communities are) and
//   Dynauthattributes=User-Name,Acct-Session-Id,... (only when not the default set)
QStringList RadiusConfigLines(const CRadiusUnit& r, bool scramble, const QString& key);
// Takes one line of those into r: 1 taken, 0 a value it cannot be, -1 not one of those keys.
int ReadRadiusConfigLine(QStringView key, QStringView value, bool decrypt,
                         const QString& scrambleKey, CRadiusUnit& r);

// Editing the lists the way the group page does. A group is known by its name without
// trailing blanks, and its units carry that same name, so the writer finds them again.
// AddGroup returns 0 when the trimmed name is empty or already a group.
int AddGroup(CGroupLists& lists, const QString& name);
void AddUnit(CGroupLists& lists, const QString& group, const QString& alias, const QString& host,
             const QString& community, const QString& password,
             const CSnmpCredentials& snmp = CSnmpCredentials());
