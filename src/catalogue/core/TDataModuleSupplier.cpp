/*
 * Keeps the SUPPLIER list in qrySupplier, whose changes are written right after each post or
 * delete through writeWithFreshKeys, with renumberNewSupplier moving a new ID another seat has
 * taken. A new row takes the highest ID plus one, and CONTACT is rebuilt from title and names
 * before every post. Supplier 1 is created at construction when missing and can never be deleted.
 * Deleting any other supplier asks about the items and parts that use it, then moves those
 * references to supplier 1 in the same write step as the removal. FQuiet silences the hooks while
 * an ID is rewritten, and FNewID tracks the unwritten new ID.
 */
#include "TDataModuleSupplier.h"

#include "Db.h"
#include "FreshKeyWrite.h"
#include "Prompts.h"

#include <utility>

namespace
{

// The composed CONTACT is cut to this many characters.
constexpr int kContactLength = 25;
// The statements in afterDelete write the literal 1, so this number and those statements change
// together.
constexpr int kReservedSupplier = 1;

// The 16 columns of both insert and update; ID is in the SET list, and the row is matched by
// :OLD_ID.
const QStringList &supplierColumns()
{
    static const QStringList cols{
        QStringLiteral("ID"),        QStringLiteral("NAME"),    QStringLiteral("SHORTDESC"), QStringLiteral("ADD1"),
        QStringLiteral("ADD2"),      QStringLiteral("TOWN"),    QStringLiteral("COUNTY"),    QStringLiteral("POSTCODE"),
        QStringLiteral("PHONE"),     QStringLiteral("FAX"),     QStringLiteral("EMAIL"),     QStringLiteral("CONTACT"),
        QStringLiteral("ACCOUNT"),   QStringLiteral("TITLE"),   QStringLiteral("FIRST_NAME"), QStringLiteral("LAST_NAME")};
    return cols;
}

// The column each "Search By" choice looks at and orders by; anything else is Name.
QString searchColumn(int searchBy)
{
    switch (searchBy) {
    case TDataModuleSupplier::byContact:
        return QStringLiteral("S.Last_Name");
    case TDataModuleSupplier::byTown:
        return QStringLiteral("S.Town");
    case TDataModuleSupplier::byPostCode:
        return QStringLiteral("S.PostCode");
    case TDataModuleSupplier::byPhone:
        return QStringLiteral("S.Phone");
    default:
        return QStringLiteral("S.Name");
    }
}

// E.g. 3 with " Items in estimates using this record. " gives "There are 3 Items in estimates
// using this record. Be sure …", followed by a blank line and the question.
QString usingText(int count, const char *what)
{
    return QStringLiteral("There are ") + QString::number(count) + QLatin1String(what) +
           QStringLiteral("Be sure you understand the consequences of deleting this record before continuing") +
           QStringLiteral("\r") + QStringLiteral("\rAre you sure you wish to proceed?");
}

} // namespace

TDataModuleSupplier::TDataModuleSupplier(QObject *parent) : QObject(parent)
{
    // At first, every supplier by name, with no filter.
    qrySupplier.setSql(SearchSql(byName, true, false));
    qrySupplier.setUpdateTable(QStringLiteral("SUPPLIER"));
    qrySupplier.setKeyFields({QStringLiteral("ID")});
    qrySupplier.setInsertSql(supplierInsertSql());
    qrySupplier.setModifySql(supplierModifySql());
    qrySupplier.setDeleteSql(supplierDeleteSql());
    // ID and CONTACT are marked read-only; newRecord and beforePost fill them.
    qrySupplier.setReadOnly(QStringLiteral("ID"));
    qrySupplier.setReadOnly(QStringLiteral("CONTACT"));
    qrySupplier.onNewRecord = [this](Dataset &ds) { newRecord(ds); };
    qrySupplier.beforePost = [this](Dataset &ds) { beforePost(ds); };
    qrySupplier.afterPost = [this](Dataset &ds) { afterPost(ds); };
    qrySupplier.beforeDelete = [this](Dataset &ds) { beforeDelete(ds); };
    qrySupplier.afterDelete = [this](Dataset &ds) { afterDelete(ds); };
    // A new row given up before it was written leaves no number to put right.
    connect(&qrySupplier, &Dataset::stateChanged, this, [this](Dataset::State state) {
        if (state != Dataset::State::Insert && !qrySupplier.hasCachedChanges())
            FNewID = 0;
    });
    // Runs before any list is opened, so supplier 1 exists for the defaults and reassignments that
    // use it.
    EnsureReservedSupplier();
}

