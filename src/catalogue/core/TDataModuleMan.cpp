/*
 * Keeps two cached lists in step: the groups of table MAN in qryManWide and the sub-ranges of the
 * current group in qryManSub, along with two read-only pick lists. Each list's hooks run the
 * group* and sub* methods here, and these check, number and fill rows before a post. After a post
 * or delete, the change is written at once through writeWithFreshKeys, which is handed renumberNew
 * to move a new row's key when the database already holds it. FLoadedCode records which group the
 * sub-range list holds, and followGroup reloads the list when the current group moves. FQuiet
 * silences every hook during reloads and renumbering, and FBatch holds sub-range writes back so
 * they go out with their group's write.
 */
#include "TDataModuleMan.h"

#include "Db.h"
#include "FreshKeyWrite.h"
#include "Prompts.h"
#include "TDataModuleData.h"

#include <QScopeGuard>
#include <optional>
#include <utility>

namespace
{

// Codes up to here belong to the maintained price file.
constexpr int kPriceFileCodes = 8999;
// Typed descriptions of groups and sub-ranges are cut to this many characters before they are set.
constexpr int kDescriptionLength = 50;
constexpr int kShortDescLength = 15;

// Ten names with the numbers 1 to 10 between prefix and suffix: ("SUP", "ID") gives SUP1ID …
// SUP10ID, and ("DISC", "") gives DISC1 … DISC10.
QStringList numbered(const QString &prefix, const QString &suffix)
{
    QStringList out;
    for (int i = 1; i <= 10; ++i)
        out << prefix + QString::number(i) + suffix;
    return out;
}

// The 39 MAN columns, built once. The insert and update statements both come from this list, so a
// column added here is written by both.
const QStringList &manColumns()
{
    static const QStringList cols = QStringList{QStringLiteral("CODE"), QStringLiteral("DESCRIPTION"),
                                                QStringLiteral("SHORTDESC"), QStringLiteral("SUPDEFAULTID")} +
                                    numbered(QStringLiteral("SUP"), QStringLiteral("ID")) +
                                    QStringList{QStringLiteral("PDISC")} + numbered(QStringLiteral("DISC"), QString()) +
                                    QStringList{QStringLiteral("ADD1"),     QStringLiteral("ADD2"),
                                                QStringLiteral("TOWN"),     QStringLiteral("COUNTY"),
                                                QStringLiteral("POSTCODE"), QStringLiteral("COUNTRY"),
                                                QStringLiteral("PHONE"),    QStringLiteral("FAX"),
                                                QStringLiteral("EMAIL"),    QStringLiteral("CONTACT"),
                                                QStringLiteral("FAVORITE"), QStringLiteral("WEB"),
                                                QStringLiteral("SELECTED"), QStringLiteral("USEDISCOUNTBAND")};
    return cols;
}

// The 27 MANSUB columns: the group's supplier and discount columns without the address ones, keyed
// by CODE plus SUBCODE.
const QStringList &manSubColumns()
{
    static const QStringList cols =
        QStringList{QStringLiteral("CODE"), QStringLiteral("SUBCODE"), QStringLiteral("DESCRIPTION"),
                    QStringLiteral("SHORTDESC"), QStringLiteral("SUPDEFAULTID")} +
        numbered(QStringLiteral("SUP"), QStringLiteral("ID")) + QStringList{QStringLiteral("PDISC")} +
        numbered(QStringLiteral("DISC"), QString()) + QStringList{QStringLiteral("FAVORITE")};
    return cols;
}

// Binds every column to :NEW_<column>, e.g. MAN with CODE and DESCRIPTION gives "INSERT INTO MAN
// (CODE, DESCRIPTION) VALUES (:NEW_CODE, :NEW_DESCRIPTION)".
QString insertSql(const QString &table, const QStringList &cols)
{
    QStringList values;
    for (const QString &c : cols)
        values << QStringLiteral(":NEW_") + c;
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(table, cols.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
}

// Key columns are in the SET list as well, and the caller's WHERE clause matches by :OLD_ values,
// so a row whose key changed in the cache is found by its old key and given its new one.
QString modifySql(const QString &table, const QStringList &cols, const QString &where)
{
    QStringList set;
    for (const QString &c : cols)
        set << c + QStringLiteral(" = :NEW_") + c;
    return QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, set.join(QStringLiteral(", ")), where);
}

// True while a row is open and not yet posted into the cache.
bool editing(const Dataset &ds)
{
    return ds.state() == Dataset::State::Edit || ds.state() == Dataset::State::Insert;
}

// Null, empty and whitespace-only text all count as missing.
bool emptyText(const QVariant &v)
{
    return v.isNull() || v.toString().trimmed().isEmpty();
}

// A null code gives 0, which the posting rules treat as "no code"; so does text that is not a
// number.
int codeOf(const QVariant &v)
{
    return v.isNull() ? 0 : v.toInt();
}

// Invalid and null count as one "no code" value; otherwise the two are compared as text, so int
// 9004 and "9004" match.
bool sameCode(const QVariant &a, const QVariant &b)
{
    const bool an = !a.isValid() || a.isNull(), bn = !b.isValid() || b.isNull();
    return an || bn ? an == bn : a.toString() == b.toString();
}

// MAX over an empty table is NULL, which toInt turns into 0.
int highestCode()
{
    return Db::scalar(QStringLiteral("SELECT MAX(CODE) FROM MAN")).toInt();
}

} // namespace

