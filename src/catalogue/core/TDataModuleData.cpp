/*
 * Holds the catalogue's lists and the statements behind them. A part search goes through
 * partSearchStatement, which takes keys from the current rows of the picker lists whose texts are
 * set, reads DATABASE_RANGE only when some text is given, and passes everything to
 * BuildPartSearch. doPartSearchfm then re-opens qryPart with that statement and its bound values.
 * The sub-range, commodity sub-group and assembly-line lists follow their parent's current row
 * through handlers that compare it with the key last loaded. Check_Next_UN allocates part numbers,
 * and the FIT handlers format labour times by FDecimalFitTimes.
 */
#include "TDataModuleData.h"

#include "Db.h"
#include "FitTimes.h"

#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QSignalBlocker>
#include <utility>

namespace
{

QStringList partWrittenColumns()
{
    QStringList c = {QStringLiteral("MANDESC"), QStringLiteral("COMMODITY"), QStringLiteral("MANUFACTURER"),
                     QStringLiteral("RANGE"),   QStringLiteral("CATALOGUE"), QStringLiteral("DESCRIPTION"),
                     QStringLiteral("NET1"),    QStringLiteral("NET2"),      QStringLiteral("FIT1"),
                     QStringLiteral("FIT2"),    QStringLiteral("FIT3"),      QStringLiteral("FIX"),
                     QStringLiteral("DATED"),   QStringLiteral("MATTYPE"),   QStringLiteral("TOM"),
                     QStringLiteral("PKQTY"),   QStringLiteral("PREFSUP"),   QStringLiteral("PDISC")};
    for (int i = 1; i <= 10; ++i)
        c << QStringLiteral("SUP%1").arg(i);
    for (int i = 1; i <= 10; ++i)
        c << QStringLiteral("DISC%1").arg(i);
    c << QStringLiteral("COMTIME") << QStringLiteral("MAINTTIME") << QStringLiteral("LABTYPE")
      << QStringLiteral("DISCOUNTBAND") << QStringLiteral("FAVORITE") << QStringLiteral("ITEM_TYPE");
    return c;
}

// The field names isTimeField reports for qryPart and qryAssDetail; they are matched ignoring
// case.
const QStringList kPartTimeFields = {QStringLiteral("FIT1"), QStringLiteral("FIT2"), QStringLiteral("FIT3"),
                                     QStringLiteral("COMTIME"), QStringLiteral("MAINTTIME")};
const QStringList kDetailTimeFields = {QStringLiteral("FIT"), QStringLiteral("COM"), QStringLiteral("MAINT")};

// A cached list's key, or an invalid value when it has no current row.
QVariant currentValue(const Dataset &ds, const QString &field)
{
    if (!ds.isOpen() || ds.recNo() < 0 || !ds.hasField(field))
        return QVariant();
    return ds.value(field);
}

// Invalid and null both mean "no key": two missing keys are equal, and a missing key never equals
// a real one. Real keys compare by text, so 12 and "12" match.
bool sameKey(const QVariant &a, const QVariant &b)
{
    if (!a.isValid() || !b.isValid() || a.isNull() || b.isNull())
        return (!a.isValid() || a.isNull()) == (!b.isValid() || b.isNull());
    return a.toString() == b.toString();
}

} // namespace

QString TDataModuleData::assemblyDetailSql()
{
    // Lines whose part has gone are not listed.
    return QStringLiteral("SELECT D.ASSID, D.QTY, D.FIT, D.COM, D.MAINT, D.AVAILABLE, D.UN, P.DESCRIPTION "
                          "FROM ASSDETAIL D JOIN PART P ON P.UN = D.UN WHERE D.ASSID = :ASSID");
}

