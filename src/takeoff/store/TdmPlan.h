#pragma once

#include "Dataset.h"
#include "Db.h"
#include "Decimal.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <cstddef>
#include <functional>

// One take-off element as it is stored in PlanItem.
struct TPlanItemData {
    int ID = 0; // from PlanItem_NO_GEN
    Decimal Qty;
    Decimal Cost;
    Decimal Fit;
    int ItemNo = 0;
    QString Description;
    QString UN;
    int Kit = 0;
    int KitID = 0;
    int ShapeType = 0;
    int Colour = 0;
    double LineWidth = 1;
    int MultiLineID = 0;
    int LineType = 0;
    double LineLength = 0;
    double DropLength = 0;
    double PositionX = 0;
    double PositionY = 0;
    double Width = 0;
    double Height = 0;
    double CaptionX = 0;
    double CaptionY = 0;
    double StartX = 0;
    double StartY = 0;
    double EndX = 0;
    double EndY = 0;
    int IsRemovedArea = 0;
    int ParentID = 0;
    QString UOM;
};

// The area just finished, for the group quantity written when an area ends.
struct TAreaResult {
    Decimal Quantity;           // the area's quantity, depth applied and rounded
    bool CutOut = false;        // the area is cut out of another
    int ParentGroupID = 0;      // the area it is cut from
};

// The plan settings a Plans row holds besides the image.
struct TPlanSaveData {
    int ScreenScale = 100; // zoom percentage
    int Rotation = 0;
    // The factors are written only when both axes are calibrated; otherwise the stored ones stay.
    bool Calibrated = false;
    double CalibrationFactorX = 0;
    double CalibrationFactorY = 0;
    double CalibrationFactorXY = 0;
    bool Resized = false;
    int DrawingScale = -1; // list positions, -1 for none
    int DrawingSize = -1;
    int Dpi = 0;

    // The calibration as the row keeps it: the factors count only when both axes are calibrated.
    bool sameCalibration(const TPlanSaveData &o) const
    {
        return Calibrated == o.Calibrated &&
               (!Calibrated || (CalibrationFactorX == o.CalibrationFactorX &&
                                CalibrationFactorY == o.CalibrationFactorY &&
                                CalibrationFactorXY == o.CalibrationFactorXY));
    }
};

// The take-off data module: the current project, plan and section, and the datasets the main
// window reads and writes the take-off through.
class TdmPlan : public QObject
{
    Q_OBJECT
public:
    explicit TdmPlan(QObject *parent = nullptr);
    ~TdmPlan() override;

    QString FProject;
    int FPlanID = -1;
    int FPlanSectionID = 0;

    Dataset qryHeader{QStringLiteral("qryHeader")};
    Dataset qryPlan{QStringLiteral("qryPlan")};
    Dataset qrySection{QStringLiteral("qrySection")};
    Dataset qryDetail{QStringLiteral("qryDetail")};
    Dataset qryItemGroup{QStringLiteral("qryItemGroup")};
    Dataset qryDetailAss{QStringLiteral("qryDetailAss")};
    Dataset qryDefault{QStringLiteral("qryDefault")};
    Dataset qryPlanSize{QStringLiteral("qryPlanSize")};

    // Opening. Each shows its error text and passes the failure on.
    void SelectHeader(const QString &project);
    void SelectPlans(const QString &project);
    void SelectPlanSections(const QString &project, int planId);
    void SelectPlanItems(const QString &project, int planId, int sectionId);
    void SelectPlanItemGroups(const QString &project, int planId, int sectionId);
    void SelectPlanAss(const QString &project, int planId, int sectionId);
    void SelectDefaults();
    void SelectPlanSizes();

    // The next PlanItem ID from its sequence.
    int GetNextPlanItemID();
    // A new number for a path or area (PlanItem.MULTILINEID, PlanItemGroup.OBJID) from the
    // sequence all seats share: no other seat, on this plan or any other, gets it.
    int GetNextMultiLineID();
    // A component part's unit of measure (empty when the part is gone).
    QString GetPartTOM(const QString &un);

    // Writing.
    void AddPlanItem(const TPlanItemData &item);
    void AddPlanItemGroup(int multiLine, const QString &description, const QString &un, int itemId, int objId,
                          int kitId, int shapeType, const Decimal &qty, const Decimal &cost, const Decimal &fit,
                          int isRemovedArea, int parentId, const QString &uom);
    void AddPlanItemAssDetail(int itemId, int objId, int kitId, const Decimal &qty, const Decimal &fit,
                              const QString &un, const QString &uom, const Decimal &planQty);
    void EditPlanItem(int itemId, const Decimal &qty, const QString &description, const QString &un, int kit,
                      int kitId, const Decimal &fit, const Decimal &cost, const QString &uom);
    // Finishes the quantities of the last object when a measure ends. `area` carries the area
    // just drawn for the "rbArea" tool. A single item of quantity 0 is taken out whole (item,
    // kit rows and group); its ID is returned so its drawn object can go too, else 0.
    int PopulatePlanItemGroups(const QString &tool, const TAreaResult *area = nullptr);
    // The quantity of path or area `objId` (and, for a cut-out, of the area it is cut from) as
    // PopulatePlanItemGroups writes it, without reading the group list again.
    void WriteObjectQuantity(int objId, const QString &tool, const TAreaResult *area = nullptr);
    // Adds `delta` to the quantity of group `groupId` in one statement (a cut-out taken off its
    // area or given back), so that two seats changing one area at once both count; returns the
    // quantity it now holds.
    Decimal AdjustGroupQty(int groupId, const Decimal &delta);
    void DeletePlanItem(int number, const QString &column);       // "ID" or "MultilineID"
    void DeletePlanGroupItems(int number, const QString &column); // "ItemID" or "ObjID"
    void DeletePlanAss(int number, const QString &column);        // "ItemID" or "ObjID"
    // One take-off object whole: a single item by its ID, or a path or area by its number,
    // with its segments, kit rows and group (a cut-out gives its area back).
    void DeleteTakeoffObject(int number, bool multiLine);
    // The area a cut-out (a path or area by its number, else a single item's ID) was cut from;
    // 0 when it is no cut-out.
    int CutOutParent(int number, bool multiLine);
    void DeleteProject(const QString &project);

