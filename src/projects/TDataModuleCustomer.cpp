/*
 * Holds the client list, its lookup list and the contract types, and wires qryCustomer so that
 * editing it writes to the Customer table. The constructor gives qryCustomer its select, insert,
 * modify and delete statements and installs hooks. beforePost demands a name and composes the
 * contact, beforeDelete runs the usage checks, and afterPost and afterDelete call ApplyPending.
 * Every reopen of qryCustomer goes through CloseCustomers, which commits what is cached first and
 * does not close when that fails. The destructor makes one last commit while the connection is
 * open.
 */
#include "TDataModuleCustomer.h"

#include "ContactCommon.h"
#include "Db.h"
#include "Prompts.h"

namespace
{

// ID is left out of the column list; the Returning clause hands back the key that the database
// generates, which setGeneratedField names as ID.
const char *const kInsertCustomer =
    "Insert Into Customer (NAME, ADD1, ADD2, TOWN, COUNTY, POSTCODE, PHONE, PHONE_2, MOBILE, FAX, EMAIL, CONTACT, "
    "ACCOUNT, CONTRACT_TYPE, AREA_ID, TITLE, FIRST_NAME, LAST_NAME, ACCOUNTS_CONTACT, ACCOUNTS_EMAIL, NOMREF) "
    "Values (:NAME, :ADD1, :ADD2, :TOWN, :COUNTY, :POSTCODE, :PHONE, :PHONE_2, :MOBILE, :FAX, :EMAIL, :CONTACT, "
    ":ACCOUNT, :CONTRACT_TYPE, :AREA_ID, :TITLE, :FIRST_NAME, :LAST_NAME, :ACCOUNTS_CONTACT, :ACCOUNTS_EMAIL, "
    ":NOMREF) Returning ID";
// The row is found by OLD_NAME, the name as it was read, so renaming a client still updates the
// row it came from.
const char *const kModifyCustomer =
    "Update Customer Set NAME = :NAME, ADD1 = :ADD1, ADD2 = :ADD2, TOWN = :TOWN, COUNTY = :COUNTY, "
    "POSTCODE = :POSTCODE, PHONE = :PHONE, PHONE_2 = :PHONE_2, MOBILE = :MOBILE, FAX = :FAX, EMAIL = :EMAIL, "
    "CONTACT = :CONTACT, ACCOUNT = :ACCOUNT, CONTRACT_TYPE = :CONTRACT_TYPE, AREA_ID = :AREA_ID, TITLE = :TITLE, "
    "FIRST_NAME = :FIRST_NAME, LAST_NAME = :LAST_NAME, ACCOUNTS_CONTACT = :ACCOUNTS_CONTACT, "
    "ACCOUNTS_EMAIL = :ACCOUNTS_EMAIL, NOMREF = :NOMREF Where NAME = :OLD_NAME";
const char *const kDeleteCustomer = "Delete From Customer Where NAME = :OLD_NAME";

// Each entry pairs a table with a query on CUSTOMER_ID and the message shown when the client is
// used there. beforeDelete passes them to RunUsageChecks with the row's ID.
const ContactCommon::UsageCheck kCustomerChecks[] = {
    {"EQUIPMENT_REGISTER", "SELECT * FROM EQUIPMENT_REGISTER WHERE CUSTOMER_ID = :CUSTOMER_ID",
     "This Customer is in use by the Equipment Register. If you wish to remove it then you should remove it from "
     "the Equipment Register first.",
     "the Equipment Register"},
    {"APPOINTMENT", "SELECT A.ID FROM APPOINTMENT A WHERE A.CUSTOMER_ID = :CUSTOMER_ID",
     "This Customer is in use by the Appointment Planner. If you wish to remove it then you should remove it from "
     "the Planner first.",
     "the Appointment Planner"},
    {"ENQUIRY", "SELECT E.ENQUIRY_ID FROM ENQUIRY E WHERE E.CUSTOMER_ID = :CUSTOMER_ID",
     "This Customer is in use by Enquiries. If you wish to remove it then you should remove it from Enquiries "
     "first.",
     "Enquiries"},
};

} // namespace

TDataModuleCustomer::TDataModuleCustomer(QObject *owner) : QObject(owner)
{
    setObjectName(QStringLiteral("DataModuleCustomer"));

    qryCustomer.setSql(QStringLiteral("Select * from Customer Order By Name "));
    qryCustomer.setUpdateTable(QStringLiteral("Customer"));
    qryCustomer.setGeneratedField(QStringLiteral("ID"));
    qryCustomer.setInsertSql(QString::fromLatin1(kInsertCustomer));
    qryCustomer.setModifySql(QString::fromLatin1(kModifyCustomer));
    qryCustomer.setDeleteSql(QString::fromLatin1(kDeleteCustomer));
    hookCustomer();

    qryluCustomer.setSql(QStringLiteral("Select NAME, ID, AREA_ID, CONTRACT_TYPE From Customer Order By NAME"));
    qryContract_Type.setSql(QStringLiteral("Select DESCRIPTION, ID, LABOUR_RATE, LABOUR_MARKUP, EQUIPMENT_MARKUP, "
                                           "CALL_OUT_RATE, EQUIP_DESC, CALL_OUT_DESC, PRIORITY From CONTRACT_TYPE "
                                           "Order By DESCRIPTION"));
    for (const char *f : {"LABOUR_RATE", "LABOUR_MARKUP", "EQUIPMENT_MARKUP", "CALL_OUT_RATE"})
        qryContract_Type.setDisplayFormat(QString::fromLatin1(f), QStringLiteral("#.##"));
}

