/*
 * Converts labour times between stored decimal hours and field text, in hours or minutes mode.
 * parseLocaleNumber is the shared reader of typed and formatted numbers. FitTimeGetText turns a
 * stored value into locale text, formats it with FormatStr and, in minutes mode, converts it with
 * DecimalToAnalogueTimeAsString. FitTimeSetText goes the other way through
 * AnalogueToDecimalTimeAsString.
 */
#include "FitTimes.h"

#include "IniFile.h"
#include "NumberText.h"
#include "Prompts.h"

#include <QLocale>

#include <cmath>

bool ReadDecimalFitTimes(const QString &programIni)
{
    // The comparison is case-sensitive, so "true" or any other text chooses minutes mode.
    return IniFile(programIni)
               .readString(QStringLiteral("Default"), QStringLiteral("DecimalFitTimes"), QStringLiteral("True")) ==
           QLatin1String("True");
}

std::optional<Decimal> parseLocaleNumber(const QString &text)
{
    const QLocale loc;
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    // Exact first: the locale's separators turned into the plain form.
    QString plain = t;
    // The group separator is removed only when it differs from the decimal point. With "," as
    // decimal point and "." as group separator, "1.234,5" becomes "1234,5" and then "1234.5".
    if (!loc.groupSeparator().isEmpty() && loc.groupSeparator() != loc.decimalPoint())
        plain.remove(loc.groupSeparator());
    plain.replace(loc.decimalPoint(), QStringLiteral("."));
    plain.replace(loc.negativeSign(), QStringLiteral("-"));
    Decimal d = Decimal::fromString(plain, &ok);
    if (ok)
        return d;
    // The text as typed gets a second try when the converted form is refused.
    d = Decimal::fromString(t, &ok);
    if (ok)
        return d;
    // Exponents and the like: through the locale's own reading.
    const double v = loc.toDouble(t, &ok);
    // Infinite or NaN values, and magnitudes of 9e14 or more, give no value.
    if (ok && std::isfinite(v) && std::abs(v) < 9e14)
        return Decimal::fromDouble(v);
    return std::nullopt;
}

namespace
{

// A stored decimal as the locale writes it, for FormatStr to read.
QString storedAsLocaleText(const QVariant &stored)
{
    if (stored.isNull() || !stored.isValid())
        return QString();
    bool ok = false;
    const Decimal d = Decimal::fromString(stored.toString(), &ok);
    // Text that is not a decimal is shown as a 4-decimal double when it converts to one, and
    // otherwise as its raw text.
    if (!ok) {
        if (stored.canConvert<double>()) {
            const double v = stored.toDouble(&ok);
            if (ok)
                return QLocale().toString(v, 'f', 4);
        }
        return stored.toString();
    }
    QString s = d.toString();
    const QLocale loc;
    // The plain form is put into locale form because FormatStr reads locale text.
    s.replace(QLatin1Char('.'), loc.decimalPoint());
    s.replace(QLatin1Char('-'), loc.negativeSign());
    return s;
}

} // namespace

QString FitTimeGetText(const QVariant &stored, bool decimalFitTimes, bool emptyWhenNull)
{
    if (emptyWhenNull && (stored.isNull() || !stored.isValid()))
        return QString();
    // Minutes are computed from this 3-decimal hours text, not from the stored value itself.
    const QString hours = FormatStr(storedAsLocaleText(stored), 3);
    if (decimalFitTimes)
        return hours;
    bool ok = false;
    const double v = QLocale().toDouble(hours, &ok);
    // Hours text the locale cannot read is shown as it is.
    if (!ok)
        return hours;
    return DecimalToAnalogueTimeAsString(v, 3);
}

std::optional<Decimal> FitTimeSetText(const QString &text, bool decimalFitTimes, bool keepWhenEmpty)
{
    // Whitespace-only text counts as cleared.
    if (keepWhenEmpty && text.trimmed().isEmpty())
        return std::nullopt;
    // Text that does not parse gives 0 here with no message, unlike minutes mode.
    if (decimalFitTimes)
        return parseLocaleNumber(FormatStr(text, 3)).value_or(Decimal());
    bool ok = false;
    const double minutes = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(minutes)) {
        prompts().error(QStringLiteral("Invalid entry. Value set to Zero"));
        return Decimal();
    }
    return parseLocaleNumber(AnalogueToDecimalTimeAsString(minutes, 3)).value_or(Decimal());
}
