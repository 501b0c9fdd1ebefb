#include "QuorviaDoc.h"

#include "app/FileTarget.h"

#include "GroupsFile.h"
#include "app/AppPaths.h"
#include "app/SettingsStore.h"

#include <QBuffer>
#include <QFile>
#include <QtEndian>

#include <limits>

#include <sys/mman.h>
#include <unistd.h>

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

// Reads a whole file held in memory in one pass, no call into a device per field. Cells are
// copied once, straight into their column. Over a mapped file, the pages already read are
// given back as it goes, so the file is never resident beside the table made from it.
class Reader {
public:
    Reader(const uchar* data, qsizetype size, bool mapped)
        : m_p(data), m_end(data + size), m_mapped(mapped), m_released(alignedDown(data)) {}
    QString error;

    qint64 remaining() const { return m_end - m_p; }
    bool u32(quint32* v) {
        if (remaining() < 4)
            return fail(QStringLiteral("the file ends before its contents do"));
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
        if (m_mapped && m_p - m_released >= kReleaseStep)
            release();
        return true;
    }
    bool fail(const QString& why) {
        if (error.isEmpty())
            error = why;
        return false;
    }

private:
    bool next(const char** text, qsizetype* length) {
        if (remaining() < 1)
            return fail(QStringLiteral("the file ends before its contents do"));
        quint32 n = *m_p++;
        if (n == 0xFF) {
            if (remaining() < 2)
                return fail(QStringLiteral("the file ends before its contents do"));
            n = qFromLittleEndian<quint16>(m_p);
            m_p += 2;
            if (n == 0xFFFF && !u32(&n))
                return false;
        }
        if (qint64(n) > remaining())
            return fail(
                QStringLiteral("a text of %1 bytes is longer than the rest of the file").arg(n));
        *text = reinterpret_cast<const char*>(m_p);
        *length = qsizetype(n);
        m_p += n;
        return true;
    }
    static const uchar* alignedDown(const uchar* p) {
        static const quintptr page = quintptr(sysconf(_SC_PAGESIZE));
        return reinterpret_cast<const uchar*>(reinterpret_cast<quintptr>(p) & ~(page - 1));
    }
    // The mapping's pages behind the reader leave the process; the file stays in the cache.
    void release() {
        const uchar* upTo = alignedDown(m_p);
        if (upTo > m_released)
            madvise(const_cast<uchar*>(m_released), size_t(upTo - m_released), MADV_DONTNEED);
        m_released = upTo;
    }
    static constexpr qint64 kReleaseStep = 1024 * 1024;
    const uchar* m_p;
    const uchar* m_end;
    bool m_mapped;
    const uchar* m_released;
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

int CQuorviaDoc::ReadMulti() {
    m_csaPolledAlias.clear();
    m_csaPolledHost.clear();
    m_csaPolledCommunity.clear();
    m_csaPolledPassword.clear();
    m_csaPolledAddress.clear();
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

    // One read of the whole file; a sequential device gives what it has.
    const QByteArray bytes = file.readAll();
    return readSessionFile(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size(), false);
}

int CQuorviaDoc::readSessionFile(const uchar* data, qsizetype size, bool mapped) {
    if (size > kMaxFileBytes) {
        m_strError = QStringLiteral("the file is larger than a session file can be");
        return 0;
    }
    Reader r(data, size, mapped);
    quint32 raw = 0;
    if (!r.u32(&raw)) {
        m_strError = r.error;
        return 0;
    }
    const qint32 rows = qint32(raw);
    if (rows < 0) {
        m_strError = QStringLiteral("the row count %1 is negative").arg(rows);
        return 0;
    }
    // Refuse a count the file cannot hold before making room for it.
    if (qint64(rows) * kMinRecordBytes + kMinTrailerBytes > r.remaining()) {
        m_strError = QStringLiteral("the row count %1 is larger than the file can hold").arg(rows);
        return 0;
    }
    CTextColumn* cells[kRecordTexts];
    for (int c = 0; c < kRecordTexts; ++c) {
        cells[c] = &(this->*kRecordColumns[c]);
        cells[c]->clear();
        cells[c]->reserve(rows);
    }
    m_cuaElapsedHours.clear();
    m_cuaElapsedHours.resize(rows);
    quint32* hours = m_cuaElapsedHours.data();
    // A file cut short keeps what was read: every column still has a cell for each row the
    // count announced, those not reached empty.
    const auto cutShort = [&] {
        for (CTextColumn* col : cells)
            col->resize(rows);
        m_strError = r.error;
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
        m_strError = r.error;
        return 0;
    }
    for (CTextColumn* col : cells)
        col->squeeze();
    m_bMulti = int(multi);
    m_strHost = host;
    m_strCommunity = community;
    m_strAlias = alias;
    m_strGroupName = group;
    m_bLoaded = 1;
    return 1;
}

int CQuorviaDoc::SaveFile(const QString& path) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!Serialize(buffer, true))
        return 0;
    return CFileTarget::write(path, buffer.data(), &m_strError) ? 1 : 0;
}

int CQuorviaDoc::LoadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_strError = file.errorString();
        return 0;
    }
    // A mapped file is read in place; a file that cannot be mapped is read whole.
    const qint64 size = file.size();
    if (size > 0 && size < qint64(std::numeric_limits<qsizetype>::max())) {
        if (uchar* mapped = file.map(0, size)) {
            m_strError.clear();
            const int ok = readSessionFile(mapped, qsizetype(size), true);
            file.unmap(mapped);
            return ok;
        }
    }
    return Serialize(file, false);
}

int CQuorviaDoc::SnmpGet(oid_var* items, int count, const QString& agent, const QString& community,
                         int timeout, int retries) {
    return ::SnmpGet(items, count, agent, community, timeout, retries);
}

int CQuorviaDoc::SnmpSet(int isInteger, oid_var* items, int count, const QString& agent,
                         const QString& community, int timeout, int retries) {
    return ::SnmpSet(isInteger, items, count, agent, community, timeout, retries);
}

int CQuorviaDoc::SnmpGetNext(oid_var* items, int count, int mode, const QString& agent,
                             const QString& community, int timeout, int retries) {
    return ::SnmpGetNext(*m_walk, items, count, mode, agent, community, timeout, retries);
}
