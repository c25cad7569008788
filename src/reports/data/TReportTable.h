#pragma once

#include "Decimal.h"

#include <QAbstractTableModel>
#include <QString>
#include <vector>

// One row of the detailed materials report.
struct TReportRow {
    int Index = 0; // insertion number, from 1
    Decimal Qty;
    QString Description;
    Decimal Fit;  // extended labour time
    Decimal Cost; // extended material cost
    QString UN;   // empty for free-text items
    QString UOM;
};

// The report memory table (mtblReport): the rows of the detailed materials report, shown in
// Description order. It is the model the report engine and a grid read; field names come from
// the horizontal header's Qt::UserRole + 1, raw values from Qt::EditRole (decimals as exact
// text, so a report prints and totals them digit for digit).
class TReportTable : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Rate is worked out from Cost and Qty: the unit rate the cost templates show.
    enum Column { colIndex, colQty, colDescription, colFit, colCost, colUN, colUOM, colRate, ColumnCount };
    static constexpr int FieldNameRole = Qt::UserRole + 1;
    // Text widths of the table's fields; longer texts are cut.
    static constexpr int kDescriptionLength = 150;
    static constexpr int kUNLength = 13;
    static constexpr int kUOMLength = 10;

    explicit TReportTable(QObject *parent = nullptr);

    static QString fieldName(int column);

    void open();
    void close(); // also empties it
    bool isOpen() const { return m_open; }

    // Replaces the rows. `rows` are in insertion order; Index is numbered from 1 here and the
    // rows are then kept ordered by Description (without regard to case, ties by Index).
    void setRows(std::vector<TReportRow> rows);
    void emptyTable() { setRows({}); }

    int recordCount() const { return int(m_rows.size()); }
    // In Description order.
    const TReportRow &row(int i) const { return m_rows[size_t(i)]; }
    const std::vector<TReportRow> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    bool m_open = false;
    std::vector<TReportRow> m_rows;
};
