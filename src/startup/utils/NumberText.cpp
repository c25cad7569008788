/*
 * Formats hours as minutes, minutes as hours, and typed numbers. Each value is converted to
 * DecimalDigits and rounded once at the tighter of a significant-digit limit and a decimal count.
 * The result is printed in fixed notation in the locale's format.
 */
#include "NumberText.h"

#include "DecimalDigits.h"

#include <algorithm>
#include <cmath>

// Decimals beyond this are noise for a double.
static constexpr int kMaxDecimals = 18;

static QString formatRounded(double v, int significant, int decimals, const QLocale &locale)
{
    const auto digits = DecimalDigits::fromDouble(v);
    if (!digits)
        return QStringLiteral("0");
    // The same clamped count drives both the rounding and the printed decimals, so a request for
    // 25 prints 18.
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    DecimalDigits d = *digits;
    // One rounding at whichever place comes first, so 0.12345649 to 7 digits and 6 decimals
    // is not rounded twice.
    d.roundToDecimals(std::min(decimals, significant - d.integerDigits()), DecimalDigits::Rounding::HalfAwayFromZero);
    return d.toFixed(decimals, locale);
}

QString DecimalToAnalogueTimeAsString(double time, int decimals, const QLocale &locale)
{
    return formatRounded(time * 60.0, 7, decimals, locale);
}

QString AnalogueToDecimalTimeAsString(double time, int decimals, const QLocale &locale)
{
    return formatRounded(time / 60.0, 7, decimals, locale);
}

double AnalogueToDecimalTimeAsFloat(double time)
{
    return time / 60.0;
}

QString FormatStr(const QString &number, int decimals, const QLocale &locale)
{
    bool ok = false;
    // The text is trimmed first, and anything the locale cannot parse gives "0".
    const double v = locale.toDouble(number.trimmed(), &ok);
    if (!ok)
        return QStringLiteral("0");
    return formatRounded(v, 12, decimals, locale);
}