TDataModuleMan::TDataModuleMan(QObject *parent) : QObject(parent)
{
    qryManWide.setSql(QStringLiteral("SELECT * FROM MAN ORDER BY DESCRIPTION"));
    qryManWide.setUpdateTable(QStringLiteral("MAN"));
    qryManWide.setKeyFields({QStringLiteral("CODE")});
    qryManWide.setInsertSql(manInsertSql());
    qryManWide.setModifySql(manModifySql());
    qryManWide.setDeleteSql(manDeleteSql());
    // The group list's hooks; the sub-range list has no onNewRecord or beforeDelete hook.
    qryManWide.onNewRecord = [this](Dataset &ds) { groupNewRecord(ds); };
    qryManWide.beforePost = [this](Dataset &ds) { groupBeforePost(ds); };
    qryManWide.afterPost = [this](Dataset &ds) { groupAfterPost(ds); };
    qryManWide.beforeDelete = [this](Dataset &ds) { groupBeforeDelete(ds); };
    qryManWide.afterDelete = [this](Dataset &ds) { groupAfterDelete(ds); };

    // :CODE is filled from groupCode by doSelect_ManRange.
    qryManSub.setSql(QStringLiteral("SELECT * FROM MANSUB WHERE CODE = :CODE ORDER BY DESCRIPTION"));
    qryManSub.setUpdateTable(QStringLiteral("MANSUB"));
    qryManSub.setKeyFields({QStringLiteral("CODE"), QStringLiteral("SUBCODE")});
    qryManSub.setInsertSql(manSubInsertSql());
    qryManSub.setModifySql(manSubModifySql());
    qryManSub.setDeleteSql(manSubDeleteSql());
    qryManSub.beforePost = [this](Dataset &ds) { subBeforePost(ds); };
    qryManSub.afterPost = [this](Dataset &ds) { subAfterPost(ds); };
    qryManSub.afterDelete = [this](Dataset &ds) { subAfterDelete(ds); };

    qrySupplier.setSql(QStringLiteral("SELECT ID, NAME FROM SUPPLIER ORDER BY NAME"));
    // Bound the same way from the current group, by doSelect_DiscountBands.
    qryDiscountBand.setSql(QStringLiteral("SELECT DISTINCT DISCOUNTBAND FROM PART WHERE MANUFACTURER = :CODE "
                                          "ORDER BY DISCOUNTBAND"));

    // The sub-range list follows the current group; a group being inserted has none yet.
    connect(&qryManWide, &Dataset::currentChanged, this, [this] { followGroup(); });
    connect(&qryManWide, &Dataset::stateChanged, this, [this] { followGroup(); });
}

