/*
 * Keeps a list of assemblies and the lines of the current assembly in step, and writes every line
 * change straight to the database. The constructor wires both of qryAss's signals to
 * followAssembly. followAssembly reloads qryAssDetail only when the current ID differs from
 * m_loadedAssId, while RefreshAssemblyDetail always reloads and records that ID. Insert, update
 * and delete each run a single Db::writeStep and pass any AppError on. Insert and update then
 * re-read the lines; delete does not. SPCOPYASSEMBLY turns a failure into false instead of
 * throwing.
 */
#include "TDataModuleAssembly.h"

#include "Db.h"
#include "FitTimes.h"
#include "NumberText.h"
#include "Prompts.h"
#include "TDataModuleData.h"

namespace
{

// The current row's ID, or an invalid QVariant when the list is closed or has no current row, so
// callers see "no assembly" either way.
QVariant currentId(const Dataset &ds)
{
    if (!ds.isOpen() || ds.recNo() < 0)
        return QVariant();
    return ds.value(QStringLiteral("ID"));
}

} // namespace

TDataModuleAssembly::TDataModuleAssembly(const QString &programIni, QObject *parent) : QObject(parent)
{
    qryAss.setSql(QStringLiteral("SELECT * FROM ASS ORDER BY NAME"));
    qryAss.setUpdateTable(QStringLiteral("ASS"));
    qryAss.setKeyFields({QStringLiteral("ID")});
    qryAss.setGeneratedField(QStringLiteral("ID"));
    qryAss.setCachedUpdates(false);

    qryAssDetail.setSql(TDataModuleData::assemblyDetailSql());
    qryAssDetail.setUpdateTable(QStringLiteral("ASSDETAIL"));
    qryAssDetail.setKeyFields({QStringLiteral("ASSID"), QStringLiteral("UN")});
    // Both statements find the row by the key it had when read (OLD_ASSID, OLD_UN), and ASSID and
    // UN are read-only below, so a grid edit can only change the four values.
    qryAssDetail.setModifySql(QStringLiteral("UPDATE ASSDETAIL SET QTY = :NEW_QTY, FIT = :NEW_FIT, COM = :NEW_COM, "
                                             "MAINT = :NEW_MAINT WHERE ASSID = :OLD_ASSID AND UN = :OLD_UN"));
    qryAssDetail.setDeleteSql(QStringLiteral("DELETE FROM ASSDETAIL WHERE ASSID = :OLD_ASSID AND UN = :OLD_UN"));
    // DESCRIPTION comes from PART through the join, so it must not be written back to ASSDETAIL.
    for (const char *f : {"ASSID", "UN", "DESCRIPTION", "AVAILABLE"})
        qryAssDetail.setReadOnly(QLatin1String(f));
    qryAssDetail.setDisplayFormat(QStringLiteral("QTY"), QStringLiteral("0.000"));

    // currentChanged covers moving between assemblies; stateChanged covers opening and closing, so
    // closing qryAss also closes the lines, because the ID then differs from the one loaded.
    connect(&qryAss, &Dataset::currentChanged, this, [this] { followAssembly(); });
    connect(&qryAss, &Dataset::stateChanged, this, [this] { followAssembly(); });

    FDecimalFitTimes = ReadDecimalFitTimes(programIni);
}

TDataModuleAssembly::~TDataModuleAssembly()
{
    // Disconnected first, so the closes below cannot call followAssembly back during destruction.
    qryAss.disconnect(this);
    qryAssDetail.close();
    qryAss.close();
}

void TDataModuleAssembly::SelectAssemblies(const QString &name)
{
    // Params are cleared so a NAME from an earlier filter is not left bound to the unfiltered
    // statement. Both sides are upper-cased: "pump" matches "Pump Set" and "PUMP 2" but not "Sump
    // Pump".
    qryAss.close();
    qryAss.clearParams();
    if (name.isEmpty()) {
        qryAss.setSql(QStringLiteral("SELECT * FROM ASS ORDER BY NAME"));
    } else {
        qryAss.setSql(QStringLiteral("SELECT * FROM ASS WHERE UPPER(NAME) STARTING WITH "
                                     "UPPER(CAST(:NAME AS VARCHAR(4000))) ORDER BY NAME"));
        qryAss.setParam(QStringLiteral("NAME"), name);
    }
    qryAss.open();
}

void TDataModuleAssembly::followAssembly()
{
    const QVariant id = currentId(qryAss);
    // Comparing text and nullness makes an ID read as 5 and as "5" the same, so a signal that
    // fires without the assembly changing keeps the lines and their cursor.
    if (qryAssDetail.isOpen() && id.toString() == m_loadedAssId.toString() && id.isNull() == m_loadedAssId.isNull())
        return;
    RefreshAssemblyDetail();
}

void TDataModuleAssembly::RefreshAssemblyDetail()
{
    qryAssDetail.close();
    m_loadedAssId = currentId(qryAss);
    // With no current assembly, the lines stay closed and m_loadedAssId records that, so
    // followAssembly reloads once an assembly becomes current.
    if (!m_loadedAssId.isValid() || m_loadedAssId.isNull())
        return;
    qryAssDetail.setParam(QStringLiteral("ASSID"), m_loadedAssId);
    qryAssDetail.open();
    if (!qryAssDetail.isEmpty())
        qryAssDetail.last();
}