TDataModuleData::TDataModuleData(const QString &programIni, QObject *parent) : QObject(parent)
{
    // Before any search the part list selects nothing.
    qryPart.setSql(QStringLiteral("SELECT * FROM PART WHERE UN = ''"));
    // PART is written through the three statements built below; update and delete find the row by
    // :OLD_UN.
    qryPart.setUpdateTable(QStringLiteral("PART"));
    qryPart.setKeyFields({QStringLiteral("UN")});
    qryPart.setInsertSql(partInsertSql());
    qryPart.setModifySql(partModifySql());
    qryPart.setDeleteSql(partDeleteSql());

    qryManWide.setSql(
        QStringLiteral("SELECT DISTINCT DESCRIPTION, CODE, SHORTDESC, WEB FROM MAN ORDER BY DESCRIPTION"));
    qryManWide.setKeyFields({QStringLiteral("CODE")});
    qryManSub.setSql(QStringLiteral("SELECT DISTINCT CODE, SUBCODE, DESCRIPTION, SHORTDESC FROM MANSUB "
                                    "WHERE CODE = :CODE ORDER BY DESCRIPTION"));
    qryManSub.setKeyFields({QStringLiteral("CODE"), QStringLiteral("SUBCODE")});
    qryCom.setSql(QStringLiteral("SELECT DISTINCT DESCRIPTION, CODE FROM COMP ORDER BY DESCRIPTION"));
    qryCom.setKeyFields({QStringLiteral("CODE")});
    qryComSub.setSql(QStringLiteral("SELECT DISTINCT CODEMAIN, CODEDETAIL, DESCRIPTION FROM COMS "
                                    "WHERE CODEMAIN = :CODEMAIN ORDER BY DESCRIPTION"));
    qryComSub.setKeyFields({QStringLiteral("CODEDETAIL")});
    qrySupplier.setSql(QStringLiteral("SELECT ID, NAME FROM SUPPLIER ORDER BY NAME"));

    qryAss.setSql(QStringLiteral("SELECT * FROM ASS ORDER BY NAME"));
    qryAss.setKeyFields({QStringLiteral("ID")});
    qryAssDetail.setSql(assemblyDetailSql());
    qryAssDetail.setKeyFields({QStringLiteral("ASSID"), QStringLiteral("UN")});
    for (const char *f : {"ASSID", "UN", "DESCRIPTION", "AVAILABLE"})
        qryAssDetail.setReadOnly(QLatin1String(f));
    qryAssDetail.setDisplayFormat(QStringLiteral("QTY"), QStringLiteral("0.000"));

    qryDefaultLabour.setSql(QStringLiteral("SELECT ID, DESCRIPTION, UPLIFT, RATE FROM DEFAULT_MARKUP_LAB ORDER BY ID"));
    qryDefaultMaterial.setSql(QStringLiteral("SELECT ID, DESCRIPTION, UPLIFT FROM DEFAULT_MARKUP_MAT ORDER BY ID"));
    // FIRST 1 with ORDER BY ID picks the defaults row with the lowest ID, the same row
    // Check_Next_UN updates.
    qryDefault.setSql(QStringLiteral("SELECT FIRST 1 ID, AUTO_ESTIMATE_NO, ESTIMATE_NO_PREFIX, NEXTESTIMATENO "
                                     "FROM DEFAULTS ORDER BY ID"));
    qrySetting.setSql(QStringLiteral("SELECT DATABASE_RANGE FROM SETTING"));

    // The sub-range and commodity sub-group lists follow their group; the detail list follows
    // the current assembly.
    connect(&qryManWide, &Dataset::currentChanged, this, [this] { followManGroup(); });
    connect(&qryCom, &Dataset::currentChanged, this, [this] { followComGroup(); });
    connect(&qryAss, &Dataset::currentChanged, this, [this] { followAssembly(); });
    connect(&qryAss, &Dataset::stateChanged, this, [this] { followAssembly(); });

    FDecimalFitTimes = ReadDecimalFitTimes(programIni);
}

TDataModuleData::~TDataModuleData()
{
    // Each list is disconnected before it closes, so closing qryAss or a group list cannot run a
    // follow handler during destruction.
    for (Dataset *ds : {&qryAssDetail, &qryAss, &qryPart, &qryManSub, &qryManWide, &qryComSub, &qryCom, &qrySupplier,
                        &qryDefaultLabour, &qryDefaultMaterial, &qryDefault, &qrySetting}) {
        ds->disconnect(this);
        ds->close();
    }
}

