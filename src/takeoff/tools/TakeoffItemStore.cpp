/*
 * Stores one measured item inside a single plan write action: first its PlanItem row, then any kit
 * component rows through the caller's callback, then its group row. After each write it counts the
 * matching rows in the database. If a count is wrong, it throws an AppError that carries the
 * dataset's apply errors, which ends the write action.
 */
#include "TakeoffItemStore.h"

#include "AppError.h"
#include "Db.h"
#include "TdmPlan.h"

namespace
{

int countOf(const QString &sql, const QVariantMap &params)
{
    return Db::scalar(sql, params).toInt();
}

// A dataset whose write was refused rolls back; the refusal is then only in its apply errors,
// and the row is not in the table.
[[noreturn]] void refused(const Dataset &ds)
{
    // With no apply errors recorded, a generic message is thrown instead.
    const QStringList errors = ds.lastApplyErrors();
    throw AppError(errors.isEmpty() ? QStringLiteral("The take-off item could not be stored.")
                                    : errors.join(QLatin1Char('\n')));
}

} // namespace

void StoreTakeoffItem(TdmPlan &plan, const TPlanItemData &item, const std::function<int()> &kitRows)
{
    // A negative FPlanSectionID is looked up as section 0.
    const QVariantMap p{{QStringLiteral("Project"), plan.FProject},
                        {QStringLiteral("PlanID"), plan.FPlanID},
                        {QStringLiteral("SectionID"), plan.FPlanSectionID < 0 ? 0 : plan.FPlanSectionID},
                        {QStringLiteral("ID"), item.ID}};
    plan.WriteAction([&] {
        plan.AddPlanItem(item);
        if (countOf(QStringLiteral("Select Count(*) From PlanItem Where Project = :Project And PlanID = :PlanID And "
                                   "SectionID = :SectionID And ID = :ID"),
                    p) != 1)
            refused(plan.qryDetail);

        // The PlanAss count must equal exactly what kitRows reports: if it returns 3 but only 2
        // rows match, the item is refused.
        if (item.Kit == 1 && item.KitID > 0 && kitRows) {
            const int added = kitRows();
            if (countOf(QStringLiteral("Select Count(*) From PlanAss Where Project = :Project And PlanID = :PlanID "
                                       "And SectionID = :SectionID And ItemID = :ID"),
                        p) != added)
                refused(plan.qryDetailAss);
        }

        // A MultiLineID of 1 or more marks a path or area. Its group row is found by ObjID alone,
        // so a row from an earlier segment satisfies the "< 1" check.
        const int multiLine = item.MultiLineID >= 1 ? 1 : 0;
        plan.AddPlanItemGroup(multiLine, item.Description, item.UN, item.ID, item.MultiLineID, item.KitID,
                              item.ShapeType, item.Qty, item.Cost, item.Fit, item.IsRemovedArea, item.ParentID,
                              item.UOM);
        QVariantMap g = p;
        g.insert(QStringLiteral("ObjID"), item.MultiLineID);
        const QString groupOf =
            multiLine ? QStringLiteral("ObjID = :ObjID") : QStringLiteral("ItemID = :ID And ObjID = :ObjID");
        if (countOf(QStringLiteral("Select Count(*) From PlanItemGroup Where Project = :Project And PlanID = "
                                   ":PlanID And SectionID = :SectionID And ") +
                        groupOf,
                    g) < 1)
            refused(plan.qryItemGroup);
    });
}
