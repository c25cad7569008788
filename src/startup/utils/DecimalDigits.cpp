/*
 * Turns a double into its shortest round-tripping decimal digits, a sign and a point position,
 * then rounds those digits as they are written and prints them in fixed or shortest form.
 * fromDouble and every rounding step end in normalise. Trailing zeros therefore never remain, and
 * zero is always the empty digit string with exponent 0, which isZero and the formatters rely on.
 * toFixed rounds a copy, so the held value stays unchanged.
 */
#include "DecimalDigits.h"

#include <cmath>

std::optional<DecimalDigits> DecimalDigits::fromDouble(double v)
{
    if (!std::isfinite(v))
        return std::nullopt;
    // "-1.2345e+05": the shortest digits that round-trip, in scientific form.
    const QByteArray e = QByteArray::number(v, 'e', QLocale::FloatingPointShortest);
    DecimalDigits d;
    qsizetype i = 0;
    if (i < e.size() && e[i] == '-') {
        d.m_negative = true;
        ++i;
    }
    for (; i < e.size() && e[i] != 'e'; ++i) {
        if (e[i] >= '0' && e[i] <= '9')
            d.m_digits += e[i];
    }
    // "-1.2345e+05" gives digits 12345 and a text exponent of 5. The value 1.2345 x 10^5 equals
    // 0.12345 x 10^6, hence the stored exponent is 5 + 1 = 6.
    const int exponent = i < e.size() ? e.mid(i + 1).toInt() : 0;
    d.m_exponent = exponent + 1;
    // Leading zeros only come with a zero value ("0e+00").
    while (!d.m_digits.isEmpty() && d.m_digits.front() == '0') {
        d.m_digits.remove(0, 1);
        --d.m_exponent;
    }
    d.normalise();
    return d;
}

void DecimalDigits::normalise()
{
    while (!m_digits.isEmpty() && m_digits.back() == '0')
        m_digits.chop(1);
    if (m_digits.isEmpty()) {
        m_negative = false;
        m_exponent = 0;
    }
}

void DecimalDigits::roundToDecimals(int decimals, Rounding mode)
{
    if (isZero())
        return;
    // keep is the number of leading digits that survive. 12.345 is digits 12345 with exponent 2,
    // so 2 decimals keep 4 digits, "1234", and leave rest "5".
    const qint64 keep = qint64(m_exponent) + decimals;
    if (keep >= m_digits.size())
        return;
    if (keep < 0) {
        // Below half a unit of the last kept place: nothing is left.
        m_digits.clear();
        normalise();
        return;
    }
    const QByteArray rest = m_digits.mid(keep);
    QByteArray kept = m_digits.left(keep);
    bool up;
    // A lone "5" is a tie. With 12.345 at 2 decimals, half away from zero goes up to 12.35, and
    // half to even sees the kept 4 and stays at 12.34.
    if (rest[0] != '5') {
        up = rest[0] > '5';
    } else if (rest.size() > 1) {
        up = true; // digits are trimmed, so anything after the 5 is more than a tie
    } else if (mode == Rounding::HalfAwayFromZero) {
        up = true;
    } else {
        // With keep 0 nothing is kept, so the tie is judged against an even 0. Rounding 0.5 half
        // to even to 0 decimals therefore gives zero.
        const char last = kept.isEmpty() ? '0' : kept.back();
        up = (last - '0') % 2 != 0;
    }
    if (up) {
        // The carry runs back through 9s. 9.96 to 1 decimal keeps "99" with rest "6"; both 9s
        // become 0, a 1 is prepended and the exponent goes from 1 to 2. normalise then leaves
        // digits "1", exponent 2, which is 10.
        qsizetype j = kept.size() - 1;
        while (j >= 0 && kept[j] == '9') {
            kept[j] = '0';
            --j;
        }
        if (j >= 0) {
            kept[j] = char(kept[j] + 1);
        } else {
            kept.prepend('1');
            ++m_exponent;
        }
    }
    m_digits = kept;
    normalise();
}

void DecimalDigits::roundToSignificant(int digits, Rounding mode)
{
    // Places after the point are the significant count minus the integer digits. 1234.5 (exponent
    // 4) to 3 significant digits rounds at -1 decimals: it keeps "123" with rest "45", and the 4
    // does not round up, giving 1230.
    if (!isZero())
        roundToDecimals(digits - m_exponent, mode);
}

