#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <iterator>

// One text column of the session table, packed for tables of a hundred thousand rows: all
// cells in one buffer, each a length byte and its Latin-1 text (as a session file holds it),
// with where every sixteenth cell starts beside it. A cell costs its text and little more,
// not a string object. A cell with a character above U+00FF is kept as UTF-16 and marked as
// such. A cell rewritten in the middle with a text of another length waits in a side table,
// and the buffer is packed again once enough of them have gathered, so filling many cells
// stays linear.
//
// It offers what the code asks of a list of texts (at, value, append, removeAt, indexOf, ...);
// cells are handed out by value. Copies share their data until one of them changes.
class CTextColumn {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = QString;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = QString;

        const_iterator() = default;
        const_iterator(const CTextColumn* column, qsizetype index)
            : m_column(column), m_index(index) {}
        QString operator*() const { return m_column->at(m_index); }
        const_iterator& operator++() {
            ++m_index;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++m_index;
            return before;
        }
        bool operator==(const const_iterator& o) const = default;

    private:
        const CTextColumn* m_column = nullptr;
        qsizetype m_index = 0;
    };

    CTextColumn() = default;
    CTextColumn(std::initializer_list<QString> cells);
    // A list of texts stands wherever a column is wanted.
    CTextColumn(const QStringList& cells);
    CTextColumn& operator=(std::initializer_list<QString> cells);
    CTextColumn& operator=(const QStringList& cells);

    qsizetype size() const { return m_count; }
    qsizetype count() const { return size(); }
    bool isEmpty() const { return m_count == 0; }

    QString at(qsizetype i) const;
    QString operator[](qsizetype i) const { return at(i); }
    QString value(qsizetype i, const QString& fallback = QString()) const {
        return i >= 0 && i < size() ? at(i) : fallback;
    }
    QString first() const { return at(0); }
    QString last() const { return at(size() - 1); }
    // The cell's Latin-1 bytes, without making a string; false for a cell held otherwise
    // (wider text, or rewritten and not yet packed), which at() gives.
    bool latin1At(qsizetype i, QByteArrayView* bytes) const;

    void append(const QString& cell);
    void append(const CTextColumn& cells);
    // Cell i of another column, copied as it is held.
    void appendFrom(const CTextColumn& other, qsizetype i);
    // A cell of Latin-1 bytes, as a session file holds it.
    void appendLatin1(const char* bytes, qsizetype length);
    CTextColumn& operator<<(const QString& cell) {
        append(cell);
        return *this;
    }
    CTextColumn& operator+=(const QString& cell) {
        append(cell);
        return *this;
    }
    CTextColumn& operator+=(const CTextColumn& cells) {
        append(cells);
        return *this;
    }

    // Replaces the text of cell i (0 <= i < size()).
    void set(qsizetype i, const QString& cell);
    void removeAt(qsizetype i);
    void removeLast() { resize(size() - 1); }
    // Drops cells from the end, or adds empty ones.
    void resize(qsizetype cells);
    void clear();
    void reserve(qsizetype cells, qsizetype bytes = 0);
    // Packs rewritten cells back into the buffer and gives up spare capacity.
    void squeeze();

    qsizetype indexOf(const QString& text, qsizetype from = 0) const;
    bool contains(const QString& text) const { return indexOf(text) >= 0; }
    qsizetype count(const QString& text) const;

    // Every cell as a string of its own; explicit, since it costs a string per cell.
    QStringList toStringList() const;
    explicit operator QStringList() const { return toStringList(); }

    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    friend bool operator==(const CTextColumn& a, const CTextColumn& b);
    friend bool operator==(const CTextColumn& a, const QStringList& b);

    // Cells rewritten and not yet packed into the buffer (for tests of the repacking).
    qsizetype pendingCells() const { return m_side.size(); }

private:
    // A cell as it stands in the buffer: where it starts, where its text starts and how long
    // it is (in bytes), and where the next cell starts.
    struct Cell {
        qsizetype start = 0;
        qsizetype text = 0;
        qsizetype length = 0;
        qsizetype next = 0;
        bool wide = false;
    };
    Cell cellAt(qsizetype i) const;
    Cell decode(qsizetype start) const;
    QString textOf(const Cell& c) const;
    bool pending(qsizetype i) const { return !m_side.isEmpty() && m_side.contains(i); }
    bool equals(qsizetype i, const Cell& c, const QString& text, QByteArrayView latin1,
                bool narrow) const;
    // Writes a cell's length byte (or long form) and makes room for its text; returns where
    // the text goes.
    char* grow(qsizetype length, bool wide);
    void reindexFrom(qsizetype block);
    void pack();

    QByteArray m_bytes;
    QList<quint32> m_blocks; // where cells 0, 16, 32, ... start
    qsizetype m_count = 0;
    QHash<qsizetype, QString> m_side;
};
