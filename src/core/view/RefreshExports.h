#pragma once

#include <QString>
#include <QStringList>

class CQuorviaDoc;
class CSessionList;

// What the exports after one refresh run came to: the files written (empty when not asked
// for or not written) and, for each that could not be written, why.
struct CRefreshExports {
    QString htmlFile, textFile;
    QStringList problems;

    // Writes the HTML and then the text export that the document's refresh settings ask for,
    // each whole or not at all: a full disk or a folder that cannot be written leaves the
    // previous export as it was. With incLogs the next text file name is made from
    // textBaseName and the document's file counter once a text export has been written.
    // Nobody is asked anything: the reasons come back in problems. The HTML export's chart is
    // read from the session history and painted here, or, when chartPng is given, is that
    // image, made beforehand away from the caller's thread (empty: no chart).
    static CRefreshExports Write(const CSessionList& list, CQuorviaDoc& doc,
                                 const QString& textBaseName, int incLogs,
                                 const QByteArray* chartPng = nullptr);

    // Mails the written exports to the administrator as the settings ask (blocks on the mail
    // server: never call it on a window's thread). Status texts of what failed.
    QStringList Mail(bool mailHtml, bool mailText, const QString& title) const;
};
