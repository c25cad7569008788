#pragma once

#include <QVariant>
#include <QVector>

#include <memory>
#include <vector>

// Rows as read from the database, kept compactly: each value is a type byte and its bytes (text
// as UTF-8, whole numbers and the driver's decimal text as variable-length integers, nulls with
// their type; short texts, small numbers, a decimal's scale and common nulls within the type
// byte), and rows are appended to large blocks. A value of a kind not packed here is kept
// aside as it is. Unpacking gives back the very values that were packed: same type, same value,
// same null-ness.
class PackedRows
{
public:
    PackedRows() = default;
    PackedRows(const PackedRows &) = delete;
    PackedRows &operator=(const PackedRows &) = delete;

    // Packs a row value by value: begin, add each value in field order, end. The pointer end()
    // returns stays valid until clear().
    void begin();
    void add(const QVariant &value);
    const uchar *end();

    // Field `field` of a packed row that has more than `field` values.
    QVariant value(const uchar *row, int field) const;
    QVector<QVariant> values(const uchar *row, int count) const;

    void clear();
    // Bytes held, blocks and values kept aside included.
    qsizetype bytes() const;

private:
    const uchar *skip(const uchar *p) const;
    QVariant read(const uchar *p) const;
    void putVarint(quint64 v);
    void putTextLength(qsizetype n);
    bool putDecimalText(const QString &s);

    std::vector<std::unique_ptr<uchar[]>> m_blocks;
    size_t m_blockUsed = 0;
    size_t m_blockSize = 0;
    size_t m_bytes = 0;
    std::vector<QVariant> m_aside;
    std::vector<uchar> m_row; // the row being packed
};