TDataModuleMan::~TDataModuleMan()
{
    // Posting and closing below move the group list; with the connections gone, they cannot
    // trigger a sub-range reload while the object is torn down.
    disconnect(&qryManWide, nullptr, this, nullptr);
    try {
        PostOrCancelAndWrite();
    } catch (const AppError &e) {
        prompts().error(e.message());
    }
    // Hooks are cleared before closing, so closing runs none of the posting or writing rules.
    for (Dataset *ds : {&qryManSub, &qryManWide}) {
        ds->onNewRecord = nullptr;
        ds->beforePost = nullptr;
        ds->afterPost = nullptr;
        ds->beforeDelete = nullptr;
        ds->afterDelete = nullptr;
    }
    for (Dataset *ds : {&qryDiscountBand, &qrySupplier, &qryManSub, &qryManWide})
        ds->close();
}

// --- Statements -----------------------------------------------------------------------------

QString TDataModuleMan::manInsertSql()
{
    return insertSql(QStringLiteral("MAN"), manColumns());
}

QString TDataModuleMan::manModifySql()
{
    return modifySql(QStringLiteral("MAN"), manColumns(), QStringLiteral("CODE = :OLD_CODE"));
}

QString TDataModuleMan::manDeleteSql()
{
    return QStringLiteral("DELETE FROM MAN WHERE CODE = :OLD_CODE");
}

QString TDataModuleMan::manSubInsertSql()
{
    return insertSql(QStringLiteral("MANSUB"), manSubColumns());
}

QString TDataModuleMan::manSubModifySql()
{
    return modifySql(QStringLiteral("MANSUB"), manSubColumns(),
                     QStringLiteral("CODE = :OLD_CODE AND SUBCODE = :OLD_SUBCODE"));
}

QString TDataModuleMan::manSubDeleteSql()
{
    return QStringLiteral("DELETE FROM MANSUB WHERE CODE = :OLD_CODE AND SUBCODE = :OLD_SUBCODE");
}

// --- Lists ----------------------------------------------------------------------------------

QVariant TDataModuleMan::groupCode() const
{
    // Invalid when the list is closed or has no current row; a row being inserted still counts,
    // though its CODE may be empty until groupBeforePost fills it.
    if (!qryManWide.isOpen() || (qryManWide.recNo() < 0 && qryManWide.state() != Dataset::State::Insert))
        return QVariant();
    return qryManWide.value(QStringLiteral("CODE"));
}

void TDataModuleMan::doSelect_ManGroup()
{
    // Reopens every group, positioned on the first one.
    RefreshManWide(1);
}

void TDataModuleMan::doSelect_ManRange()
{
    // A sub-range edit is posted and written before the list closes to load another group.
    if (qryManSub.isOpen()) {
        if (editing(qryManSub))
            qryManSub.post();
        if (qryManSub.hasCachedChanges())
            writeSub();
        qryManSub.close();
    }
    FLoadedCode = groupCode();
    // With no group, an int-typed NULL is bound; CODE = NULL matches no row, so the list opens
    // empty.
    qryManSub.setParam(QStringLiteral("CODE"), FLoadedCode.isValid() ? FLoadedCode : QVariant(QMetaType::fromType<int>()));
    qryManSub.open();
}

void TDataModuleMan::doSelect_DiscountBands()
{
    qryDiscountBand.close();
    const QVariant code = groupCode();
    qryDiscountBand.setParam(QStringLiteral("CODE"), code.isValid() ? code : QVariant(QMetaType::fromType<int>()));
    qryDiscountBand.open();
}

