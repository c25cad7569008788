#pragma once

#include <QPointer>
#include <QTableView>

#include "Dataset.h"

// A grid over a dataset whose selected row is the dataset's current row, both ways: clicking a
// row moves the dataset there, and moving the dataset (a navigator, a locate) moves the
// selection. Read-only unless told otherwise.
class DbGrid : public QTableView
{
    Q_OBJECT
public:
    explicit DbGrid(QWidget *parent = nullptr);

    void setDataset(Dataset *dataset);
    Dataset *dataset() const { return m_dataset; }

    void setReadOnly(bool readOnly);
    // The column of this field takes the width left over by the others.
    void setStretchField(const QString &field);

signals:
    // The left button was released over a row (after the dataset moved to it).
    void rowReleased(int row);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Ctrl+End goes to the dataset's last row, not the last one fetched so far.
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

private:
    void followDataset();
    void applyStretch();

    QPointer<Dataset> m_dataset;
    QString m_stretchField;
    bool m_syncing = false;
    QList<QMetaObject::Connection> m_connections;
};
