/*
 * Keeps a line edit in step with one dataset field. setField rebinds its signal connections,
 * refresh copies the field's display text in, and typed writes the user's edits back through edit
 * and setValue. m_writing stops the dataset's own change signals from overwriting the text while a
 * keystroke is being written.
 */
#include "DbFieldEdit.h"

#include "Prompts.h"

DbFieldEdit::DbFieldEdit(QWidget *parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textEdited, this, &DbFieldEdit::typed);
}

void DbFieldEdit::setField(Dataset *dataset, const QString &field)
{
    // Old connections are dropped first, so a rebound box stops following its previous dataset.
    for (const auto &c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_dataset = dataset;
    m_field = field;
    if (dataset) {
        const auto show = [this] { refresh(); };
        m_connections << connect(dataset, &Dataset::currentChanged, this, show)
                      << connect(dataset, &Dataset::stateChanged, this, show)
                      << connect(dataset, &QAbstractItemModel::modelReset, this, show)
                      << connect(dataset, &QAbstractItemModel::dataChanged, this, show);
    }
    refresh();
}

void DbFieldEdit::refresh()
{
    if (m_writing)
        return;
    QString text;
    Dataset *ds = m_dataset;
    // Text is shown for a positioned row or for a row being inserted; in every other case the box
    // is empty.
    if (ds && ds->isOpen() && ds->hasField(m_field) &&
        (ds->recNo() >= 0 || ds->state() == Dataset::State::Insert))
        text = ds->displayText(m_field);
    if (text != this->text())
        setText(text);
}

void DbFieldEdit::refreshAll(QWidget *root)
{
    for (DbFieldEdit *e : root->findChildren<DbFieldEdit *>())
        e->refresh();
}

void DbFieldEdit::typed(const QString &text)
{
    Dataset *ds = m_dataset;
    if (!ds || !ds->isOpen() || !ds->hasField(m_field)) {
        refresh();
        return;
    }
    // Going into edit mode tells every bound control; this one keeps what was typed.
    m_writing = true;
    try {
        if (ds->state() == Dataset::State::Browse) {
            ds->edit();
            // When edit() ends in Insert rather than Edit, every bound box in the window is
            // refreshed to show the new row's defaults.
            if (ds->state() == Dataset::State::Insert)
                refreshAll(window());
        }
        ds->setValue(m_field, text.isEmpty() ? QVariant() : QVariant(text));
    } catch (const AppError &e) {
        m_writing = false;
        refresh();
        prompts().error(e.message());
        return;
    }
    m_writing = false;
}
