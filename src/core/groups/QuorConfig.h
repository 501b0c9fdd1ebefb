#pragma once

#include "groups/GroupLists.h"

#include <QByteArray>
#include <QString>

#include <functional>

class CHostHistory;

// Reader and writer of the groups file (ConfigFilePath()) for the whole application: the
// group page, the security page's scramble switch, start-up and the host bar. The lists hold
// plain text; scrambling happens only in the file.
class CQuorConfig : public CGroupLists {
public:
    // Reads the group section into the lists (emptied first). 0 when the file cannot be
    // opened (no message) or on a syntax error (message shown, lists keep what was read).
    int ReadMulti();

    // Rewrites the whole file from the lists, followed by the drop-down section from the
    // history, in one atomic write. Groups whose name is blank are left out, as the reader
    // would refuse them. Without the switch, the "ECFG" setting decides whether communities
    // and passwords are scrambled. 0 when the file cannot be written; it is then unchanged.
    int WriteMulti(const CHostHistory& history);
    // Why the last write failed ("FILE: reason").
    QString m_strError;
    int WriteMulti(const CHostHistory& history, bool scramble);

    // Writes the drop-down section from the history. Position 0: on its own, keeping the file
    // up to and including its "[DropDown]" line (or appending that line); the file's own
    // "[Encrypt]" line then decides on scrambling, as its reader will. Any other position:
    // the section follows the first position bytes of the file, scrambled as the switch says.
    // The file is replaced atomically; 0 when it cannot be read or written.
    int WriteDropDown(qint64 position, bool scramble, const CHostHistory& history);

    // At start-up: fills the host bar's group box, host box and history from the file and
    // picks the current group, host and community. 0 when the file cannot be read or the
    // drop-down section holds a syntax error (message shown; what was read before is kept).
    int InitConfigFile(CHostHistory& history);

    static QString CryptPass(const QString& text);

    // Runs write (one of this object's writes) until it succeeds or, asked after each
    // failure with its reason, the user chooses to discard the changes. 1 when written.
    int RetryWrite(const std::function<int()>& write) const;

private:
    QByteArray GroupSection(bool scramble) const;
    static void AppendDropDown(QByteArray& text, bool scramble, const CHostHistory& history);
};
