/*
 * Walks a line once, keeping track of whether it is inside a double-quoted section, and records
 * where each field starts. Element 0 of the resulting array becomes the field count, and the last
 * element is an end sentinel. The field readers then cut the text between two recorded starts. The
 * public functions differ only in element width, line and field limits, quote rule and sentinel.
 * All of them build and read through the same templates.
 */
#include "FieldPositions.h"

#include <QStringView>

namespace
{

constexpr qsizetype kQuoteReach = 10000;

enum class QuoteRule { Simple, Text };

bool closesQuote(QStringView line, qsizetype quoteIndex, QuoteRule rule)
{
    // after counts the characters that follow the quote; 0 means the quote is the last character
    // of the line.
    const qsizetype after = line.size() - 1 - quoteIndex;
    if (after == 0)
        return true;
    if (after > kQuoteReach)
        return false;
    const QStringView rest = line.mid(quoteIndex + 1);
    if (rule == QuoteRule::Simple)
        return rest.front() == QLatin1Char(',');
    // These follow a quote that belongs to the text, such as an inch sign.
    static const char16_t *const partOfText[] = {u" ", u", ", u"\" ", u"\", ", u"\",\" "};
    for (const char16_t *seq : partOfText) {
        if (rest.startsWith(QStringView(seq)))
            return false;
    }
    return true;
}

// Positions (1-based) where each field starts, plus the sentinel; nothing when the line has
// more fields than maxFields.
template <typename T>
QList<T> scan(const QString &line, const QString &delimiter, QuoteRule rule, qsizetype maxFields, qsizetype sentinel)
{
    const bool matches = delimiter.size() == 1;
    const QChar delim = matches ? delimiter.front() : QChar();
    QList<T> positions;
    // Element 0 holds a placeholder until the count is known, and field 1 starts at position 1.
    positions.append(0);
    positions.append(1);
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (!quoted) {
            if (matches && c == delim) {
                // positions.size() - 1 is the number of fields found so far. With 255 already
                // found, one more delimiter would exceed the limit of 255, so the whole line gives
                // an empty array.
                if (positions.size() - 1 >= maxFields)
                    return {};
                // A delimiter at index i sits at 1-based position i + 1, so the next field starts
                // at i + 2. In "a,b" the comma at index 1 records 3.
                positions.append(T(i + 2));
            } else if (c == QLatin1Char('"')) {
                quoted = true;
            }
        } else if (c == QLatin1Char('"') && closesQuote(line, i, rule)) {
            quoted = false;
        }
    }
    // The count is taken before the sentinel is appended, so it excludes element 0 and the
    // sentinel.
    positions[0] = T(positions.size() - 1);
    positions.append(T(sentinel));
    return positions;
}

template <typename T> QString fieldText(const QString &line, const QList<T> &positions, int field)
{
    if (positions.isEmpty() || field < 1 || field > int(positions.at(0)) || field + 1 >= positions.size())
        return QString();
    const qsizetype start = positions.at(field);
    // A field ends one before the next start, which drops the delimiter. For "a,b" with positions
    // 2, 1, 3, 5, field 1 has start 1 and length 3-1-1=1, giving "a"; field 2 has start 3 and
    // length 5-1-3=1, giving "b".
    const qsizetype length = qsizetype(positions.at(field + 1)) - 1 - start;
    if (start < 1 || length <= 0 || start > line.size())
        return QString();
    return line.mid(start - 1, length);
}

template <typename T> QString fieldTextTrim(const QString &line, const QList<T> &positions, int field)
{
    const QString text = fieldText(line, positions, field);
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text.at(from) <= QLatin1Char(' '))
        ++from;
    while (to > from && text.at(to - 1) <= QLatin1Char(' '))
        --to;
    QString result = text.mid(from, to - from);
    result.remove(QLatin1Char('"'));
    return result;
}

} // namespace

TFieldPositions16 GetFieldsPosInStr(const QString &line, const QString &delimiter)
{
    // The sentinel is line.size() + 2, and 65533 + 2 = 65535 is the largest value that fits in
    // quint16.
    if (line.size() > kMaxLine16)
        return {};
    // Two elements are set aside for the count and the sentinel, which leaves 16382 fields.
    return scan<quint16>(line, delimiter, QuoteRule::Simple, kFieldPositions16Elements - 2, line.size() + 2);
}

TFieldPositions8 GetFieldPosAndCountInTextLine(const QString &line, const QString &delimiter)
{
    // 253 + 2 = 255 is the largest sentinel that fits in quint8.
    if (line.size() > kMaxLine8)
        return {};
    return scan<quint8>(line, delimiter, QuoteRule::Text, kMaxFields8, line.size() + 2);
}

TFieldPositions8 GetFieldPositionsInTextLine(const QString &line, const QString &delimiter)
{
    if (line.size() > kMaxLine8)
        return {};
    return scan<quint8>(line, delimiter, QuoteRule::Text, kMaxFields8, line.size());
}

QString GetFieldStr(const QString &line, const TFieldPositions8 &positions, int field)
{
    return fieldText(line, positions, field);
}

QString GetFieldStr(const QString &line, const TFieldPositions16 &positions, int field)
{
    return fieldText(line, positions, field);
}

QString GetFieldStrTrim(const QString &line, const TFieldPositions16 &positions, int field)
{
    return fieldTextTrim(line, positions, field);
}

QString GetFieldStrTrim(const QString &line, const TFieldPositions8 &positions, int field)
{
    return fieldTextTrim(line, positions, field);
}
