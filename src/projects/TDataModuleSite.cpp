/*
 * Holds the site list, its lookup list and the contract types, wired like the client list but with
 * cleanup of rows that belong to a deleted site. The constructor sets qrySite's statements and
 * hooks. beforeDelete checks usage and the LOCATION and SITE_INVOICE_ITEM tables, then records the
 * site's ID in FDeletedSites. ApplyPending gives WritePending a callback that deletes the
 * dependent rows for each recorded ID, then empties the list. Every reopen of qrySite goes through
 * CloseSites, so cached changes are committed first.
 */
#include "TDataModuleSite.h"

#include "ContactCommon.h"
#include "Db.h"
#include "Prompts.h"

namespace
{

// ID is not inserted; the Returning clause hands back the key the database generates.
const char *const kInsertSite =
    "Insert Into Site (NAME, ADD1, ADD2, TOWN, COUNTY, POSTCODE, PHONE, PHONE_2, MOBILE, FAX, EMAIL, CONTACT, TITLE, "
    "FIRST_NAME, LAST_NAME, CONTRACT_TYPE, AREA_ID, VISIT, CUSTOMER_ID, NEXT_INVOICE_DATE, INVOICE_FREQUENCY, "
    "PURCHASE_ORDER_REQUIRED, PURCHASE_ORDER, CONTRACT_REF) "
    "Values (:NAME, :ADD1, :ADD2, :TOWN, :COUNTY, :POSTCODE, :PHONE, :PHONE_2, :MOBILE, :FAX, :EMAIL, :CONTACT, "
    ":TITLE, :FIRST_NAME, :LAST_NAME, :CONTRACT_TYPE, :AREA_ID, :VISIT, :CUSTOMER_ID, :NEXT_INVOICE_DATE, "
    ":INVOICE_FREQUENCY, :PURCHASE_ORDER_REQUIRED, :PURCHASE_ORDER, :CONTRACT_REF) Returning ID";
// Every column is written back, those this program does not edit as they were read.
const char *const kModifySite =
    "Update Site Set NAME = :NAME, ADD1 = :ADD1, ADD2 = :ADD2, TOWN = :TOWN, COUNTY = :COUNTY, "
    "POSTCODE = :POSTCODE, PHONE = :PHONE, PHONE_2 = :PHONE_2, MOBILE = :MOBILE, FAX = :FAX, EMAIL = :EMAIL, "
    "CONTACT = :CONTACT, TITLE = :TITLE, FIRST_NAME = :FIRST_NAME, LAST_NAME = :LAST_NAME, "
    "CONTRACT_TYPE = :CONTRACT_TYPE, AREA_ID = :AREA_ID, VISIT = :VISIT, CUSTOMER_ID = :CUSTOMER_ID, "
    "NEXT_INVOICE_DATE = :NEXT_INVOICE_DATE, INVOICE_FREQUENCY = :INVOICE_FREQUENCY, "
    "PURCHASE_ORDER_REQUIRED = :PURCHASE_ORDER_REQUIRED, PURCHASE_ORDER = :PURCHASE_ORDER, "
    "CONTRACT_REF = :CONTRACT_REF Where NAME = :OLD_NAME";
// Keyed by the name as it was read, like the modify statement.
const char *const kDeleteSite = "Delete From Site Where NAME = :OLD_NAME";

// Same shape as the client checks, with the site's ID bound as SITE_ID.
const ContactCommon::UsageCheck kSiteChecks[] = {
    {"EQUIPMENT_REGISTER", "SELECT E.ID FROM EQUIPMENT_REGISTER E WHERE E.SITE_ID = :SITE_ID",
     "This Site is in use by the Equipment Register. If you wish to remove it then you should remove it from the "
     "Equipment Register first.",
     "the Equipment Register"},
    {"APPOINTMENT", "SELECT A.ID FROM APPOINTMENT A WHERE A.SITE_ID = :SITE_ID",
     "This Site is in use by the Appointment Planner. If you wish to remove it then you should remove it from the "
     "Planner first.",
     "the Appointment Planner"},
    {"ENQUIRY", "SELECT E.ENQUIRY_ID FROM ENQUIRY E WHERE E.SITE_ID = :SITE_ID",
     "This Site is in use by Enquries. If you wish to remove it then you should remove it from Enquiries first.",
     "Enquiries"},
};

} // namespace

