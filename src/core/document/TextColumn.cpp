/*
 * Stores a column of texts back to back in one byte buffer, each behind a head that gives its
 * length and form. Finding a cell starts at an index of every sixteenth cell's offset and hops
 * over heads from there. A changed text that cannot be written over the old one waits in m_side
 * under its cell number and takes precedence over the packed bytes, until pack() writes the buffer
 * anew. Appending goes through grow(), which keeps bytes, index and count in step; whatever
 * removes cells has to correct the index and the side table as well.
 */
#include "document/TextColumn.h"

#include <QtEndian>

#include <cstring>

namespace {

// A length byte below 0xFF is the length of a Latin-1 text. 0xFF is followed by 32 bits: the
// length in bytes, with the top bit set for UTF-16 text.
constexpr uchar kLongForm = 0xFF;
constexpr quint32 kWideBit = 0x80000000u;
// One index entry per this many cells.
constexpr int kBlockShift = 4;
constexpr qsizetype kBlockCells = qsizetype(1) << kBlockShift;
// The index holds 32-bit offsets and a long length 31 bits; no session file comes near.
constexpr qsizetype kMaxBytes = 0x7FFFFFFF;

// An empty text fits, so empty cells are stored narrow.
bool fitsLatin1(QStringView text) {
    for (const QChar c : text)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

// A column packs again when more cells than this wait in its side table.
qsizetype packThreshold(qsizetype cells) {
    // Packing rewrites the whole column, so the limit grows with it: at 800 cells it is 64 + 100 =
    // 164, and the 165th waiting text sets off a pack.
    return 64 + cells / 8;
}

} // namespace

CTextColumn::CTextColumn(std::initializer_list<QString> cells) {
    for (const QString& c : cells)
        append(c);
}

CTextColumn::CTextColumn(const QStringList& cells) {
    reserve(cells.size());
    for (const QString& c : cells)
        append(c);
}

CTextColumn& CTextColumn::operator=(std::initializer_list<QString> cells) {
    *this = CTextColumn(cells);
    return *this;
}

CTextColumn& CTextColumn::operator=(const QStringList& cells) {
    *this = CTextColumn(cells);
    return *this;
}

// Reads the head at a byte offset, which must be the start of a cell. A head byte of 5 at offset
// 100 gives text at 101 and the next cell at 106; a long head puts the text at 105. The side table
// is not consulted, so callers check it themselves.
CTextColumn::Cell CTextColumn::decode(qsizetype start) const {
    const uchar* p = reinterpret_cast<const uchar*>(m_bytes.constData()) + start;
    Cell c;
    c.start = start;
    if (p[0] != kLongForm) {
        c.text = start + 1;
        c.length = p[0];
    } else {
        const quint32 v = qFromLittleEndian<quint32>(p + 1);
        c.text = start + 5;
        c.length = qsizetype(v & ~kWideBit);
        c.wide = (v & kWideBit) != 0;
    }
    c.next = c.text + c.length;
    return c;
}

CTextColumn::Cell CTextColumn::cellAt(qsizetype i) const {
    Q_ASSERT(i >= 0 && i < m_count);
    const uchar* base = reinterpret_cast<const uchar*>(m_bytes.constData());
    // For cell 37 this takes the start of block 2, which is cell 32, and the loop then hops over
    // 37 & 15 = 5 cells. No lookup hops more than 15 times.
    qsizetype at = m_blocks.at(i >> kBlockShift);
    for (qsizetype k = i & (kBlockCells - 1); k > 0; --k) {
        const uchar h = base[at];
        at += h != kLongForm ? 1 + h : 5 + (qFromLittleEndian<quint32>(base + at + 1) & ~kWideBit);
    }
    return decode(at);
}

QString CTextColumn::textOf(const Cell& c) const {
    if (c.length == 0)
        return QString();
    // The length counts bytes, two for each UTF-16 unit.
    if (c.wide) {
        // The buffer keeps no alignment for UTF-16, so the text is copied, not cast.
        QString text(c.length / 2, Qt::Uninitialized);
        std::memcpy(text.data(), m_bytes.constData() + c.text, size_t(c.length));
        return text;
    }
    return QString::fromLatin1(m_bytes.constData() + c.text, c.length);
}

QString CTextColumn::at(qsizetype i) const {
    Q_ASSERT(i >= 0 && i < size());
    if (!m_side.isEmpty()) {
        const auto it = m_side.constFind(i);
        if (it != m_side.cend())
            return *it;
    }
    return textOf(cellAt(i));
}

// False means that the caller has to fetch the cell with at(). On success the view points into the
// column's own buffer, so it must not be kept across a change to the column.
bool CTextColumn::latin1At(qsizetype i, QByteArrayView* bytes) const {
    if (pending(i))
        return false;
    const Cell c = cellAt(i);
    if (c.wide)
        return false;
    *bytes = QByteArrayView(m_bytes.constData() + c.text, c.length);
    return true;
}

// Adds one cell's head and room for its text, and returns where the text goes. The caller must
// fill exactly length bytes before the column changes again, as the buffer may move. A Latin-1
// text of 254 bytes gets a one-byte head, one of 255 the five-byte head, because 0xFF itself marks
// the long form.
char* CTextColumn::grow(qsizetype length, bool wide) {
    const qsizetype start = m_bytes.size();
    const bool shortForm = !wide && length < kLongForm;
    const qsizetype head = shortForm ? 1 : 5;
    if (start + head + length > kMaxBytes)
        qFatal("CTextColumn: a column of the session table outgrew 2 GiB of text");
    // m_count is still the new cell's number here, so cells 0, 16, 32 and so on get an index
    // entry.
    if ((m_count & (kBlockCells - 1)) == 0)
        m_blocks.append(quint32(start));
    m_bytes.resize(start + head + length);
    uchar* p = reinterpret_cast<uchar*>(m_bytes.data()) + start;
    if (shortForm) {
        p[0] = uchar(length);
    } else {
        p[0] = kLongForm;
        qToLittleEndian<quint32>(quint32(length) | (wide ? kWideBit : 0u), p + 1);
    }
    ++m_count;
    return reinterpret_cast<char*>(p + head);
}

void CTextColumn::appendLatin1(const char* bytes, qsizetype length) {
    char* out = grow(length, false);
    if (length > 0)
        std::memcpy(out, bytes, size_t(length));
}

void CTextColumn::append(const QString& cell) {
    const qsizetype n = cell.size();
    if (fitsLatin1(cell)) {
        char* out = grow(n, false);
        const QChar* in = cell.constData();
        // Keeping the low byte of each unit loses nothing, since fitsLatin1() found none above
        // 0xFF.
        for (qsizetype k = 0; k < n; ++k)
            out[k] = char(in[k].unicode());
        return;
    }
    std::memcpy(grow(n * 2, true), cell.constData(), size_t(n * 2));
}

void CTextColumn::append(const CTextColumn& cells) {
    if (isEmpty()) {
        *this = cells; // shares the data
        return;
    }
    if (&cells == this) {
        // The cells are read from a copy: growing the buffer would move them.
        const CTextColumn copy = cells;
        append(copy);
        return;
    }
    // Going cell by cell, rather than joining the buffers, places index entries at this column's
    // own multiples of sixteen and takes in the source's waiting texts.
    for (qsizetype i = 0; i < cells.size(); ++i)
        appendFrom(cells, i);
}

void CTextColumn::appendFrom(const CTextColumn& other, qsizetype i) {
    if (&other == this) {
        const CTextColumn copy = other;
        appendFrom(copy, i);
        return;
    }
    // The packed bytes of such a cell are out of date, so its current text is encoded afresh.
    if (other.pending(i)) {
        append(other.at(i));
        return;
    }
    const Cell c = other.cellAt(i);
    char* out = grow(c.length, c.wide);
    if (c.length > 0)
        std::memcpy(out, other.m_bytes.constData() + c.text, size_t(c.length));
}

// Replaces a cell without moving those behind it. In the middle of a column, "up" becomes "on" by
// overwriting two bytes, while "down" does not fit there and goes to the side table.
void CTextColumn::set(qsizetype i, const QString& cell) {
    Q_ASSERT(i >= 0 && i < size());
    if (i == size() - 1) {
        // The last cell is simply written again.
        resize(i);
        append(cell);
        return;
    }
    const Cell c = cellAt(i);
    if (!c.wide && c.length == cell.size() && fitsLatin1(cell)) {
        // The packed bytes become current again, so an older waiting text must go or it would
        // still hide them.
        m_side.remove(i);
        char* out = m_bytes.data() + c.text;
        for (qsizetype k = 0; k < c.length; ++k)
            out[k] = char(cell.at(k).unicode());
        return;
    }
    m_side.insert(i, cell);
    if (m_side.size() > packThreshold(size()))
        pack();
}

void CTextColumn::pack() {
    if (m_side.isEmpty())
        return;
    CTextColumn packed;
    // The old buffer's size is only an estimate, as waiting texts may be longer or shorter than
    // those they replace.
    packed.reserve(size(), m_bytes.size());
    for (qsizetype i = 0; i < size(); ++i)
        packed.appendFrom(*this, i);
    *this = std::move(packed);
}

// Rebuilds the index from the given block to the end by walking the cells. That block's entry must
// still be right, because the walk starts from it.
void CTextColumn::reindexFrom(qsizetype block) {
    // Rounds up to whole blocks: 33 cells need (33 + 15) >> 4 = 3 entries. Removing a cell that
    // was alone in the last block leaves nothing to walk.
    m_blocks.resize((m_count + kBlockCells - 1) >> kBlockShift);
    if (block >= m_blocks.size())
        return;
    qsizetype at = m_blocks.at(block);
    quint32* blocks = m_blocks.data();
    for (qsizetype i = block << kBlockShift; i < m_count; ++i) {
        if ((i & (kBlockCells - 1)) == 0)
            blocks[i >> kBlockShift] = quint32(at);
        at = decode(at).next;
    }
}

void CTextColumn::removeAt(qsizetype i) {
    Q_ASSERT(i >= 0 && i < size());
    const Cell c = cellAt(i);
    m_bytes.remove(c.start, c.next - c.start);
    --m_count;
    // The cells after it move up one place: the index is made again from i's block on, whose
    // own start stays where it was.
    reindexFrom(i >> kBlockShift);
    if (!m_side.isEmpty()) {
        // Waiting texts follow their cells: after cell 5 is removed, key 7 becomes 6 and key 5 is
        // dropped.
        QHash<qsizetype, QString> moved;
        for (auto it = m_side.cbegin(); it != m_side.cend(); ++it) {
            if (it.key() != i)
                moved.insert(it.key() > i ? it.key() - 1 : it.key(), it.value());
        }
        m_side = moved;
    }
}

void CTextColumn::resize(qsizetype cells) {
    cells = qMax<qsizetype>(cells, 0);
    if (cells < size()) {
        // The start of the first dropped cell is the new end of the buffer. It is looked up before
        // m_count and the index shrink, since cellAt() needs both.
        m_bytes.truncate(cells ? cellAt(cells).start : 0);
        m_count = cells;
        m_blocks.resize((cells + kBlockCells - 1) >> kBlockShift);
        // An entry left behind would show its old text again once a new cell took that number.
        if (!m_side.isEmpty()) {
            for (auto it = m_side.begin(); it != m_side.end();)
                it = it.key() >= cells ? m_side.erase(it) : std::next(it);
        }
        return;
    }
    // Each added cell is an empty text, a single zero length byte.
    while (size() < cells)
        grow(0, false);
}

void CTextColumn::clear() {
    m_bytes.clear();
    m_blocks.clear();
    m_count = 0;
    m_side.clear();
}

void CTextColumn::reserve(qsizetype cells, qsizetype bytes) {
    m_blocks.reserve((cells + kBlockCells - 1) >> kBlockShift);
    if (bytes > 0)
        m_bytes.reserve(bytes);
}

void CTextColumn::squeeze() {
    // Packing comes first, so that replaced texts and the side table's entries are gone before the
    // spare memory is released.
    pack();
    m_bytes.squeeze();
    m_blocks.squeeze();
    m_side.squeeze();
}

// Compares cell i, whose packed form is c, with a text the caller has converted once for the whole
// search. A waiting text decides alone, since c then describes the old one.
bool CTextColumn::equals(qsizetype i, const Cell& c, const QString& text, QByteArrayView latin1,
                         bool narrow) const {
    if (!m_side.isEmpty()) {
        const auto it = m_side.constFind(i);
        if (it != m_side.cend())
            return *it == text;
    }
    // A cell is kept wide only when it does not fit Latin-1, so the two forms never meet.
    const char* bytes = m_bytes.constData() + c.text;
    if (c.wide)
        return !narrow && c.length == text.size() * 2 &&
               std::memcmp(bytes, text.constData(), size_t(c.length)) == 0;
    // An empty text may have no bytes at all to compare.
    return narrow && c.length == latin1.size() &&
           (c.length == 0 || std::memcmp(bytes, latin1.data(), size_t(c.length)) == 0);
}

qsizetype CTextColumn::indexOf(const QString& text, qsizetype from) const {
    // A negative start counts from the end: -1 is the last cell, and one before the first cell
    // becomes 0.
    if (from < 0)
        from = qMax<qsizetype>(from + size(), 0);
    if (from >= size())
        return -1;
    const bool narrow = fitsLatin1(text);
    const QByteArray latin1 = narrow ? text.toLatin1() : QByteArray();
    // Only the first cell needs the index; after that each decoded cell gives the start of the
    // next.
    qsizetype at = cellAt(from).start;
    for (qsizetype i = from; i < size(); ++i) {
        const Cell c = decode(at);
        if (equals(i, c, text, latin1, narrow))
            return i;
        at = c.next;
    }
    return -1;
}

qsizetype CTextColumn::count(const QString& text) const {
    const bool narrow = fitsLatin1(text);
    const QByteArray latin1 = narrow ? text.toLatin1() : QByteArray();
    qsizetype n = 0, at = 0;
    for (qsizetype i = 0; i < size(); ++i) {
        const Cell c = decode(at);
        n += equals(i, c, text, latin1, narrow) ? 1 : 0;
        at = c.next;
    }
    return n;
}

QStringList CTextColumn::toStringList() const {
    QStringList list;
    list.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        list.append(at(i));
    return list;
}

bool operator==(const CTextColumn& a, const CTextColumn& b) {
    if (a.size() != b.size())
        return false;
    // Each text has one form in the buffer, so equal buffers are equal columns.
    if (a.m_side.isEmpty() && b.m_side.isEmpty())
        return a.m_bytes == b.m_bytes;
    // With texts waiting on either side the buffers may hold old bytes, so the cells are compared
    // as they read.
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a.at(i) != b.at(i))
            return false;
    return true;
}

bool operator==(const CTextColumn& a, const QStringList& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a.at(i) != b.at(i))
            return false;
    return true;
}
