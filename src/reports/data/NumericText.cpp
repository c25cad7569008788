/*
 * Rewrites numbers that arrive as exponent text into plain decimal text, both for direct
 * conversion to Decimal and, through a proxy model, for named columns of a table.
 */
#include "NumericText.h"

namespace
{

bool isExponentText(const QVariant &v)
{
    if (v.typeId() != QMetaType::QString)
        return false;
    const QString s = v.toString();
    return s.contains(QLatin1Char('e')) || s.contains(QLatin1Char('E'));
}

} // namespace

Decimal decimalOf(const QVariant &value)
{
    return Decimal::fromVariant(plainNumber(value));
}

QVariant plainNumber(const QVariant &value)
{
    if (!isExponentText(value))
        return value;
    bool ok = false;
    const double d = value.toString().toDouble(&ok);
    if (!ok)
        return value;
    // The driver's text carries at most 17 significant digits; eight places hold every product
    // of two four-place decimals.
    QString s = QString::number(d, 'f', 8);
    // "1.5E-5" prints as 0.00001500 and loses its trailing zeros to give 0.000015; "-1E-10" rounds
    // to -0.00000000, loses its zeros and point, and becomes "0".
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

TPlainNumberModel::TPlainNumberModel(const QStringList &fields, QObject *parent) : QIdentityProxyModel(parent)
{
    for (const QString &f : fields)
        m_fields.insert(f.toUpper());
}

QVariant TPlainNumberModel::data(const QModelIndex &index, int role) const
{
    const QVariant v = QIdentityProxyModel::data(index, role);
    // Only edit-role values of listed fields are rewritten; the field name comes from the header's
    // UserRole + 1 data and is compared upper-cased, as the constructor stored the names.
    if (role != Qt::EditRole || !index.isValid())
        return v;
    const QString field = headerData(index.column(), Qt::Horizontal, Qt::UserRole + 1).toString().toUpper();
    return m_fields.contains(field) ? plainNumber(v) : v;
}