void TDataModuleAssembly::InsertAssemblyItem(const QString &UN, double Fit, double Com, double Maint)
{
    // The ID is taken before the dialog, so the line goes to the assembly that was current when
    // the call began.
    const QVariant assId = currentId(qryAss);
    // Asked before the transaction starts, so no transaction waits on the user.
    const std::optional<QString> answer =
        prompts().inputText(QStringLiteral("Quantity"), QStringLiteral("Enter Item Quantity"), QStringLiteral("1"));
    // A cancelled box and an answer parseLocaleNumber cannot read both give quantity 1.
    const Decimal qty = answer ? parseLocaleNumber(*answer).value_or(Decimal::fromInt(1)) : Decimal::fromInt(1);
    try {
        Db::writeStep([&] {
            // Times are written as given, without the minutes conversion UpdateAssemblyItem
            // applies; AVAILABLE is always 1.
            Db::exec(QStringLiteral("INSERT INTO ASSDETAIL (ASSID, UN, QTY, FIT, COM, MAINT, AVAILABLE) "
                                    "VALUES (:ASSID, :UN, :QTY, :FIT, :COM, :MAINT, 1)"),
                     {{QStringLiteral("ASSID"), assId},
                      {QStringLiteral("UN"), UN},
                      {QStringLiteral("QTY"), qty.toVariant()},
                      {QStringLiteral("FIT"), Decimal::fromDouble(Fit).toVariant()},
                      {QStringLiteral("COM"), Decimal::fromDouble(Com).toVariant()},
                      {QStringLiteral("MAINT"), Decimal::fromDouble(Maint).toVariant()}});
        });
    } catch (const AppError &) {
        // The message is shown and the error rethrown, so RefreshAssemblyDetail is skipped and the
        // list keeps its earlier rows.
        prompts().error(QStringLiteral("Unable to Insert selected Item to this assembly"));
        throw;
    }
    RefreshAssemblyDetail();
}

void TDataModuleAssembly::UpdateAssemblyItem(int AssId, const QString &UN, double Qty, double Fit, double Com,
                                             double Maint)
{
    // In minute mode each time goes through AnalogueToDecimalTimeAsFloat before it is stored; in
    // decimal mode it is stored as given. The quantity is never converted.
    const auto hours = [this](double t) {
        return Decimal::fromDouble(FDecimalFitTimes ? t : AnalogueToDecimalTimeAsFloat(t)).toVariant();
    };
    // RefreshAssemblyDetail reloads whatever assembly qryAss is on now, so the locate finds the
    // line only when AssId is that assembly.
    const auto reload = [&] {
        RefreshAssemblyDetail();
        qryAssDetail.locate({QStringLiteral("ASSID"), QStringLiteral("UN")}, {AssId, UN});
    };
    try {
        Db::writeStep([&] {
            Db::exec(QStringLiteral("UPDATE ASSDETAIL SET QTY = :QTY, FIT = :FIT, COM = :COM, MAINT = :MAINT "
                                    "WHERE ASSID = :ASSID AND UN = :UN"),
                     {{QStringLiteral("QTY"), Decimal::fromDouble(Qty).toVariant()},
                      {QStringLiteral("FIT"), hours(Fit)},
                      {QStringLiteral("COM"), hours(Com)},
                      {QStringLiteral("MAINT"), hours(Maint)},
                      {QStringLiteral("ASSID"), AssId},
                      {QStringLiteral("UN"), UN}});
        });
    } catch (const AppError &) {
        // Re-read on failure too, so the grid shows what the database holds before the error goes
        // on.
        reload();
        throw;
    }
    reload();
}

void TDataModuleAssembly::DeleteAssemblyItem()
{
    // With no open list or no current line there is nothing to delete, and the call returns
    // silently.
    if (!qryAssDetail.isOpen() || qryAssDetail.recNo() < 0)
        return;
    // The key is read before the write. The lines are not re-read afterwards, so the list
    // refreshes only when the caller reloads it.
    const QVariant assId = qryAssDetail.value(QStringLiteral("ASSID"));
    const QString un = qryAssDetail.asString(QStringLiteral("UN"));
    try {
        Db::writeStep([&] {
            Db::exec(QStringLiteral("DELETE FROM ASSDETAIL WHERE ASSID = :ASSID AND UN = :UN"),
                     {{QStringLiteral("ASSID"), assId}, {QStringLiteral("UN"), un}});
        });
    } catch (const AppError &) {
        prompts().error(QStringLiteral("Unable to Delete selected assembly Item"));
        throw;
    }
}

bool TDataModuleAssembly::SPCOPYASSEMBLY(int oldId, const QString &newName)
{
    try {
        Db::writeStep([&] {
            Db::exec(QStringLiteral("EXECUTE PROCEDURE SPCOPYASSEMBLY(:OLDID, :NEWNAME)"),
                     {{QStringLiteral("OLDID"), oldId}, {QStringLiteral("NEWNAME"), newName}});
        });
        return true;
    } catch (const AppError &) {
        // Only AppError becomes false; any other exception passes through.
        return false;
    }
}
