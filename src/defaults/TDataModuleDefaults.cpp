/*
 * Sets up the three datasets of the defaults module and the hooks that write their changes. The
 * Defaults row's select and update are built from one column list, and its beforePost drops an
 * edit that changed nothing the user can see. Every post is applied to the database at once
 * through DataModuleConnection. The two mark-up datasets share hookMarkups: changing a description
 * or deleting a row is checked against the estimates or parts that use it and needs the user's
 * yes, and after each post or delete the changes are applied and the rows re-read. Closing a
 * dataset posts any open edit and writes it, which the destructor relies on.
 */
#include "TDataModuleDefaults.h"

#include "DataModuleConnection.h"
#include "Db.h"
#include "Prompts.h"

namespace
{

// Joins the given lines into one SQL text, separated by newlines.
QString lines(std::initializer_list<const char *> parts)
{
    QStringList out;
    for (const char *p : parts)
        out.append(QString::fromLatin1(p));
    return out.join(QLatin1Char('\n'));
}

// One list feeds both the select and the update, so each selected column is written back under a
// parameter of the same name.
const char *const kDefaultColumns[] = {
    "MCD",
    "NETORTRADE",
    "PRICINGLEVEL",
    "USE_AGREED_PRICE",
    "AUTO_ESTIMATE_NO",
    "ESTIMATE_NO_PREFIX",
    "NEXTESTIMATENO",
    "INVOICENO",
    "AUTOINVOICENO",
    "FILTERCONDITIONS",
    "FILTERBEFOREREPORTS",
    "FILTERBEFOREMARKUP",
    "VATRATE",
    "VATREG",
    "COMPANY",
    "COMRATE",
    "COMUPLIFT",
    "MAINTRATE",
    "MAINTUPLIFT",
    "TERMS",
};

QString defaultSelect()
{
    QStringList cols;
    for (const char *c : kDefaultColumns)
        cols.append(QString::fromLatin1(c));
    return QStringLiteral("Select %1 From Defaults").arg(cols.join(QStringLiteral(", ")));
}

// Gives "Update Defaults Set MCD = :MCD, ..." with no Where clause, so it writes every row of the
// table.
QString defaultModify()
{
    QStringList set;
    for (const char *c : kDefaultColumns)
        set.append(QStringLiteral("%1 = :%1").arg(QString::fromLatin1(c)));
    return QStringLiteral("Update Defaults Set %1").arg(set.join(QStringLiteral(", ")));
}

// Null and empty text are the same to the user, and numbers read as text compare as text.
bool sameForUser(const QVariant &a, const QVariant &b)
{
    // A null or empty-text value counts as empty. Two empties are the same, and an empty never
    // equals a value: QVariant() matches "", but 0 does not match "", while 5 matches "5" because
    // both read as the text "5".
    const bool aEmpty = a.isNull() || a.toString().isEmpty();
    const bool bEmpty = b.isNull() || b.toString().isEmpty();
    if (aEmpty || bEmpty)
        return aEmpty == bEmpty;
    // Byte arrays are compared byte for byte rather than through toString().
    if (a.typeId() == QMetaType::QByteArray || b.typeId() == QMetaType::QByteArray)
        return a.toByteArray() == b.toByteArray();
    return a.toString() == b.toString();
}

} // namespace

