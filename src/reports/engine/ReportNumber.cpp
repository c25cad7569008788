/*
 * Holds report numbers as a signed 128-bit count of units of 10^-kPlaces, so decimal amounts up to
 * kPlaces places are exact. Values enter from integers, decimal text or QVariants, with doubles
 * going through their shortest decimal text. Rounding goes through divRound, half away from zero.
 * roundedDigits turns units into digit strings for both toString and formatReportNumber, which
 * reads patterns of up to three ';'-separated sections for positive, negative and zero values.
 */
#include "ReportNumber.h"

#include <QLocale>
#include <QStringList>

namespace {

constexpr __int128 pow10(int n)
{
    __int128 r = 1;
    for (int i = 0; i < n; ++i)
        r *= 10;
    return r;
}

constexpr __int128 kOne = pow10(ReportNumber::kPlaces);

QString digitsOf(__int128 v) // v >= 0
{
    if (v == 0)
        return QStringLiteral("0");
    QString s;
    while (v > 0) {
        s.prepend(QChar(u'0' + int(v % 10)));
        v /= 10;
    }
    return s;
}

// Rounds v / d half away from zero.
__int128 divRound(__int128 v, __int128 d)
{
    // Rounds the magnitude and restores the sign, so halves move away from zero. For v = -5 and d
    // = 2, q is 2 with remainder 1, 1 × 2 ≥ 2 bumps it to 3, and the result is -3. Every caller
    // passes a positive d.
    const bool neg = v < 0;
    const __int128 a = neg ? -v : v;
    __int128 q = a / d;
    if ((a % d) * 2 >= d)
        ++q;
    return neg ? -q : q;
}

} // namespace

ReportNumber ReportNumber::fromInt(qint64 v)
{
    return raw(__int128(v) * kOne);
}

// Accepts only an optional sign, digits and at most one '.', so ".5" and "5." read, while
// exponents, separators and a lone "-" fail with *ok false. The first digit past kPlaces decides
// rounding and is added to the magnitude before the sign; later digits are ignored.
ReportNumber ReportNumber::fromString(QStringView text, bool *ok)
{
    *ok = false;
    QStringView t = text.trimmed();
    bool neg = false;
    if (!t.isEmpty() && (t.front() == u'-' || t.front() == u'+')) {
        neg = t.front() == u'-';
        t = t.mid(1);
    }
    if (t.isEmpty())
        return {};
    __int128 units = 0;
    int fracDigits = -1; // -1: before the point
    bool anyDigit = false;
    bool roundUp = false;
    for (QChar c : t) {
        if (c == u'.') {
            if (fracDigits >= 0)
                return {};
            fracDigits = 0;
            continue;
        }
        if (c < u'0' || c > u'9')
            return {};
        anyDigit = true;
        const int d = c.unicode() - u'0';
        if (fracDigits >= kPlaces) {
            if (fracDigits == kPlaces)
                roundUp = d >= 5;
            ++fracDigits;
            continue;
        }
        if (units > pow10(30)) // far beyond any amount a report holds
            return {};
        units = units * 10 + d;
        if (fracDigits >= 0)
            ++fracDigits;
    }
    if (!anyDigit)
        return {};
    const int places = fracDigits < 0 ? 0 : std::min(fracDigits, int(kPlaces));
    // Scales up by the missing fraction digits. "1.5" is read as 15 with one fraction digit and
    // multiplied by 10^(kPlaces - 1).
    units *= pow10(kPlaces - places);
    if (roundUp)
        ++units;
    *ok = true;
    return raw(neg ? -units : units);
}

