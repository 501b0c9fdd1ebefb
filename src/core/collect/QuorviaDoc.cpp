#include "QuorviaDoc.h"

#include "app/FileTarget.h"

#include "GroupsFile.h"
#include "app/AppPaths.h"
#include "app/SettingsStore.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QtEndian>

#include <limits>

namespace {

// Saved text columns of a row record, in file order; the hours follow the ninth.
QStringList CSessionTable::*const kRecordColumns[] = {
    &CSessionTable::m_csaUsername, &CSessionTable::m_csaIpAddress, &CSessionTable::m_csaService,
    &CSessionTable::m_csaModem,    &CSessionTable::m_csaElapsed,   &CSessionTable::m_csaXmit,
    &CSessionTable::m_csaRecv,     &CSessionTable::m_csaSession,   &CSessionTable::m_csaAlias,
    &CSessionTable::m_csaHostName, &CSessionTable::m_csaIdle,      &CSessionTable::m_csaMTU,
    &CSessionTable::m_csaInOctets, &CSessionTable::m_csaOutOctets};
constexpr int kHoursAfter = 9; // the hours stand after the ninth string of a record

// The smallest row record: fourteen empty strings and the hours.
constexpr qint64 kMinRecordBytes = 14 + 4;
// The smallest trailer: the group flag and four empty strings.
constexpr qint64 kMinTrailerBytes = 4 + 4;

class Writer {
public:
    explicit Writer(QIODevice& d) : m_dev(d) {}
    bool ok() const { return m_ok; }

    void u32(quint32 v) {
        uchar b[4];
        qToLittleEndian(v, b);
        put(reinterpret_cast<const char*>(b), 4);
    }
    void str(const QString& s) {
        const QByteArray bytes = s.toLatin1();
        const quint32 n = quint32(bytes.size());
        if (n < 0xFF) {
            const char c = char(n);
            put(&c, 1);
        } else if (n < 0xFFFE) {
            const char head[3] = {char(0xFF), char(n & 0xFF), char(n >> 8)};
            put(head, 3);
        } else {
            const char head[3] = {char(0xFF), char(0xFF), char(0xFF)};
            put(head, 3);
            u32(n);
        }
        put(bytes.constData(), bytes.size());
    }

private:
    void put(const char* p, qint64 n) {
        if (m_ok && n > 0 && m_dev.write(p, n) != n)
            m_ok = false;
    }
    QIODevice& m_dev;
    bool m_ok = true;
};

// Reads from the whole file held in memory: one pass, no call into the device per field.
class Reader {
public:
    explicit Reader(const QByteArray& bytes)
        : m_p(reinterpret_cast<const uchar*>(bytes.constData())), m_end(m_p + bytes.size()) {}
    QString error;

    qint64 remaining() const { return m_end - m_p; }
    bool u32(quint32* v) {
        if (remaining() < 4)
            return fail(QStringLiteral("the file ends before its contents do"));
        *v = qFromLittleEndian<quint32>(m_p);
        m_p += 4;
        return true;
    }
    // Texts that recur in a column (services, MTUs, aliases, "N/A") share one copy.
    bool str(QString* out, QHash<QByteArray, QString>* shared = nullptr) {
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
        const char* text = reinterpret_cast<const char*>(m_p);
        m_p += n;
        if (n == 0) {
            *out = QString();
            return true;
        }
        if (shared && n <= kSharedMaxBytes) {
            const QByteArray key = QByteArray::fromRawData(text, qsizetype(n));
            const auto it = shared->constFind(key);
            if (it != shared->cend()) {
                *out = *it;
                return true;
            }
            *out = QString::fromLatin1(text, qsizetype(n));
            if (shared->size() < kSharedMaxEntries)
                shared->insert(QByteArray(text, qsizetype(n)), *out);
            return true;
        }
        *out = QString::fromLatin1(text, qsizetype(n));
        return true;
    }
    bool fail(const QString& why) {
        if (error.isEmpty())
            error = why;
        return false;
    }

private:
    static constexpr quint32 kSharedMaxBytes = 16;
    static constexpr qsizetype kSharedMaxEntries = 4096;
    const uchar* m_p;
    const uchar* m_end;
};

// Whether a saved column tends to repeat its texts from row to row.
bool repeats(QStringList CSessionTable::*col) {
    return col == &CSessionTable::m_csaService || col == &CSessionTable::m_csaAlias ||
           col == &CSessionTable::m_csaMTU || col == &CSessionTable::m_csaIdle ||
           col == &CSessionTable::m_csaXmit || col == &CSessionTable::m_csaRecv ||
           col == &CSessionTable::m_csaHostName;
}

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
        auto cell = [](const QStringList& col, int row) {
            return row < col.size() ? col.at(row) : QString();
        };
        for (int row = 0; row < rows; ++row) {
            for (int c = 0; c < 14; ++c) {
                if (c == kHoursAfter)
                    w.u32(row < m_cuaElapsedHours.size() ? m_cuaElapsedHours.at(row) : 0);
                w.str(cell(this->*kRecordColumns[c], row));
            }
        }
        w.u32(quint32(m_bMulti));
        w.str(m_strHost);
        w.str(m_strCommunity);
        w.str(m_strAlias);
        w.str(m_strGroupName);
        if (!w.ok())
            m_strError = QStringLiteral("the file could not be written");
        return w.ok() ? 1 : 0;
    }

    // One read of the whole file; a sequential device gives what it has.
    return readSessionFile(file.readAll());
}

int CQuorviaDoc::readSessionFile(const QByteArray& bytes) {
    Reader r(bytes);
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
    for (QStringList CSessionTable::*col : kRecordColumns) {
        (this->*col).clear();
        (this->*col).resize(rows);
    }
    m_cuaElapsedHours.clear();
    m_cuaElapsedHours.resize(rows);
    QHash<QByteArray, QString> shared[14];
    QString* cells[14];
    for (int c = 0; c < 14; ++c)
        cells[c] = (this->*kRecordColumns[c]).data();
    quint32* hours = m_cuaElapsedHours.data();
    for (int row = 0; row < rows; ++row) {
        for (int c = 0; c < 14; ++c) {
            if (c == kHoursAfter && !r.u32(&hours[row])) {
                m_strError = r.error;
                return 0;
            }
            if (!r.str(&cells[c][row], repeats(kRecordColumns[c]) ? &shared[c] : nullptr)) {
                m_strError = r.error;
                return 0;
            }
        }
    }
    quint32 multi = 0;
    QString host, community, alias, group;
    if (!r.u32(&multi) || !r.str(&host) || !r.str(&community) || !r.str(&alias) || !r.str(&group)) {
        m_strError = r.error;
        return 0;
    }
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
            const int ok = readSessionFile(
                QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), qsizetype(size)));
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