QString TDataModuleData::partInsertSql()
{
    // Yields INSERT INTO PART (UN, MANDESC, ..., ITEM_TYPE, MAINTAINED) VALUES (:NEW_UN,
    // :NEW_MANDESC, ..., :NEW_MAINTAINED), 46 columns, each bound from the row's new value.
    const QStringList cols =
        QStringList{QStringLiteral("UN")} + partWrittenColumns() + QStringList{QStringLiteral("MAINTAINED")};
    QStringList values;
    for (const QString &c : cols)
        values << QStringLiteral(":NEW_") + c;
    return QStringLiteral("INSERT INTO PART (%1) VALUES (%2)")
        .arg(cols.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
}

QString TDataModuleData::partModifySql()
{
    QStringList set;
    // UN is not in the SET list and the row is found by :OLD_UN, so this statement cannot change a
    // part number.
    for (const QString &c : partWrittenColumns() + QStringList{QStringLiteral("AGREED_PRICE")})
        set << c + QStringLiteral(" = :NEW_") + c;
    return QStringLiteral("UPDATE PART SET %1 WHERE UN = :OLD_UN").arg(set.join(QStringLiteral(", ")));
}

QString TDataModuleData::partDeleteSql()
{
    return QStringLiteral("DELETE FROM PART WHERE UN = :OLD_UN");
}

// --- Part search ------------------------------------------------------------------------------

std::optional<QString> TDataModuleData::ReadDatabaseRange()
{
    try {
        // The list is refreshed or opened, and closed again before returning, so every call reads
        // the table afresh. An empty table or a null column gives an empty string; only a failure
        // gives nothing.
        const bool wasOpen = qrySetting.isOpen();
        if (wasOpen)
            qrySetting.refresh();
        else
            qrySetting.open();
        const QVariant v = qrySetting.isEmpty() ? QVariant() : qrySetting.value(QStringLiteral("DATABASE_RANGE"));
        qrySetting.close();
        return v.isNull() ? QString() : v.toString();
    } catch (const AppError &) {
        // Not reported: the search shows what any other value shows.
        qrySetting.close();
        return std::nullopt;
    }
}

TSqlStatement TDataModuleData::partSearchStatement(const TPartSearchCriteria &c)
{
    TPartSearchKeys keys;
    // A key is taken only for a picker that has text; a picker with text but no current row gives
    // an invalid key.
    if (!c.aManWide.isEmpty())
        keys.manCode = currentValue(qryManWide, QStringLiteral("CODE"));
    if (!c.aManSub.isEmpty())
        keys.manSubCode = currentValue(qryManSub, QStringLiteral("SUBCODE"));
    if (!c.aCom.isEmpty())
        keys.comCode = currentValue(qryCom, QStringLiteral("CODE"));
    if (!c.aComSub.isEmpty())
        keys.comSubCode = currentValue(qryComSub, QStringLiteral("CODEDETAIL"));
    // With only the flags set, DATABASE_RANGE is not read and BuildPartSearch gets nothing for it,
    // just as when the read fails.
    const bool anyText = !c.aCatalogue.isEmpty() || !c.aDescription.isEmpty() || !c.aDescription_OR.isEmpty() ||
                         !c.aManWide.isEmpty() || !c.aManSub.isEmpty() || !c.aCom.isEmpty() || !c.aComSub.isEmpty();
    return BuildPartSearch(c, keys, anyText ? ReadDatabaseRange() : std::optional<QString>());
}

void TDataModuleData::doPartSearchfm(const TPartSearchCriteria &criteria)
{
    // Closed first, so if building the statement throws (a description too long) or opening fails,
    // qryPart is left closed.
    qryPart.close();
    const TSqlStatement st = partSearchStatement(criteria);
    qryPart.setSql(st.sql);
    // Params are cleared so values bound by an earlier search, such as a picker key now unused,
    // are not left on the new statement.
    qryPart.clearParams();
    for (auto it = st.params.cbegin(); it != st.params.cend(); ++it)
        qryPart.setParam(it.key(), it.value());
    qryPart.open();
}

void TDataModuleData::doPartSearchfm(const QString &aCatalogue, const QString &aDescription,
                                     const QString &aDescription_OR, const QString &aManWide, const QString &aManSub,
                                     const QString &aCom, const QString &aComSub, bool aCatLIKE, bool aORDER,
                                     bool aFavorite, bool aHidePOA, bool aAgreedOnly)
{
    doPartSearchfm(TPartSearchCriteria{aCatalogue, aDescription, aDescription_OR, aManWide, aManSub, aCom, aComSub,
                                       aCatLIKE, aORDER, aFavorite, aHidePOA, aAgreedOnly});
}

// --- Pick lists -------------------------------------------------------------------------------

void TDataModuleData::doSelect_ManGroup()
{
    // Opened once; later calls leave the list and its cursor as they are and do not re-read it.
    if (!qryManWide.isOpen())
        qryManWide.open();
}

void TDataModuleData::doSelect_ManRange()
{
    // Always re-read for the current manufacturer group. With no group row the parameter is an
    // invalid QVariant. m_loadedManCode is what followManGroup compares against.
    qryManSub.close();
    m_loadedManCode = currentValue(qryManWide, QStringLiteral("CODE"));
    qryManSub.setParam(QStringLiteral("CODE"), m_loadedManCode);
    qryManSub.open();
}

void TDataModuleData::doSelect_Com()
{
    if (!qryCom.isOpen())
        qryCom.open();
}

void TDataModuleData::doSelect_ComRange()
{
    qryComSub.close();
    m_loadedComCode = currentValue(qryCom, QStringLiteral("CODE"));
    qryComSub.setParam(QStringLiteral("CODEMAIN"), m_loadedComCode);
    qryComSub.open();
}

void TDataModuleData::followManGroup()
{
    // It follows only once the sub-range list has been opened; a closed list stays closed until
    // doSelect_ManRange is called.
    if (qryManSub.isOpen() && !sameKey(currentValue(qryManWide, QStringLiteral("CODE")), m_loadedManCode))
        doSelect_ManRange();
}

void TDataModuleData::followComGroup()
{
    if (qryComSub.isOpen() && !sameKey(currentValue(qryCom, QStringLiteral("CODE")), m_loadedComCode))
        doSelect_ComRange();
}

// --- Assemblies -------------------------------------------------------------------------------

void TDataModuleData::doAssemblySearch(const QString &aAssembly)
{
    // The lines follow once the new list is open: when the same assembly is current again,
    // its edited lines stay.
    m_searchingAssemblies = true;
    // The guard runs on a normal exit and when open throws, so the flag is always cleared and the
    // lines follow once. Meanwhile the close and open signals reach followAssembly and return
    // early, so the closed state in between does not drop the lines. Example: assembly 7 is
    // current with edited lines, the search lists it again and it is current, so sameKey holds and
    // the edits stay.
    const auto done = qScopeGuard([this] {
        m_searchingAssemblies = false;
        followAssembly();
    });
    qryAss.close();
    qryAss.clearParams();
    if (aAssembly.isEmpty()) {
        qryAss.setSql(QStringLiteral("SELECT * FROM ASS ORDER BY NAME"));
    } else {
        qryAss.setSql(QStringLiteral("SELECT * FROM ASS WHERE UPPER(NAME) STARTING WITH "
                                     "UPPER(CAST(:NAME AS VARCHAR(4000))) ORDER BY NAME"));
        qryAss.setParam(QStringLiteral("NAME"), aAssembly);
    }
    qryAss.open();
}

void TDataModuleData::followAssembly()
{
    if (m_searchingAssemblies)
        return;
    const QVariant id = currentValue(qryAss, QStringLiteral("ID"));
    // Another assembly: its stored lines replace the list and whatever was edited in it.
    if (qryAssDetail.isOpen() && sameKey(id, m_loadedAssId))
        return;
    // Closing drops any in-memory edits to the previous assembly's lines.
    qryAssDetail.close();
    m_loadedAssId = id;
    // With no current assembly, the lines stay closed and m_loadedAssId is that empty key.
    if (!id.isValid() || id.isNull())
        return;
    qryAssDetail.setParam(QStringLiteral("ASSID"), id);
    qryAssDetail.open();
}

QList<TKitLine> TDataModuleData::AssemblyLines()
{
    QList<TKitLine> lines;
    if (!qryAssDetail.isOpen())
        return lines;
    // FIT is taken as stored, not in display form. forEachRow posts a pending edit first, so an
    // unposted grid change is included.
    forEachRow(qryAssDetail, [&lines](Dataset &d) {
        lines.append({d.asInt(QStringLiteral("ASSID")), d.asString(QStringLiteral("UN")),
                      d.asDecimal(QStringLiteral("QTY")), d.asDecimal(QStringLiteral("FIT"))});
    });
    return lines;
}

void forEachRow(Dataset &ds, const std::function<void(Dataset &)> &fn)
{
    if (!ds.isOpen())
        return;
    // Posting and fetching tell the views; the walk itself is hidden from them.
    ds.post();
    ds.fetchAll();
    const int saved = ds.recNo();
    {
        const QSignalBlocker block(&ds);
        // afterScroll is cleared for the walk and restored, with the cursor back on the saved row,
        // both after a throw and on the normal path. The restore happens inside the blocker's
        // scope, so putting the row back signals nothing.
        const auto scroll = std::exchange(ds.afterScroll, nullptr);
        try {
            for (int row = 0; ds.setRecNo(row); ++row)
                fn(ds);
        } catch (...) {
            ds.setRecNo(saved);
            ds.afterScroll = scroll;
            throw;
        }
        ds.setRecNo(saved);
        ds.afterScroll = scroll;
    }
}

// --- Part numbers -----------------------------------------------------------------------------

int TDataModuleData::Check_Next_UN()
{
    // The procedure moves the counter as its row is fetched: a failure then (another seat holds
    // the counter) must reach the caller, not read as number 0.
    QSqlQuery next = Db::exec(QStringLiteral("SELECT UN FROM SPGET_NEXT_PART_UN"));
    // With no row, a database error is raised as it stands; otherwise an AppError is thrown, so
    // the caller never gets a made-up number.
    if (!next.next()) {
        if (next.lastError().isValid())
            Db::raise(next.lastError());
        throw AppError(QStringLiteral("SPGET_NEXT_PART_UN returned no number"));
    }
    // Example: the procedure gives 41, SP41 and SP42 exist and SP43 does not, so the loop stops at
    // 43, DEFAULTS.UN becomes 44 and 43 is returned.
    int n = next.value(0).toInt();
    bool moved = false;
    while (Db::scalar(QStringLiteral("SELECT 1 FROM PART WHERE UN = :UN"),
                      {{QStringLiteral("UN"), QStringLiteral("SP%1").arg(n)}})
               .isValid()) {
        ++n;
        moved = true;
        if (n > 100000)
            return 1;
    }
    // The counter is written only when numbers were skipped; otherwise it stays where the
    // procedure moved it.
    if (moved)
        Db::exec(
            QStringLiteral("UPDATE DEFAULTS SET UN = :UN WHERE ID = (SELECT FIRST 1 ID FROM DEFAULTS ORDER BY ID)"),
            {{QStringLiteral("UN"), n + 1}});
    return n;
}

// --- Labour times -----------------------------------------------------------------------------

QString TDataModuleData::qryAssDetailFITGetText(const QVariant &stored, bool emptyWhenNull) const
{
    // Both handlers pass the module's own FDecimalFitTimes, so every time field of the module
    // shows and reads times in one mode.
    return FitTimeGetText(stored, FDecimalFitTimes, emptyWhenNull);
}

std::optional<Decimal> TDataModuleData::qryAssDetailFITSetText(const QString &text, bool keepWhenEmpty) const
{
    return FitTimeSetText(text, FDecimalFitTimes, keepWhenEmpty);
}

bool TDataModuleData::isTimeField(const Dataset &dataset, const QString &field) const
{
    // Datasets are compared by address, so only this module's own qryPart and qryAssDetail have
    // time fields; any other dataset gives false, even for the same field names.
    if (&dataset == &qryPart)
        return kPartTimeFields.contains(field, Qt::CaseInsensitive);
    if (&dataset == &qryAssDetail)
        return kDetailTimeFields.contains(field, Qt::CaseInsensitive);
    return false;
}
