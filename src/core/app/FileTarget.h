#pragma once

#include <QByteArray>
#include <QString>

// Every file the user can point the program at is written through here, so that what the
// path names is respected: a regular file (or a symlink to one) is replaced atomically and
// keeps its mode; a FIFO, a character device, a socket or a terminal is opened and written in
// place, never renamed over; a directory or an unwritable place fails with a reason. Error
// texts name the file and give the system's reason ("/tmp/x.txt: Permission denied").
class CFileTarget {
public:
    enum class Kind { Missing, Regular, Directory, Stream, Other };
    enum class Mode { Keep, OwnerOnly };

    // What the path names, following symlinks.
    static Kind kindOf(const QString& path);

    // The whole content of the file. A new regular file is created with the usual
    // permissions (or readable by its owner only); a file replaced keeps its own, unless
    // OwnerOnly is asked.
    static bool write(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                      Mode mode = Mode::Keep);
    // Adds bytes at the end in one piece: on a failure part-way the file is cut back, so a
    // log gains whole lines or nothing.
    static bool append(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                       Mode mode = Mode::Keep);

    // Makes a file-size limit an error the writer reports (EFBIG) rather than a signal that
    // ends the process. Called once at start-up by each program.
    static void ignoreFileSizeSignal();
};