void TDataModuleMan::followGroup()
{
    // Reloads only outside reloads and renumbering, only when the window has the sub-range list
    // open, and only when the group has really changed.
    if (FQuiet || !qryManSub.isOpen() || sameCode(groupCode(), FLoadedCode))
        return;
    // Called from the list's own signals: a refusal is shown here rather than thrown through them.
    try {
        doSelect_ManRange();
    } catch (const AppError &e) {
        prompts().error(e.message());
    }
}

void TDataModuleMan::RefreshManWide(int RecPos)
{
    // Taken before anything is posted or closed, so the same group can be found after the reopen.
    const QVariant code = groupCode();
    if (qryManWide.isOpen()) {
        if (editing(qryManWide))
            qryManWide.post();
        if (qryManWide.hasCachedChanges())
            writeGroup();
    }
    {
        // One reload of the sub-ranges once the group list is positioned, not one per step.
        FQuiet = true;
        const auto loud = qScopeGuard([this] { FQuiet = false; });
        qryManWide.close();
        qryManWide.clearParams();
        qryManWide.setSql(QStringLiteral("SELECT * FROM MAN ORDER BY DESCRIPTION"));
        qryManWide.open();
        // RecPos 1 gives the first row and 2 the last; any other value locates the saved code,
        // e.g. 0 with code 9004 lands on 9004, or on the last row when 9004 is gone or there was
        // no code.
        if (RecPos == 1)
            qryManWide.first();
        else if (RecPos == 2 || !code.isValid() || code.isNull() ||
                 !qryManWide.locate(QStringLiteral("CODE"), code))
            qryManWide.last();
    }
    // Runs after the guard has cleared FQuiet, so the sub-ranges reload once, for the row the list
    // ended on.
    followGroup();
}

void TDataModuleMan::FindManGroups(const QString &text)
{
    // As in RefreshManWide, pending group changes are written before the list is reopened with the
    // filter.
    if (qryManWide.isOpen()) {
        if (editing(qryManWide))
            qryManWide.post();
        if (qryManWide.hasCachedChanges())
            writeGroup();
    }
    {
        FQuiet = true;
        const auto loud = qScopeGuard([this] { FQuiet = false; });
        qryManWide.close();
        qryManWide.clearParams();
        if (text.isEmpty()) {
            qryManWide.setSql(QStringLiteral("SELECT * FROM MAN ORDER BY DESCRIPTION"));
        } else {
            qryManWide.setSql(QStringLiteral("SELECT * FROM MAN WHERE UPPER(DESCRIPTION) STARTING WITH "
                                             "UPPER(CAST(:FIND AS VARCHAR(200))) ORDER BY DESCRIPTION"));
            qryManWide.setParam(QStringLiteral("FIND"), text);
        }
        // The filtered list is not positioned after opening; it stays where opening leaves it.
        qryManWide.open();
    }
    followGroup();
}

int TDataModuleMan::NextSubCode(const QVariant &code)
{
    const QVariant highest =
        Db::scalar(QStringLiteral("SELECT MAX(SUBCODE) FROM MANSUB WHERE CODE = :CODE"), {{QStringLiteral("CODE"), code}});
    // A group without sub-ranges gives NULL and so 0; a group whose highest is 3 gives 4.
    return highest.isNull() ? 0 : highest.toInt() + 1;
}

// --- Groups ---------------------------------------------------------------------------------

