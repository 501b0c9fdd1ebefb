#include "app/FileTarget.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString reason(const QString& path, int err) {
    return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err));
}

bool fail(QString* error, const QString& path, int err) {
    if (error)
        *error = reason(path, err);
    return false;
}

// Writes everything; false with errno set. A reader that went away (EPIPE) must not end the
// process: SIGPIPE is held back for this thread while we write, and a pending one dropped.
bool writeAll(int fd, const char* data, size_t size) {
    sigset_t pipe, old;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &old);
    bool ok = true;
    int err = 0;
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            err = errno;
            break;
        }
        if (n == 0) {
            ok = false;
            err = EIO;
            break;
        }
        data += n;
        size -= size_t(n);
    }
    if (!ok && err == EPIPE) {
        const timespec zero{0, 0};
        sigtimedwait(&pipe, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (!ok)
        errno = err;
    return ok;
}

CFileTarget::Kind kindOfMode(mode_t m) {
    if (S_ISREG(m))
        return CFileTarget::Kind::Regular;
    if (S_ISDIR(m))
        return CFileTarget::Kind::Directory;
    if (S_ISFIFO(m) || S_ISCHR(m) || S_ISSOCK(m))
        return CFileTarget::Kind::Stream;
    return CFileTarget::Kind::Other;
}

// The file a path finally names: a symlink is followed to its target (which may not exist
// yet), so the link stays and its target is replaced.
QString finalPath(const QString& path) {
    QString p = path;
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo fi(p);
        if (!fi.isSymLink())
            return p;
        p = fi.symLinkTarget();
        if (p.isEmpty())
            return path;
    }
    return p;
}

// A FIFO, device or terminal: opened as it is (a FIFO waits for its reader, as a shell's
// redirection does) and written.
bool writeInPlace(const QString& path, const QString& target, const QByteArray& bytes,
                  QString* error) {
    int fd;
    do
        fd = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return fail(error, path, errno);
    const bool ok = writeAll(fd, bytes.constData(), size_t(bytes.size()));
    const int err = errno;
    ::close(fd);
    return ok ? true : fail(error, path, err);
}

} // namespace

void CFileTarget::ignoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

CFileTarget::Kind CFileTarget::kindOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return Kind::Missing;
    return kindOfMode(st.st_mode);
}

bool CFileTarget::write(const QString& path, const QByteArray& bytes, QString* error, Mode mode) {
    if (path.isEmpty())
        return fail(error, path, ENOENT);
    const QString target = finalPath(path);
    const QByteArray targetName = QFile::encodeName(target);
    struct stat st {};
    const bool exists = ::stat(targetName.constData(), &st) == 0;
    if (exists) {
        switch (kindOfMode(st.st_mode)) {
        case Kind::Directory:
            return fail(error, path, EISDIR);
        case Kind::Stream:
            return writeInPlace(path, target, bytes, error);
        case Kind::Other:
            return fail(error, path, EINVAL);
        default:
            break;
        }
        if (::access(targetName.constData(), W_OK) != 0)
            return fail(error, path, errno);
    }

    // A regular file: a fresh file beside it, renamed over it once complete.
    const QFileInfo fi(target);
    const QString dir = fi.absolutePath();
    const mode_t createMode = mode == Mode::OwnerOnly ? 0600 : 0666;
    QString temp;
    int fd = -1;
    for (int attempt = 0; attempt < 20 && fd < 0; ++attempt) {
        temp = dir + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".") +
               QString::number(QRandomGenerator::global()->generate(), 36) + QStringLiteral(".tmp");
        fd = ::open(QFile::encodeName(temp).constData(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, createMode);
        if (fd < 0 && errno != EEXIST)
            return fail(error, path, errno);
    }
    if (fd < 0)
        return fail(error, path, EEXIST);
    const QByteArray tempName = QFile::encodeName(temp);
    auto abandon = [&](int err) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(tempName.constData());
        return fail(error, path, err);
    };
    if (exists) {
        // The replacement keeps the owner and mode of the file it replaces.
        if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
            // Only root can give a file away; the mode still holds.
        }
        const mode_t keep = mode == Mode::OwnerOnly ? (st.st_mode & 0700) : (st.st_mode & 07777);
        if (::fchmod(fd, keep) != 0)
            return abandon(errno);
    } else if (mode == Mode::OwnerOnly && ::fchmod(fd, 0600) != 0) {
        return abandon(errno);
    }
    if (!writeAll(fd, bytes.constData(), size_t(bytes.size())))
        return abandon(errno);
    if (::fsync(fd) != 0)
        return abandon(errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0)
        return abandon(errno);
    if (::rename(tempName.constData(), targetName.constData()) != 0)
        return abandon(errno);
    return true;
}

bool CFileTarget::append(const QString& path, const QByteArray& bytes, QString* error, Mode mode) {
    if (path.isEmpty())
        return fail(error, path, ENOENT);
    const QByteArray name = QFile::encodeName(path);
    int fd;
    do
        fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC,
                    mode == Mode::OwnerOnly ? 0600 : 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return fail(error, path, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return fail(error, path, err);
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        return fail(error, path, EISDIR);
    }
    const bool regular = S_ISREG(st.st_mode);
    const off_t before = st.st_size;
    const bool ok = writeAll(fd, bytes.constData(), size_t(bytes.size()));
    const int err = errno;
    if (!ok && regular) {
        // Part of the bytes may have gone in: take them out again.
        if (::ftruncate(fd, before) != 0) {
            // Nothing more we can do; the error below still says why.
        }
    }
    ::close(fd);
    return ok ? true : fail(error, path, err);
}
