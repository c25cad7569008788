/*
 * Holds the queries behind the catalogue list reports and hands them to a report under the dataset
 * names its templates use. reportDatasets pairs each template name with its query. bindTo asks
 * reportDatasetNames which names the loaded template refers to, re-reads just those, and registers
 * every query with the report either way. The destructor closes all of them through the same list.
 */
#include "TDataModuleRptDb.h"

#include "Report.h"

namespace
{

// Suppliers are looked up by name for the default and the ten numbered ones; a missing supplier
// leaves its name empty rather than dropping the range from the list.
QString manStatement()
{
    QString cols = QStringLiteral("Select MS.CODE, MS.SUBCODE, MS.DESCRIPTION, MS.PDISC");
    for (int i = 1; i <= 10; ++i)
        cols += QStringLiteral(", MS.DISC%1").arg(i);
    cols += QStringLiteral(", M.Code As CODE_1, M.Description As DESCRIPTION_1, S0.NAME");
    // Each numbered supplier gets its own alias, so NAME_3, for example, is S3.NAME joined on
    // MS.SUP3ID.
    for (int i = 1; i <= 10; ++i)
        cols += QStringLiteral(", S%1.NAME As NAME_%1").arg(i);
    QString from = QStringLiteral(" From MAN M inner join ManSub MS on MS.CODE = M.CODE"
                                  " left join SUPPLIER S0 on S0.ID = MS.SUPDEFAULTID");
    for (int i = 1; i <= 10; ++i)
        from += QStringLiteral(" left join SUPPLIER S%1 on S%1.ID = MS.SUP%1ID").arg(i);
    // Only sub-ranges with a positive PDisc are listed.
    return cols + from + QStringLiteral(" Where MS.PDisc > 0") +
           QStringLiteral(" ORDER BY M.DESCRIPTION, MS.DESCRIPTION");
}

} // namespace

TDataModuleRptDb::TDataModuleRptDb(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DataModuleRptDb"));
    // Only the statements are set here; nothing is opened until bindTo.
    qryCustomer.setSql(QStringLiteral("Select C.*\nFrom Customer C \nOrder By C.Name"));
    qrySite.setSql(QStringLiteral("select * from Site Order By Name"));
    qrySupplier.setSql(QStringLiteral("SELECT *\nFROM SUPPLIER\nORDER BY NAME"));
    qryMan.setSql(manStatement());
    qryAltPart.setSql(QStringLiteral(
        "Select A.ALTID, A.MANCODE, A.UN, A.MANGROUP, M.DESCRIPTION, P.CATALOGUE, P.DESCRIPTION As DESCRIPTION_1, "
        "ALT.ID, ALT.DESCRIPTION As DESCRIPTION_2 From ALTDETAIL A inner join ALT on A.ALTID = ALT.ID "
        "inner join MAN M on A.MANCODE = M.CODE inner join PART P on A.UN = P.UN"));
    qryAss.setSql(QStringLiteral(
        "Select A.ASSID, A.QTY, A.FIT, A.COM, A.MAINT, A.AVAILABLE, A.UN, P.DESCRIPTION, P.UN As UN_1, AL.ID, "
        "AL.NAME From ASSDETAIL A inner join PART P on A.UN = P.UN inner join ASS AL on A.ASSID = AL.ID"));
}

TDataModuleRptDb::~TDataModuleRptDb()
{
    // Goes through the same list as bindTo, so every query is closed whether it was opened or not.
    for (auto &[name, ds] : reportDatasets())
        ds->close();
}

std::vector<std::pair<QString, Dataset *>> TDataModuleRptDb::reportDatasets()
{
    return {{QStringLiteral("frxCustomer"), &qryCustomer}, {QStringLiteral("frxSite"), &qrySite},
            {QStringLiteral("frxSupplier"), &qrySupplier}, {QStringLiteral("frxMan"), &qryMan},
            {QStringLiteral("frxAltPart"), &qryAltPart},   {QStringLiteral("frxAss"), &qryAss}};
}

void TDataModuleRptDb::bindTo(Report &report)
{
    const QStringList used = reportDatasetNames(report);
    for (auto &[name, ds] : reportDatasets()) {
        // Names are compared without regard to case; close then open re-runs the query, so a
        // second bind reads current data.
        if (used.contains(name, Qt::CaseInsensitive)) {
            ds->close();
            ds->open();
            ds->fetchAll();
        }
        // Every dataset is registered under its name, including those the template does not use,
        // which stay closed.
        report.setDataset(name, ds);
    }
}

QStringList reportDatasetNames(const Report &report)
{
    QStringList names;
    // Skips empty names and any name already listed, ignoring case, so the first spelling met is
    // kept.
    const auto add = [&names](const QString &n) {
        if (!n.isEmpty() && !names.contains(n, Qt::CaseInsensitive))
            names << n;
    };
    for (const auto &band : report.bands()) {
        if (band->type() == BandType::MasterData)
            add(band->dataset);
        for (const auto &object : band->objects()) {
            if (object->kind() == ObjectKind::Memo) {
                // Each text part of a memo may name a dataset, so one memo can add several names.
                for (const TextPart &p : static_cast<const ReportMemo *>(object.get())->parts())
                    add(p.dataset);
            } else if (object->kind() == ObjectKind::Picture) {
                add(static_cast<const ReportPicture *>(object.get())->dataset);
            }
        }
    }
    return names;
}
