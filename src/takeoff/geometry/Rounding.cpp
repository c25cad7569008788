#include "Rounding.h"
#include "RoundToEven_p.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

int qvxgeo::roundToEven(double v)
{
    if (std::isnan(v))
        return 0;
    constexpr double lo = std::numeric_limits<int>::min();
    constexpr double hi = std::numeric_limits<int>::max();
    if (v <= lo)
        return std::numeric_limits<int>::min();
    if (v >= hi)
        return std::numeric_limits<int>::max();
    // Not nearbyint(): that follows the floating-point rounding mode, which a plug-in could change.
    const double f = std::floor(v);
    const double diff = v - f;
    double r;
    if (diff > 0.5)
        r = f + 1;
    else if (diff < 0.5)
        r = f;
    else
        r = std::fmod(f, 2.0) == 0 ? f : f + 1;
    return int(r);
}

namespace
{

// The value with 15 significant digits in plain positional notation, trailing zeros dropped.
// Always positional: a cut after the decimal point of "1.5E-7" or "1.2E17" would chop the
// exponent and give a number of quite another size.
bool fifteenDigits(double v, bool &negative, QByteArray &whole, QByteArray &fraction)
{
    if (!std::isfinite(v))
        return false;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", v); // [-]d.dddddddddddddde[+-]xx
    const char *p = buf;
    negative = *p == '-';
    if (negative)
        ++p;
    QByteArray digits;
    while (*p && *p != 'e') {
        if (*p >= '0' && *p <= '9')
            digits += *p;
        ++p;
    }
    const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    // digits[0] stands for 10^exponent.
    if (exponent >= 0) {
        const int intDigits = exponent + 1;
        if (intDigits >= digits.size()) {
            whole = digits + QByteArray(intDigits - digits.size(), '0');
            fraction.clear();
        } else {
            whole = digits.left(intDigits);
            fraction = digits.mid(intDigits);
        }
    } else {
        whole = "0";
        fraction = QByteArray(-exponent - 1, '0') + digits;
    }
    while (fraction.endsWith('0'))
        fraction.chop(1);
    return true;
}

// Adds one unit in the last place of a string of decimal digits; returns false on overflow
// of the leading digit (the caller then prefixes a "1").
bool incrementDigits(QByteArray &digits)
{
    for (int i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] == '9') {
            digits[i] = '0';
        } else {
            digits[i] = char(digits[i] + 1);
            return true;
        }
    }
    return false;
}

} // namespace

QString vexaRoundText(double value, int digits)
{
    if (digits < 0)
        digits = 0;
    bool negative = false;
    QByteArray whole, fraction;
    if (!fifteenDigits(value, negative, whole, fraction))
        return QString();
    // Cut the noise: keep at most digits + 3 decimals.
    if (fraction.size() > digits + 3)
        fraction.truncate(digits + 3);
    // Round the remaining decimal text half to even at `digits` decimals.
    if (fraction.size() > digits) {
        const QByteArray rest = fraction.mid(digits);
        fraction.truncate(digits);
        bool up = false;
        if (rest[0] > '5') {
            up = true;
        } else if (rest[0] == '5') {
            bool beyond = false;
            for (int i = 1; i < rest.size(); ++i)
                beyond = beyond || rest[i] != '0';
            const char last = fraction.isEmpty() ? whole.back() : fraction.back();
            up = beyond || ((last - '0') % 2 != 0);
        }
        if (up) {
            QByteArray all = whole + fraction;
            if (!incrementDigits(all))
                all.prepend('1');
            whole = all.left(all.size() - fraction.size());
            fraction = all.right(fraction.size());
        }
        while (fraction.endsWith('0'))
            fraction.chop(1);
    }
    bool zero = fraction.isEmpty();
    for (char c : whole)
        zero = zero && c == '0';
    QByteArray text = (negative && !zero) ? QByteArray("-") : QByteArray();
    text += whole;
    if (!fraction.isEmpty())
        text += '.' + fraction;
    return QString::fromLatin1(text);
}

double VexaRound(double value, int digits)
{
    const QString text = vexaRoundText(value, digits);
    if (text.isEmpty())
        return value;
    bool ok = false;
    const double r = text.toDouble(&ok);
    return ok ? r : value;
}