TDataModuleDefaults::TDataModuleDefaults(QObject *owner) : QObject(owner)
{
    setObjectName(QStringLiteral("DataModuleDefaults"));

    qryDefault.setSql(defaultSelect());
    qryDefault.setUpdateTable(QStringLiteral("Defaults"));
    qryDefault.setModifySql(defaultModify());
    // The row is written whole, so a row left as it was is not written at all: writing it would
    // put back a NEXTESTIMATENO that another seat has moved on since this one read it.
    qryDefault.beforePost = [](Dataset &d) {
        // Only an edit of an existing row is checked; an insert posts as it is.
        if (d.state() != Dataset::State::Edit)
            return;
        // A single field that differs lets the post go on.
        for (const QString &f : d.fieldNames())
            if (!sameForUser(d.value(f), d.oldValue(f)))
                return;
        // Cancelling first takes the row out of edit before the throw ends the post.
        d.cancel();
        throw AbortOperation();
    };
    // Each post is written to the database straight away.
    qryDefault.afterPost = [](Dataset &d) { applyPending(d); };
    // An edit still open when the dataset closes is posted first; then whatever is cached is
    // written.
    qryDefault.beforeClose = [](Dataset &d) {
        if (d.state() == Dataset::State::Edit || d.state() == Dataset::State::Insert)
            d.post();
        applyPending(d);
    };

    qryDefaultMaterial.setSql(
        QStringLiteral("Select ID, Description, Uplift From Default_Markup_Mat Order By Description"));
    qryDefaultMaterial.setUpdateTable(QStringLiteral("Default_Markup_Mat"));
    qryDefaultMaterial.setGeneratedField(QStringLiteral("ID"));
    qryDefaultMaterial.setInsertSql(lines(
        {"Insert Into Default_Markup_Mat", "(ID, Description, Uplift)", "Values", "(:ID, :Description, :Uplift)"}));
    qryDefaultMaterial.setModifySql(lines({"Update Default_Markup_Mat", "Set", "Description  = :Description,",
                                           "Uplift  = :Uplift", "Where ID = :OLD_ID"}));
    qryDefaultMaterial.setDeleteSql(lines({"Delete From Default_Markup_Mat", "Where", "ID = :OLD_ID"}));
    qryDefaultMaterial.setDisplayFormat(QStringLiteral("UPLIFT"), QStringLiteral("0.00%"));
    hookMarkups(qryDefaultMaterial, false);

    qryDefaultLabour.setSql(
        QStringLiteral("Select ID, Description, Uplift, Rate From Default_Markup_Lab Order By Description"));
    qryDefaultLabour.setUpdateTable(QStringLiteral("Default_Markup_Lab"));
    qryDefaultLabour.setGeneratedField(QStringLiteral("ID"));
    qryDefaultLabour.setInsertSql(lines({"Insert Into Default_Markup_Lab", "(ID, Description, Uplift, Rate)", "Values",
                                         "(:ID, :Description, :Uplift, :Rate)"}));
    qryDefaultLabour.setModifySql(lines({"Update  Default_Markup_Lab", "Set", "Description  = :Description,",
                                         "Uplift  = :Uplift,", "Rate = :Rate", "Where ID = :OLD_ID"}));
    qryDefaultLabour.setDeleteSql(lines({"Delete From Default_Markup_Lab", "Where", "ID = :OLD_ID"}));
    qryDefaultLabour.setDisplayFormat(QStringLiteral("UPLIFT"), QStringLiteral("0.00%"));
    qryDefaultLabour.setDisplayFormat(QStringLiteral("RATE"), QStringLiteral("0.00"));
    hookMarkups(qryDefaultLabour, true);
}

TDataModuleDefaults::~TDataModuleDefaults()
{
    // Closing while the connection is open runs beforeClose, which posts and writes.
    for (Dataset *ds : {&qryDefault, &qryDefaultMaterial, &qryDefaultLabour}) {
        try {
            if (Db::connection().isOpen())
                ds->close(); // writes what is left first
        } catch (...) {
            // A refused write stays unwritten; the module goes regardless.
        }
        // With the hook cleared, the second close cannot try to write again or throw out of the
        // destructor.
        ds->beforeClose = nullptr;
        ds->close();
    }
}

void TDataModuleDefaults::applyPending(Dataset &ds)
{
    // With nothing cached there is no write, so no connection is needed.
    if (!ds.hasCachedChanges())
        return;
    if (!DataModuleConnection)
        throw AppError(QStringLiteral("No database connection"));
    DataModuleConnection->ApplyUpdates(ds);
}

void TDataModuleDefaults::OpenDefault()
{
    qryDefault.close();
    qryDefault.open();
}

void TDataModuleDefaults::OpenDefaultMaterial()
{
    qryDefaultMaterial.close();
    qryDefaultMaterial.open();
}

void TDataModuleDefaults::OpenDefaultLabour()
{
    qryDefaultLabour.close();
    qryDefaultLabour.open();
}