TDataModuleSite::TDataModuleSite(QObject *owner) : QObject(owner)
{
    setObjectName(QStringLiteral("DataModuleSite"));

    qrySite.setSql(QStringLiteral("select * from Site Order By Name"));
    qrySite.setUpdateTable(QStringLiteral("Site"));
    qrySite.setGeneratedField(QStringLiteral("ID"));
    qrySite.setInsertSql(QString::fromLatin1(kInsertSite));
    qrySite.setModifySql(QString::fromLatin1(kModifySite));
    qrySite.setDeleteSql(QString::fromLatin1(kDeleteSite));
    hookSite();

    qryluSite.setSql(QStringLiteral("Select NAME, ID, AREA_ID, CONTRACT_TYPE, VISIT From Site Order By NAME"));
    qryContract_Type.setSql(QStringLiteral("Select DESCRIPTION, ID, LABOUR_RATE, LABOUR_MARKUP, EQUIPMENT_MARKUP, "
                                           "CALL_OUT_RATE, EQUIP_DESC, CALL_OUT_DESC, PRIORITY From CONTRACT_TYPE "
                                           "Order By DESCRIPTION"));
    for (const char *f : {"LABOUR_RATE", "LABOUR_MARKUP", "EQUIPMENT_MARKUP", "CALL_OUT_RATE"})
        qryContract_Type.setDisplayFormat(QString::fromLatin1(f), QStringLiteral("#.##"));
}

TDataModuleSite::~TDataModuleSite()
{
    // Any exception from the last commit is swallowed, so the destructor never throws.
    try {
        if (Db::connection().isOpen())
            CommitCache();
    } catch (...) {
        // The module goes regardless; what the database refused stays unwritten.
    }
    for (Dataset *ds : {&qrySite, &qryluSite, &qryContract_Type})
        ds->close();
}

void TDataModuleSite::hookSite()
{
    qrySite.beforePost = [](Dataset &ds) {
        // A name that is empty or only spaces aborts the post before the contact is composed.
        if (ds.asString(QStringLiteral("NAME")).trimmed().isEmpty()) {
            prompts().information(QStringLiteral("Site Name Required"));
            throw AbortOperation();
        }
        ContactCommon::ComposeContact(ds);
    };
    qrySite.afterPost = [this](Dataset &) { ApplyPending(); };
    // The usage checks run first, then the table checks, then the ID is recorded. An ID is
    // therefore recorded only when nothing before it threw.
    qrySite.beforeDelete = [this](Dataset &ds) {
        const QVariant id = ds.value(QStringLiteral("ID"));
        ContactCommon::RunUsageChecks(kSiteChecks, int(std::size(kSiteChecks)), QStringLiteral("SITE_ID"), id,
                                      QStringLiteral("Site"));
        ContactCommon::RequireTables({QStringLiteral("LOCATION"), QStringLiteral("SITE_INVOICE_ITEM")},
                                     QStringLiteral("Site"));
        // A site never written has no rows elsewhere.
        if (id.toInt() > 0)
            FDeletedSites.append(id.toInt());
    };
    qrySite.afterDelete = [this](Dataset &) { ApplyPending(); };
}

