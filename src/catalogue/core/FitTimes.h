#pragma once

#include "Decimal.h"

#include <QString>
#include <QVariant>
#include <optional>

// Labour times are stored as decimal hours everywhere. Key DecimalFitTimes of section Default
// in the program INI chooses whether they are shown and typed as hours ("True", the default)
// or as minutes (anything else).
bool ReadDecimalFitTimes(const QString &programIni);

// A stored time as a field shows it: hours with 3 decimals in the locale's format, or minutes
// (hours x 60, 7 significant digits, 3 decimals). A null value shows as "0" (hours) or
// "0.000" (minutes), or as empty text when `emptyWhenNull`.
QString FitTimeGetText(const QVariant &stored, bool decimalFitTimes, bool emptyWhenNull = false);

// The value to store for a typed time. In hours mode text that is no number becomes 0
// silently; in minutes mode the typed minutes are divided by 60 (3 decimals), and text that is
// no number becomes 0 with the error box "Invalid entry. Value set to Zero". With
// `keepWhenEmpty`, clearing the text leaves the stored value alone (nothing is returned).
std::optional<Decimal> FitTimeSetText(const QString &text, bool decimalFitTimes, bool keepWhenEmpty = false);

// A number typed or shown in the locale's format (thousands separators allowed), or in plain
// "1234.5" form; nothing when the text is no number.
std::optional<Decimal> parseLocaleNumber(const QString &text);

// Hints of the time editors.
inline const QString kHoursHint = QStringLiteral("Input value is currently displaying as decimal hours");
inline const QString kMinutesHint = QStringLiteral("Input value is currently displaying as analogue mins");