void TDataModuleMan::groupNewRecord(Dataset &ds)
{
    // Rows appended while silenced get no defaults and leave Newrecord unset.
    if (FQuiet)
        return;
    // Supplier 1 is the default and fills SUP1ID to SUP10ID; the discount and favourite columns
    // start at 0.
    ds.setValue(QStringLiteral("SUPDEFAULTID"), 1);
    for (const QString &f : numbered(QStringLiteral("SUP"), QStringLiteral("ID")))
        ds.setValue(f, 1);
    ds.setValue(QStringLiteral("PDISC"), 0);
    for (const QString &f : numbered(QStringLiteral("DISC"), QString()))
        ds.setValue(f, 0);
    ds.setValue(QStringLiteral("FAVORITE"), 0);
    // The table's own defaults: the insert writes every column, so they have to be in the row.
    ds.setValue(QStringLiteral("SELECTED"), QStringLiteral("N"));
    ds.setValue(QStringLiteral("USEDISCOUNTBAND"), QStringLiteral("N"));
    // groupAfterPost reads and clears this to add the new group's first sub-range.
    Newrecord = true;
}

void TDataModuleMan::cancelGroupPost()
{
    // Drops both lists' edits, then throws AbortOperation so the post in progress stops; this
    // never returns.
    CancelGroupEdit();
    throw AbortOperation();
}

void TDataModuleMan::groupBeforePost(Dataset &ds)
{
    if (FQuiet)
        return;
    const bool isNew = ds.state() == Dataset::State::Insert;
    // A missing description is asked for: No, an empty entry or a cancelled dialog ends the post
    // and drops the edit.
    if (emptyText(ds.value(QStringLiteral("DESCRIPTION")))) {
        if (!prompts().yes(QStringLiteral("Description Missing for this Manufacturer. Would you like to Input it "
                                          "Now?\r Select [Yes] to input the missing value, or [No] to cancel the edit"),
                           Prompts::Kind::Information))
            cancelGroupPost();
        const std::optional<QString> typed =
            prompts().inputText(QStringLiteral("Input Missing Description"), QStringLiteral("Manufacturer"));
        if (!typed || typed->trimmed().isEmpty()) {
            prompts().information(QStringLiteral("Description Not entered for this Manufacturer. Input Cancelled"));
            cancelGroupPost();
        }
        ds.setValue(QStringLiteral("DESCRIPTION"), typed->left(kDescriptionLength));
    }
    int code = codeOf(ds.value(QStringLiteral("CODE")));
    // An existing row must keep a code; a new row may leave it empty and have one assigned.
    if (!isNew && code == 0) {
        prompts().information(QStringLiteral("Missing Manufacturer Code! Input Cancelled"));
        cancelGroupPost();
    }
    if (isNew && code == 0) {
        const int highest = highestCode();
        // A code is assigned only when the highest is already past the price file's range: highest
        // 9003 gives 9004, highest 9000 gives 9001, and highest 8999 or lower is refused.
        if (highest <= kPriceFileCodes) {
            prompts().information(QStringLiteral(
                "No Manufacturer Code Entered! A Unique Code Greater than 9000 Required. Input Cancelled"));
            cancelGroupPost();
        }
        code = highest + 1;
        ds.setValue(QStringLiteral("CODE"), code);
    }
    // Only new rows are checked, and a match on the code or on the exact description is enough to
    // refuse; an edited row is not checked.
    if (isNew && Db::scalar(QStringLiteral("SELECT COUNT(*) FROM MAN WHERE CODE = :CODE OR DESCRIPTION = :DESCRIPTION"),
                            {{QStringLiteral("CODE"), code},
                             {QStringLiteral("DESCRIPTION"), ds.value(QStringLiteral("DESCRIPTION"))}})
                         .toInt() > 0) {
        prompts().information(QStringLiteral("Can not enter duplicate records! Retry using a Unique Description and "
                                             "Code for the Manufacturer. Input Cancelled"));
        cancelGroupPost();
    }
    // The short name is a column of 15 characters: a longer description gives its start.
    if (emptyText(ds.value(QStringLiteral("SHORTDESC"))))
        ds.setValue(QStringLiteral("SHORTDESC"), ds.asString(QStringLiteral("DESCRIPTION")).left(kShortDescLength));
    // renumberNew uses this to move a new group whose code another seat wrote first; edits leave
    // 0.
    FNewCode = isNew ? code : 0;
}

