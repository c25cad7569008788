#pragma once

#include <QLineEdit>
#include <QPointer>

#include "Dataset.h"

// An edit box bound to one field of a dataset's current row: it shows the field (the edit buffer
// while the row is edited or inserted), and typing puts the dataset into edit mode and writes the
// text into the buffer, where the next post takes it. Empty text is stored as NULL.
class DbFieldEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit DbFieldEdit(QWidget *parent = nullptr);

    void setField(Dataset *dataset, const QString &field);
    Dataset *dataset() const { return m_dataset; }
    const QString &field() const { return m_field; }

    // Shows the field's value again.
    void refresh();
    // Shows every bound field under `root` again: a new row gets its defaults after the dataset
    // has announced the insert.
    static void refreshAll(QWidget *root);

private:
    void typed(const QString &text);

    QPointer<Dataset> m_dataset;
    QString m_field;
    bool m_writing = false;
    QList<QMetaObject::Connection> m_connections;
};