    // Plans and sections. Each writing step runs in the shared transaction, commits, and rolls
    // back and passes the failure on.
    // A new plan of the open project with its stored image; returns its ID.
    int insertPlan(const QString &description, int screenScale, const QByteArray &image);
    // Hands the stored image's bytes, in order, to the function it is given.
    using ImageStream = std::function<void(const std::function<void(const char *data, size_t n)> &write)>;
    // A new plan with its first section (none when `firstSection` is empty), both or neither;
    // returns the plan's ID. The image goes into the database while `image` makes it, in a
    // transaction of its own on the connection, so the compressed image is never held whole;
    // inside an enclosing writing step it is collected and written in the step's transaction.
    int insertPlan(const QString &description, int screenScale, const ImageStream &image,
                   const QString &firstSection);
    // The stored image of a plan of the open project (empty when it has none).
    QByteArray readPlanImage(int planId);
    // The plan's settings that differ from `stored` (what the row held when this seat read or
    // last wrote it), and its image when `image` is given; the other columns keep what other
    // seats wrote meanwhile. Returns whether anything was written.
    bool savePlan(int planId, const TPlanSaveData &data, const TPlanSaveData &stored, const QByteArray *image);
    void renamePlan(int planId, const QString &description);
    // The plan with its sections, groups, items and assembly rows.
    void deletePlan(int planId);
    // A section of the current plan.
    void insertSection(const QString &description);
    void renameSection(int sectionId, const QString &description);
    // The section of the current plan with its items, groups and assembly rows.
    void deleteSection(int sectionId);
    // Writes new ItemNo values (item ID, number) in one step.
    void renumberItems(const QList<QPair<int, int>> &numbers);

    // Closes every dataset (writing what is left in their caches) and forgets the context.
    void CloseAll();

    // One user action on the take-off, written whole or not at all: whatever `write` adds,
    // changes or deletes through this module (items, kit rows, groups, quantities) lands in
    // one transaction, also when it runs inside another action. On failure the transaction
    // is rolled back, the section's item, group and assembly lists are read again so that
    // they hold what the database holds, and the failure is passed on.
    //
    // `lockGroupId` (a PlanItemGroup ID, 0 for none) is the area a cut-out takes from or gives
    // back to: an action of its own locks that row before anything else, waiting while another
    // seat's action holds it, so two seats cutting from one area follow each other instead of
    // one failing on the other's change.
    template <typename Write> decltype(auto) WriteAction(Write &&write, int lockGroupId = 0)
    {
        const bool outermost = Db::stepDepth() == 0;
        for (int attempt = 1;; ++attempt) {
            try {
                return Db::writeStep([&]() -> decltype(auto) {
                    if (lockGroupId > 0)
                        LockGroup(lockGroupId, outermost);
                    return write();
                });
            } catch (const TGroupBusy &) {
                // Only the lock was tried: nothing of `write` ran yet, so it can run again.
                if (attempt < kLockTries)
                    continue;
                ReloadSectionLists();
                throw AppError(QStringLiteral("Another seat is changing this area at this moment. Please try again."));
            } catch (...) {
                ReloadSectionLists();
                throw;
            }
        }
    }
    // Reads the section's item, group and assembly lists again, dropping unwritten changes.
    void ReloadSectionLists();
    // Whether the database holds other items or objects for the current section than the
    // item and group lists (which rows, and what each holds but its display order): another
    // seat stored, changed or deleted something there since the lists were read.
    bool SectionDiffersFromDatabase();

private:
    // The lock of WriteAction met another seat's change of the row made since this action's
    // transaction began: the action starts again.
    struct TGroupBusy {};
    static constexpr int kLockTries = 50;
    // Locks group `groupId` in the current transaction; a conflict throws TGroupBusy when the
    // lock is the transaction's first statement (`first`), else the engine's error.
    void LockGroup(int groupId, bool first);
    void openDataset(Dataset &ds, const QString &errorText);
    // Opens one of a section's lists with its statement and the section's keys.
    void openInSection(Dataset &ds, const QString &sql, const QString &project, int planId, int sectionId,
                       const QString &errorText);
    void hookCached(Dataset &ds, bool discardEmptyId, bool reread);
    // Deletes the rows of the current project, plan and section whose column equals the number;
    // table and column are this module's own names, never outside input.
    void deleteInScope(const QString &table, const QString &column, int number);
    int sectionForWrite() const { return FPlanSectionID < 0 ? 0 : FPlanSectionID; }
    QVariantMap scope() const;

    // Group quantities (by group ID) this seat wrote by statement since the group list was read.
    QHash<int, Decimal> m_writtenQty;
};
