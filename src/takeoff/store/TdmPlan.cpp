/*
 * The plan store for the open project: its header, plans and sections, and the current section's
 * items, groups and kit (assembly) rows, each held in a cached Dataset and written either through
 * that list's hooks or directly by SQL inside Db::writeStep or WriteAction. The Select methods
 * load top-down (project, plans, sections, then one section's lists), and each sets FProject,
 * FPlanID or FPlanSectionID from the first row it reads. The write methods scope every statement
 * to the current project, plan and section through scope(). Group quantities written by statement
 * are recorded in m_writtenQty, so that SectionDiffersFromDatabase, which compares the loaded
 * lists with the database to spot other seats' work, treats this seat's own writes as known.
 * Re-reading the group list, ReloadSectionLists and CloseAll clear that record.
 */
#include "TdmPlan.h"

#include "DataModuleConnection.h"
#include "Db.h"
#include "FbTransaction.h"
#include "Prompts.h"

#include <QSqlDriver>

namespace
{

// Every Plans column but the two images: a project's plans are listed without reading their
// drawings, and the current plan's image is read on its own when the plan opens.
const char *const kPlanColumns =
    "ID, PROJECT, DESCRIPTION, SCREENSCALE, ROTATION, CALIBRATED, CALIBRATIONFACTORX, CALIBRATIONFACTORY, "
    "CALIBRATIONFACTORXY, NEXTMULTILINEID, RESIZED, DRAWINGSCALE, DRAWINGSIZE, DPI, SECTIONID, ROTATIONTILT, "
    "PLANSCALE, TUOM, UOM, FILEPATH, FILENAME";

// Throws AppError when the global connection module is missing, so the list hooks fail with a
// message instead of dereferencing a null pointer.
TDataModuleConnection &connectionModule()
{
    if (!DataModuleConnection)
        throw AppError(QStringLiteral("No database connection"));
    return *DataModuleConnection;
}

// The columns a caller may name for a delete; anything else is refused.
QString itemColumn(const QString &column)
{
    // The name is matched in any case and the canonical spelling is returned, so only these fixed
    // strings ever reach the SQL text built by deleteInScope; for example "multilineid" becomes
    // "MultilineID".
    if (column.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("ID");
    if (column.compare(QLatin1String("MultilineID"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("MultilineID");
    throw AppError(QStringLiteral("Unknown item column: ") + column);
}

// The same rule applies to the group and kit tables: "ItemID" or "ObjID" in any case, and anything
// else throws AppError before any statement is built.
QString groupColumn(const QString &column)
{
    if (column.compare(QLatin1String("ItemID"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("ItemID");
    if (column.compare(QLatin1String("ObjID"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("ObjID");
    throw AppError(QStringLiteral("Unknown group column: ") + column);
}

// The engine's "update conflicts with concurrent update" and lock conflicts: another seat
// changed the same row at the same moment.
bool isUpdateConflict(const DbError &e)
{
    // Matched by code or by message text, ignoring case, so a conflict is recognised however the
    // driver words it; LockGroup turns it into TGroupBusy only on a first attempt.
    return e.sqlCode() == -913 ||
           e.message().contains(QLatin1String("update conflicts with concurrent update"), Qt::CaseInsensitive) ||
           e.message().contains(QLatin1String("lock conflict"), Qt::CaseInsensitive) ||
           e.message().contains(QLatin1String("deadlock"), Qt::CaseInsensitive);
}

} // namespace

TdmPlan::TdmPlan(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dmPlan"));

    // The header list writes without cached updates and gets no write hooks, unlike every list
    // below.
    qryHeader.setUpdateTable(QStringLiteral("PlanHeader"));
    qryHeader.setGeneratedField(QStringLiteral("ID"));
    qryHeader.setCachedUpdates(false);

    qryPlan.setUpdateTable(QStringLiteral("Plans"));
    qryPlan.setGeneratedField(QStringLiteral("ID"));
    // Plans, sections and defaults are re-read after each write (reread true), so their
    // description order stays right after an insert or rename.
    hookCached(qryPlan, false, true);

    qrySection.setUpdateTable(QStringLiteral("PlanSection"));
    qrySection.setGeneratedField(QStringLiteral("ID"));
    hookCached(qrySection, false, true);

    qryDetail.setUpdateTable(QStringLiteral("PlanItem"));
    qryDetail.setIndexFieldNames({QStringLiteral("ITEMNO")});
    // Items have no generated key, so AddPlanItem must set ID itself; with discardEmptyId the hook
    // cancels a row posted without one. The list's index is on ITEMNO, while the SQL reads rows in
    // ID order.
    hookCached(qryDetail, true, false);

    qryItemGroup.setUpdateTable(QStringLiteral("PlanItemGroup"));
    qryItemGroup.setGeneratedField(QStringLiteral("ID"));
    // The group list hides cut-out rows (ISREMOVEDAREA 1); a null flag counts as not cut out.
    // SectionDiffersFromDatabase counts groups with the same rule, Coalesce(IsRemovedArea, 0) <>
    // 1, so both sides see the same rows.
    qryItemGroup.setFilter([](const Dataset::Row &r) {
        const QVariant v = r.value(QStringLiteral("ISREMOVEDAREA"));
        return v.isNull() || v.toInt() != 1;
    });
    hookCached(qryItemGroup, true, false);

    qryDetailAss.setUpdateTable(QStringLiteral("PlanAss"));
    qryDetailAss.setGeneratedField(QStringLiteral("ID"));
    hookCached(qryDetailAss, true, false);

    qryDefault.setUpdateTable(QStringLiteral("Defaults_Plan"));
    hookCached(qryDefault, false, true);

    // Quantity, cost, fit and plan quantity are shown with three decimals in the three section
    // lists.
    for (Dataset *ds : {&qryDetail, &qryItemGroup, &qryDetailAss}) {
        for (const char *f : {"QTY", "COST", "FIT", "PLANQTY"})
            ds->setDisplayFormat(QString::fromLatin1(f), QStringLiteral("0.000"));
    }
}

TdmPlan::~TdmPlan()
{
    // Nothing is written on the way out when the connection is already gone.
    for (Dataset *ds :
         {&qryHeader, &qryPlan, &qrySection, &qryDetail, &qryItemGroup, &qryDetailAss, &qryDefault, &qryPlanSize}) {
        // Clearing beforeClose before close() means a list's pending cached changes are not
        // committed here, whatever state the connection is in; qryHeader and qryPlanSize never had
        // the hook but are closed the same way.
        ds->beforeClose = nullptr;
        ds->close();
    }
}

void TdmPlan::hookCached(Dataset &ds, bool discardEmptyId, bool reread)
{
    if (discardEmptyId) {
        // cancel() drops the pending row and AbortOperation stops the post, so a row without an ID
        // never reaches ApplyUpdates.
        ds.beforePost = [](Dataset &d) {
            if (d.isNull(QStringLiteral("ID"))) {
                d.cancel();
                throw AbortOperation();
            }
        };
    }
    // Written at once; generated keys come back with the insert. The short lists are read again
    // for their order; the item, group and assembly lists of a section are not, so a click on a
    // plan with thousands of items costs one insert rather than reading them all. A refused write
    // stays in the cache (a re-read would lose it) and is offered again when the list closes.
    const auto written = [reread](Dataset &d) {
        // ApplyUpdates sends the cached change at once. When something stays cached afterwards (a
        // refused write), the refresh is skipped so the change is not lost.
        connectionModule().ApplyUpdates(d);
        if (reread && !d.hasCachedChanges())
            d.refresh();
    };
    ds.afterPost = written;
    ds.afterDelete = written;
    // Whatever is still cached is committed on close, but only while a connection module exists
    // and its connection is open.
    ds.beforeClose = [](Dataset &d) {
        if (DataModuleConnection && Db::connection().isOpen())
            DataModuleConnection->CommitCache(d, false);
    };
}

// These are the three parameters every section-scoped statement binds. The section comes from
// sectionForWrite(), the same value the Add methods write into new rows, so sums, lookups and
// deletes find those rows.
QVariantMap TdmPlan::scope() const
{
    return {{QStringLiteral("Project"), FProject},
            {QStringLiteral("PlanID"), FPlanID},
            {QStringLiteral("SectionID"), sectionForWrite()}};
}

void TdmPlan::openDataset(Dataset &ds, const QString &errorText)
{
    // The list is reopened from scratch. On any std::exception the user is shown errorText and the
    // exception still propagates, so the caller stops as well.
    try {
        ds.close();
        ds.open();
    } catch (const std::exception &) {
        prompts().error(errorText);
        throw;
    }
}

void TdmPlan::openInSection(Dataset &ds, const QString &sql, const QString &project, int planId, int sectionId,
                            const QString &errorText)
{
    // The project, plan and section are bound from the arguments rather than from scope(), so a
    // list can be opened for any plan and section passed in.
    ds.close();
    ds.setSql(sql);
    ds.setParam(QStringLiteral("Project"), project);
    ds.setParam(QStringLiteral("PlanID"), planId);
    ds.setParam(QStringLiteral("SectionID"), sectionId);
    openDataset(ds, errorText);
}

void TdmPlan::SelectHeader(const QString &project)
{
    qryHeader.close();
    qryHeader.setSql(QStringLiteral("Select * From PlanHeader Where Project = :Project"));
    qryHeader.setParam(QStringLiteral("Project"), project);
    openDataset(qryHeader, QStringLiteral("Error Opening Plan Header"));
    // FProject becomes the header's PROJECT, or empty when the project has no header; every later
    // write uses FProject.
    FProject = qryHeader.isEmpty() ? QString() : qryHeader.asString(QStringLiteral("PROJECT"));
}

void TdmPlan::SelectPlans(const QString &project)
{
    qryPlan.close();
    // kPlanColumns leaves out the image columns, so listing the plans reads no drawing.
    qryPlan.setSql(QStringLiteral("Select %1 From Plans Where Project = :Project Order By Description")
                       .arg(QLatin1String(kPlanColumns)));
    qryPlan.setParam(QStringLiteral("Project"), project);
    openDataset(qryPlan, QStringLiteral("Error Opening Plans"));
    qryPlan.first();
    // FPlanID becomes the first plan by description, or 0 when the project has none.
    FPlanID = qryPlan.isEmpty() ? 0 : qryPlan.asInt(QStringLiteral("ID"));
}

void TdmPlan::SelectPlanSections(const QString &project, int planId)
{
    qrySection.close();
    qrySection.setSql(
        QStringLiteral("Select * From PlanSection Where Project = :Project And PlanID = :PlanID Order By Description"));
    qrySection.setParam(QStringLiteral("Project"), project);
    qrySection.setParam(QStringLiteral("PlanID"), planId);
    openDataset(qrySection, QStringLiteral("Error Opening Section"));
    qrySection.first();
    // FPlanSectionID becomes the first section by description of that plan, or 0 when there is
    // none.
    FPlanSectionID = qrySection.isEmpty() ? 0 : qrySection.asInt(QStringLiteral("ID"));
}

void TdmPlan::SelectPlanItems(const QString &project, int planId, int sectionId)
{
    openInSection(
        qryDetail,
        QStringLiteral(
            "Select ID, Project,SectionID, Un, PlanID, Kit, KitID, ShapeType, ItemNo, MultiLineID, StrokeFillColor, "
            "StrokeBrushColor , StrokeBrushThickness, LineType, LineLength, DropLength, PositionX, PositionY, Width, "
            "Height, Caption_PositionX, Caption_PositionY , Description, Qty, STARTPOINTX, STARTPOINTY, ENDPOINTY, "
            "ENDPOINTX, Cost, Fit, IsRemovedArea, ParentID, UOM  From PlanItem Where Project = :Project And PlanID = "
            ":PlanID And SectionID = :SectionID Order By ID"),
        project, planId, sectionId, QStringLiteral("Error Opening Detail"));
}

void TdmPlan::SelectPlanItemGroups(const QString &project, int planId, int sectionId)
{
    // Cleared because the quantities about to be read are now the database's own; a recorded value
    // would otherwise stand in for a newer one in the comparison.
    m_writtenQty.clear();
    openInSection(
        qryItemGroup,
        QStringLiteral(
            "Select ID, Project, PlanID, SectionID, ItemID, ObjID, KitID, Un, ShapeType, Description, Qty, Cost, Fit, "
            "IsMultiline, IsRemovedArea, ParentID, UOM  From PlanItemGroup Where Project = :Project And PlanID = "
            ":PlanID And SectionID = :SectionID Order By ID"),
        project, planId, sectionId, QStringLiteral("Error Opening Groups"));
}

void TdmPlan::SelectPlanAss(const QString &project, int planId, int sectionId)
{
    openInSection(qryDetailAss,
                  QStringLiteral("Select * From PlanAss Where Project = :Project And PlanID = :PlanID And "
                                 "SectionID = :SectionID Order By ID "),
                  project, planId, sectionId, QStringLiteral("Error Opening Detail Assembly"));
}

void TdmPlan::SelectDefaults()
{
    qryDefault.close();
    qryDefault.setSql(QStringLiteral("Select * From Defaults_Plan"));
    // Unlike the section lists, defaults and sizes open without openDataset, so a failure throws
    // without the error prompt.
    qryDefault.open();
}

void TdmPlan::SelectPlanSizes()
{
    qryPlanSize.close();
    qryPlanSize.setSql(QStringLiteral("Select * From PlanSize Order By ID"));
    qryPlanSize.open();
}

int TdmPlan::GetNextPlanItemID()
{
    // Each call takes a fresh value from the database sequence. A missing row throws AppError
    // rather than returning 0.
    QSqlQuery q = Db::exec(QStringLiteral("SELECT NEXT VALUE FOR PlanItem_NO_GEN AS GEN_ID FROM RDB$DATABASE"));
    if (!q.next())
        throw AppError(QStringLiteral("No value from PlanItem_NO_GEN"));
    return q.value(QStringLiteral("GEN_ID")).toInt();
}

int TdmPlan::GetNextMultiLineID()
{
    // A sequence rather than a counter in the plan row: no row is locked, so seats measuring
    // at once never wait for or conflict with each other, and a number is never handed out twice.
    QSqlQuery q = Db::exec(QStringLiteral("SELECT NEXT VALUE FOR PLANOBJ_NO_GEN FROM RDB$DATABASE"));
    if (!q.next())
        throw AppError(QStringLiteral("No value from PLANOBJ_NO_GEN"));
    return q.value(0).toInt();
}

QString TdmPlan::GetPartTOM(const QString &un)
{
    return Db::scalar(QStringLiteral("Select TOM\nFrom Part\nWhere UN = :UN"), {{QStringLiteral("UN"), un}}).toString();
}

void TdmPlan::AddPlanItem(const TPlanItemData &item)
{
    Dataset &d = qryDetail;
    // The row is written at once by the afterPost hook without re-reading the item list, so a
    // click on a large section costs one insert. A null item.ID makes the hook discard the row.
    d.append();
    d.setValue(QStringLiteral("ID"), item.ID);
    d.setValue(QStringLiteral("PROJECT"), FProject);
    d.setValue(QStringLiteral("PLANID"), FPlanID);
    d.setValue(QStringLiteral("SECTIONID"), sectionForWrite());
    d.setValue(QStringLiteral("QTY"), item.Qty.toVariant());
    d.setValue(QStringLiteral("COST"), item.Cost.toVariant());
    d.setValue(QStringLiteral("FIT"), item.Fit.toVariant());
    d.setValue(QStringLiteral("ITEMNO"), item.ItemNo);
    d.setValue(QStringLiteral("DESCRIPTION"), item.Description);
    d.setValue(QStringLiteral("UN"), item.UN);
    d.setValue(QStringLiteral("KIT"), item.Kit);
    d.setValue(QStringLiteral("KITID"), item.KitID);
    d.setValue(QStringLiteral("SHAPETYPE"), item.ShapeType);
    // The brush colour and the fill colour both take item.Colour.
    d.setValue(QStringLiteral("STROKEBRUSHCOLOR"), item.Colour);
    d.setValue(QStringLiteral("STROKEFILLCOLOR"), item.Colour);
    d.setValue(QStringLiteral("STROKEBRUSHTHICKNESS"), item.LineWidth);
    d.setValue(QStringLiteral("MULTILINEID"), item.MultiLineID);
    d.setValue(QStringLiteral("LINETYPE"), item.LineType);
    d.setValue(QStringLiteral("LINELENGTH"), item.LineLength);
    d.setValue(QStringLiteral("DROPLENGTH"), item.DropLength);
    d.setValue(QStringLiteral("POSITIONX"), item.PositionX);
    d.setValue(QStringLiteral("POSITIONY"), item.PositionY);
    d.setValue(QStringLiteral("WIDTH"), item.Width);
    d.setValue(QStringLiteral("HEIGHT"), item.Height);
    d.setValue(QStringLiteral("CAPTION_POSITIONX"), item.CaptionX);
    d.setValue(QStringLiteral("CAPTION_POSITIONY"), item.CaptionY);
    d.setValue(QStringLiteral("STARTPOINTX"), item.StartX);
    d.setValue(QStringLiteral("STARTPOINTY"), item.StartY);
    d.setValue(QStringLiteral("ENDPOINTX"), item.EndX);
    d.setValue(QStringLiteral("ENDPOINTY"), item.EndY);
    d.setValue(QStringLiteral("ISREMOVEDAREA"), item.IsRemovedArea);
    d.setValue(QStringLiteral("PARENTID"), item.ParentID);
    d.setValue(QStringLiteral("UOM"), item.UOM);
    d.post();
}

void TdmPlan::AddPlanItemGroup(int multiLine, const QString &description, const QString &un, int itemId, int objId,
                               int kitId, int shapeType, const Decimal &qty, const Decimal &cost, const Decimal &fit,
                               int isRemovedArea, int parentId, const QString &uom)
{
    // withQty false leaves QTY unset and marks the row ISMULTILINE 1; the quantity of such a group
    // is set afterwards by WriteObjectQuantity.
    auto appendGroup = [&](bool withQty) {
        Dataset &g = qryItemGroup;
        g.append();
        g.setValue(QStringLiteral("PROJECT"), FProject);
        g.setValue(QStringLiteral("PLANID"), FPlanID);
        g.setValue(QStringLiteral("SECTIONID"), sectionForWrite());
        g.setValue(QStringLiteral("UN"), un);
        g.setValue(QStringLiteral("ITEMID"), itemId);
        g.setValue(QStringLiteral("OBJID"), objId);
        g.setValue(QStringLiteral("KITID"), kitId);
        if (withQty)
            g.setValue(QStringLiteral("QTY"), qty.toVariant());
        g.setValue(QStringLiteral("COST"), cost.toVariant());
        g.setValue(QStringLiteral("FIT"), fit.toVariant());
        g.setValue(QStringLiteral("DESCRIPTION"), description);
        g.setValue(QStringLiteral("SHAPETYPE"), shapeType);
        g.setValue(QStringLiteral("ISMULTILINE"), withQty ? 0 : 1);
        g.setValue(QStringLiteral("ISREMOVEDAREA"), isRemovedArea);
        g.setValue(QStringLiteral("PARENTID"), parentId);
        g.setValue(QStringLiteral("UOM"), uom);
        g.post();
    };
    // A single item (multiLine 0) always gets its own group carrying its quantity.
    if (multiLine == 0) {
        appendGroup(true);
        return;
    }
    // The first segment of a path or area creates its group; later segments add nothing.
    Db::writeStep([&] {
        // The existence check reads the database rather than the cached list, so it also sees
        // group rows the loaded list may not hold.
        QVariantMap p = scope();
        p.insert(QStringLiteral("ID"), objId);
        QSqlQuery q = Db::exec(QStringLiteral("Select ID From PlanItemGroup  Where Project = :Project And PlanID = "
                                              ":PlanID And SectionID = :SectionID And OBJID = :ID"),
                               p);
        if (!q.next())
            appendGroup(false);
    });
}

void TdmPlan::AddPlanItemAssDetail(int itemId, int objId, int kitId, const Decimal &qty, const Decimal &fit,
                                   const QString &un, const QString &uom, const Decimal &planQty)
{
    // A kit row for the item and object. Like items and groups, it is written at once through the
    // list hook, and the list is not re-read.
    Dataset &a = qryDetailAss;
    a.append();
    a.setValue(QStringLiteral("PROJECT"), FProject);
    a.setValue(QStringLiteral("PLANID"), FPlanID);
    a.setValue(QStringLiteral("SECTIONID"), sectionForWrite());
    a.setValue(QStringLiteral("ITEMID"), itemId);
    a.setValue(QStringLiteral("OBJID"), objId);
    a.setValue(QStringLiteral("KITID"), kitId);
    a.setValue(QStringLiteral("QTY"), qty.toVariant());
    a.setValue(QStringLiteral("FIT"), fit.toVariant());
    a.setValue(QStringLiteral("UN"), un);
    a.setValue(QStringLiteral("UOM"), uom);
    a.setValue(QStringLiteral("PLANQTY"), planQty.toVariant());
    a.post();
}

void TdmPlan::EditPlanItem(int itemId, const Decimal &qty, const QString &description, const QString &un, int kit,
                           int kitId, const Decimal &fit, const Decimal &cost, const QString &uom)
{
    Dataset &d = qryDetail;
    // Nothing happens when the item is not in the loaded list. The edit and its write run as one
    // write step.
    if (!d.locate(QStringLiteral("ID"), itemId))
        return;
    Db::writeStep([&] {
        d.edit();
        d.setValue(QStringLiteral("QTY"), qty.toVariant());
        d.setValue(QStringLiteral("DESCRIPTION"), description);
        d.setValue(QStringLiteral("UN"), un);
        d.setValue(QStringLiteral("KIT"), kit);
        d.setValue(QStringLiteral("KITID"), kitId);
        d.setValue(QStringLiteral("FIT"), fit.toVariant());
        d.setValue(QStringLiteral("COST"), cost.toVariant());
        d.setValue(QStringLiteral("UOM"), uom);
        d.post();
    });
}

int TdmPlan::PopulatePlanItemGroups(const QString &tool, const TAreaResult *area)
{
    // Only the last item in the list is looked at. An empty list, or an item with a null
    // MULTILINEID, returns 0.
    Dataset &d = qryDetail;
    if (!d.last())
        return 0;
    const QVariant multi = d.value(QStringLiteral("MULTILINEID"));
    if (multi.isNull())
        return 0;
    const int objId = multi.toInt();
    // With a multiline ID of 0 and a zero quantity, the item and its groups are deleted together
    // and the item's ID is returned. Example: last item ID 57 with QTY 0 returns 57; any other
    // quantity returns 0 and leaves it.
    if (objId == 0) {
        if (!d.asDecimal(QStringLiteral("QTY")).isZero())
            return 0;
        // Nothing was measured: the object goes whole, never its item without its group.
        const int id = d.asInt(QStringLiteral("ID"));
        WriteAction([&] {
            DeletePlanItem(id, QStringLiteral("ID"));
            DeletePlanGroupItems(id, QStringLiteral("ItemID"));
        });
        return id;
    }
    // Only the path tool, or the area tool with an area result, gets a quantity written; for other
    // tools the group stays as AddPlanItemGroup made it.
    const bool path = tool == QLatin1String("rbPath");
    const bool isArea = tool == QLatin1String("rbArea") && area;
    if (!path && !isArea)
        return 0;
    WriteAction([&] { WriteObjectQuantity(objId, tool, area); });
    // The group list is re-read because the quantity was written by statement, not through the
    // list.
    SelectPlanItemGroups(FProject, FPlanID, FPlanSectionID);
    return 0;
}

void TdmPlan::WriteObjectQuantity(int objId, const QString &tool, const TAreaResult *area)
{
    // The same tool check is repeated because this method can be called on its own.
    const bool path = tool == QLatin1String("rbPath");
    const bool isArea = tool == QLatin1String("rbArea") && area;
    if (!path && !isArea)
        return;
    Db::writeStep([&] {
        QVariantMap p = scope();
        p.insert(QStringLiteral("ID"), objId);
        QVariant qty;
        // A path's quantity is the sum over all its segments in the section, so segments of 2.5
        // and 4.0 give the group 6.5. An area takes the quantity of the area result.
        if (path) {
            qty = Db::scalar(QStringLiteral("Select Sum(Qty) As Qty From PlanItem Where Project = :Project And "
                                            "PlanID = :PlanID And SectionID = :SectionID And MultilineID = :ID"),
                             p);
        } else {
            qty = area->Quantity.toVariant();
        }
        // What a cut-out took from its area so far: only this seat writes its own object's group.
        Decimal cutBefore;
        // This reads the cut-out group's quantity before the update, so the difference below is
        // what this write adds to the cut.
        if (isArea && area->CutOut)
            cutBefore = Decimal::fromVariant(
                Db::scalar(QStringLiteral("Select Qty From PlanItemGroup Where Project = :Project And PlanID = "
                                          ":PlanID And SectionID = :SectionID And ObjID = :ID"),
                           p));
        QVariantMap u = p;
        u.insert(QStringLiteral("Qty"), qty);
        // RETURNING hands back the written ID and quantity, which are recorded in m_writtenQty;
        // the comparison then treats this seat's own write as known.
        QSqlQuery q = Db::exec(QStringLiteral("Update PlanItemGroup Set Qty = :Qty Where Project = :Project And "
                                              "PlanID = :PlanID And SectionID = :SectionID And ObjID = :ID "
                                              "Returning ID, Qty"),
                               u);
        if (q.next() && !q.value(0).isNull())
            m_writtenQty.insert(q.value(0).toInt(), Decimal::fromVariant(q.value(1)));
        if (isArea && area->CutOut) {
            // Only the difference comes off the area: another seat cutting from it at the same
            // moment keeps its share.
            const Decimal delta = Decimal::fromVariant(qty) - cutBefore;
            if (!delta.isZero())
                AdjustGroupQty(area->ParentGroupID, -delta);
        }
    });
}

Decimal TdmPlan::AdjustGroupQty(int groupId, const Decimal &delta)
{
    return Db::writeStep([&] {
        // The addition happens inside the database in one statement, with Coalesce treating a null
        // quantity as 0, so adjustments from several seats add up instead of overwriting each
        // other. Example: stored 10 with delta -2 returns 8.
        QSqlQuery q = Db::exec(QStringLiteral("Update PlanItemGroup Set Qty = Coalesce(Qty, 0) + :Delta Where ID = :ID "
                                              "Returning Qty"),
                               {{QStringLiteral("Delta"), delta.toVariant()}, {QStringLiteral("ID"), groupId}});
        // A missing row or a null result returns a default Decimal and records nothing.
        if (!q.next() || q.value(0).isNull())
            return Decimal();
        const Decimal now = Decimal::fromVariant(q.value(0));
        m_writtenQty.insert(groupId, now);
        return now;
    });
}

void TdmPlan::LockGroup(int groupId, bool first)
{
    try {
        // The row is locked as it is fetched.
        QSqlQuery q =
            Db::exec(QStringLiteral("Select ID From PlanItemGroup Where ID = :ID With Lock"), {{QStringLiteral("ID"), groupId}});
        // next() fetches the row, which is what takes the lock; the lock is held until the
        // enclosing transaction ends.
        q.next();
        if (q.lastError().isValid())
            Db::raise(q.lastError());
    } catch (const DbError &e) {
        // Only a first attempt that meets another seat's lock becomes TGroupBusy. Later attempts,
        // and every other database error, rethrow the DbError unchanged.
        if (first && isUpdateConflict(e))
            throw TGroupBusy();
        throw;
    }
}

void TdmPlan::deleteInScope(const QString &table, const QString &column, int number)
{
    QVariantMap p = scope();
    p.insert(QStringLiteral("N"), number);
    // The table and column are spliced into the SQL text. Callers pass fixed table names, and
    // columns that went through itemColumn or groupColumn.
    Db::exec(QStringLiteral("Delete From %1 Where Project = :Project And PlanID = :PlanID And SectionID = :SectionID "
                            "And %2 = :N")
                 .arg(table, column),
             p);
}

void TdmPlan::DeletePlanItem(int number, const QString &column)
{
    // Deleting by item ID also removes the kit rows with that ItemID; deleting by MultilineID
    // removes every kit row of the object by ObjID.
    const QString col = itemColumn(column);
    // The items and their kit rows go together.
    WriteAction([&] {
        deleteInScope(QStringLiteral("PlanItem"), col, number);
        // The item list is re-read here because the delete bypassed it.
        qryDetail.refresh();
        DeletePlanAss(number, col == QLatin1String("ID") ? QStringLiteral("ItemID") : QStringLiteral("ObjID"));
    });
}

void TdmPlan::DeletePlanAss(int number, const QString &column)
{
    const QString col = groupColumn(column);
    Db::writeStep([&] { deleteInScope(QStringLiteral("PlanAss"), col, number); });
    // The kit list is refreshed only when it is open.
    if (qryDetailAss.isOpen())
        qryDetailAss.refresh();
}

void TdmPlan::DeleteTakeoffObject(int number, bool multiLine)
{
    // CutOutParent is an argument to WriteAction, so it is evaluated before the deletes run, while
    // the object's group rows still exist.
    WriteAction(
        [&] {
            DeletePlanItem(number, multiLine ? QStringLiteral("MultilineID") : QStringLiteral("ID"));
            DeletePlanGroupItems(number, multiLine ? QStringLiteral("ObjID") : QStringLiteral("ItemID"));
        },
        CutOutParent(number, multiLine));
}

int TdmPlan::CutOutParent(int number, bool multiLine)
{
    QVariantMap p = scope();
    p.insert(QStringLiteral("N"), number);
    // This is the largest ParentID among the object's cut-out groups. The result goes through
    // toInt(), so a null or empty result gives 0.
    return Db::scalar(QStringLiteral("Select Max(ParentID) From PlanItemGroup Where Project = :Project And PlanID = "
                                     ":PlanID And SectionID = :SectionID And IsRemovedArea = 1 And %1 = :N")
                          .arg(multiLine ? QStringLiteral("ObjID") : QStringLiteral("ItemID")),
                      p)
        .toInt();
}

void TdmPlan::DeletePlanGroupItems(int number, const QString &column)
{
    const QString col = groupColumn(column);
    Db::writeStep([&] {
        QVariantMap p = scope();
        p.insert(QStringLiteral("N"), number);
        // Only the first matching group row decides whether the object is a cut-out whose quantity
        // goes back to its parent.
        QSqlQuery q = Db::exec(QStringLiteral("Select IsRemovedArea, ParentID, Qty From PlanItemGroup Where Project "
                                              "= :Project And PlanID = :PlanID And SectionID = :SectionID And %1 = :N")
                                   .arg(col),
                               p);
        if (q.next() && q.value(0).toInt() == 1) {
            // A cut-out gives its area back to the area it was cut from, exactly, added to
            // whatever the area holds now (another seat may have cut from it meanwhile).
            const int parent = q.value(1).toInt();
            const Decimal cut = Decimal::fromVariant(q.value(2));
            // Example: a cut-out of 3 whose parent area now holds 8 leaves the parent at 11. A
            // zero cut changes nothing.
            if (!cut.isZero())
                AdjustGroupQty(parent, cut);
        }
        // Groups and kit rows are deleted in the same write step as the give-back, so the two
        // cannot come apart.
        deleteInScope(QStringLiteral("PlanItemGroup"), col, number);
        deleteInScope(QStringLiteral("PlanAss"), col, number);
    });
    if (qryItemGroup.isOpen())
        qryItemGroup.refresh();
}

void TdmPlan::DeleteProject(const QString &project)
{
    // Children are deleted before parents (kit rows, items, groups, sections, plans, header), all
    // in one write step.
    Db::writeStep([&] {
        const QVariantMap p{{QStringLiteral("Project"), project}};
        Db::exec(QStringLiteral("Delete From PlanAss Where Project = :Project"), p);
        Db::exec(QStringLiteral("Delete From PlanItem Where Project = :Project"), p);
        Db::exec(QStringLiteral("Delete From PlanItemGroup Where Project = :Project"), p);
        Db::exec(QStringLiteral("Delete From PlanSection Where Project = :Project"), p);
        Db::exec(QStringLiteral("Delete From Plans Where Project = :Project"), p);
        Db::exec(QStringLiteral("Delete From PlanHeader Where Project = :Project"), p);
    });
}

int TdmPlan::insertPlan(const QString &description, int screenScale, const QByteArray &image)
{
    // The byte array is wrapped as an image stream that writes it in one piece, with no first
    // section.
    return insertPlan(
        description, screenScale, [&image](const auto &write) { write(image.constData(), size_t(image.size())); },
        QString());
}

int TdmPlan::insertPlan(const QString &description, int screenScale, const ImageStream &image,
                        const QString &firstSection)
{
    const QString planSql = QStringLiteral(
        "Insert Into Plans (PROJECT, DESCRIPTION, SCREENSCALE, CALIBRATED, CALIBRATIONFACTORX, CALIBRATIONFACTORY, "
        "CALIBRATIONFACTORXY, ROTATION, SECTIONID, IMG) Values (%1, %2, %3, 0, 0, 0, 0, 0, 0, %4) Returning ID");
    const QString sectionSql =
        QStringLiteral("Insert Into PlanSection (Project, PlanID, Description) Values (%1, %2, %3)");
    QSqlDatabase db = Db::connection();
    const QVariant attachment = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
    // With a write step or transaction already open, or no raw attachment handle, the image is
    // gathered in memory and bound as a parameter. Otherwise the code below streams it piece by
    // piece into a blob under its own client transaction.
    if (Db::stepDepth() > 0 || Db::inTransaction() || !attachment.isValid()) {
        // The enclosing step commits (or loses) the plan with the rest of its work.
        QByteArray blob;
        image([&blob](const char *data, size_t n) { blob.append(data, qsizetype(n)); });
        return Db::writeStep([&] {
            QSqlQuery q = Db::exec(planSql.arg(QStringLiteral(":Project"), QStringLiteral(":Description"),
                                               QStringLiteral(":ScreenScale"), QStringLiteral(":Img")),
                                   {{QStringLiteral("Project"), FProject},
                                    {QStringLiteral("Description"), description},
                                    {QStringLiteral("ScreenScale"), screenScale},
                                    {QStringLiteral("Img"), blob}});
            if (!q.next())
                throw AppError(QStringLiteral("The new plan was not given an ID."));
            const int planId = q.value(0).toInt();
            if (!firstSection.isEmpty())
                Db::exec(sectionSql.arg(QStringLiteral(":Project"), QStringLiteral(":PlanID"),
                                        QStringLiteral(":Description")),
                         {{QStringLiteral("Project"), FProject},
                          {QStringLiteral("PlanID"), planId},
                          {QStringLiteral("Description"), firstSection}});
            return planId;
        });
    }
    const Db::BusyScope busy;
    FbClient::Transaction tr(attachment);
    FbClient::BlobId blobId;
    {
        FbClient::Transaction::Blob blob(tr);
        image([&blob](const char *data, size_t n) { blob.write(data, n); });
        // The blob is closed to get its ID before the insert refers to it.
        blobId = blob.close();
    }
    // The client transaction binds positional ? parameters, so the same SQL templates get ? where
    // the other path uses named ones.
    const QString q = QStringLiteral("?");
    const QVariant planId =
        tr.exec(planSql.arg(q, q, q, q), {FProject, description, qint64(screenScale), blobId});
    if (!planId.isValid())
        throw AppError(QStringLiteral("The new plan was not given an ID."));
    // The first section goes into the same transaction as the plan, so both are committed
    // together.
    if (!firstSection.isEmpty())
        tr.exec(sectionSql.arg(q, q, q), {FProject, planId.toLongLong(), firstSection});
    tr.commit();
    return planId.toInt();
}

QByteArray TdmPlan::readPlanImage(int planId)
{
    QSqlQuery q = Db::exec(QStringLiteral("Select IMG From Plans Where Project = :Project And ID = :ID"),
                           {{QStringLiteral("Project"), FProject}, {QStringLiteral("ID"), planId}});
    // Returns an empty array when the current project holds no plan with that ID.
    return q.next() ? q.value(0).toByteArray() : QByteArray();
}

bool TdmPlan::savePlan(int planId, const TPlanSaveData &data, const TPlanSaveData &stored, const QByteArray *image)
{
    // Only columns whose values differ from the stored ones go into the UPDATE. Example: a changed
    // Dpi alone gives "Update Plans Set DPI = :DPI Where ...".
    QStringList set;
    QVariantMap p{{QStringLiteral("Project"), FProject}, {QStringLiteral("ID"), planId}};
    // Each column name serves as both the SET target and the bound parameter name.
    const auto column = [&](const char *name, const QVariant &value) {
        const QString column = QString::fromLatin1(name);
        set << column + QStringLiteral(" = :") + column;
        p.insert(column, value);
    };
    if (data.ScreenScale != stored.ScreenScale)
        column("SCREENSCALE", data.ScreenScale);
    if (data.Rotation != stored.Rotation)
        column("ROTATION", data.Rotation);
    if (!data.sameCalibration(stored)) {
        column("CALIBRATED", data.Calibrated ? 1 : 0);
        // Not calibrated: the stored factors stay.
        if (data.Calibrated) {
            column("CALIBRATIONFACTORX", Decimal::fromDouble(data.CalibrationFactorX).toVariant());
            column("CALIBRATIONFACTORY", Decimal::fromDouble(data.CalibrationFactorY).toVariant());
            column("CALIBRATIONFACTORXY", Decimal::fromDouble(data.CalibrationFactorXY).toVariant());
        }
    }
    if (data.Resized != stored.Resized)
        column("RESIZED", data.Resized ? 1 : 0);
    if (data.DrawingScale != stored.DrawingScale)
        column("DRAWINGSCALE", data.DrawingScale);
    if (data.DrawingSize != stored.DrawingSize)
        column("DRAWINGSIZE", data.DrawingSize);
    if (data.Dpi != stored.Dpi)
        column("DPI", data.Dpi);
    // A null image pointer leaves IMG untouched.
    if (image)
        column("IMG", *image);
    // When nothing changed, false is returned and no statement runs.
    if (set.isEmpty())
        return false;
    Db::writeStep([&] {
        Db::exec(QStringLiteral("Update Plans Set %1 Where Project = :Project And ID = :ID")
                     .arg(set.join(QStringLiteral(", "))),
                 p);
    });
    return true;
}

void TdmPlan::renamePlan(int planId, const QString &description)
{
    Db::writeStep([&] {
        Db::exec(QStringLiteral("Update Plans Set Description = :Description Where Project = :Project And ID = :ID"),
                 {{QStringLiteral("Description"), description},
                  {QStringLiteral("Project"), FProject},
                  {QStringLiteral("ID"), planId}});
    });
}

void TdmPlan::deletePlan(int planId)
{
    Db::writeStep([&] {
        // Plans keys the plan by ID while the child tables use PlanID, hence the two parameter
        // maps. The plan and all its rows go in one write step.
        const QVariantMap p{{QStringLiteral("Project"), FProject}, {QStringLiteral("PlanID"), planId}};
        Db::exec(QStringLiteral("Delete From Plans Where Project = :Project And ID = :ID"),
                 {{QStringLiteral("Project"), FProject}, {QStringLiteral("ID"), planId}});
        Db::exec(QStringLiteral("Delete From PlanSection Where Project = :Project And PlanID = :PlanID"), p);
        Db::exec(QStringLiteral("Delete From PlanItemGroup Where Project = :Project And PlanID = :PlanID"), p);
        Db::exec(QStringLiteral("Delete From PlanItem Where Project = :Project And PlanID = :PlanID"), p);
        Db::exec(QStringLiteral("Delete From PlanAss Where Project = :Project And PlanID = :PlanID"), p);
    });
}

void TdmPlan::insertSection(const QString &description)
{
    // The new section belongs to the current plan, FPlanID.
    Db::writeStep([&] {
        Db::exec(QStringLiteral("Insert Into PlanSection (Project, PlanID, Description) Values (:Project, :PlanID, "
                                ":Description)"),
                 {{QStringLiteral("Project"), FProject},
                  {QStringLiteral("PlanID"), FPlanID},
                  {QStringLiteral("Description"), description}});
    });
}

void TdmPlan::renameSection(int sectionId, const QString &description)
{
    Db::writeStep([&] {
        Db::exec(QStringLiteral("Update PlanSection Set Description = :Description Where Project = :Project And "
                                "PlanID = :PlanID And ID = :ID"),
                 {{QStringLiteral("Description"), description},
                  {QStringLiteral("Project"), FProject},
                  {QStringLiteral("PlanID"), FPlanID},
                  {QStringLiteral("ID"), sectionId}});
    });
}

void TdmPlan::deleteSection(int sectionId)
{
    // The section's items, groups and kit rows are deleted first, then the section itself, all in
    // one step.
    Db::writeStep([&] {
        const QVariantMap p{{QStringLiteral("Project"), FProject},
                            {QStringLiteral("PlanID"), FPlanID},
                            {QStringLiteral("SectionID"), sectionId}};
        Db::exec(QStringLiteral("Delete From PlanItem Where Project = :Project And PlanID = :PlanID And SectionID = "
                                ":SectionID"),
                 p);
        Db::exec(QStringLiteral("Delete From PlanItemGroup Where Project = :Project And PlanID = :PlanID And "
                                "SectionID = :SectionID"),
                 p);
        Db::exec(QStringLiteral("Delete From PlanAss Where Project = :Project And PlanID = :PlanID And SectionID = "
                                ":SectionID"),
                 p);
        Db::exec(QStringLiteral("Delete From PlanSection Where Project = :Project And PlanID = :PlanID And ID = :ID"),
                 {{QStringLiteral("Project"), FProject},
                  {QStringLiteral("PlanID"), FPlanID},
                  {QStringLiteral("ID"), sectionId}});
    });
}

void TdmPlan::renumberItems(const QList<QPair<int, int>> &numbers)
{
    // An empty list opens no write step at all.
    if (numbers.isEmpty())
        return;
    Db::writeStep([&] {
        // One prepared statement for the whole section: a section of thousands of items is
        // renumbered in one pass.
        QSqlQuery q(Db::connection());
        if (!q.prepare(QStringLiteral("Update PlanItem Set ItemNo = :ItemNo Where Project = :Project And ID = :ID")))
            Db::raise(q.lastError());
        // Each pair is an item ID and its new ItemNo, matched within the current project.
        for (const auto &[id, number] : numbers) {
            q.bindValue(QStringLiteral(":ItemNo"), number);
            q.bindValue(QStringLiteral(":Project"), FProject);
            q.bindValue(QStringLiteral(":ID"), id);
            if (!q.exec())
                Db::raise(q.lastError());
        }
    });
}

void TdmPlan::ReloadSectionLists()
{
    // Recorded quantities are dropped because the lists are about to hold the database's values
    // again.
    m_writtenQty.clear();
    // Best effort: the failure that got us here is the one to report.
    for (Dataset *ds : {&qryDetail, &qryDetailAss, &qryItemGroup}) {
        try {
            if (ds->isOpen()) {
                // cancelUpdates discards changes a failed write left in the cache, and then the
                // list is read back from the database. A failure here is swallowed so the other
                // lists still reload.
                ds->cancelUpdates();
                ds->refresh();
            }
        } catch (const std::exception &) {
        }
    }
}

namespace
{

// The columns of a section's rows that another seat's change shows in (drawing, grid, reports).
// ItemNo is left out: it is each seat's own display order.
const char *const kItemContent =
    "ID, UN, KIT, KITID, SHAPETYPE, MULTILINEID, STROKEFILLCOLOR, STROKEBRUSHCOLOR, STROKEBRUSHTHICKNESS, "
    "LINETYPE, LINELENGTH, DROPLENGTH, POSITIONX, POSITIONY, WIDTH, HEIGHT, CAPTION_POSITIONX, CAPTION_POSITIONY, "
    "DESCRIPTION, QTY, STARTPOINTX, STARTPOINTY, ENDPOINTX, ENDPOINTY, COST, FIT, ISREMOVEDAREA, PARENTID, UOM";
// ID must stay the first column in both lists, since differs keys the database rows by value(0).
const char *const kGroupContent =
    "ID, ITEMID, OBJID, KITID, UN, SHAPETYPE, DESCRIPTION, QTY, COST, FIT, ISMULTILINE, ISREMOVEDAREA, PARENTID, UOM";

// One value as both sides compare it: decimals by their units (the list may hold the text a seat
// wrote, the database the driver's), doubles to the last bit, the rest as text.
QString contentOf(const QString &field, const QVariant &v)
{
    // An empty text shows as no text: a seat writes the one, the driver may give the other.
    if (!v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty()))
        return QStringLiteral("-");
    // Amounts compare by their Decimal units, so the same amount read as text and as a number
    // gives the same string.
    if (field == QLatin1String("QTY") || field == QLatin1String("COST") || field == QLatin1String("FIT"))
        return QString::number(Decimal::fromVariant(v).units());
    // Seventeen significant digits round-trip a double, so any change in a coordinate shows.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return QString::number(v.toDouble(), 'g', 17);
    return v.toString();
}

QStringList contentFields(const char *columns)
{
    QStringList fields;
    // Order is kept, so field i matches column i of the SELECT built from the same list.
    for (const QString &f : QString::fromLatin1(columns).split(QLatin1Char(',')))
        fields << f.trimmed();
    return fields;
}

} // namespace

bool TdmPlan::SectionDiffersFromDatabase()
{
    // With either list closed there is nothing to compare, and false is returned.
    if (!qryDetail.isOpen() || !qryItemGroup.isOpen())
        return false;
    // One round trip returns the count and the ID sum of the section's items and of its visible
    // groups.
    QSqlQuery q = Db::exec(
        QStringLiteral("Select (Select Count(*) From PlanItem Where Project = :Project And PlanID = :PlanID And "
                       "SectionID = :SectionID), (Select Coalesce(Sum(ID), 0) From PlanItem Where Project = :Project "
                       "And PlanID = :PlanID And SectionID = :SectionID), (Select "
                       "Count(*) From PlanItemGroup Where Project = :Project And PlanID = :PlanID And SectionID = "
                       ":SectionID And Coalesce(IsRemovedArea, 0) <> 1), (Select Coalesce(Sum(ID), 0) From "
                       "PlanItemGroup Where Project = :Project And PlanID = :PlanID And SectionID = :SectionID And "
                       "Coalesce(IsRemovedArea, 0) <> 1) From RDB$DATABASE"),
        scope());
    if (!q.next())
        return false;
    // Which rows there are, first: the cheap look that finds new and deleted objects.
    const auto members = [](Dataset &ds) {
        // Example: list IDs 4, 7 and 9 give (3, 20). A row 12 added elsewhere makes the database
        // give (4, 32), so the difference shows.
        std::pair<int, qint64> m{0, 0};
        const int keep = ds.recNo();
        for (bool row = ds.first(); row; row = ds.next()) {
            ++m.first;
            m.second += ds.asInt(QStringLiteral("ID"));
        }
        // The current row is restored only when there was one, since a negative recNo means no
        // current row.
        if (keep >= 0)
            ds.setRecNo(keep);
        return m;
    };
    const auto items = members(qryDetail);
    const auto groups = members(qryItemGroup);
    if (items.first != q.value(0).toInt() || items.second != q.value(1).toLongLong() ||
        groups.first != q.value(2).toInt() || groups.second != q.value(3).toLongLong())
        return true;

    // The same rows: then what they hold (a description, cost, colour or quantity another seat
    // changed). A group quantity this seat wrote by statement counts as written, since its list
    // is not read again for it.
    const auto differs = [this](Dataset &ds, const char *columns, const QString &table, const QString &more,
                                bool writtenQty) {
        const QStringList fields = contentFields(columns);
        // The database rows become one string each, keyed by ID. A list row whose ID is missing
        // there compares with an empty string and so differs.
        QHash<int, QString> stored;
        QSqlQuery rows = Db::exec(QStringLiteral("Select %1 From %2 Where Project = :Project And PlanID = :PlanID "
                                                 "And SectionID = :SectionID%3")
                                      .arg(QLatin1String(columns), table, more),
                                  scope());
        while (rows.next()) {
            QString content;
            for (int i = 0; i < fields.size(); ++i)
                content += contentOf(fields[i], rows.value(i)) + QLatin1Char('|');
            stored.insert(rows.value(0).toInt(), content);
        }
        bool different = false;
        const int keep = ds.recNo();
        // The loop stops at the first row that differs.
        for (bool row = ds.first(); row && !different; row = ds.next()) {
            const int id = ds.asInt(QStringLiteral("ID"));
            QString content;
            for (const QString &f : fields) {
                QVariant v = ds.value(f);
                // A group quantity this seat wrote by statement stands in for the list's older
                // value.
                if (writtenQty && f == QLatin1String("QTY") && m_writtenQty.contains(id))
                    v = m_writtenQty.value(id).toVariant();
                content += contentOf(f, v) + QLatin1Char('|');
            }
            different = stored.value(id) != content;
        }
        if (keep >= 0)
            ds.setRecNo(keep);
        return different;
    };
    // Groups get the same filter as the list's own, so cut-out rows are compared on neither side.
    return differs(qryDetail, kItemContent, QStringLiteral("PlanItem"), QString(), false) ||
           differs(qryItemGroup, kGroupContent, QStringLiteral("PlanItemGroup"),
                   QStringLiteral(" And Coalesce(IsRemovedArea, 0) <> 1"), true);
}

void TdmPlan::CloseAll()
{
    // Lists are closed children first. Each close fires its beforeClose hook, which commits
    // anything still cached.
    for (Dataset *ds : {&qryDetailAss, &qryItemGroup, &qryDetail, &qrySection, &qryPlan, &qryHeader})
        ds->close();
    FProject.clear();
    // FPlanID becomes -1 here, while the Select methods use 0 for a project with no plans.
    FPlanID = -1;
    FPlanSectionID = 0;
    m_writtenQty.clear();
}
