#pragma once

#include <QLocale>
#include <QString>

// Labour times are kept as decimal hours and may be shown as minutes. These texts use the
// number format of the user's locale, thousands separators included; anything that cannot be
// shown as a number ("NAN", "INF", text that is no number) gives "0".

// t hours as minutes (t x 60), rounded to 7 significant digits, with `decimals` decimals.
QString DecimalToAnalogueTimeAsString(double time, int decimals, const QLocale &locale = QLocale());
// t minutes as hours (t / 60), rounded to 7 significant digits, with `decimals` decimals.
QString AnalogueToDecimalTimeAsString(double time, int decimals, const QLocale &locale = QLocale());
double AnalogueToDecimalTimeAsFloat(double time);

// A number typed or stored as text in the locale's format, rounded to 12 significant digits and
// shown with `decimals` decimals.
QString FormatStr(const QString &number, int decimals, const QLocale &locale = QLocale());
