#include "document/QuorviaDoc.h"

#include "app/FileTarget.h"

#include "app/AppPaths.h"
#include "app/SettingsStore.h"
#include "groups/GroupsFile.h"

#include <QBuffer>
#include <QFile>
#include <QtEndian>

#include <cstring>
#include <functional>

namespace {

// Saved text columns of a row record, in file order; the hours follow the ninth.
CTextColumn CSessionTable::*const kRecordColumns[] = {
    &CSessionTable::m_csaUsername, &CSessionTable::m_csaIpAddress, &CSessionTable::m_csaService,
    &CSessionTable::m_csaModem,    &CSessionTable::m_csaElapsed,   &CSessionTable::m_csaXmit,
    &CSessionTable::m_csaRecv,     &CSessionTable::m_csaSession,   &CSessionTable::m_csaAlias,
    &CSessionTable::m_csaHostName, &CSessionTable::m_csaIdle,      &CSessionTable::m_csaMTU,
    &CSessionTable::m_csaInOctets, &CSessionTable::m_csaOutOctets};
constexpr int kRecordTexts = 14;
constexpr int kHoursAfter = 9; // the hours stand after the ninth string of a record

// The smallest row record: fourteen empty strings and the hours.
constexpr qint64 kMinRecordBytes = 14 + 4;
// The smallest trailer: the group flag and four empty strings.
constexpr qint64 kMinTrailerBytes = 4 + 4;
// A column keeps its text in one buffer of at most 2 GiB; no file of that size is a table.
constexpr qint64 kMaxFileBytes = 0x7FFFFFFF;

// Writes into a buffer of its own and hands it to the device in large pieces: a device call
// per field would cost more than the field.
class Writer {
public:
    explicit Writer(QIODevice& d) : m_dev(d) { m_buf.reserve(kChunk + 64); }
    ~Writer() { flush(); }
    bool ok() {
        flush();
        return m_ok;
    }

    void u32(quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        m_buf.append(b, 4);
    }
    void str(const QString& s) { bytes(s.toLatin1()); }
    // A cell of a column, written from the column's own bytes when it holds them.
    void cell(const CTextColumn& col, int row) {
        QByteArrayView view;
        if (row >= col.size())
            bytes({});
        else if (col.latin1At(row, &view))
            bytes(view);
        else
            str(col.at(row));
    }

private:
    void bytes(QByteArrayView text) {
        const quint32 n = quint32(text.size());
        if (n < 0xFF) {
            m_buf.append(char(n));
        } else if (n < 0xFFFE) {
            const char head[3] = {char(0xFF), char(n & 0xFF), char(n >> 8)};
            m_buf.append(head, 3);
        } else {
            const char head[3] = {char(0xFF), char(0xFF), char(0xFF)};
            m_buf.append(head, 3);
            u32(n);
        }
        m_buf.append(text.data(), text.size());
        if (m_buf.size() >= kChunk)
            flush();
    }
    void flush() {
        if (m_ok && !m_buf.isEmpty() && m_dev.write(m_buf) != m_buf.size())
            m_ok = false;
        m_buf.clear();
        m_buf.reserve(kChunk + 64);
    }
    static constexpr qsizetype kChunk = 256 * 1024;
    QIODevice& m_dev;
    QByteArray m_buf;
    bool m_ok = true;
};

// Reads the fields of a session file in one pass, with no call into a device per field:
// either from bytes already in memory, or through a window of its own over a file, refilled
// as the read goes on. Cells are copied once, from the window straight into their column.
// The file is read, never mapped: another program may cut it short or rewrite it while it is
// read, and a read then simply ends early, where touching a mapping past the new end of the
// file would end the process.
class Reader {
public:
    // Bytes held in memory.
    Reader(const char* data, qsizetype size) : m_p(data), m_end(data + size) {}
    // A device of known length (a file, a buffer), read from its current position.
    Reader(QIODevice& device, qint64 length, const std::function<void(qint64)>& progress)
        : m_dev(&device), m_unread(length), m_progress(progress) {
        m_window.resize(qsizetype(qMin<qint64>(length, kWindow)));
        m_p = m_end = m_window.constData();
    }
    QString error;