bool ReportNumber::isNumericType(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// A null variant fails. Signed integers convert exactly, and unsigned ones are read as unsigned so
// values above qint64's range keep their magnitude. The 'f' notation keeps doubles free of
// exponents, which fromString would reject.
ReportNumber ReportNumber::fromVariant(const QVariant &v, bool *ok)
{
    *ok = false;
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
        *ok = true;
        return fromInt(v.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        *ok = true;
        return raw(__int128(v.toULongLong()) * kOne);
    case QMetaType::Double:
    case QMetaType::Float:
        // The shortest text that reads back as the same double: 0.1 stays 0.1.
        return fromString(QString::number(v.toDouble(), 'f', QLocale::FloatingPointShortest), ok);
    case QMetaType::QString:
        return fromString(v.toString(), ok);
    case QMetaType::QByteArray:
        return fromString(QString::fromLatin1(v.toByteArray()), ok);
    default:
        return {};
    }
}

ReportNumber ReportNumber::operator*(const ReportNumber &o) const
{
    // The raw product carries the scale twice. For 1.5 × 0.5 it is 0.75 × 10^(2·kPlaces), and
    // dividing by kOne with rounding leaves 0.75.
    return raw(divRound(m_units * o.m_units, kOne));
}

// A zero divisor gives nullopt. Example: 10 by 3 with places 2 divides 1000 by 3 in units, rounds
// to 333, and rescales to 3.33. The divisor's sign moves onto the numerator so divRound gets a
// positive denominator.
std::optional<ReportNumber> ReportNumber::dividedBy(const ReportNumber &o, int places) const
{
    if (o.m_units == 0)
        return std::nullopt;
    places = std::clamp(places, 0, int(kPlaces));
    // Both carry the same scale: the quotient in units of 10^-places, then back to 10^-8.
    const __int128 num = m_units * pow10(places);
    const __int128 den = o.m_units < 0 ? -o.m_units : o.m_units;
    const __int128 q = divRound(o.m_units < 0 ? -num : num, den);
    return raw(q * pow10(kPlaces - places));
}

// Rounding to kPlaces is exact, so a negative value always has a non-zero digit and never prints
// "-0". 2.50 prints "2.5".
QString ReportNumber::toString() const
{
    QString i, f;
    roundedDigits(kPlaces, &i, &f);
    while (f.endsWith(u'0'))
        f.chop(1);
    QString s = m_units < 0 ? QStringLiteral("-") + i : i;
    if (!f.isEmpty())
        s += u'.' + f;
    return s;
}

// Returns the magnitude only, with the fraction padded to exactly places digits. 1.05 at 2 places
// rounds to 105, giving "1" and "05"; at 1 place it rounds to 11, giving "1" and "1".
void ReportNumber::roundedDigits(int places, QString *intPart, QString *fracPart) const
{
    places = std::clamp(places, 0, int(kPlaces));
    __int128 a = m_units < 0 ? -m_units : m_units;
    a = divRound(a, pow10(kPlaces - places));
    const __int128 scale = pow10(places);
    *intPart = digitsOf(a / scale);
    QString f = places > 0 ? digitsOf(a % scale) : QString();
    if (places > 0)
        f = QString(places - f.size(), u'0') + f;
    *fracPart = f;
}

namespace {

// One ';'-separated piece of a pattern: the text before and after the number, the '0' digits
// before the point, whether a ',' groups them, and the required ('0') and optional ('#') fraction
// digits. When hasDigits is false, only the text is printed.
struct Section {
    QString prefix, suffix;
    int minInt = 1;
    bool grouping = false;
    int minFrac = 0, maxFrac = 0;
    bool hasDigits = false;
};

// Splits on ';' outside quotes.
QStringList sections(const QString &pattern)
{
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            cur += c;
        } else if (c == u'\'' || c == u'"') {
            quote = c;
            cur += c;
        } else if (c == u';') {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    out << cur;
    return out;
}

// Text before the first number character is the prefix, the run of '0', '#', ',' and '.' is the
// number, and anything after it, even another '0', is the suffix. Example: "$#,##0.00 USD" gives
// prefix "$", grouping, minInt 1, two required fraction digits and suffix " USD".
Section parseSection(const QString &s)
{
    Section sec;
    // Only the '0's before the point count, so "#.##" prints 0.5 as ".5".
    sec.minInt = 0;
    int state = 0; // 0 prefix, 1 number, 2 suffix
    bool inFrac = false;
    QChar quote;
    for (QChar c : s) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (state == 0 ? sec.prefix : sec.suffix) += c;
            continue;
        }
        const bool numberChar = c == u'0' || c == u'#' || (state == 1 && (c == u',' || c == u'.')) ||
                                (state == 0 && c == u'.');
        if (numberChar && state < 2) {
            state = 1;
            sec.hasDigits = true;
            if (c == u'.')
                inFrac = true;
            else if (c == u',' && !inFrac)
                sec.grouping = true;
            else if (c == u'0')
                inFrac ? (++sec.minFrac, ++sec.maxFrac) : ++sec.minInt;
            else if (c == u'#' && inFrac)
                ++sec.maxFrac;
            continue;
        }
        if (state == 1)
            state = 2;
        if (c == u'\'' || c == u'"') {
            quote = c;
            continue;
        }
        (state == 0 ? sec.prefix : sec.suffix) += c;
    }
    sec.maxFrac = std::min(sec.maxFrac, int(ReportNumber::kPlaces));
    sec.minFrac = std::min(sec.minFrac, sec.maxFrac);
    return sec;
}

// Puts a comma before each digit whose distance from the end is a multiple of three, so "1234567"
// becomes "1,234,567".
QString group(const QString &digits)
{
    QString out;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += u',';
        out += digits[i];
    }
    return out;
}

// Drops optional trailing fraction zeros, blanks a lone integer zero when minInt is 0, then pads
// and groups. If nothing is left, as for 0 under "#.##", it prints "0". The sign is left to the
// caller.
QString formatSection(const ReportNumber &v, const Section &sec)
{
    if (!sec.hasDigits)
        return sec.prefix + sec.suffix;
    QString i, f;
    v.roundedDigits(sec.maxFrac, &i, &f);
    while (f.size() > sec.minFrac && f.endsWith(u'0'))
        f.chop(1);
    if (i == u"0" && sec.minInt == 0)
        i.clear();
    if (i.size() < sec.minInt)
        i = QString(sec.minInt - i.size(), u'0') + i;
    if (sec.grouping)
        i = group(i);
    QString body = i;
    if (!f.isEmpty())
        body += u'.' + f;
    if (body.isEmpty())
        body = QStringLiteral("0");
    return sec.prefix + body + sec.suffix;
}

} // namespace

// The first section's fraction digits decide whether the value shows as zero. A shown zero takes
// the third section if there is one, and otherwise the first, unsigned. Negatives use a non-empty
// second section with no minus added, so "0;(0)" prints -5 as "(5)"; otherwise the minus goes
// before the prefix, so "$0" gives "-$5".
QString formatReportNumber(const ReportNumber &value, const QString &pattern)
{
    if (pattern.isEmpty())
        return value.toString();
    const QStringList secs = sections(pattern);
    const Section first = parseSection(secs[0]);
    // The sign goes by the value as shown: -0.001 under "0.00" prints "0.00", not "-0.00".
    QString i, f;
    value.roundedDigits(first.maxFrac, &i, &f);
    const bool shownZero = i.count(u'0') == i.size() && f.count(u'0') == f.size();
    if (shownZero && secs.size() >= 3)
        return formatSection(value, parseSection(secs[2]));
    if (value.isNegative() && !shownZero) {
        if (secs.size() >= 2 && !secs[1].isEmpty())
            return formatSection(value, parseSection(secs[1]));
        return u'-' + formatSection(value, first);
    }
    return formatSection(value, first);
}