void TDataModuleMan::groupAfterPost(Dataset &ds)
{
    if (FQuiet)
        return;
    // Reads the flag and clears it in one step, so a later post of the same row does not add
    // another sub-range.
    const bool isNew = std::exchange(Newrecord, false);
    try {
        // Only when the sub-range list is open does a new group get its first sub-range here;
        // subBeforePost numbers it (normally 0) and records it in FNewSubCode and FNewSubSub.
        if (isNew && qryManSub.isOpen()) {
            // The list follows the new group already; its first sub-range goes with it in one write.
            if (!sameCode(FLoadedCode, ds.value(QStringLiteral("CODE"))))
                doSelect_ManRange();
            // With FBatch set, subAfterPost skips its own write, so writeGroup below writes the
            // group and its sub-range together.
            FBatch = true;
            const auto unbatch = qScopeGuard([this] { FBatch = false; });
            qryManSub.append();
            qryManSub.setValue(QStringLiteral("DESCRIPTION"), ds.value(QStringLiteral("DESCRIPTION")));
            qryManSub.setValue(QStringLiteral("SHORTDESC"), ds.value(QStringLiteral("SHORTDESC")));
            qryManSub.post();
        }
        // Writes both lists and moves a new group's code and sub-range number if they were taken
        // meanwhile.
        writeGroup();
    } catch (const AppError &) {
        FBatch = false;
        // On a refused write, both lists' unwritten edits are dropped before the error goes on to
        // the caller.
        CancelGroupEdit();
        throw;
    }
    // Reopens the groups and finds the posted one by its final code, since a renumber may have
    // changed it.
    RefreshManWide(0);
    if (qryManSub.isOpen())
        qryManSub.refresh();
}

void TDataModuleMan::groupBeforeDelete(Dataset &ds)
{
    // Not gated by FQuiet: the code has to be taken while the deleted row is still current.
    FDeleteCode = ds.value(QStringLiteral("CODE"));
}

void TDataModuleMan::groupAfterDelete(Dataset &ds)
{
    if (FQuiet)
        return;
    // Takes the saved code and clears it, so a later delete cannot reuse a stale one.
    const QVariant code = std::exchange(FDeleteCode, QVariant());
    try {
        // The group and its sub-ranges go together, or neither does.
        Db::writeStep([&] {
            Db::exec(QStringLiteral("DELETE FROM MANSUB WHERE CODE = :CODE"), {{QStringLiteral("CODE"), code}});
            // A nonzero result means rows were refused; it becomes a DbError so the whole step
            // fails together.
            if (ds.applyUpdates(0) > 0)
                throw DbError(ds.lastApplyErrors().join(QLatin1Char('\n')));
        });
    } catch (const AppError &) {
        // On failure, the cached deletion is cancelled and the error passed on.
        ds.cancelUpdates();
        throw;
    }
    ds.commitUpdates();
    // The current group moved when the row went, so the sub-range list is reloaded for the new
    // one.
    if (qryManSub.isOpen())
        doSelect_ManRange();
}

void TDataModuleMan::CancelGroupEdit()
{
    // The sub-ranges first: the group's cancel moves the sub-range list, which would write them.
    qryManSub.cancel();
    qryManSub.cancelUpdates();
    qryManWide.cancel();
    qryManWide.cancelUpdates();
    // With the new-number tracking cleared, renumberNew finds nothing to move on the next write.
    Newrecord = false;
    FNewCode = 0;
    FNewSubCode = QVariant();
    FNewSubSub = -1;
}

