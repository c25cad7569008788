/*
 * Builds and runs the read-only searches of estimates in table Header. BuildSearch turns a Filters
 * value into a Search: a statement made of fixed text plus a map of named parameters. Run loads
 * any Search into qryEstSearch, replacing the previous statement and its parameters. OpenRecent
 * builds its own Search on the same select list and passes it to Run.
 */
#include "TDataModuleEstSearch.h"

#include <QDateTime>

namespace
{

// Ends in Where, so every statement built on it must add at least one condition. BuildSearch
// always adds the date range, and OpenRecent adds the LASTOPENED test.
const char *const kSelect =
    "Select ESTIMATE, ESTIMATOR, DATESTART, DATEREQUIRED, DATECOMPLETED, NETTRADE, SPLITCARTON , CLIENT, CLIENT2, "
    "CLIENT3, CLIENT4, CLIENT5, CLIENT6, CLIENT_PHONE, CLIENT_FAX, CLIENT_EMAIL, CLIENT_CONTACT, CLIENT_TITLE, "
    "CLIENT_FIRST_NAME, CLIENT_LAST_NAME , SITE_PHONE, SITE_FAX, SITE_EMAIL, SITE_CONTACT, SITE, SITE2, SITE3, "
    "SITE4, SITE5, SITE6 , AREA, BUDGETCOST, STATUS, ENQUIRY_ID, AREA_ID, PRICESLASTUPDATED, NOTE  From Header "
    "Where ";

} // namespace

TDataModuleEstSearch::TDataModuleEstSearch(QObject *owner) : QObject(owner)
{
    setObjectName(QStringLiteral("DataModuleEstSearch"));
    qryEstSearch.setDisplayFormat(QStringLiteral("BUDGETCOST"), QStringLiteral("#,##0.00"));
}

TDataModuleEstSearch::~TDataModuleEstSearch()
{
    qryEstSearch.close();
}

TDataModuleEstSearch::Search TDataModuleEstSearch::BuildSearch(const Filters &f)
{
    Search s;
    s.sql = QString::fromLatin1(kSelect);
    bool piece = false;
    // Appends one condition and its parameter, with AND before every condition but the first. With
    // estimate and client filled in, the result is ESTIMATE Starting With :ESTIMATE AND
    // UPPER(Client) Starting With :CLIENT.
    const auto add = [&](const QString &condition, const QString &param, const QVariant &value) {
        if (piece)
            s.sql += QStringLiteral("AND ");
        s.sql += condition;
        s.params.insert(param, value);
        piece = true;
    };
    if (!f.estimate.isEmpty())
        add(QStringLiteral("ESTIMATE Starting With :ESTIMATE "), QStringLiteral("ESTIMATE"), f.estimate);
    if (!f.estimator.isEmpty())
        add(QStringLiteral("ESTIMATOR Starting With :ESTIMATOR "), QStringLiteral("ESTIMATOR"), f.estimator);
    // For client and site, the parameter is upper-cased here and the column by UPPER in the SQL.
    // Status instead upper-cases both sides in the SQL.
    if (!f.client.isEmpty())
        add(QStringLiteral("UPPER(Client) Starting With :CLIENT "), QStringLiteral("CLIENT"), f.client.toUpper());
    if (!f.site.isEmpty())
        add(QStringLiteral("UPPER(Site) Starting With :SITE "), QStringLiteral("SITE"), f.site.toUpper());
    if (!f.status.isEmpty())
        add(QStringLiteral("UPPER(Status) = UPPER(:STATUS) "), QStringLiteral("STATUS"), f.status);
    // The date range is always added, even when every text filter is empty, so the text after
    // Where is never empty. The from and to dates are bound as given.
    if (piece)
        s.sql += QStringLiteral("AND ");
    s.sql += QStringLiteral("DateStart >= :DATESTARTFROM AND DateStart <= :DATESTARTTO ");
    s.params.insert(QStringLiteral("DATESTARTFROM"), f.from);
    s.params.insert(QStringLiteral("DATESTARTTO"), f.to);
    switch (f.order) {
    case Order::Date:
        s.sql += QStringLiteral("Order by DATESTART");
        break;
    case Order::Estimator:
        s.sql += QStringLiteral("Order by ESTIMATOR");
        break;
    case Order::Status:
        s.sql += QStringLiteral("Order by STATUS");
        break;
    case Order::Client:
        s.sql += QStringLiteral("Order by CLIENT");
        break;
    // Profit has no column of its own here, so it sorts like Estimate.
    case Order::Profit:
    case Order::Estimate:
        s.sql += QStringLiteral("Order by ESTIMATE");
        break;
    }
    return s;
}

void TDataModuleEstSearch::OpenRecent(const QDate &today)
{
    // PERIOD is midnight on the same day one month before today. addMonths moves a day that does
    // not exist to the end of the month, so from 31 March the date is 28 or 29 February.
    Run({QString::fromLatin1(kSelect) + QStringLiteral("LASTOPENED > :PERIOD ") + QStringLiteral("ORDER BY ESTIMATE "),
         {{QStringLiteral("PERIOD"), QDateTime(today.addMonths(-1), QTime(0, 0))}}});
}

void TDataModuleEstSearch::Run(const Search &search)
{
    // The query is closed before the SQL changes, and the parameters are cleared before binding,
    // so nothing from an earlier search carries over.
    qryEstSearch.close();
    qryEstSearch.setSql(search.sql);
    qryEstSearch.clearParams();
    for (auto it = search.params.cbegin(); it != search.params.cend(); ++it)
        qryEstSearch.setParam(it.key(), it.value());
    qryEstSearch.open();
}
