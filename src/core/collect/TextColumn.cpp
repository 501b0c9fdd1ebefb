/*
 * Stores a column of strings compactly: cell bytes lie end to end in m_bytes, while m_ends holds
 * where each cell stops plus a mark for UTF-16 cells. A cell runs from its predecessor's end to
 * its own. Text that fits Latin-1 takes one byte per character, other text two. Edits that would
 * shift later cells go to m_side, keyed by index, and readers must look there first because its
 * text overrides the buffer. pack() folds those edits back into a fresh buffer.
 */
#include "TextColumn.h"

#include <cstring>

namespace {

// Decides the stored form: a cell whose characters are all at most 0xFF is narrow, and a single
// higher one makes the whole cell wide.
bool fitsLatin1(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

// A column repacks when more cells than this wait in its side table.
qsizetype packThreshold(qsizetype cells) {
    // Packing walks the whole column, so the limit grows with it: 1000 cells allow 64 + 125 = 189
    // waiting edits, and the 190th triggers a pack.
    return 64 + cells / 8;
}

} // namespace

CTextColumn::CTextColumn(std::initializer_list<QString> cells) {
    // Reserves room for the ends only; the text buffer grows as cells are appended.
    reserve(qsizetype(cells.size()));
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

QString CTextColumn::at(qsizetype i) const {
    Q_ASSERT(i >= 0 && i < size());
    if (!m_side.isEmpty()) {
        const auto it = m_side.constFind(i);
        if (it != m_side.cend())
            return *it;
    }
    return bufferedAt(i);
}

QString CTextColumn::bufferedAt(qsizetype i) const {
    // Lengths are in bytes, so a wide cell has half as many characters.
    const qsizetype start = startOf(i), length = endOf(i) - start;
    if (length == 0)
        return QString();
    if (wideAt(i)) {
        // The buffer holds no alignment for UTF-16, so the cell is copied, not cast.
        QString text(length / 2, Qt::Uninitialized);
        std::memcpy(text.data(), m_bytes.constData() + start, size_t(length));
        return text;
    }
    return QString::fromLatin1(m_bytes.constData() + start, length);
}

// Gives a view of a narrow cell without building a string. It returns false for wide cells and for
// those in the side table, even if their text is Latin-1, and callers then fall back to at(). The
// view points into m_bytes and holds only until the column changes.
bool CTextColumn::latin1At(qsizetype i, QByteArrayView* bytes) const {
    if (wideAt(i) || (!m_side.isEmpty() && m_side.contains(i)))
        return false;
    const qsizetype start = startOf(i);
    *bytes = QByteArrayView(m_bytes.constData() + start, endOf(i) - start);
    return true;
}

void CTextColumn::pushEnd(qsizetype end, bool wide) {
    // A larger end would run into the bit that marks a wide cell, so the program stops instead of
    // storing a corrupt offset.
    if (end > qsizetype(kOffset))
        qFatal("CTextColumn: a column of the session table outgrew 2 GiB of text");
    m_ends.append(quint32(end) | (wide ? kWide : 0u));
}

void CTextColumn::appendLatin1(const char* bytes, qsizetype length) {
    if (length > 0)
        m_bytes.append(bytes, length);
    pushEnd(m_bytes.size(), false);
}

// Appending "ab" and then two Cyrillic letters stores the ends 2 and 6, the second with the wide
// mark. An empty cell repeats the previous end.
void CTextColumn::append(const QString& cell) {
    const qsizetype n = cell.size(), start = m_bytes.size();
    if (fitsLatin1(cell)) {
        m_bytes.resize(start + n);
        char* out = m_bytes.data() + start;
        const QChar* in = cell.constData();
        for (qsizetype k = 0; k < n; ++k)
            out[k] = char(in[k].unicode());
        pushEnd(start + n, false);
        return;
    }
    m_bytes.append(reinterpret_cast<const char*>(cell.constData()), n * 2);
    pushEnd(start + n * 2, true);
}

void CTextColumn::append(const CTextColumn& cells) {
    // Taking the other column whole is possible only when nothing is here yet. With side entries
    // present the cells are copied one by one, which writes the edited text straight into this
    // buffer.
    if (isEmpty() && cells.m_side.isEmpty()) {
        *this = cells; // shares the data
        return;
    }
    m_ends.reserve(size() + cells.size());
    for (qsizetype i = 0; i < cells.size(); ++i)
        appendFrom(cells, i);
}

void CTextColumn::appendFrom(const CTextColumn& other, qsizetype i) {
    QByteArrayView bytes;
    if (other.latin1At(i, &bytes))
        appendLatin1(bytes.data(), bytes.size());
    else
        append(other.at(i));
}

void CTextColumn::set(qsizetype i, const QString& cell) {
    Q_ASSERT(i >= 0 && i < size());
    // The last cell has nothing behind it, so its bytes can be cut off and appended anew at any
    // length.
    if (i == size() - 1) {
        // The last cell is simply written again.
        m_side.remove(i);
        m_bytes.truncate(startOf(i));
        m_ends.removeLast();
        append(cell);
        return;
    }
    const qsizetype start = startOf(i);
    // A narrow cell replaced by narrow text of equal length is overwritten in place: "up" to "UP"
    // moves no ends, but "up" to "down" has to go to the side table.
    if (!wideAt(i) && endOf(i) - start == cell.size() && fitsLatin1(cell)) {
        // Any earlier side entry must go, or it would keep hiding the text written below.
        m_side.remove(i);
        char* out = m_bytes.data() + start;
        for (qsizetype k = 0; k < cell.size(); ++k)
            out[k] = char(cell.at(k).unicode());
        return;
    }
    // The old bytes stay in the buffer, unused, until the next pack. Setting the same cell again
    // replaces its entry and does not bring the pack nearer.
    m_side.insert(i, cell);
    if (m_side.size() > packThreshold(size()))
        pack();
}

void CTextColumn::pack() {
    if (m_side.isEmpty())
        return;
    CTextColumn packed;
    packed.reserve(size(), m_bytes.size());
    for (qsizetype i = 0; i < size(); ++i) {
        const auto it = m_side.constFind(i);
        if (it != m_side.cend()) {
            packed.append(*it);
            continue;
        }
        const qsizetype start = startOf(i), length = endOf(i) - start;
        // Unedited cells are copied as raw bytes with their wide mark, with no conversion in
        // between.
        if (length > 0)
            packed.m_bytes.append(m_bytes.constData() + start, length);
        packed.pushEnd(packed.m_bytes.size(), wideAt(i));
    }
    *this = std::move(packed);
}

// With ends 2, 5 and 9, removing cell 1 takes out 3 bytes and leaves 2 and 6. Start and length are
// read first, because they depend on the entry being removed.
void CTextColumn::removeAt(qsizetype i) {
    Q_ASSERT(i >= 0 && i < size());
    const qsizetype start = startOf(i), length = endOf(i) - start;
    if (length > 0)
        m_bytes.remove(start, length);
    m_ends.removeAt(i);
    if (length > 0) {
        // Every later end moves back by the cell's length; the wide mark is above the offset
        // and stays.
        quint32* ends = m_ends.data();
        for (qsizetype k = i; k < m_ends.size(); ++k)
            ends[k] -= quint32(length);
    }
    if (!m_side.isEmpty()) {
        QHash<qsizetype, QString> moved;
        for (auto it = m_side.cbegin(); it != m_side.cend(); ++it) {
            // Side keys are cell indexes, so those after the removed cell move down by one:
            // removing cell 3 turns keys 2 and 5 into 2 and 4.
            if (it.key() != i)
                moved.insert(it.key() > i ? it.key() - 1 : it.key(), it.value());
        }
        m_side = moved;
    }
}

void CTextColumn::resize(qsizetype cells) {
    cells = qMax<qsizetype>(cells, 0);
    if (cells < size()) {
        m_bytes.truncate(startOf(cells));
        m_ends.resize(cells);
        // Entries past the new end must be dropped, or a later growth would bring their old text
        // back in cells meant to be empty.
        if (!m_side.isEmpty()) {
            for (auto it = m_side.begin(); it != m_side.end();)
                it = it.key() >= cells ? m_side.erase(it) : std::next(it);
        }
        return;
    }
    // New cells all end where the buffer ends, which makes them empty and narrow.
    if (cells > size())
        m_ends.insert(m_ends.size(), cells - size(), quint32(m_bytes.size()));
}

void CTextColumn::clear() {
    m_bytes.clear();
    m_ends.clear();
    m_side.clear();
}

void CTextColumn::reserve(qsizetype cells, qsizetype bytes) {
    m_ends.reserve(cells);
    if (bytes > 0)
        m_bytes.reserve(bytes);
}

void CTextColumn::squeeze() {
    // Packing first drops the bytes of replaced cells, so the buffers shrink to what is in use.
    pack();
    m_bytes.squeeze();
    m_ends.squeeze();
    m_side.squeeze();
}

// The caller works out narrow and latin1 once per search, so a buffered cell is compared byte for
// byte without building a string.
bool CTextColumn::equalsAt(qsizetype i, const QString& text, const QByteArray& latin1,
                           bool narrow) const {
    if (!m_side.isEmpty()) {
        const auto it = m_side.constFind(i);
        if (it != m_side.cend())
            return *it == text;
    }
    const qsizetype start = startOf(i), length = endOf(i) - start;
    // A cell is stored wide only when it does not fit Latin-1, so the forms never meet.
    if (wideAt(i))
        return !narrow && length == text.size() * 2 &&
               std::memcmp(m_bytes.constData() + start, text.constData(), size_t(length)) == 0;
    return narrow && length == latin1.size() &&
           std::memcmp(m_bytes.constData() + start, latin1.constData(), size_t(length)) == 0;
}

qsizetype CTextColumn::indexOf(const QString& text, qsizetype from) const {
    // A negative start counts from the end, stopping at the first cell: in 10 cells, -1 starts at
    // 9 and -20 at 0.
    if (from < 0)
        from = qMax<qsizetype>(from + size(), 0);
    const bool narrow = fitsLatin1(text);
    const QByteArray latin1 = narrow ? text.toLatin1() : QByteArray();
    for (qsizetype i = from; i < size(); ++i)
        if (equalsAt(i, text, latin1, narrow))
            return i;
    return -1;
}

qsizetype CTextColumn::count(const QString& text) const {
    const bool narrow = fitsLatin1(text);
    const QByteArray latin1 = narrow ? text.toLatin1() : QByteArray();
    qsizetype n = 0;
    for (qsizetype i = 0; i < size(); ++i)
        n += equalsAt(i, text, latin1, narrow) ? 1 : 0;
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
    for (qsizetype i = 0; i < a.size(); ++i) {
        QByteArrayView x, y;
        // Columns compare by content, not by storage: when either cell is wide or sits in a side
        // table, both are read as strings.
        if (a.latin1At(i, &x) && b.latin1At(i, &y)) {
            if (x != y)
                return false;
        } else if (a.at(i) != b.at(i)) {
            return false;
        }
    }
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
