/*
 * Holds the take-off's current item and its editable fields, and copies the values out of the part
 * or assembly list at the moment of the pick. pickPart and pickAssembly read the current row of
 * the lists in the shared TDataModuleData, fill the fields, set the enabled flags, then emit
 * changed and picked. setUseDbItem resets the selection, and editDesc guards the description while
 * nothing is picked. SaveCost and SaveTime write back through saveField only while a part is the
 * selection. itemSource and StoreKitComponents hand out the remembered values rather than the
 * lists' current rows.
 */
#include "CatalogueItemPicker.h"

#include "Db.h"
#include "Prompts.h"
#include "TDataModuleData.h"

const QString CatalogueItemPicker::kNoItemSelected = QStringLiteral("No database item selected");

CatalogueItemPicker::CatalogueItemPicker(TDataModuleData &data, QObject *parent) : QObject(parent), m_data(data) {}

bool CatalogueItemPicker::pickPart()
{
    Dataset &p = m_data.qryPart;
    // A negative recNo() is taken as no current row; nothing changes and no signal is sent.
    if (!p.isOpen() || p.recNo() < 0)
        return false;
    // Posts any open edit of the row before its fields are read.
    p.post();
    m_grid = TSelectedGrid::Part;
    m_useDbItem = true;
    m_partUN = p.asString(QStringLiteral("UN"));
    m_partManDesc = p.asString(QStringLiteral("MANDESC"));
    m_partCatalogue = p.asString(QStringLiteral("CATALOGUE"));
    m_partDescription = p.asString(QStringLiteral("DESCRIPTION"));
    // For example, MANDESC "ABC", CATALOGUE "X1" and DESCRIPTION "Socket" give "ABC X1 Socket"; an
    // empty field still leaves its space.
    m_desc = m_partManDesc + QLatin1Char(' ') + m_partCatalogue + QLatin1Char(' ') + m_partDescription;
    m_time = p.asDecimal(QStringLiteral("FIT1"));
    m_cost = p.asDecimal(QStringLiteral("NET2"));
    m_uom = p.asString(QStringLiteral("TOM"));
    // A part's cost, time and unit are its own again, after an assembly's were locked.
    m_timeEnabled = m_costEnabled = m_uomEnabled = m_saveCostEnabled = true;
    emit changed();
    emit picked();
    return true;
}

bool CatalogueItemPicker::pickNewPart(Decimal cost, Decimal time, const QString &uom)
{
    // pickPart does the reading and signalling, so changed is emitted twice and picked once. Time
    // stays editable and Save Cost stays enabled, while cost and unit are locked.
    if (!pickPart())
        return false;
    m_cost = cost;
    m_time = time;
    m_uom = uom;
    m_costEnabled = m_uomEnabled = false;
    emit changed();
    return true;
}

bool CatalogueItemPicker::pickAssembly()
{
    Dataset &a = m_data.qryAss;
    if (!a.isOpen() || a.recNo() < 0)
        return false;
    // Every value is read, and the totals are computed, before any member changes. If reading the
    // lines or KitTotals throws, the previous pick stays whole.
    const int id = a.asInt(QStringLiteral("ID"));
    const QString name = a.asString(QStringLiteral("NAME"));
    const QString uom = a.asString(QStringLiteral("UOM"));
    const QList<TKitLine> lines = m_data.AssemblyLines();
    // PartNet2 runs one query per line whose Qty is above 0.
    const TKitTotals totals = KitTotals(lines, PartNet2);

    m_grid = TSelectedGrid::Assembly;
    m_useDbItem = true;
    m_assemblyID = id;
    m_assemblyName = name;
    // Kept for StoreKitComponents, so the stored kit matches what was totalled here.
    m_lines = lines;
    m_desc = name;
    m_uom = uom;
    m_time = totals.Time;
    m_cost = totals.Cost;
    // An assembly's cost and time come from its parts.
    m_timeEnabled = m_costEnabled = m_uomEnabled = m_saveCostEnabled = false;
    emit changed();
    emit picked();
    return true;
}