void TDataModuleMan::CopyShortDescToSubRanges()
{
    // Acts only while the group is in Edit, not Insert, and only when its sub-ranges are loaded.
    if (qryManWide.state() != Dataset::State::Edit || !qryManSub.isOpen())
        return;
    const QVariant shortDesc = qryManWide.value(QStringLiteral("SHORTDESC"));
    // Each sub-range post is left unwritten here; writeGroup writes them with the group.
    FBatch = true;
    const auto unbatch = qScopeGuard([this] { FBatch = false; });
    forEachRow(qryManSub, [&shortDesc](Dataset &sub) {
        // Rows that already hold the text are left alone, so they get no needless update.
        if (sub.value(QStringLiteral("SHORTDESC")).toString() == shortDesc.toString())
            return;
        sub.edit();
        sub.setValue(QStringLiteral("SHORTDESC"), shortDesc);
        sub.post();
    });
}

void TDataModuleMan::writeGroup()
{
    // Writes the sub-range list with the group list, so sub-ranges held back under FBatch go out
    // in the same write.
    writeWithFreshKeys({&qryManWide, &qryManSub}, [this] { return renumberNew(); });
    FNewCode = 0;
    FNewSubCode = QVariant();
    FNewSubSub = -1;
}

// --- Sub-ranges -----------------------------------------------------------------------------

void TDataModuleMan::subBeforePost(Dataset &ds)
{
    if (FQuiet)
        return;
    // A new sub-range takes the current group's code, the next free number in it and the group's
    // short name; all three are set here, whatever the user entered.
    if (ds.state() == Dataset::State::Insert) {
        const QVariant code = groupCode();
        if (!code.isValid() || code.isNull()) {
            prompts().information(QStringLiteral("Select Manufacturer Group First"));
            ds.cancel();
            throw AbortOperation();
        }
        // The number comes from rows already written, so it is recorded for renumberNew in case
        // another seat writes it first.
        FNewSubSub = NextSubCode(code);
        FNewSubCode = code;
        ds.setValue(QStringLiteral("SUBCODE"), FNewSubSub);
        ds.setValue(QStringLiteral("CODE"), code);
        ds.setValue(QStringLiteral("SHORTDESC"), qryManWide.value(QStringLiteral("SHORTDESC")));
    }
    if (emptyText(ds.value(QStringLiteral("DESCRIPTION")))) {
        // Drops the row and its recorded number, then ends the post; it never returns, so the line
        // after the prompts runs only with typed text.
        const auto cancelled = [&ds, this] {
            ds.cancel();
            FNewSubCode = QVariant();
            FNewSubSub = -1;
            throw AbortOperation();
        };
        if (!prompts().yes(QStringLiteral("Sub Range Description Missing for this Manufacturer. Would you like to "
                                          "Input it Now?\r Select [Yes] to input the missing value, or [No] to "
                                          "cancel the edit"),
                           Prompts::Kind::Information))
            cancelled();
        const std::optional<QString> typed =
            prompts().inputText(QStringLiteral("Input Missing Description"), QStringLiteral("Sub Range"));
        if (!typed || typed->trimmed().isEmpty()) {
            prompts().information(
                QStringLiteral("Sub Range Description Not entered for this Manufacturer. Input Cancelled"));
            cancelled();
        }
        ds.setValue(QStringLiteral("DESCRIPTION"), typed->left(kDescriptionLength));
    }
}

void TDataModuleMan::subAfterPost(Dataset &ds)
{
    // Under FBatch, the group's write takes these changes.
    if (FQuiet || FBatch)
        return;
    writeSub();
    // The refresh shows the row with its final key.
    ds.refresh();
}

void TDataModuleMan::subAfterDelete(Dataset &)
{
    if (FQuiet || FBatch)
        return;
    writeSub();
}

void TDataModuleMan::writeSub()
{
    // Writes only the sub-range list; renumberNew still covers a group code, but FNewCode is 0
    // except while a group is being written.
    writeWithFreshKeys({&qryManSub}, [this] { return renumberNew(); });
    FNewSubCode = QVariant();
    FNewSubSub = -1;
}

// --- Writing ----------------------------------------------------------------------------------

