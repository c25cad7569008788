/*
 * Exact DECIMAL(18,4) arithmetic on a count of ten-thousandths held in one qint64. Text first goes
 * through plainText, which spells out exponent notation. fromString then parses it into a 128-bit
 * value and checks the range, and fromDouble and fromVariant funnel into fromString or fromInt.
 * Parsing, printing, multiplying and rounding all drop digits through divHalfEven, so they all
 * round the same way.
 */
#include "Decimal.h"

#include <cmath>
#include <limits>

static qint64 pow10(int n)
{
    qint64 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// value / divisor rounded half to even (divisor > 0).
static qint64 divHalfEven(__int128 value, qint64 divisor)
{
    // Division truncates toward zero. q then moves one step away from zero when the remainder is
    // over half the divisor, or exactly half with q odd. Example: 25/10 stays 2, 35/10 becomes 4,
    // and -35/10 becomes -4.
    __int128 q = value / divisor;
    __int128 r = value % divisor;
    if (r < 0) {
        r = -r;
        const __int128 twice = r * 2;
        if (twice > divisor || (twice == divisor && (q % 2 != 0)))
            --q;
    } else {
        const __int128 twice = r * 2;
        if (twice > divisor || (twice == divisor && (q % 2 != 0)))
            ++q;
    }
    return qint64(q);
}

QString Decimal::plainText(const QString &text)
{
    const QString t = text.trimmed();
    const qsizetype e = t.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive);
    if (e < 0)
        return text;
    bool expOk = false;
    const int exponent = t.mid(e + 1).toInt(&expOk);
    // A non-integer exponent, or one beyond ±400, leaves the text as it is, which keeps the zero
    // padding below bounded.
    if (!expOk || exponent > 400 || exponent < -400)
        return text;
    QString mantissa = t.left(e);
    QString sign;
    if (mantissa.startsWith(QLatin1Char('-')) || mantissa.startsWith(QLatin1Char('+'))) {
        if (mantissa.startsWith(QLatin1Char('-')))
            sign = QStringLiteral("-");
        mantissa.remove(0, 1);
    }
    const qsizetype point = mantissa.indexOf(QLatin1Char('.'));
    QString digits = mantissa;
    int pointAt = int(mantissa.size()); // digits before the point
    if (point >= 0) {
        digits.remove(point, 1);
        pointAt = int(point);
    }
    if (digits.isEmpty())
        return text;
    for (QChar c : digits)
        if (!c.isDigit())
            return text;
    // Example: "9.999e-05" gives digits 9999 and pointAt 1 - 5 = -4, so five zeros go in front and
    // pointAt becomes 1, giving 0.00009999.
    pointAt += exponent;
    if (pointAt <= 0)
        digits = QString(-pointAt + 1, QLatin1Char('0')) + digits, pointAt = 1;
    else if (pointAt > digits.size())
        digits += QString(pointAt - digits.size(), QLatin1Char('0'));
    QString whole = digits.left(pointAt);
    QString frac = digits.mid(pointAt);
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    while (frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    QString out = whole;
    if (!frac.isEmpty())
        out += QLatin1Char('.') + frac;
    if (out == QLatin1String("0"))
        return out;
    return sign + out;
}

Decimal Decimal::fromString(const QString &text, bool *ok)
{
    if (ok)
        *ok = false;
    const QString t = plainText(text.trimmed());
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) {
        negative = t[i] == QLatin1Char('-');
        ++i;
    }
    __int128 whole = 0;
    int digits = 0;
    while (i < t.size() && t[i].isDigit()) {
        whole = whole * 10 + t[i].digitValue();
        ++i;
        ++digits;
        if (whole > (__int128(1) << 100))
            return Decimal();
    }
    __int128 frac = 0;
    int fracDigits = 0;
    if (i < t.size() && t[i] == QLatin1Char('.')) {
        ++i;
        while (i < t.size() && t[i].isDigit()) {
            // Only the first 18 fraction digits are kept, so frac stays within range. Later digits
            // are consumed but play no part in rounding.
            if (fracDigits < 18) {
                frac = frac * 10 + t[i].digitValue();
                ++fracDigits;
            }
            ++i;
            ++digits;
        }
    }
    if (digits == 0 || i != t.size())
        return Decimal();
    // Scale to 4 decimals with half-to-even rounding of the extra digits.
    __int128 scaled = whole * kOne;
    // Example: "0.00015" has five fraction digits, so frac 15 is divided by 10 half to even,
    // giving 2 units (0.0002).
    if (fracDigits <= kScale)
        scaled += frac * pow10(kScale - fracDigits);
    else
        scaled += divHalfEven(frac, pow10(fracDigits - kScale));
    // Beyond DECIMAL(18,4) the value cannot be held: refuse it rather than wrap round.
    if (scaled > __int128(std::numeric_limits<qint64>::max()))
        return Decimal();
    if (ok)
        *ok = true;
    return fromUnits(qint64(negative ? -scaled : scaled));
}

Decimal Decimal::fromDouble(double v)
{
    // NaN and infinities give 0. Finite values are printed with ten fixed decimals and then
    // rounded to four by fromString.
    if (!std::isfinite(v))
        return Decimal();
    // Through the shortest exact decimal text of the double, so 0.1 stays 0.1000.
    return fromString(QString::number(v, 'f', 10));
}

Decimal Decimal::fromVariant(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return Decimal();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return fromInt(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(v.toDouble());
    default:
        return fromString(v.toString());
    }
}

QString Decimal::toString(int decimals) const
{
    if (decimals < 0)
        decimals = 0;
    qint64 units = m_units;
    int shown = decimals;
    // Fewer decimals than stored round the units themselves; more decimals print the four stored
    // ones and pad with zeros. Example: 125000 units at 0 decimals is a tie at 12.5, which rounds
    // to the even "12".
    if (decimals < kScale) {
        units = divHalfEven(units, pow10(kScale - decimals));
    } else {
        shown = kScale;
    }
    const bool negative = units < 0;
    const quint64 a = negative ? quint64(-units) : quint64(units);
    const quint64 p = quint64(pow10(shown));
    QString s = QString::number(a / p);
    if (shown > 0)
        s += QLatin1Char('.') + QStringLiteral("%1").arg(a % p, shown, 10, QLatin1Char('0'));
    if (decimals > kScale)
        s += QString(decimals - kScale, QLatin1Char('0'));
    if (negative && units != 0)
        s.prepend(QLatin1Char('-'));
    return s;
}

Decimal Decimal::operator*(Decimal o) const
{
    // The 128-bit product carries eight decimals. Example: 1.5 × 0.0003 is 15000 × 3 = 45000,
    // divided by kOne this is a tie at 4.5 units that rounds to 4, giving 0.0004.
    return fromUnits(divHalfEven(__int128(m_units) * o.m_units, kOne));
}

Decimal Decimal::rounded(int decimals) const
{
    if (decimals >= kScale)
        return *this;
    // Negative decimals count as 0. Example: 3.5 rounded to 0 decimals is 4.0000.
    const qint64 p = pow10(kScale - (decimals < 0 ? 0 : decimals));
    return fromUnits(divHalfEven(m_units, p) * p);
}