void TDataModuleSite::ApplyPending()
{
    // Each recorded ID gets one delete on LOCATION and one on Site_Invoice_Item; with 7 and 9
    // recorded, four statements run.
    ContactCommon::WritePending(qrySite, [this] {
        for (int id : std::as_const(FDeletedSites)) {
            const QVariantMap p{{QStringLiteral("SITE_ID"), id}};
            Db::exec(QStringLiteral("Delete From LOCATION Where SITE_ID = :SITE_ID "), p);
            Db::exec(QStringLiteral("Delete From Site_Invoice_Item Where Site_ID = :SITE_ID"), p);
        }
    });
    // Cleared after writing, so no ID is deleted twice. If WritePending throws, this line is not
    // reached and the IDs stay for the next attempt.
    FDeletedSites.clear();
}

bool TDataModuleSite::CommitCache()
{
    // Besides ApplyPending, this CommitCache call gets a callback that empties FDeletedSites; it
    // is the only place other than ApplyPending where the list is reset.
    return ContactCommon::CommitCache(
        qrySite, [this] { ApplyPending(); }, [this] { FDeletedSites.clear(); });
}

bool TDataModuleSite::CloseSites()
{
    // False leaves qrySite open, with its changes still in it.
    if (!CommitCache())
        return false;
    qrySite.close();
    return true;
}

QString TDataModuleSite::SearchSql(int searchBy, bool indexed, bool hasText)
{
    // Column compared when indexed, when not, and column ordered by.
    static const char *const columns[][3] = {
        {"S.Name", "S.Name", "S.Name"},    {"S.Last_Name", "S.Contact", "S.Last_Name"},
        {"S.Town", "S.Town", "S.Town"},    {"S.Postcode", "S.Postcode", "S.PostCode"},
        {"S.Phone", "S.Phone", "S.Phone"},
    };
    // A choice out of range, such as -1 or 5, falls back to row 0, Name.
    if (searchBy < 0 || searchBy >= int(std::size(columns)))
        searchBy = 0;
    QString sql = QStringLiteral("Select S.* From Site S ");
    // Only the parameter name enters the SQL. For example, searchBy 1 without indexing gives Where
    // Upper(S.Contact) Containing Upper(:SearchText) Order By S.Last_Name.
    if (hasText)
        sql += indexed ? QStringLiteral("Where Upper(%1) Starting With Upper(:SearchText) ")
                             .arg(QLatin1String(columns[searchBy][0]))
                       : QStringLiteral("Where Upper(%1) Containing Upper(:SearchText) ")
                             .arg(QLatin1String(columns[searchBy][1]));
    sql += QStringLiteral("Order By %1 ").arg(QLatin1String(columns[searchBy][2]));
    return sql;
}

void TDataModuleSite::GetSites(const QString &name)
{
    if (!CloseSites())
        return;
    qrySite.clearParams();
    if (name.isEmpty()) {
        qrySite.setSql(QStringLiteral("Select * from Site Order By Name "));
    } else {
        qrySite.setSql(QStringLiteral("SELECT * FROM Site WHERE ") +
                       QStringLiteral("UPPER(Name) Starting With :Name ") + QStringLiteral("ORDER BY Name"));
        // Upper-cased here to match the UPPER(Name) in the statement.
        qrySite.setParam(QStringLiteral("Name"), ContactCommon::UpperAscii(name));
    }
    qrySite.open();
}

bool TDataModuleSite::OpenSite(int id)
{
    if (!CloseSites())
        return false;
    qrySite.clearParams();
    qrySite.setSql(QStringLiteral("Select * from Site Where ID = :ID"));
    qrySite.setParam(QStringLiteral("ID"), id);
    qrySite.open();
    // A negative record number is taken to mean that no site was found.
    return qrySite.recNo() >= 0;
}

void TDataModuleSite::OpenLookup()
{
    // Closed and opened again, so each call reads the table afresh.
    qryluSite.close();
    qryluSite.open();
}

void TDataModuleSite::OpenContractTypes()
{
    qryContract_Type.close();
    qryContract_Type.open();
}

void TDataModuleSite::CopyToClipBoard() const
{
    ContactCommon::CopyAddress(qrySite);
}
