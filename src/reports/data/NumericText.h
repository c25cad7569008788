#pragma once

#include "Decimal.h"

#include <QIdentityProxyModel>
#include <QSet>
#include <QVariant>

// The database driver hands scaled decimals over as the text of a double, so a small value can
// arrive as "1e-04" or "9.999e-05", which neither Decimal nor the report engine reads as a
// number. These put such text back into plain decimal notation.

// A decimal read from the database, exponent notation included (rounded to four places).
Decimal decimalOf(const QVariant &value);

// Plain decimal text for a numeric value in exponent notation; other values unchanged.
QVariant plainNumber(const QVariant &value);

// A view of a dataset whose named numeric fields (the header's Qt::UserRole + 1 names, any
// case) always read as plain decimal text.
class TPlainNumberModel : public QIdentityProxyModel
{
    Q_OBJECT
public:
    TPlainNumberModel(const QStringList &fields, QObject *parent = nullptr);
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QSet<QString> m_fields; // upper case
};
