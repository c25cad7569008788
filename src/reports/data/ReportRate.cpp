/*
 * Computes a unit rate as cost over quantity and adds it as one trailing column over any table
 * model. TRateModel passes every other column, role and header to the source, mirrors the source's
 * row insertions and removals, turns resets and layout changes into a full reset, and relays lazy
 * fetching, so a report engine reads it as the source with one more field. The rate column is the
 * one whose index equals the source's column count.
 */
#include "ReportRate.h"

#include "ReportNumber.h"

QVariant UnitRate(const QVariant &extendedCost, const QVariant &qty)
{
    // Both values must parse; a null or non-numeric cost or quantity gives a null result.
    bool costOk = false, qtyOk = false;
    const ReportNumber cost = ReportNumber::fromVariant(extendedCost, &costOk);
    const ReportNumber quantity = ReportNumber::fromVariant(qty, &qtyOk);
    if (!costOk || !qtyOk)
        return QVariant();
    // dividedBy yields no value where no rate exists, such as a zero quantity; otherwise the
    // four-place rate is handed over as text.
    const std::optional<ReportNumber> rate = cost.dividedBy(quantity, 4);
    return rate ? QVariant(rate->toString()) : QVariant();
}

TRateModel::TRateModel(QAbstractItemModel *source, QObject *parent) : QAbstractTableModel(parent), m_source(source)
{
    // Any change of the source is a new set of rows here.
    const auto reset = [this] {
        beginResetModel();
        endResetModel();
    };
    // Resets and layout changes can move any row, so they are passed on as a full reset rather
    // than tracked.
    connect(source, &QAbstractItemModel::modelReset, this, reset);
    connect(source, &QAbstractItemModel::layoutChanged, this, reset);
    // Inserted and removed ranges are forwarded unchanged at the top level, so views stay in step
    // without a reset.
    connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex &, int first, int last) { beginInsertRows(QModelIndex(), first, last); });
    connect(source, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int first, int last) { beginRemoveRows(QModelIndex(), first, last); });
    connect(source, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
    // A change to any source cell repaints its whole row range here, the rate column included,
    // since the rate is derived from COST and QTY.
    connect(source, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from, const QModelIndex &to) {
        emit dataChanged(index(from.row(), 0), index(to.row(), columnCount() - 1));
    });
}

int TRateModel::rowCount(const QModelIndex &parent) const
{
    // m_source is a QPointer, so once the source is destroyed this model reports no rows and no
    // columns.
    return parent.isValid() || !m_source ? 0 : m_source->rowCount();
}

int TRateModel::columnCount(const QModelIndex &parent) const
{
    // One more than the source for the RATE column.
    return parent.isValid() || !m_source ? 0 : m_source->columnCount() + 1;
}

int TRateModel::sourceColumn(const char *field) const
{
    // Matches the field-name header first, falling back to the display header, without regard to
    // case; the first match wins and -1 means none. It scans every column on each rate cell read.
    for (int c = 0; c < m_source->columnCount(); ++c) {
        QString name = m_source->headerData(c, Qt::Horizontal, FieldNameRole).toString();
        if (name.isEmpty())
            name = m_source->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        if (name.compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

QVariant TRateModel::data(const QModelIndex &index, int role) const
{
    if (!m_source || !index.isValid())
        return QVariant();
    if (!isRateColumn(index.column()))
        return m_source->data(m_source->index(index.row(), index.column()), role);
    // The rate column answers only display and edit roles, plus right alignment.
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return role == Qt::TextAlignmentRole ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    const int cost = sourceColumn("COST");
    const int qty = sourceColumn("QTY");
    // Without a COST or QTY column the rate is null.
    if (cost < 0 || qty < 0)
        return QVariant();
    // EditRole gives the raw source values rather than display-formatted text.
    return UnitRate(m_source->data(m_source->index(index.row(), cost), Qt::EditRole),
                    m_source->data(m_source->index(index.row(), qty), Qt::EditRole));
}

QVariant TRateModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!m_source)
        return QVariant();
    // RATE is the name templates match; Rate is the visible heading.
    if (orientation == Qt::Horizontal && isRateColumn(section))
        return role == FieldNameRole ? QVariant(QStringLiteral("RATE"))
                                     : (role == Qt::DisplayRole ? QVariant(QStringLiteral("Rate")) : QVariant());
    return m_source->headerData(section, orientation, role);
}

bool TRateModel::canFetchMore(const QModelIndex &parent) const
{
    // Only the top level is fetched, following the source's own lazy reading.
    return !parent.isValid() && m_source && m_source->canFetchMore(QModelIndex());
}

void TRateModel::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid() && m_source)
        m_source->fetchMore(QModelIndex());
}
