/*
 * Two item delegates for grid columns. FitTimeDelegate converts stored labour hours to text and
 * back through TDataModuleData's qryAssDetailFIT text functions, while QuantityDelegate parses
 * locale numbers into Decimal. Both write to the model only when the edited text differs from what
 * the cell showed, so opening and leaving an editor unchanged never touches the row. Text the
 * converter rejects (an empty optional) leaves the value as it was.
 */
#include "CatalogueDelegates.h"

#include "FitTimes.h"
#include "TDataModuleData.h"

#include <QLineEdit>

FitTimeDelegate::FitTimeDelegate(const TDataModuleData &data, bool line, QObject *parent)
    : QStyledItemDelegate(parent), m_data(data), m_line(line)
{
}

QString FitTimeDelegate::textOf(const QModelIndex &index) const
{
    return m_data.qryAssDetailFITGetText(index.data(Qt::EditRole), m_line);
}

void FitTimeDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    // The base initialisation runs first, so font, colours and state are kept; only the text and
    // alignment are replaced.
    QStyledItemDelegate::initStyleOption(option, index);
    option->text = textOf(index);
    option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
}

QWidget *FitTimeDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *edit = new QLineEdit(parent);
    edit->setAlignment(Qt::AlignRight);
    // FDecimalFitTimes is read each time an editor opens, so a change to that setting shows in the
    // tooltip on the next edit.
    edit->setToolTip(m_data.FDecimalFitTimes ? kHoursHint : kMinutesHint);
    return edit;
}

void FitTimeDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        edit->setText(textOf(index));
}

void FitTimeDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *edit = qobject_cast<QLineEdit *>(editor);
    if (!edit || edit->text() == textOf(index))
        return;
    if (const std::optional<Decimal> hours = m_data.qryAssDetailFITSetText(edit->text(), m_line))
        model->setData(index, hours->toVariant(), Qt::EditRole);
}

void QuantityDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        edit->setText(index.data(Qt::DisplayRole).toString());
    else
        QStyledItemDelegate::setEditorData(editor, index);
}

void QuantityDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *edit = qobject_cast<QLineEdit *>(editor);
    if (!edit) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    if (edit->text() == index.data(Qt::DisplayRole).toString())
        return;
    if (const std::optional<Decimal> qty = parseLocaleNumber(edit->text()))
        model->setData(index, qty->toVariant(), Qt::EditRole);
}
