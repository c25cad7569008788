/*
 * Answers locale queries by numeric code from QLocale, and maps ISO 3166 territory codes to
 * telephone calling codes through a hash that is built once from a table. GetLocaleInformation
 * turns an empty answer, whether from an unknown code, a missing territory or a value the locale
 * lacks, into the fallback "44". Every answer it returns is cut to kMaxLength characters. The
 * calling-code query goes through countryCallingCode with the locale's two-letter territory code.
 */
#include "LocaleInformation.h"

#include <QHash>

// Longer answers are cut to this length, not refused.
static constexpr qsizetype kMaxLength = 19;

QString countryCallingCode(const QString &isoTerritory)
{
    // ITU-T E.164 country codes. Places inside a shared numbering plan carry the plan's code
    // (every North American territory is "1").
    static const QHash<QString, QString> codes = [] {
        // Each row pairs one calling code with a space-separated list of the territories that
        // share it, so each code is written once.
        static const struct {
            const char *code;
            const char *territories;
        } table[] = {
            // clang-format off
            {"1", "US CA AS AI AG BS BB BM VG KY DM DO GD GU JM MS MP PR KN LC VC SX TT TC VI UM"},
            {"7", "RU KZ"},
            {"20", "EG"}, {"211", "SS"}, {"212", "MA EH"}, {"213", "DZ"}, {"216", "TN"}, {"218", "LY"},
            {"220", "GM"}, {"221", "SN"}, {"222", "MR"}, {"223", "ML"}, {"224", "GN"}, {"225", "CI"},
            {"226", "BF"}, {"227", "NE"}, {"228", "TG"}, {"229", "BJ"}, {"230", "MU"}, {"231", "LR"},
            {"232", "SL"}, {"233", "GH"}, {"234", "NG"}, {"235", "TD"}, {"236", "CF"}, {"237", "CM"},
            {"238", "CV"}, {"239", "ST"}, {"240", "GQ"}, {"241", "GA"}, {"242", "CG"}, {"243", "CD"},
            {"244", "AO"}, {"245", "GW"}, {"246", "IO DG"}, {"247", "AC"}, {"248", "SC"}, {"249", "SD"},
            {"250", "RW"}, {"251", "ET"}, {"252", "SO"}, {"253", "DJ"}, {"254", "KE"}, {"255", "TZ"},
            {"256", "UG"}, {"257", "BI"}, {"258", "MZ"}, {"260", "ZM"}, {"261", "MG"}, {"262", "RE YT TF"},
            {"263", "ZW"}, {"264", "NA"}, {"265", "MW"}, {"266", "LS"}, {"267", "BW"}, {"268", "SZ"},
            {"269", "KM"}, {"27", "ZA"}, {"290", "SH TA"}, {"291", "ER"}, {"297", "AW"}, {"298", "FO"},
            {"299", "GL"},
            {"30", "GR"}, {"31", "NL"}, {"32", "BE"}, {"33", "FR"}, {"34", "ES IC EA"}, {"350", "GI"},
            {"351", "PT"}, {"352", "LU"}, {"353", "IE"}, {"354", "IS"}, {"355", "AL"}, {"356", "MT"},
            {"357", "CY"}, {"358", "FI AX"}, {"359", "BG"}, {"36", "HU"}, {"370", "LT"}, {"371", "LV"},
            {"372", "EE"}, {"373", "MD"}, {"374", "AM"}, {"375", "BY"}, {"376", "AD"}, {"377", "MC"},
            {"378", "SM"}, {"39", "IT VA"}, {"380", "UA"}, {"381", "RS"}, {"382", "ME"}, {"383", "XK"},
            {"385", "HR"}, {"386", "SI"}, {"387", "BA"}, {"389", "MK"}, {"40", "RO"}, {"41", "CH"},
            {"420", "CZ"}, {"421", "SK"}, {"423", "LI"}, {"43", "AT"}, {"44", "GB GG IM JE"}, {"45", "DK"},
            {"46", "SE"}, {"47", "NO SJ"}, {"48", "PL"}, {"49", "DE"},
            {"500", "FK GS"}, {"501", "BZ"}, {"502", "GT"}, {"503", "SV"}, {"504", "HN"}, {"505", "NI"},
            {"506", "CR"}, {"507", "PA"}, {"508", "PM"}, {"509", "HT"}, {"51", "PE"}, {"52", "MX"},
            {"53", "CU"}, {"54", "AR"}, {"55", "BR"}, {"56", "CL"}, {"57", "CO"}, {"58", "VE"},
            {"590", "GP BL MF"}, {"591", "BO"}, {"592", "GY"}, {"593", "EC"}, {"594", "GF"}, {"595", "PY"},
            {"596", "MQ"}, {"597", "SR"}, {"598", "UY"}, {"599", "CW BQ"},
            {"60", "MY"}, {"61", "AU CX CC"}, {"62", "ID"}, {"63", "PH"}, {"64", "NZ PN"}, {"65", "SG"},
            {"66", "TH"}, {"670", "TL"}, {"672", "NF AQ"}, {"673", "BN"}, {"674", "NR"}, {"675", "PG"},
            {"676", "TO"}, {"677", "SB"}, {"678", "VU"}, {"679", "FJ"}, {"680", "PW"}, {"681", "WF"},
            {"682", "CK"}, {"683", "NU"}, {"685", "WS"}, {"686", "KI"}, {"687", "NC"}, {"688", "TV"},
            {"689", "PF"}, {"690", "TK"}, {"691", "FM"}, {"692", "MH"},
            {"81", "JP"}, {"82", "KR"}, {"84", "VN"}, {"850", "KP"}, {"852", "HK"}, {"853", "MO"},
            {"855", "KH"}, {"856", "LA"}, {"86", "CN"}, {"880", "BD"}, {"886", "TW"},
            {"90", "TR"}, {"91", "IN"}, {"92", "PK"}, {"93", "AF"}, {"94", "LK"}, {"95", "MM"},
            {"960", "MV"}, {"961", "LB"}, {"962", "JO"}, {"963", "SY"}, {"964", "IQ"}, {"965", "KW"},
            {"966", "SA"}, {"967", "YE"}, {"968", "OM"}, {"970", "PS"}, {"971", "AE"}, {"972", "IL"},
            {"973", "BH"}, {"974", "QA"}, {"975", "BT"}, {"976", "MN"}, {"977", "NP"}, {"98", "IR"},
            {"992", "TJ"}, {"993", "TM"}, {"994", "AZ"}, {"995", "GE"}, {"996", "KG"}, {"998", "UZ"},
            // clang-format on
        };
        // The table is inverted into territory-to-code. insert replaces, so a territory listed in
        // two rows would keep the later row's code.
        QHash<QString, QString> h;
        for (const auto &row : table) {
            const QStringList territories = QString::fromLatin1(row.territories).split(QLatin1Char(' '));
            for (const QString &t : territories)
                h.insert(t, QString::fromLatin1(row.code));
        }
        return h;
    }();
    // Upper-casing makes the lookup case-insensitive, so "gb" and "GB" both give "44". A territory
    // not in the table gives the empty string from value().
    return codes.value(isoTerritory.toUpper());
}

