#include "DbLookupCombo.h"

#include "Dataset.h"

DbLookupCombo::DbLookupCombo(QWidget *parent) : QComboBox(parent)
{
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(16);
    connect(this, &QComboBox::activated, this, [this] { emit closeUp(); });
}

void DbLookupCombo::setSource(Dataset *dataset, const QString &keyField, const QString &listField)
{
    for (const auto &c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_dataset = dataset;
    m_keyField = keyField;
    m_listField = listField;
    if (dataset) {
        auto changed = [this] { reload(); };
        m_connections << connect(dataset, &QAbstractItemModel::modelReset, this, changed)
                      << connect(dataset, &QAbstractItemModel::rowsInserted, this, changed)
                      << connect(dataset, &QAbstractItemModel::rowsRemoved, this, changed)
                      << connect(dataset, &QAbstractItemModel::dataChanged, this, changed);
    }
    reload();
}

void DbLookupCombo::reload()
{
    if (m_loading)
        return;
    m_loading = true;
    const QVariant kept = keyValue();
    const QSignalBlocker block(this);
    clear();
    Dataset *ds = m_dataset;
    if (ds && ds->isOpen()) {
        // Plans and sections are few; the list shows them all.
        while (ds->canFetchMore())
            ds->fetchMore();
        const int keyColumn = ds->columnOfField(m_keyField);
        const int listColumn = ds->columnOfField(m_listField);
        if (keyColumn >= 0 && listColumn >= 0) {
            for (int r = 0; r < ds->rowCount(); ++r) {
                addItem(ds->data(ds->index(r, listColumn), Qt::DisplayRole).toString(),
                        ds->data(ds->index(r, keyColumn), Qt::EditRole));
            }
        }
    }
    setKeyValue(kept);
    m_loading = false;
}

QVariant DbLookupCombo::keyValue() const
{
    return currentIndex() >= 0 ? currentData() : QVariant();
}

void DbLookupCombo::setKeyValue(const QVariant &key)
{
    int index = -1;
    if (key.isValid() && !key.isNull()) {
        for (int i = 0; i < count(); ++i) {
            // Keys compare by value: the database may hand back a wider integer type.
            if (itemData(i).toString() == key.toString()) {
                index = i;
                break;
            }
        }
    }
    setCurrentIndex(index);
}
