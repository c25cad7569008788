/*
 * An in-memory table model holding the detailed materials rows for the report engine and grids.
 * setRows numbers the rows in the order given, cuts texts to the field widths and stably sorts
 * them by description, all under one model reset. data serves decimals rounded for display and at
 * full scale for editing, working out the rate from cost and quantity on each read. open and close
 * only track a flag, and close also empties the rows.
 */
#include "TReportTable.h"

#include "ReportRate.h"

#include <algorithm>

TReportTable::TReportTable(QObject *parent) : QAbstractTableModel(parent)
{
    setObjectName(QStringLiteral("mtblReport"));
}

QString TReportTable::fieldName(int column)
{
    // The field names templates use; any column outside the enum gives an empty name.
    switch (column) {
    case colIndex:
        return QStringLiteral("Index");
    case colQty:
        return QStringLiteral("Qty");
    case colDescription:
        return QStringLiteral("Description");
    case colFit:
        return QStringLiteral("Fit");
    case colCost:
        return QStringLiteral("Cost");
    case colUN:
        return QStringLiteral("UN");
    case colUOM:
        return QStringLiteral("UOM");
    case colRate:
        return QStringLiteral("Rate");
    default:
        return QString();
    }
}

void TReportTable::open()
{
    m_open = true;
}

void TReportTable::close()
{
    // Emptied before the flag is cleared, so views see the reset while the table is still open.
    setRows({});
    m_open = false;
}

void TReportTable::setRows(std::vector<TReportRow> rows)
{
    beginResetModel();
    int index = 0;
    for (TReportRow &r : rows) {
        // Numbered before sorting, so Index keeps the order the rows came in. Example: "b", "A",
        // "a" get 1, 2, 3 and sort to A(2), a(3), b(1), the stable sort keeping equal descriptions
        // in Index order.
        r.Index = ++index;
        r.Description.truncate(kDescriptionLength);
        r.UN.truncate(kUNLength);
        r.UOM.truncate(kUOMLength);
    }
    std::stable_sort(rows.begin(), rows.end(), [](const TReportRow &a, const TReportRow &b) {
        return a.Description.compare(b.Description, Qt::CaseInsensitive) < 0;
    });
    m_rows = std::move(rows);
    endResetModel();
}

int TReportTable::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TReportTable::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TReportTable::data(const QModelIndex &index, int role) const
{
    // Out-of-range rows give null rather than reading past the vector.
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return QVariant();
    const TReportRow &r = m_rows[size_t(index.row())];
    const bool display = role == Qt::DisplayRole;
    // Besides display and edit, only alignment is answered, right-aligned for the number columns.
    if (!display && role != Qt::EditRole) {
        if (role == Qt::TextAlignmentRole && (index.column() == colQty || index.column() == colFit ||
                                              index.column() == colCost || index.column() == colIndex ||
                                              index.column() == colRate))
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    }
    switch (index.column()) {
    case colIndex:
        return r.Index;
    case colQty:
        // Display shows two places; edit gives full scale, so totals in a report are exact.
        return r.Qty.toString(display ? 2 : Decimal::kScale);
    case colDescription:
        return r.Description;
    case colFit:
        return r.Fit.toString(display ? 3 : Decimal::kScale);
    case colCost:
        return r.Cost.toString(display ? 3 : Decimal::kScale);
    case colUN:
        return r.UN;
    case colUOM:
        return r.UOM;
    case colRate:
        // The rate uses full-precision cost and quantity text; a zero quantity gives null.
        return UnitRate(r.Cost.toString(), r.Qty.toString());
    default:
        return QVariant();
    }
}

QVariant TReportTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Both roles give the same name; vertical headers fall back to the base class.
    if (role == FieldNameRole || role == Qt::DisplayRole)
        return fieldName(section);
    return QVariant();
}
