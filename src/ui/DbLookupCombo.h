#pragma once

#include <QComboBox>
#include <QPointer>
#include <QVariant>

#include "Dataset.h"

// A pick list over a dataset: shows one field of every row and is keyed by another (a plan
// selector lists the plans by DESCRIPTION and is keyed by ID). It follows the dataset as it is
// opened, re-read or closed, keeping the chosen key where that row still exists. Both fields
// must be columns of the dataset's grid model.
class DbLookupCombo : public QComboBox
{
    Q_OBJECT
public:
    explicit DbLookupCombo(QWidget *parent = nullptr);

    void setSource(Dataset *dataset, const QString &keyField, const QString &listField);
    Dataset *dataset() const { return m_dataset; }

    // The key of the shown entry; invalid when none is shown.
    QVariant keyValue() const;
    // Shows the entry with this key; shows nothing when there is none.
    void setKeyValue(const QVariant &key);
    void clearValue() { setKeyValue(QVariant()); }

    // Reads the list from the dataset again.
    void reload();
    // Lists the entries in the order a person reads numbered names ("Page 2" before "Page 10"),
    // whatever the dataset's order.
    void setNaturalOrder(bool on);

signals:
    // The user chose an entry from the list.
    void closeUp();

private:
    QPointer<Dataset> m_dataset;
    QString m_keyField;
    QString m_listField;
    bool m_loading = false;
    bool m_natural = false;
    QList<QMetaObject::Connection> m_connections;
};
