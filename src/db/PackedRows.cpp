/*
 * Packs database rows into a compact byte form and reads values back from it. A row is built in
 * m_row by begin(), one add() per value and end(), which copies the row into a block and returns
 * where it starts. Reading walks a row from that pointer: skip() steps over one value and read()
 * decodes one, so field N costs N skips. A value the byte form cannot reproduce exactly is stored
 * in m_aside and referenced by its index. Pointers from end() stay put as m_blocks grows, because
 * each block is a separate heap array that the vector only points to.
 */
#include "PackedRows.h"

#include <QDate>

#include <cstring>
#include <iterator>

namespace
{

// Size of a shared block. A row longer than a quarter of this (64 KiB) gets an exact-size block of
// its own in end() instead.
constexpr size_t kBlock = 256 * 1024;

// The base tags take the values 0 to 12, each followed by the payload noted beside it. Tags above
// kShortText are the folded forms defined below.
enum Tag : uchar {
    Invalid,   // QVariant()
    Null,      // a null of a type: the type's id as a varint
    Text,      // UTF-8 length, bytes
    TextEmpty, // "" (not null)
    TextNull,  // QString() in a variant that is not null
    Int,       // zigzag varint
    LongLong,  // zigzag varint
    Double,    // 8 bytes
    Date,      // zigzag varint of the Julian day
    False,
    True,
    Bytes,     // length, bytes
    Aside,     // index of a value kept as it is
};

// The commonest values fold their length, scale or whole value into the tag, saving a byte each
// (a row of a wide table is mostly short texts, decimals, small numbers and nulls).
constexpr uchar kShortText = 32;    // + UTF-8 length 1..kMaxShortText, bytes
// Tags 33 to 159 are short texts. A text of 128 bytes or more takes the Text tag and a varint
// length instead.
constexpr int kMaxShortText = 127;
// Tags 160 to 178 carry the scale. For example, "-12.50" has scale 2 and digits -1250, so it is
// stored as tag 162 followed by the varint of zigzag(-1250) = 2499.
constexpr uchar kDecimalScale = 160; // + digits after the point (0..18), zigzag of the digits
// Tags 180 to 211 hold an Int from -16 to 15 with no payload. zigzag(15) = 30 and zigzag(-16) = 31
// fit, while 16 gives 32 and takes the Int tag.
constexpr uchar kSmallInt = 180;     // + zigzag of an Int below kSmallInts
constexpr quint64 kSmallInts = 32;
// Tags 212 to 216 stand for a null QString, int, double, qlonglong or QDate, in kNullTypes order.
// Other packable nulls use the Null tag and a varint type id.
constexpr uchar kNullOf = 212;       // + index in kNullTypes: a null of that type
constexpr int kNullTypes[] = {QMetaType::QString, QMetaType::Int, QMetaType::Double, QMetaType::LongLong,
                              QMetaType::QDate};
// Keeps the folded ranges apart and below 256, since skip() and read() tell them apart only by
// comparing the tag with each range's start, from the top down.
static_assert(kShortText + kMaxShortText < kDecimalScale && kDecimalScale + 18 < kSmallInt &&
              kSmallInt + kSmallInts <= kNullOf && kNullOf + std::size(kNullTypes) <= 256);

// Maps signed to unsigned so that small magnitudes stay small: 0→0, -1→1, 1→2, -2→3. The
// arithmetic shift v >> 63 is all ones for a negative v.
quint64 zigzag(qint64 v)
{
    return (quint64(v) << 1) ^ quint64(v >> 63);
}

// The low bit selects the sign, so 3 gives 1 ^ -1 = -2.
qint64 unzigzag(quint64 v)
{
    return qint64(v >> 1) ^ -qint64(v & 1);
}

// Reads a base-128 varint as putVarint writes it, low seven bits first, with the high bit set on
// every byte but the last. Returns the pointer just past it; the bytes 0xAC 0x02 give 44 + 2·128 =
// 300.
const uchar *getVarint(const uchar *p, quint64 &v)
{
    v = 0;
    int shift = 0;
    for (;;) {
        const uchar b = *p++;
        v |= quint64(b & 0x7f) << shift;
        if (!(b & 0x80))
            return p;
        shift += 7;
    }
}

// Stops after the first byte whose high bit is clear, exactly as getVarint does, without building
// the value.
const uchar *skipVarint(const uchar *p)
{
    while (*p++ & 0x80) {
    }
    return p;
}

// The types whose null is stored as the Null tag plus the type id. The first five also have a
// one-byte tag in kNullTypes, which add() tries first; a null of any other type goes aside.
bool packedNullType(int type)
{
    switch (type) {
    case QMetaType::QString:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
    case QMetaType::QByteArray:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// The decimal text for digits as a whole number and a number of digits after the point.
QString decimalText(qint64 whole, int scale)
{
    // Digits are collected lowest first, with room for the up to 19 digits of a qint64 magnitude
    // and the zero padding.
    char digits[24];
    int n = 0;
    // Negating in unsigned arithmetic gives the smallest qint64 a magnitude too.
    quint64 u = whole < 0 ? quint64(0) - quint64(whole) : quint64(whole);
    do {
        digits[n++] = char('0' + u % 10);
        u /= 10;
    } while (u);
    // Pads with zeros until at least one digit stands before the point: whole 5 with scale 2
    // becomes the digits 5, 0, 0, which gives "0.05".
    while (n <= scale)
        digits[n++] = '0';
    const bool negative = whole < 0;
    QString s(n + (scale > 0 ? 1 : 0) + (negative ? 1 : 0), Qt::Uninitialized);
    QChar *out = s.data();
    if (negative)
        *out++ = QLatin1Char('-');
    for (int i = n - 1; i >= 0; --i) {
        *out++ = QLatin1Char(digits[i]);
        // The point goes right after the digit that has exactly scale digits below it.
        if (i == scale && scale > 0)
            *out++ = QLatin1Char('.');
    }
    return s;
}

} // namespace

// m_row keeps its capacity between rows; only its contents are dropped.
void PackedRows::begin()
{
    m_row.clear();
}

// Writes the low seven bits first, with the high bit set while more bytes follow: 300 becomes 0xAC
// 0x02.
void PackedRows::putVarint(quint64 v)
{
    while (v >= 0x80) {
        m_row.push_back(uchar(v | 0x80));
        v >>= 7;
    }
    m_row.push_back(uchar(v));
}

// n counts UTF-8 bytes, not characters. Lengths 1 to 127 fold into the tag; longer texts take the
// Text tag and a varint.
void PackedRows::putTextLength(qsizetype n)
{
    if (n <= kMaxShortText) {
        m_row.push_back(uchar(kShortText + n));
    } else {
        m_row.push_back(Text);
        putVarint(quint64(n));
    }
}

// Packs text of the form -?digits(.digits)? that the packed form gives back character for
// character (no leading zeros, at most 18 digits); false for anything else.
bool PackedRows::putDecimalText(const QString &s)
{
    const QChar *c = s.constData();
    const qsizetype n = s.size();
    qsizetype i = 0;
    // A lone "-" ends with no digits and is refused below.
    const bool negative = n > 0 && c[0] == QLatin1Char('-');
    if (negative)
        ++i;
    quint64 whole = 0;
    int digits = 0, scale = -1;
    for (; i < n; ++i) {
        const char16_t ch = c[i].unicode();
        if (ch >= u'0' && ch <= u'9') {
            // Eighteen digits keep whole below 10^18, so it still fits in a qint64 when negated.
            if (++digits > 18)
                return false;
            whole = whole * 10 + (ch - u'0');
            if (scale >= 0)
                ++scale;
        } else if (ch == u'.' && scale < 0) {
            scale = 0;
        } else {
            return false;
        }
    }
    // Refuses text with no digits, such as "-", and text ending in a point, such as "12.".
    if (digits == 0 || scale == 0)
        return false;
    const qint64 value = negative ? -qint64(whole) : qint64(whole);
    const int sc = scale < 0 ? 0 : scale;
    // The round trip refuses forms that would not come back unchanged: "007" would read back as 7,
    // "-0" as 0 and ".5" as "0.5", so all three stay text.
    if (decimalText(value, sc) != s)
        return false;
    m_row.push_back(uchar(kDecimalScale + sc));
    putVarint(zigzag(value));
    return true;
}

// Each branch that can store the value exactly returns. The rest fall through to the Aside entry
// at the end: text that is not valid UTF-16, an invalid date, a null byte array in a non-null
// variant, an unlisted type, or a null of an unpackable type.
void PackedRows::add(const QVariant &v)
{
    if (!v.isValid()) {
        m_row.push_back(Invalid);
        return;
    }
    const int type = v.typeId();
    if (v.isNull()) {
        for (size_t i = 0; i < std::size(kNullTypes); ++i)
            if (kNullTypes[i] == type) {
                m_row.push_back(uchar(kNullOf + i));
                return;
            }
        if (packedNullType(type)) {
            m_row.push_back(Null);
            putVarint(quint64(type));
            return;
        }
    } else {
        switch (type) {
        case QMetaType::QString: {
            const QString s = v.toString();
            if (s.isEmpty()) {
                // Storing null and empty text under separate tags keeps QString() and "" apart
                // when they are unpacked.
                m_row.push_back(s.isNull() ? TextNull : TextEmpty);
                return;
            }
            const QChar first = s.front();
            // Only text that starts with a digit or '-' is tried as a decimal. Text the decimal
            // form would not give back unchanged continues as ordinary text.
            if ((first.isDigit() || first == QLatin1Char('-')) && putDecimalText(s))
                return;
            bool ascii = true;
            for (const QChar ch : s)
                ascii = ascii && ch.unicode() < 0x80;
            // For ASCII text each UTF-16 unit is also its UTF-8 byte, so the length and bytes are
            // written without converting.
            if (ascii) {
                putTextLength(s.size());
                for (const QChar ch : s)
                    m_row.push_back(uchar(ch.unicode()));
                return;
            }
            const QByteArray utf8 = s.toUtf8();
            // Text that is not valid UTF-16 (a lone surrogate) would not come back the same.
            if (QString::fromUtf8(utf8) == s) {
                putTextLength(utf8.size());
                m_row.insert(m_row.end(), utf8.constData(), utf8.constData() + utf8.size());
                return;
            }
            break;
        }
        case QMetaType::Int: {
            const quint64 z = zigzag(v.toInt());
            if (z < kSmallInts) {
                m_row.push_back(uchar(kSmallInt + z));
            } else {
                m_row.push_back(Int);
                putVarint(z);
            }
            return;
        }
        case QMetaType::LongLong:
            m_row.push_back(LongLong);
            putVarint(zigzag(v.toLongLong()));
            return;
        case QMetaType::Double: {
            // The eight bytes are stored in host byte order, as the double lies in memory; read()
            // copies them back the same way.
            const double d = v.toDouble();
            m_row.push_back(Double);
            uchar b[sizeof d];
            std::memcpy(b, &d, sizeof d);
            m_row.insert(m_row.end(), b, b + sizeof d);
            return;
        }
        case QMetaType::QDate: {
            // The Julian day is a day count that can be negative, so it is zigzagged first.
            const QDate d = v.toDate();
            if (d.isValid()) {
                m_row.push_back(Date);
                putVarint(zigzag(d.toJulianDay()));
                return;
            }
            break;
        }
        case QMetaType::Bool:
            m_row.push_back(v.toBool() ? True : False);
            return;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            if (!b.isNull()) {
                m_row.push_back(Bytes);
                putVarint(quint64(b.size()));
                m_row.insert(m_row.end(), b.constData(), b.constData() + b.size());
                return;
            }
            break;
        }
        default:
            break;
        }
    }
    // The index written is the variant's position in m_aside, which read() looks up. m_aside only
    // grows until clear().
    m_row.push_back(Aside);
    putVarint(m_aside.size());
    m_aside.push_back(v);
}

// m_bytes counts each block's whole allocation, not the bytes used in it.
const uchar *PackedRows::end()
{
    const size_t n = m_row.size();
    uchar *dest;
    if (n > kBlock / 4) {
        // A long row gets a block of its own at the front, so the last block goes on filling.
        m_blocks.insert(m_blocks.begin(), std::make_unique<uchar[]>(n));
        m_bytes += n;
        dest = m_blocks.front().get();
    } else {
        // Opens a new shared block when none exists yet or when the row would not fit. The space
        // left at the end of the old block is not used again.
        if (m_blockSize == 0 || m_blockUsed + n > m_blockSize) {
            m_blocks.push_back(std::make_unique<uchar[]>(kBlock));
            m_bytes += kBlock;
            m_blockUsed = 0;
            m_blockSize = kBlock;
        }
        dest = m_blocks.back().get() + m_blockUsed;
        m_blockUsed += n;
    }
    std::memcpy(dest, m_row.data(), n);
    return dest;
}

// Returns the start of the next value, testing the folded ranges from the top. Tags 180 and up
// have no payload, 160 up to 180 are followed by one varint, and 33 to 159 by that many text
// bytes.
const uchar *PackedRows::skip(const uchar *p) const
{
    quint64 n;
    const uchar tag = *p++;
    if (tag >= kSmallInt) // a small number or a null
        return p;
    if (tag >= kDecimalScale)
        return skipVarint(p);
    if (tag > kShortText)
        return p + (tag - kShortText);
    switch (tag) {
    case Null:
    case Int:
    case LongLong:
    case Date:
    case Aside:
        return skipVarint(p);
    case Text:
    case Bytes:
        p = getVarint(p, n);
        return p + n;
    case Double:
        return p + sizeof(double);
    // Invalid, TextEmpty, TextNull, False and True carry nothing after the tag.
    default:
        return p;
    }
}

// Decodes the value at p, testing the tag ranges in the same order as skip(). The result matches
// add()'s input in type and null-ness; for example, tag 212 gives a null QString.
QVariant PackedRows::read(const uchar *p) const
{
    quint64 n;
    const uchar tag = *p++;
    if (tag >= kNullOf)
        return QVariant(QMetaType(kNullTypes[tag - kNullOf]));
    if (tag >= kSmallInt)
        return int(unzigzag(tag - kSmallInt));
    if (tag >= kDecimalScale) {
        getVarint(p, n);
        return decimalText(unzigzag(n), tag - kDecimalScale);
    }
    if (tag > kShortText)
        return QString::fromUtf8(reinterpret_cast<const char *>(p), tag - kShortText);
    switch (tag) {
    case Null:
        getVarint(p, n);
        return QVariant(QMetaType(int(n)));
    case Text:
        p = getVarint(p, n);
        return QString::fromUtf8(reinterpret_cast<const char *>(p), qsizetype(n));
    // Built from an empty literal so the result is empty but not null, unlike TextNull.
    case TextEmpty:
        return QString(QLatin1String(""));
    case TextNull:
        return QString();
    case Int:
        getVarint(p, n);
        return int(unzigzag(n));
    case LongLong:
        getVarint(p, n);
        return qlonglong(unzigzag(n));
    case Double: {
        double d;
        std::memcpy(&d, p, sizeof d);
        return d;
    }
    case Date:
        getVarint(p, n);
        return QDate::fromJulianDay(unzigzag(n));
    case False:
        return false;
    case True:
        return true;
    case Bytes:
        p = getVarint(p, n);
        return QByteArray(reinterpret_cast<const char *>(p), qsizetype(n));
    case Aside:
        getVarint(p, n);
        return m_aside[n];
    default:
        return QVariant();
    }
}

// Walks past the earlier fields one by one. values() reads a whole row more cheaply.
QVariant PackedRows::value(const uchar *row, int field) const
{
    for (int i = 0; i < field; ++i)
        row = skip(row);
    return read(row);
}

// Reads and skips each value once, so the whole row takes a single pass. count must not exceed the
// number of values packed.
QVector<QVariant> PackedRows::values(const uchar *row, int count) const
{
    QVector<QVariant> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        out.append(read(row));
        row = skip(row);
    }
    return out;
}

// Frees every block and every aside value. Every pointer returned by end() then dangles, and aside
// indexes start again at 0.
void PackedRows::clear()
{
    m_blocks.clear();
    m_blocks.shrink_to_fit();
    m_blockUsed = m_blockSize = 0;
    m_bytes = 0;
    m_aside.clear();
    m_aside.shrink_to_fit();
}

// Counts whole allocated blocks plus the QVariant objects kept aside, but not any memory those
// variants point to.
qsizetype PackedRows::bytes() const
{
    return qsizetype(m_bytes + m_aside.size() * sizeof(QVariant));
}
