#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class Dataset;
class DbLookupCombo;
class QLineEdit;
class QWidget;

// Binds editors to fields of a dataset's current row, as the edit pages of the contact windows
// have them: the editors show the current row (or the row being edited), and typing in one
// starts editing the row (a new row when the list is empty) and writes the field.
class ContactFieldLinks : public QObject
{
    Q_OBJECT
public:
    explicit ContactFieldLinks(QObject *parent = nullptr);

    void setDataset(Dataset *dataset);
    Dataset *dataset() const { return m_dataset; }

    void addEdit(QLineEdit *edit, const QString &field);
    // A pick list storing its key in `field`; the Delete key empties it.
    void addLookup(DbLookupCombo *combo, const QString &field);

    // Shows the current row again (every editor but `except`).
    void load(QWidget *except = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Link {
        QPointer<QWidget> widget;
        QString field;
        bool lookup = false;
    };
    // Starts editing when the dataset is browsing; false when there is nothing to edit.
    bool beginEdit();
    void write(QWidget *widget, const QString &field, const QVariant &value);

    QPointer<Dataset> m_dataset;
    QList<Link> m_links;
    QList<QMetaObject::Connection> m_connections;
    bool m_loading = false;
};