int TDataModuleDefaults::EstimatesUsing(bool labour, int id)
{
    // The labour flag picks the SectionMarkup_Lab or SectionMarkup_Mat table, and the group id is
    // bound as :ID.
    const QString sql = labour
                            ? QStringLiteral("Select Distinct Count(Estimate) From SectionMarkup_Lab Where ID = :ID")
                            : QStringLiteral("Select Distinct Count(Estimate) From SectionMarkup_Mat Where ID = :ID");
    return Db::scalar(sql, {{QStringLiteral("ID"), id}}).toInt();
}

int TDataModuleDefaults::PartsUsing(bool labour, int id)
{
    // The labour flag picks which part column, LabType or MatType, refers to the group.
    const QString sql = labour ? QStringLiteral("Select Count(UN) From Part Where LabType = :ID")
                               : QStringLiteral("Select Count(UN) From Part Where MatType = :ID");
    return Db::scalar(sql, {{QStringLiteral("ID"), id}}).toInt();
}

void TDataModuleDefaults::hookMarkups(Dataset &ds, bool labour)
{
    // PreEditDesc is a single member shared by both mark-up datasets. It holds the description of
    // whichever dataset last went into edit.
    connect(&ds, &Dataset::stateChanged, this, [this, &ds](Dataset::State state) {
        if (state == Dataset::State::Edit)
            PreEditDesc = ds.asString(QStringLiteral("DESCRIPTION"));
        else if (state == Dataset::State::Insert)
            PreEditDesc.clear(); // a new row has nobody using it yet
    });

    ds.beforePost = [this, labour](Dataset &d) {
        const QString desc = d.asString(QStringLiteral("DESCRIPTION"));
        // There is no prompt when the description is unchanged or there was none before. That
        // covers new rows and rows whose description was empty.
        if (desc == PreEditDesc || PreEditDesc.isEmpty())
            return;
        const int n = EstimatesUsing(labour, d.asInt(QStringLiteral("ID")));
        // No estimate uses the group, so the change goes through without asking.
        if (n <= 0)
            return;
        const QString text = QStringLiteral("There are ") + QString::number(n) +
                             QStringLiteral(" Estimates using this default. ") +
                             QStringLiteral("Be sure you understand the consequences of editing this description "
                                            "before continuing") +
                             QStringLiteral("\r") + QStringLiteral("\rAre you sure you wish to proceed?");
        // Answering no cancels the edit, and the throw ends the post.
        if (!prompts().yes(text, Prompts::Kind::Warning)) {
            d.cancel();
            throw AbortOperation();
        }
    };

    ds.beforeDelete = [labour](Dataset &d) {
        const int id = d.asInt(QStringLiteral("ID"));
        // The row with ID 1 can never be deleted through this dataset.
        if (id == 1) {
            prompts().information(QStringLiteral("Can not delete this record"));
            d.cancel();
            throw AbortOperation();
        }
        // Otherwise a delete is questioned only when parts refer to the group.
        const int n = PartsUsing(labour, id);
        if (n <= 0)
            return;
        const QString text =
            QStringLiteral("There are ") + QString::number(n) +
            (labour ? QStringLiteral(" Parts in the database using this default. ")
                    : QStringLiteral(" Parts in the database using this record. ")) +
            QStringLiteral("Be sure you understand the consequences of deleting this record before continuing") +
            QStringLiteral("\r") + QStringLiteral("\rAre you sure you wish to proceed?");
        if (!prompts().yes(text, Prompts::Kind::Warning)) {
            d.cancel();
            throw AbortOperation();
        }
    };

    // Re-read only once the changes are in, so a refused change stays in the cache.
    const auto applyAndReread = [](Dataset &d) {
        applyPending(d);
        // A refused write leaves changes cached. No refresh is done then, so the rows shown keep
        // those changes.
        if (!d.hasCachedChanges())
            d.refresh();
    };
    ds.afterPost = applyAndReread;
    ds.afterDelete = applyAndReread;
    // Same close behaviour as the Defaults row: post an open edit, then write the cache.
    ds.beforeClose = [](Dataset &d) {
        if (d.state() == Dataset::State::Edit || d.state() == Dataset::State::Insert)
            d.post();
        applyPending(d);
    };
}