    // What the file still announces: bytes in the window and bytes not yet read. A file cut
    // short meanwhile holds less; the read that finds out fails.
    qint64 remaining() const { return (m_end - m_p) + m_unread; }
    bool u32(quint32* v) {
        if (!need(4))
            return false;
        *v = qFromLittleEndian<quint32>(m_p);
        m_p += 4;
        return true;
    }
    bool str(QString* out) {
        const char* text = nullptr;
        qsizetype n = 0;
        if (!next(&text, &n))
            return false;
        *out = n ? QString::fromLatin1(text, n) : QString();
        return true;
    }
    bool cell(CTextColumn* col) {
        const char* text = nullptr;
        qsizetype n = 0;
        if (!next(&text, &n))
            return false;
        col->appendLatin1(text, n);
        return true;
    }
    bool fail(const QString& why) {
        if (error.isEmpty())
            error = why;
        return false;
    }

private:
    bool next(const char** text, qsizetype* length) {
        if (!need(1))
            return false;
        quint32 n = uchar(*m_p++);
        if (n == 0xFF) {
            if (!need(2))
                return false;
            n = qFromLittleEndian<quint16>(m_p);
            m_p += 2;
            if (n == 0xFFFF && !u32(&n))
                return false;
        }
        if (qint64(n) > remaining())
            return fail(
                QStringLiteral("a text of %1 bytes is longer than the rest of the file").arg(n));
        if (!need(n))
            return false;
        *text = m_p;
        *length = qsizetype(n);
        m_p += n;
        return true;
    }
    // Makes n bytes readable at m_p; false when the file ends before them.
    bool need(qint64 n) {
        if (m_end - m_p >= n)
            return true;
        if (!m_dev || !refill(n))
            return fail(QStringLiteral("the file ends before its contents do"));
        return true;
    }
    // Moves what is left of the window to its start and reads behind it as much as fits:
    // at least n bytes in all, the window growing for a text longer than itself.
    bool refill(qint64 n) {
        if (n > remaining())
            return false;
        const qsizetype kept = m_end - m_p;
        // Growing the window may move it: where the rest starts is kept as an offset.
        const qsizetype from = m_p - m_window.constData();
        if (m_window.size() < n)
            m_window.resize(qsizetype(n)); // at most what the file announces: below 2 GiB
        char* base = m_window.data();
        std::memmove(base, base + from, size_t(kept));
        qsizetype have = kept;
        while (have < n) {
            const qint64 want = qMin<qint64>(m_window.size() - have, m_unread);
            const qint64 got = want > 0 ? m_dev->read(base + have, want) : 0;
            if (got <= 0) {
                m_unread = 0; // the file ended (or failed) before its announced length
                m_p = base;
                m_end = base + have;
                return false;
            }
            have += qsizetype(got);
            m_unread -= got;
            m_read += got;
            if (m_progress)
                m_progress(m_read);
        }
        m_p = base;
        m_end = base + have;
        return true;
    }
    static constexpr qint64 kWindow = 64 * 1024;
    const char* m_p = nullptr;
    const char* m_end = nullptr;
    QIODevice* m_dev = nullptr;
    qint64 m_unread = 0;
    qint64 m_read = 0;
    QByteArray m_window;
    std::function<void(qint64)> m_progress;
};

} // namespace

CQuorviaDoc::CQuorviaDoc(QObject* parent) : QObject(parent) {
    m_bShowUsername = Value(Setting::ColUsername);
    m_bShowElapsed = Value(Setting::ColElapsed);
    m_bShowIdle = Value(Setting::ColIdle);
    m_bShowXmit = Value(Setting::ColXmit);
    m_bShowRecv = Value(Setting::ColRecv);
    m_bShowInOctets = Value(Setting::ColInOctets);
    m_bShowOutOctets = Value(Setting::ColOutOctets);
    m_bShowMTU = Value(Setting::ColMTU);
    m_bShowModem = Value(Setting::ColModem);
    m_bShowIpAddress = Value(Setting::ColIpAddress);
    m_bShowSession = Value(Setting::ColSession);
    m_bShowService = Value(Setting::ColService);
    m_bAutoSize = Value(Setting::AutoSize);
}

CQuorviaDoc::~CQuorviaDoc() = default;

const CPolledUnit* CQuorviaDoc::polledUnit(const QString& alias) const {
    for (const CPolledUnit& u : m_polled)
        if (u.alias == alias)
            return &u;
    return nullptr;
}

int CQuorviaDoc::ReadMulti() {
    m_polled.clear();
    return ReadGroupsFile(ConfigFilePath(), *this);
}

QString CQuorviaDoc::CryptPass(const QString& text) {
    return ::CryptPass(text);
}

void CQuorviaDoc::ClearDataArrays() {
    m_csaIncomplete.clear();
    clearAll();
}

void CQuorviaDoc::FreeDataArrays() {
    freeSpare();
}

int CQuorviaDoc::Serialize(QIODevice& file, bool storing) {
    m_strError.clear();
    if (storing) {
        Writer w(file);
        const int rows = rowCount();
        w.u32(quint32(rows));
        for (int row = 0; row < rows; ++row) {
            for (int c = 0; c < kRecordTexts; ++c) {
                if (c == kHoursAfter)
                    w.u32(row < m_cuaElapsedHours.size() ? m_cuaElapsedHours.at(row) : 0);
                w.cell(this->*kRecordColumns[c], row);
            }
        }
        w.u32(quint32(m_bMulti));
        w.str(m_strHost);
        w.str(m_strCommunity);
        w.str(m_strAlias);
        w.str(m_strGroupName);
        const bool written = w.ok();
        if (!written)
            m_strError = QStringLiteral("the file could not be written");
        return written ? 1 : 0;
    }

    return readSessionFile(file, {});
}

