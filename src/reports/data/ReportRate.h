#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QVariant>

// The unit rate of a report row: its extended cost over its quantity, exact to four places
// (the places unit costs are stored with). Null when the quantity is 0 or either value is not
// a number.
QVariant UnitRate(const QVariant &extendedCost, const QVariant &qty);

// A report dataset as the cost templates read it: the rows and fields of `source`, and one
// more field, RATE, the unit rate of each row from its COST and QTY. It follows the source's
// rows as they are read.
class TRateModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int FieldNameRole = Qt::UserRole + 1;

    explicit TRateModel(QAbstractItemModel *source, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    int sourceColumn(const char *field) const;
    bool isRateColumn(int column) const { return m_source && column == m_source->columnCount(); }

    QPointer<QAbstractItemModel> m_source;
};
