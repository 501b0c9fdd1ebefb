#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// What is told about users who keep reconnecting: the line the session log and the watcher's
// standard error get, and one mail to the administrator per user and day. The users mailed
// today are remembered in a small file of the program directory, so that neither a second
// window nor a restart mails about them again before tomorrow.
class CFlapNotice {
public:
    // "Reconnects again and again: USER (more than N sessions within M minutes)".
    static QString LogLine(const QString& user, int sessions, int minutes);

    // Mails the administrator once about each user not mailed about today (when mail is set
    // up: "Mail"/"SMTP", "Domain", "ReplyTo" and "Admin"); title names the unit or group
    // watched. Blocks on the mail server: never call it on a window's thread. The users mailed
    // go to *mailed; the result holds what failed, as status texts.
    static QStringList MailAdministrator(const QStringList& users, int sessions, int minutes,
                                         const QString& title, QStringList* mailed = nullptr,
                                         const QDate& today = QDate::currentDate());

    // The file that remembers who was mailed about on which day ("FlapMail.log").
    static QString SentFilePath();
};
