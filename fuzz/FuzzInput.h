#pragma once

#include "app/MessageBox.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

// The readers under test take a path: the input goes into an anonymous memory file, reached
// through /proc, so nothing touches the disk.
class CFuzzFile {
public:
    CFuzzFile(const uint8_t* data, size_t size) {
        m_fd = ::memfd_create("fuzz", 0);
        if (m_fd < 0)
            return;
        size_t done = 0;
        while (done < size) {
            const ssize_t n = ::write(m_fd, data + done, size - done);
            if (n <= 0)
                break;
            done += size_t(n);
        }
        m_path = QStringLiteral("/proc/self/fd/%1").arg(m_fd);
    }
    ~CFuzzFile() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    const QString& path() const { return m_path; }

private:
    int m_fd = -1;
    QString m_path;
};

// Syntax errors put a message before the user; here nobody answers them.
inline void SilenceMessages() {
    static const bool once = [] {
        CMessageBox::setHandler([](const QString&, int, int) { return int(CMessageBox::IdOk); });
        return true;
    }();
    (void)once;
}