QString GetLocaleInformation(int code, const QLocale &locale)
{
    const QString unknown = QStringLiteral("44");
    // The C locale carries no real language or territory, so every code answers with the fallback.
    if (locale.language() == QLocale::C)
        return unknown;
    // Without a territory the three territory queries stay empty and end as the fallback. The
    // language and number-format queries do not need a territory.
    const bool hasTerritory = locale.territory() != QLocale::AnyTerritory;
    QString value;
    switch (code) {
    case LOCALE_ICOUNTRY:
        if (hasTerritory)
            value = countryCallingCode(QLocale::territoryToCode(locale.territory()));
        break;
    case LOCALE_SISO3166CTRYNAME:
        if (hasTerritory)
            value = QLocale::territoryToCode(locale.territory());
        break;
    case LOCALE_SENGCOUNTRY:
        if (hasTerritory)
            value = QLocale::territoryToString(locale.territory());
        break;
    case LOCALE_SNATIVECTRYNAME:
        // This query is not guarded by hasTerritory; an empty native name still ends as the
        // fallback.
        value = locale.nativeTerritoryName();
        break;
    case LOCALE_SISO639LANGNAME:
        // A language without a two-letter ISO 639-1 code yields empty text and so the fallback.
        value = QLocale::languageToCode(locale.language(), QLocale::ISO639Part1);
        break;
    case LOCALE_SENGLANGUAGE:
        value = QLocale::languageToString(locale.language());
        break;
    case LOCALE_SNATIVELANGNAME:
        value = locale.nativeLanguageName();
        break;
    case LOCALE_SDECIMAL:
        value = locale.decimalPoint();
        break;
    case LOCALE_STHOUSAND:
        value = locale.groupSeparator();
        break;
    case LOCALE_SCURRENCY:
        value = locale.currencySymbol();
        break;
    // An unknown code leaves value empty, which gives the fallback.
    default:
        break;
    }
    return value.isEmpty() ? unknown : value.left(kMaxLength);
}
