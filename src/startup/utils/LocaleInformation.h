#pragma once

#include <QLocale>
#include <QString>

// Locale information codes, numbered as the settings and callers have always known them.
enum LocaleInformationCode : int {
    LOCALE_SNATIVELANGNAME = 0x0004,
    LOCALE_ICOUNTRY = 0x0005,
    LOCALE_SNATIVECTRYNAME = 0x0008,
    LOCALE_SDECIMAL = 0x000E,
    LOCALE_STHOUSAND = 0x000F,
    LOCALE_SCURRENCY = 0x0014,
    LOCALE_SISO639LANGNAME = 0x0059,
    LOCALE_SISO3166CTRYNAME = 0x005A,
    LOCALE_SENGLANGUAGE = 0x1001,
    LOCALE_SENGCOUNTRY = 0x1002,
};

// The user's locale value for a code, at most 19 characters. LOCALE_ICOUNTRY is the country's
// telephone calling code ("1" for the United States and Canada, "44" for the United Kingdom).
// A code it does not know, or a locale that does not tell (the "C" locale, no territory),
// gives "44".
QString GetLocaleInformation(int code, const QLocale &locale = QLocale::system());

// The international calling code of a territory, by its ISO 3166 code ("GB" gives "44");
// empty when it has none.
QString countryCallingCode(const QString &isoTerritory);
