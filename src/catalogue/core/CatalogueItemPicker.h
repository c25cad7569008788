#pragma once

#include "Decimal.h"
#include "ItemAttributes.h"
#include "KitTotals.h"

#include <QObject>
#include <QString>

class TDataModuleData;
class TdmPlan;

// The take-off's current database item: the Insert fields (Use db Item, Desc, Cost, Time,
// Uom), where the item was picked from, and the picked part or assembly itself. The measuring
// tools read it through itemSource() and store a kit's components with StoreKitComponents.
//
// The picked part or assembly is remembered at the pick, so a later search or a move in the
// catalogue grids cannot hand the next measurement another item's number or components.
class CatalogueItemPicker : public QObject
{
    Q_OBJECT
public:
    static const QString kNoItemSelected; // "No database item selected"

    explicit CatalogueItemPicker(TDataModuleData &data, QObject *parent = nullptr);

    bool useDbItem() const { return m_useDbItem; }
    TSelectedGrid selectedGrid() const { return m_grid; }
    const QString &desc() const { return m_desc; }
    Decimal cost() const { return m_cost; }
    Decimal time() const { return m_time; }
    const QString &uom() const { return m_uom; }
    bool costEnabled() const { return m_costEnabled; }
    bool timeEnabled() const { return m_timeEnabled; }
    bool uomEnabled() const { return m_uomEnabled; }
    // Save Cost has nothing to save after an assembly.
    bool saveCostEnabled() const { return m_saveCostEnabled; }

    // The picked part (valid after a part pick) and assembly (after an assembly pick).
    const QString &partUN() const { return m_partUN; }
    int assemblyID() const { return m_assemblyID; }
    const QList<TKitLine> &assemblyLines() const { return m_lines; }

    // Double-click or Enter in the parts grid: the current part of the part list. False when
    // the list has no current row.
    bool pickPart();
    // A part just created from the take-off, current in the part list: picked with the cost,
    // time and unit it was created with, its cost and unit locked as created.
    bool pickNewPart(Decimal cost, Decimal time, const QString &uom);
    // Double-click in the assembly grid: the current assembly with its lines as the list holds
    // them now, edits not written included.
    bool pickAssembly();

    // The Use db Item box was clicked.
    void setUseDbItem(bool checked);
    // The user typed in Desc. Before a pick, with Use db Item ticked, only the "no item" text
    // is accepted: anything else is refused with a message and put back (returns false).
    bool editDesc(const QString &text);
    // The user typed a cost, time or unit.
    void setCost(Decimal cost);
    void setTime(Decimal time);
    void setUom(const QString &uom);

    // Write the Cost or Time field back to the picked part, after asking. Only for a part
    // picked with Use db Item ticked; a refused write is rolled back silently.
    void SaveCost();
    void SaveTime();

    // What the next measured item takes from the catalogue.
    TItemSource itemSource() const;
    // A measured item with a kit (Kit 1, KitID > 0) stores one PlanAss row per component
    // whose quantity is not 0. Returns the number of rows stored.
    int StoreKitComponents(TdmPlan &plan, int kit, int kitId, int itemId, int objId, const Decimal &planQty) const;

signals:
    // Any field or enabled state changed: the window shows the new values.
    void changed();
    // A part or an assembly was picked: the window shows the "Plan" page.
    void picked();

private:
    void saveField(const QString &question, const QString &sql, const QString &param, Decimal value);

    TDataModuleData &m_data;
    bool m_useDbItem = true;
    TSelectedGrid m_grid = TSelectedGrid::NoGridSelected;
    QString m_desc = kNoItemSelected;
    Decimal m_cost;
    Decimal m_time;
    QString m_uom = QStringLiteral("Each");
    bool m_costEnabled = true;
    bool m_timeEnabled = true;
    bool m_uomEnabled = true;
    bool m_saveCostEnabled = true;

    QString m_partUN, m_partManDesc, m_partCatalogue, m_partDescription;
    int m_assemblyID = 0;
    QString m_assemblyName;
    QList<TKitLine> m_lines;
};