namespace {

// The table and the saved fields from a session file, through the reader.
int readTable(CQuorviaDoc& doc, Reader& r) {
    quint32 raw = 0;
    if (!r.u32(&raw)) {
        doc.m_strError = r.error;
        return 0;
    }
    const qint32 rows = qint32(raw);
    if (rows < 0) {
        doc.m_strError = QStringLiteral("the row count %1 is negative").arg(rows);
        return 0;
    }
    // Refuse a count the file cannot hold before making room for it.
    if (qint64(rows) * kMinRecordBytes + kMinTrailerBytes > r.remaining()) {
        doc.m_strError =
            QStringLiteral("the row count %1 is larger than the file can hold").arg(rows);
        return 0;
    }
    CTextColumn* cells[kRecordTexts];
    for (int c = 0; c < kRecordTexts; ++c) {
        cells[c] = &(doc.*kRecordColumns[c]);
        cells[c]->clear();
        cells[c]->reserve(rows);
    }
    doc.m_cuaElapsedHours.clear();
    doc.m_cuaElapsedHours.resize(rows);
    quint32* hours = doc.m_cuaElapsedHours.data();
    // A file cut short keeps what was read: every column still has a cell for each row the
    // count announced, those not reached empty.
    const auto cutShort = [&] {
        for (CTextColumn* col : cells)
            col->resize(rows);
        doc.m_strError = r.error;
        return 0;
    };
    for (int row = 0; row < rows; ++row) {
        for (int c = 0; c < kRecordTexts; ++c) {
            if (c == kHoursAfter && !r.u32(&hours[row]))
                return cutShort();
            if (!r.cell(cells[c]))
                return cutShort();
        }
    }
    quint32 multi = 0;
    QString host, community, alias, group;
    if (!r.u32(&multi) || !r.str(&host) || !r.str(&community) || !r.str(&alias) || !r.str(&group)) {
        doc.m_strError = r.error;
        return 0;
    }
    for (CTextColumn* col : cells)
        col->squeeze();
    doc.m_bMulti = int(multi);
    doc.m_strHost = host;
    doc.m_strCommunity = community;
    doc.m_strAlias = alias;
    doc.m_strGroupName = group;
    doc.m_bLoaded = 1;
    return 1;
}

} // namespace

int CQuorviaDoc::readSessionFile(QIODevice& file, const std::function<void(qint64)>& progress) {
    if (file.isSequential() || file.size() <= file.pos()) {
        // A pipe announces no length to check a row count against, nor do the files of some
        // file systems, which say 0: such a file is read whole first.
        const QByteArray bytes = file.readAll();
        if (bytes.size() > kMaxFileBytes) {
            m_strError = QStringLiteral("the file is larger than a session file can be");
            return 0;
        }
        if (progress)
            progress(bytes.size());
        Reader r(bytes.constData(), bytes.size());
        return readTable(*this, r);
    }
    const qint64 length = qMax<qint64>(file.size() - file.pos(), 0);
    if (length > kMaxFileBytes) {
        m_strError = QStringLiteral("the file is larger than a session file can be");
        return 0;
    }
    Reader r(file, length, progress);
    return readTable(*this, r);
}

int CQuorviaDoc::SaveFile(const QString& path) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!Serialize(buffer, true))
        return 0;
    return CFileTarget::write(path, buffer.data(), &m_strError) ? 1 : 0;
}

int CQuorviaDoc::LoadFile(const QString& path, const std::function<void(qint64)>& progress) {
    m_strError.clear();
    // Unbuffered: the reader keeps a window of its own, a second buffer would only copy.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        m_strError = file.errorString();
        return 0;
    }
    return readSessionFile(file, progress);
}

CSnmpResult CQuorviaDoc::SnmpGet(oid_var* items, int count, const QString& agent,
                                 const QString& community, int timeout, int retries) {
    return ::SnmpGet(items, count, agent, community, timeout, retries);
}

CSnmpResult CQuorviaDoc::SnmpSet(int isInteger, oid_var* items, int count, const QString& agent,
                                 const QString& community, int timeout, int retries) {
    return ::SnmpSet(isInteger, items, count, agent, community, timeout, retries);
}

CSnmpStep CQuorviaDoc::SnmpGetNext(oid_var* items, int count, int mode, const QString& agent,
                                   const QString& community, int timeout, int retries) {
    return ::SnmpGetNext(*m_walk, items, count, mode, agent, community, timeout, retries);
}