void TDataModuleMan::silently(const std::function<void()> &fn)
{
    // The guard clears FQuiet even when fn throws.
    FQuiet = true;
    const auto loud = qScopeGuard([this] { FQuiet = false; });
    fn();
}

bool TDataModuleMan::renumberNew()
{
    bool renumbered = false;
    // A group code another seat has just taken: the next free one, and its first sub-range follows.
    if (FNewCode > 0 &&
        Db::scalar(QStringLiteral("SELECT 1 FROM MAN WHERE CODE = :CODE"), {{QStringLiteral("CODE"), FNewCode}}).isValid()) {
        // Continuing the example: the highest is now 9004, so fresh is 9005.
        const int fresh = highestCode() + 1;
        silently([&] {
            const int saved = qryManWide.recNo();
            // The cached value is changed on the new group's row, then the position is restored,
            // so the user stays on the row they had.
            if (qryManWide.locate(QStringLiteral("CODE"), FNewCode))
                setCachedValue(qryManWide, QStringLiteral("CODE"), fresh);
            qryManWide.setRecNo(saved);
            // The group's first sub-range, still unwritten, moves with it: (9004, 0) becomes
            // (9005, 0), taking the next free number in the fresh group. Running silently, the
            // post runs no sub-range hook.
            if (FNewSubSub >= 0 && sameCode(FNewSubCode, FNewCode) &&
                qryManSub.locate({QStringLiteral("CODE"), QStringLiteral("SUBCODE")}, {FNewCode, FNewSubSub})) {
                FNewSubSub = NextSubCode(fresh);
                FNewSubCode = fresh;
                qryManSub.edit();
                qryManSub.setValue(QStringLiteral("CODE"), fresh);
                qryManSub.setValue(QStringLiteral("SUBCODE"), FNewSubSub);
                qryManSub.post();
            }
            // The loaded group is now the fresh code, so followGroup does not reload and discard
            // the unwritten sub-range.
            FLoadedCode = fresh;
        });
        FNewCode = fresh;
        renumbered = true;
    }
    // A sub-range number another seat has just taken in the same group.
    if (FNewSubSub >= 0 && FNewSubCode.isValid() &&
        Db::scalar(QStringLiteral("SELECT 1 FROM MANSUB WHERE CODE = :CODE AND SUBCODE = :SUBCODE"),
                   {{QStringLiteral("CODE"), FNewSubCode}, {QStringLiteral("SUBCODE"), FNewSubSub}})
            .isValid()) {
        const int fresh = NextSubCode(FNewSubCode);
        silently([&] {
            if (qryManSub.locate({QStringLiteral("CODE"), QStringLiteral("SUBCODE")}, {FNewSubCode, FNewSubSub}))
                setCachedValue(qryManSub, QStringLiteral("SUBCODE"), fresh);
        });
        FNewSubSub = fresh;
        renumbered = true;
    }
    // True when any key moved.
    return renumbered;
}

void TDataModuleMan::PostOrCancelAndWrite()
{
    for (Dataset *ds : {&qryManWide, &qryManSub}) {
        if (!ds->isOpen())
            continue;
        if (editing(*ds)) {
            // Rows with no description are dropped instead of posted, so closing never stops on
            // the description prompt.
            if (emptyText(ds->value(QStringLiteral("DESCRIPTION")))) {
                // For the group, CancelGroupEdit also drops the sub-ranges' unwritten changes.
                if (ds == &qryManWide)
                    CancelGroupEdit();
                else
                    ds->cancel();
            } else {
                ds->post();
            }
        }
    }
    // writeGroup writes the sub-ranges too, so the check below is true only when the group list
    // had nothing to write.
    if (qryManWide.isOpen() && qryManWide.hasCachedChanges())
        writeGroup();
    if (qryManSub.isOpen() && qryManSub.hasCachedChanges())
        writeSub();
}