static QString localDigits(const QByteArray &ascii, const QLocale &locale)
{
    const QString zero = locale.zeroDigit();
    // ASCII digits pass through unchanged. Otherwise each digit is offset from the locale's zero
    // code point.
    if (zero == QLatin1String("0"))
        return QString::fromLatin1(ascii);
    const char32_t z = zero.toUcs4().value(0, U'0');
    QString out;
    for (char c : ascii) {
        const char32_t cp = z + char32_t(c - '0');
        out += QString::fromUcs4(&cp, 1);
    }
    return out;
}

QString DecimalDigits::toFixed(int decimals, const QLocale &locale) const
{
    if (decimals < 0)
        decimals = 0;
    DecimalDigits d = *this;
    d.roundToDecimals(decimals, Rounding::HalfAwayFromZero);

    QByteArray whole;
    QByteArray fraction;
    // Digits 12 with exponent 3 give the whole part "12" padded to "120". Digits 5 with exponent
    // -1 give whole "0" and fraction "05", that is 0.05.
    if (d.m_exponent > 0) {
        whole = d.m_digits.left(d.m_exponent);
        if (whole.size() < d.m_exponent)
            whole += QByteArray(d.m_exponent - whole.size(), '0');
        fraction = d.m_digits.mid(d.m_exponent);
    } else {
        whole = "0";
        fraction = QByteArray(-d.m_exponent, '0') + d.m_digits;
    }
    if (fraction.size() < decimals)
        fraction += QByteArray(decimals - fraction.size(), '0');

    QString text;
    // Up to 18 digits always fit in a qlonglong, so the locale can do the grouping.
    if (whole.size() <= 18) {
        // The locale knows its own grouping (1,23,45,678 in India).
        text = locale.toString(whole.toLongLong());
    } else {
        const bool group = !(locale.numberOptions() & QLocale::OmitGroupSeparator);
        const QString digits = localDigits(whole, locale);
        // Longer parts are grouped in threes counted from the right. digits.size() / whole.size()
        // is the number of code units per digit, which is 2 when the locale's digits lie outside
        // the Basic Multilingual Plane.
        for (qsizetype i = 0; i < whole.size(); ++i) {
            if (group && i > 0 && (whole.size() - i) % 3 == 0)
                text += locale.groupSeparator();
            text += digits.mid(i * (digits.size() / whole.size()), digits.size() / whole.size());
        }
    }
    if (decimals > 0)
        text += locale.decimalPoint() + localDigits(fraction, locale);
    if (d.m_negative)
        text.prepend(locale.negativeSign());
    return text;
}

QString DecimalDigits::toShortest(const QString &decimalPoint) const
{
    if (isZero())
        return QStringLiteral("0");
    QString text;
    const int e = m_exponent;
    const QString digits = QString::fromLatin1(m_digits);
    // Digits 15 with exponent -1 give "0.015", and with exponent 2 they give "15". With exponent
    // 21 they give "1.5E20", since the printed exponent is one less than the stored one.
    if (e >= -3 && e <= 15) {
        if (e <= 0) {
            text = QStringLiteral("0") + decimalPoint + QString(-e, QLatin1Char('0')) + digits;
        } else if (e >= digits.size()) {
            text = digits + QString(e - digits.size(), QLatin1Char('0'));
        } else {
            text = digits.left(e) + decimalPoint + digits.mid(e);
        }
    } else {
        text = digits.left(1);
        if (digits.size() > 1)
            text += decimalPoint + digits.mid(1);
        text += QLatin1Char('E') + QString::number(e - 1);
    }
    if (m_negative)
        text.prepend(QLatin1Char('-'));
    return text;
}

double DecimalDigits::toDouble() const
{
    if (isZero())
        return 0.0;
    // The digits go back in the stored form 0.d1d2... e exponent, and the byte array's conversion
    // does the binary rounding.
    QByteArray s = (m_negative ? "-0." : "0.") + m_digits + 'e' + QByteArray::number(m_exponent);
    return s.toDouble();
}