TDataModuleCustomer::~TDataModuleCustomer()
{
    // The connection is checked so that nothing is written once the database is closed. Any
    // exception from the final commit is swallowed, so the destructor never throws.
    try {
        if (Db::connection().isOpen())
            CommitCache();
    } catch (...) {
        // The module goes regardless; what the database refused stays unwritten.
    }
    for (Dataset *ds : {&qryCustomer, &qryluCustomer, &qryContract_Type})
        ds->close();
}

void TDataModuleCustomer::hookCustomer()
{
    qryCustomer.beforePost = [](Dataset &ds) {
        // Throwing AbortOperation stops the post. A name made only of spaces counts as empty.
        if (ds.asString(QStringLiteral("NAME")).trimmed().isEmpty()) {
            prompts().information(QStringLiteral("Customer Name Required"));
            throw AbortOperation();
        }
        // This is reached only when the name check passes.
        ContactCommon::ComposeContact(ds);
    };
    // Writing happens after every single post and delete, not in a batch.
    qryCustomer.afterPost = [this](Dataset &) { ApplyPending(); };
    qryCustomer.afterDelete = [this](Dataset &) { ApplyPending(); };
    qryCustomer.beforeDelete = [](Dataset &ds) {
        // The row's ID is read while the row still exists and is bound as CUSTOMER_ID to each
        // check query.
        ContactCommon::RunUsageChecks(kCustomerChecks, int(std::size(kCustomerChecks)), QStringLiteral("CUSTOMER_ID"),
                                      ds.value(QStringLiteral("ID")), QStringLiteral("Customer"));
    };
}

void TDataModuleCustomer::ApplyPending()
{
    ContactCommon::WritePending(qryCustomer);
}

bool TDataModuleCustomer::CommitCache()
{
    return ContactCommon::CommitCache(qryCustomer, [this] { ApplyPending(); });
}

bool TDataModuleCustomer::CloseCustomers()
{
    // If the commit fails, false is returned without closing, so the user's changes remain in the
    // open list.
    if (!CommitCache())
        return false;
    qryCustomer.close();
    return true;
}

QString TDataModuleCustomer::SearchSql(int searchBy, bool indexed, bool hasText)
{
    // Column compared, column ordered by.
    static const char *const columns[][2] = {
        {"C.Name", "C.Name"},         {"C.Last_Name", "C.Last_Name"}, {"C.Town", "C.Town"},
        {"C.Postcode", "C.PostCode"}, {"C.Phone", "C.Phone"},         {"C.Account", "C.Account"},
    };
    // A choice out of range falls back to row 0, Name; for example, -1 and 6 both give Name.
    if (searchBy < 0 || searchBy >= int(std::size(columns)))
        searchBy = 0;
    QString sql = QStringLiteral("Select C.* From Customer C ");
    // The user's text never enters the statement, only the parameter name does, and both sides are
    // upper-cased so the match ignores case. For example, searchBy 2 with indexed set gives Where
    // Upper(C.Town) Starting With Upper(:SearchText) Order By C.Town.
    if (hasText)
        sql += QStringLiteral("Where Upper(%1) %2 Upper(:SearchText) ")
                   .arg(QLatin1String(columns[searchBy][0]),
                        indexed ? QLatin1String("Starting With") : QLatin1String("Containing"));
    // The ordering is added whether or not there is a search text.
    sql += QStringLiteral("Order By %1 ").arg(QLatin1String(columns[searchBy][1]));
    return sql;
}

void TDataModuleCustomer::GetCustomers(const QString &name)
{
    if (!CloseCustomers())
        return;
    // Clears parameters left by an earlier statement, such as ID from OpenCustomer, before the new
    // SQL is set.
    qryCustomer.clearParams();
    if (name.isEmpty()) {
        qryCustomer.setSql(QStringLiteral("Select * from Customer Order By Name "));
    } else {
        qryCustomer.setSql(QStringLiteral("SELECT * FROM Customer WHERE ") +
                           QStringLiteral("UPPER(Name) Starting With :Name ") + QStringLiteral("ORDER BY Name"));
        // The value is upper-cased here, not in SQL, to match the UPPER(Name) it is compared with.
        qryCustomer.setParam(QStringLiteral("Name"), ContactCommon::UpperAscii(name));
    }
    qryCustomer.open();
}

bool TDataModuleCustomer::OpenCustomer(int id)
{
    // When the commit fails, the list stays as it was and false is returned, the same result as
    // for an ID that matches nothing.
    if (!CloseCustomers())
        return false;
    qryCustomer.clearParams();
    qryCustomer.setSql(QStringLiteral("Select * from Customer Where ID = :ID"));
    qryCustomer.setParam(QStringLiteral("ID"), id);
    qryCustomer.open();
    // A negative record number is taken to mean that no client was found.
    return qryCustomer.recNo() >= 0;
}

void TDataModuleCustomer::OpenLookup()
{
    // Closed and opened again, so each call reads the table afresh.
    qryluCustomer.close();
    qryluCustomer.open();
}

void TDataModuleCustomer::OpenContractTypes()
{
    qryContract_Type.close();
    qryContract_Type.open();
}

void TDataModuleCustomer::CopyToClipBoard() const
{
    ContactCommon::CopyAddress(qryCustomer);
}