TDataModuleSupplier::~TDataModuleSupplier()
{
    try {
        // CommitCache shows a write error itself and lets the user drop the changes.
        CommitCache();
    } catch (const AppError &e) {
        prompts().error(e.message());
    }
    // Hooks are cleared before close, so closing runs none of the posting rules.
    qrySupplier.onNewRecord = nullptr;
    qrySupplier.beforePost = nullptr;
    qrySupplier.afterPost = nullptr;
    qrySupplier.beforeDelete = nullptr;
    qrySupplier.afterDelete = nullptr;
    qrySupplier.close();
}

QString TDataModuleSupplier::supplierInsertSql()
{
    QStringList values;
    for (const QString &c : supplierColumns())
        values << QStringLiteral(":NEW_") + c;
    return QStringLiteral("INSERT INTO SUPPLIER (%1) VALUES (%2)")
        .arg(supplierColumns().join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
}

QString TDataModuleSupplier::supplierModifySql()
{
    QStringList set;
    for (const QString &c : supplierColumns())
        set << c + QStringLiteral(" = :NEW_") + c;
    return QStringLiteral("UPDATE SUPPLIER SET %1 WHERE ID = :OLD_ID").arg(set.join(QStringLiteral(", ")));
}

QString TDataModuleSupplier::supplierDeleteSql()
{
    return QStringLiteral("DELETE FROM SUPPLIER WHERE ID = :OLD_ID");
}

void TDataModuleSupplier::EnsureReservedSupplier()
{
    try {
        // The check and the insert run in one write step.
        Db::writeStep([] {
            if (Db::scalar(QStringLiteral("SELECT 1 FROM SUPPLIER WHERE ID = :ID"), {{QStringLiteral("ID"), kReservedSupplier}})
                    .isValid())
                return;
            Db::exec(QStringLiteral("INSERT INTO SUPPLIER (ID, NAME, SHORTDESC, ADD1) VALUES (:ID, :NAME, :SHORTDESC, :ADD1)"),
                     {{QStringLiteral("ID"), kReservedSupplier},
                      {QStringLiteral("NAME"), QStringLiteral("Unspecified")},
                      {QStringLiteral("SHORTDESC"), QStringLiteral("NON")},
                      {QStringLiteral("ADD1"), QStringLiteral("DO NOT REMOVE THIS RECORD")}});
        });
    } catch (const AppError &) {
        // A read-only table, or another seat inserted it first: either way nothing to do.
    }
}

int TDataModuleSupplier::NextSupplierID()
{
    // The highest ID plus one: 42 gives 43, and an empty table gives no row, so 0 and then 1.
    return Db::scalar(QStringLiteral("SELECT FIRST 1 ID FROM SUPPLIER ORDER BY ID DESC")).toInt() + 1;
}

QString TDataModuleSupplier::ComposeContact(const QString &title, const QString &firstName, const QString &lastName)
{
    // Joined with single spaces and cut to 25: "Mr", "A", "B" gives "Mr A B"; empty parts still
    // leave their spaces.
    return (title + QLatin1Char(' ') + firstName + QLatin1Char(' ') + lastName).left(kContactLength);
}

QString TDataModuleSupplier::SearchSql(int searchBy, bool indexed, bool hasText)
{
    const QString column = searchColumn(searchBy);
    QString sql = QStringLiteral("Select S.* From SUPPLIER S ");
    // With text, an indexed search matches the column's start and any other matches anywhere in
    // it, both regardless of case; without text, there is no filter.
    if (hasText) {
        sql += QStringLiteral("Where Upper(") + column + QStringLiteral(") ") +
               (indexed ? QStringLiteral("Starting With") : QStringLiteral("Containing")) +
               QStringLiteral(" Upper(Cast(:SearchText As VarChar(200))) ");
    }
    // The ID keeps equal names in one order from one search to the next.
    return sql + QStringLiteral("Order By ") + column + QStringLiteral(", S.ID ");
}

void TDataModuleSupplier::Search(const QString &text, int searchBy, bool indexed)
{
    // Posted changes are written before the list is closed and reopened with the new filter.
    WritePending();
    qrySupplier.close();
    qrySupplier.clearParams();
    qrySupplier.setSql(SearchSql(searchBy, indexed, !text.isEmpty()));
    if (!text.isEmpty())
        qrySupplier.setParam(QStringLiteral("SearchText"), text);
    qrySupplier.open();
}

void TDataModuleSupplier::WritePending()
{
    if (qrySupplier.state() == Dataset::State::Edit || qrySupplier.state() == Dataset::State::Insert)
        qrySupplier.post();
    // Writes only when the cache holds changes, e.g. not after an edit that was cancelled.
    if (qrySupplier.hasCachedChanges())
        write();
}

bool TDataModuleSupplier::CommitCache()
{
    try {
        WritePending();
    } catch (const AppError &e) {
        prompts().error(e.message());
        // Only when the user declines to drop the entry is false returned; Yes drops every cached
        // change and the pending new ID.
        if (prompts().confirm(QStringLiteral("Unable to Post ") + qrySupplier.name() +
                                  QStringLiteral(" Updates. Cancel Entry?"),
                              Prompts::Buttons::YesNo, Prompts::Kind::Error) != Prompts::Answer::Yes)
            return false;
        qrySupplier.cancelUpdates();
        FNewID = 0;
    }
    return true;
}

void TDataModuleSupplier::newRecord(Dataset &ds)
{
    if (FQuiet)
        return;
    // The ID is taken when the row starts, from the rows already written; FNewID keeps it so a
    // clash at write time can be put right.
    FNewID = NextSupplierID();
    ds.setValue(QStringLiteral("ID"), FNewID);
}

void TDataModuleSupplier::beforePost(Dataset &ds)
{
    if (FQuiet)
        return;
    // Rebuilt on every post, edits included, so CONTACT always follows the three name fields.
    ds.setValue(QStringLiteral("CONTACT"),
                ComposeContact(ds.asString(QStringLiteral("TITLE")), ds.asString(QStringLiteral("FIRST_NAME")),
                               ds.asString(QStringLiteral("LAST_NAME"))));
}

void TDataModuleSupplier::afterPost(Dataset &ds)
{
    if (FQuiet)
        return;
    // Read before the write, which may give a new row another ID.
    const int id = ds.asInt(QStringLiteral("ID"));
    write();
    // A renumbered new row is located by its final number.
    const int written = ds.recNo() >= 0 ? ds.asInt(QStringLiteral("ID")) : id;
    ds.refresh();
    // After the refresh, the posted row may be filtered out or sorted elsewhere; the signal gives
    // its final ID, e.g. 44 for a row posted as 43 and renumbered.
    if (ds.recNo() < 0 || ds.asInt(QStringLiteral("ID")) != written)
        emit postedRowHidden(written);
}

void TDataModuleSupplier::write()
{
    writeWithFreshKeys({&qrySupplier}, [this] { return renumberNewSupplier(); });
    FNewID = 0;
}

bool TDataModuleSupplier::renumberNewSupplier()
{
    // Only a number another seat has taken meanwhile is put right here.
    if (FNewID <= 0 || !Db::scalar(QStringLiteral("SELECT 1 FROM SUPPLIER WHERE ID = :ID"), {{QStringLiteral("ID"), FNewID}})
                            .isValid())
        return false;
    // The current position is saved so it can be restored after the new row has been located.
    const int saved = qrySupplier.recNo();
    // A new row already gone from the cache has nothing to renumber.
    if (!qrySupplier.locate(QStringLiteral("ID"), FNewID))
        return false;
    const int fresh = NextSupplierID();
    // Silenced so no hook assigns an ID or writes while the cached ID is rewritten; the catch
    // resets the flag on failure.
    FQuiet = true;
    try {
        setCachedValue(qrySupplier, QStringLiteral("ID"), fresh);
    } catch (...) {
        FQuiet = false;
        throw;
    }
    FQuiet = false;
    FNewID = fresh;
    qrySupplier.setRecNo(saved);
    return true;
}

void TDataModuleSupplier::beforeDelete(Dataset &ds)
{
    if (FQuiet)
        return;
    const int id = ds.asInt(QStringLiteral("ID"));
    // Refused before anything is asked or changed.
    if (id == kReservedSupplier) {
        prompts().information(QStringLiteral("Do Not attempt to Delete Record No. 1!"));
        throw AbortOperation();
    }
    const QVariantMap key{{QStringLiteral("ID"), id}};
    // Drops the cached deletion and stops the delete.
    const auto refused = [&ds] {
        ds.cancelUpdates();
        throw AbortOperation();
    };
    // Both questions come before anything is changed: a No to the second leaves the items as
    // they were.
    TPendingDelete d{id, false, false};
    const int items = Db::scalar(QStringLiteral("SELECT COUNT(*) FROM ITEM WHERE SUPPLIER = :ID"), key).toInt();
    if (items > 0) {
        // A No to either question stops the delete; a Yes only marks the move, which afterDelete
        // carries out.
        if (!prompts().yes(usingText(items, " Items in estimates using this record. "), Prompts::Kind::Warning))
            refused();
        d.moveItems = true;
    }
    const int parts =
        Db::scalar(QStringLiteral("SELECT COUNT(*) FROM PART WHERE PREFSUP = :ID OR SUP1 = :ID OR SUP2 = :ID OR "
                                  "SUP3 = :ID OR SUP4 = :ID OR SUP5 = :ID OR SUP6 = :ID OR SUP7 = :ID OR SUP8 = :ID "
                                  "OR SUP9 = :ID OR SUP10 = :ID"),
                   key)
            .toInt();
    if (parts > 0) {
        if (!prompts().yes(usingText(parts, " Parts in the database using this record. "), Prompts::Kind::Warning))
            refused();
        d.moveParts = true;
    }
    // Kept for afterDelete, which runs once the row has left the list.
    FDelete = d;
}

void TDataModuleSupplier::afterDelete(Dataset &ds)
{
    if (FQuiet)
        return;
    // Taken and cleared, so a later delete starts from no pending moves.
    const TPendingDelete d = std::exchange(FDelete, TPendingDelete{});
    const QVariantMap key{{QStringLiteral("ID"), d.id}};
    try {
        // The references move with the removal, all or nothing.
        Db::writeStep([&] {
            if (d.moveItems)
                Db::exec(QStringLiteral("UPDATE ITEM SET SUPPLIER = 1 WHERE SUPPLIER = :ID"), key);
            // The further suppliers SUP1..SUP10 keep the number on purpose.
            if (d.moveParts)
                Db::exec(QStringLiteral("UPDATE PART SET PREFSUP = 1 WHERE PREFSUP = :ID"), key);
            // A nonzero result becomes a DbError, so the moves and the removal fail together.
            if (ds.applyUpdates(0) > 0)
                throw DbError(ds.lastApplyErrors().join(QLatin1Char('\n')));
        });
    } catch (const AppError &) {
        // On failure, the cached deletion is dropped and the pending new ID cleared before the
        // error goes on.
        ds.cancelUpdates();
        FNewID = 0;
        throw;
    }
    ds.commitUpdates();
}