void CatalogueItemPicker::setUseDbItem(bool checked)
{
    m_useDbItem = checked;
    // Clearing the box ends the current item; ticking it starts without one.
    m_grid = TSelectedGrid::NoGridSelected;
    m_costEnabled = m_timeEnabled = m_uomEnabled = m_saveCostEnabled = true;
    // Ticked keeps the old time, cost and unit. Cleared zeroes time and cost but keeps the unit.
    // In both cases the remembered part and assembly fields are left as they were.
    if (checked) {
        m_desc = kNoItemSelected;
    } else {
        m_time = Decimal();
        m_cost = Decimal();
        m_desc.clear();
    }
    emit changed();
}

bool CatalogueItemPicker::editDesc(const QString &text)
{
    // The no-item text itself is accepted, so putting it back does not trigger the refusal again.
    if (m_useDbItem && m_grid == TSelectedGrid::NoGridSelected && text != kNoItemSelected) {
        prompts().information(QStringLiteral("Unable to edit a database item that has not been selected yet!"));
        m_desc = kNoItemSelected;
        emit changed();
        return false;
    }
    // No changed is emitted here because the text came from the field itself.
    m_desc = text;
    return true;
}

void CatalogueItemPicker::setCost(Decimal cost)
{
    // The setters emit no signal and do not check the enabled flags.
    m_cost = cost;
}

void CatalogueItemPicker::setTime(Decimal time)
{
    m_time = time;
}

void CatalogueItemPicker::setUom(const QString &uom)
{
    m_uom = uom;
}

void CatalogueItemPicker::saveField(const QString &question, const QString &sql, const QString &param, Decimal value)
{
    // Returns silently after an assembly pick, before any pick, or with Use db Item cleared.
    if (!m_useDbItem || m_grid != TSelectedGrid::Part)
        return;
    if (!prompts().yes(question))
        return;
    try {
        // The row is found by m_partUN from the pick, so the write reaches the picked part even if
        // the grid has moved since.
        Db::writeStep([&] { Db::exec(sql, {{param, value.toVariant()}, {QStringLiteral("UN"), m_partUN}}); });
    } catch (const AppError &) {
        // Rolled back; the catalogue keeps its value.
        return;
    }
    // The parts grid shows the saved value.
    Dataset &p = m_data.qryPart;
    // A list with cached changes is not refreshed, so edits not yet written are kept. A refresh
    // failure is ignored because the write has already succeeded.
    if (p.isOpen() && !p.hasCachedChanges()) {
        try {
            p.refresh();
        } catch (const AppError &) {
        }
    }
}

void CatalogueItemPicker::SaveCost()
{
    // m_cost is the current value, including any cost the user typed after the pick.
    saveField(QStringLiteral("Edit the default Cost for this item in the Database?"),
              QStringLiteral("Update Part Set Net2 = :Net2 Where UN = :UN"), QStringLiteral("Net2"), m_cost);
}

void CatalogueItemPicker::SaveTime()
{
    saveField(QStringLiteral("Edit the default Time for this item in the Database?"),
              QStringLiteral("Update Part Set Fit1 = :Fit1 Where UN = :UN"), QStringLiteral("Fit1"), m_time);
}

TItemSource CatalogueItemPicker::itemSource() const
{
    TItemSource s;
    s.useDbItem = m_useDbItem;
    s.grid = m_grid;
    s.descText = m_desc;
    s.partManDesc = m_partManDesc;
    s.partCatalogue = m_partCatalogue;
    s.partDescription = m_partDescription;
    s.partUN = m_partUN;
    s.assemblyName = m_assemblyName;
    s.assemblyID = m_assemblyID;
    return s;
}

int CatalogueItemPicker::StoreKitComponents(TdmPlan &plan, int kit, int kitId, int itemId, int objId,
                                            const Decimal &planQty) const
{
    // A kit value other than 1, or a kitId of 0 or below, stores nothing and returns 0.
    if (kit != 1 || kitId <= 0)
        return 0;
    // The picked kit's lines as they were when it was picked; any other kit as stored.
    const QList<TKitLine> lines = kitId == m_assemblyID ? m_lines : StoredKitLines(kitId);
    return StorePlanAssRows(plan, lines, itemId, objId, planQty);
}
