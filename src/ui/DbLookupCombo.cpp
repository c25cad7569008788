/*
 * Fills a combo box from two fields of a Dataset, the text from one and the item data from the
 * other, and refills it whenever the dataset resets or its rows change. reload saves the current
 * key before the refill and restores it with setKeyValue afterwards; natural order sorts the
 * entries with naturalCompare before they are added. m_loading stops a refill from starting
 * another while the dataset is fetching rows.
 */
#include "DbLookupCombo.h"

#include "Dataset.h"

#include <algorithm>

namespace
{

// Runs of digits compare by their value, the rest as text without case: "Page 2" < "page 10".
int naturalCompare(const QString &a, const QString &b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        // Both positions start a digit run: each run is taken whole and compared as a number.
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            // Leading zeros do not make a number larger.
            QStringView da = QStringView(a).mid(i, ei - i), db = QStringView(b).mid(j, ej - j);
            while (da.size() > 1 && da.front() == u'0')
                da = da.mid(1);
            while (db.size() > 1 && db.front() == u'0')
                db = db.mid(1);
            // With leading zeros stripped, the longer run is the larger number, so "10" beats "9";
            // equal lengths compare digit by digit, so "007" and "7" are equal and the scan goes
            // on after them.
            if (da.size() != db.size())
                return da.size() < db.size() ? -1 : 1;
            if (const int c = da.compare(db); c != 0)
                return c;
            i = ei;
            j = ej;
            continue;
        }
        // Other characters compare one at a time ignoring case: "Page 2" against "page 10" matches
        // "Page " and then compares 2 with 10 as numbers, giving -1.
        const int c = QStringView(a).mid(i, 1).compare(QStringView(b).mid(j, 1), Qt::CaseInsensitive);
        if (c != 0)
            return c;
        ++i;
        ++j;
    }
    // When one string runs out first, it sorts first: "Page" comes before "Page 1".
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    return 0;
}

} // namespace

DbLookupCombo::DbLookupCombo(QWidget *parent) : QComboBox(parent)
{
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(16);
    // activated is emitted only for a choice the user makes, not for setCurrentIndex.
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
    // Signals stay blocked while the list is cleared, refilled and its key restored, so the refill
    // emits no index-change signals.
    const QSignalBlocker block(this);
    clear();
    Dataset *ds = m_dataset;
    if (ds && ds->isOpen()) {
        // Plans and sections are few; the list shows them all.
        while (ds->canFetchMore())
            ds->fetchMore();
        const int keyColumn = ds->columnOfField(m_keyField);
        const int listColumn = ds->columnOfField(m_listField);
        // If either field is not a column, the list stays empty and the kept key finds no entry.
        if (keyColumn >= 0 && listColumn >= 0) {
            QList<std::pair<QString, QVariant>> entries;
            for (int r = 0; r < ds->rowCount(); ++r)
                entries.append({ds->data(ds->index(r, listColumn), Qt::DisplayRole).toString(),
                                ds->data(ds->index(r, keyColumn), Qt::EditRole)});
            // stable_sort keeps the dataset's order among names that compare equal, such as "A07"
            // and "a7".
            if (m_natural)
                std::stable_sort(entries.begin(), entries.end(),
                                 [](const auto &a, const auto &b) { return naturalCompare(a.first, b.first) < 0; });
            for (const auto &[text, key] : entries)
                addItem(text, key);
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
    // An invalid or null key, as clearValue passes, leaves index -1 so nothing is shown.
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

void DbLookupCombo::setNaturalOrder(bool on)
{
    // Choosing the order already set does not reload.
    if (m_natural == on)
        return;
    m_natural = on;
    reload();
}
