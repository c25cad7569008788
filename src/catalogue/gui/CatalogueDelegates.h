#pragma once

#include <QStyledItemDelegate>

class TDataModuleData;

// A labour-time column: shows the stored hours as hours or minutes and stores what is typed
// as hours, by the catalogue module's rule. `line` columns (assembly lines) show an empty
// time as empty text and leave a time that is cleared as it was.
class FitTimeDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    FitTimeDelegate(const TDataModuleData &data, bool line, QObject *parent = nullptr);

    QString textOf(const QModelIndex &index) const;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    const TDataModuleData &m_data;
    bool m_line;
};

// A quantity column: a typed number is stored exactly (four decimals); text that is no number
// leaves the quantity as it was.
class QuantityDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};
