/*
 * Binds line edits and lookup combos to columns of one Dataset in both directions. Dataset signals
 * call load, which copies the current row into every linked widget. A user change goes through
 * write, which puts the dataset into edit, sets the column and refreshes the other widgets. The
 * m_loading flag breaks the loop in which writing or loading raises dataset signals that would
 * call load again. setDataset and each add call reload, so they may be called in any order.
 */
#include "ContactFieldLinks.h"

#include "Dataset.h"
#include "DbLookupCombo.h"
#include "Prompts.h"

#include <QKeyEvent>
#include <QLineEdit>

ContactFieldLinks::ContactFieldLinks(QObject *parent) : QObject(parent) {}

void ContactFieldLinks::setDataset(Dataset *dataset)
{
    // Old connections are dropped first, so that after a switch the previous dataset no longer
    // reloads these widgets.
    for (const auto &c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_dataset = dataset;
    if (dataset) {
        const auto reload = [this] { load(); };
        m_connections << connect(dataset, &Dataset::currentChanged, this, reload)
                      << connect(dataset, &Dataset::stateChanged, this, reload)
                      << connect(dataset, &QAbstractItemModel::modelReset, this, reload)
                      << connect(dataset, &QAbstractItemModel::dataChanged, this, reload);
    }
    load();
}

void ContactFieldLinks::addEdit(QLineEdit *edit, const QString &field)
{
    m_links.append({edit, field, false});
    // textEdited is raised only by user typing, not by setText, so the updates that load makes
    // never write back.
    connect(edit, &QLineEdit::textEdited, this, [this, edit, field](const QString &text) { write(edit, field, text); });
    load();
}

void ContactFieldLinks::addLookup(DbLookupCombo *combo, const QString &field)
{
    m_links.append({combo, field, true});
    // activated is raised only by a user choice, so the setKeyValue calls in load do not write
    // back.
    connect(combo, &QComboBox::activated, this, [this, combo, field] { write(combo, field, combo->keyValue()); });
    combo->installEventFilter(this);
    load();
}

bool ContactFieldLinks::eventFilter(QObject *watched, QEvent *event)
{
    // Delete on a linked lookup sets its column to null and is consumed here, so the combo never
    // handles the key itself.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        for (const Link &l : std::as_const(m_links)) {
            if (l.lookup && l.widget == watched) {
                write(l.widget, l.field, QVariant());
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

bool ContactFieldLinks::beginEdit()
{
    if (!m_dataset || !m_dataset->isOpen())
        return false;
    // Only Browse is switched to edit; the result then checks that the state actually reached is
    // Edit or Insert.
    if (m_dataset->state() == Dataset::State::Browse)
        m_dataset->edit(); // a new row when the list is empty
    return m_dataset->state() == Dataset::State::Edit || m_dataset->state() == Dataset::State::Insert;
}

void ContactFieldLinks::write(QWidget *widget, const QString &field, const QVariant &value)
{
    if (m_loading)
        return;
    try {
        // The flag is held during beginEdit, so the signals that edit() raises do not reload the
        // widgets and overwrite the text being typed.
        m_loading = true;
        const bool editing = beginEdit();
        m_loading = false;
        if (!editing) {
            load();
            return;
        }
        m_dataset->setValue(field, value);
        // The other editors show the row being edited; the one typed in keeps its cursor.
        load(widget);
        // load skipped this widget, so a combo is given the written key directly and its shown
        // entry follows the value.
        if (auto *combo = qobject_cast<DbLookupCombo *>(widget))
            combo->setKeyValue(value);
    } catch (const AppError &e) {
        m_loading = false;
        prompts().error(e.message());
        load();
    }
}

void ContactFieldLinks::load(QWidget *except)
{
    if (m_loading)
        return;
    m_loading = true;
    const bool hasRow =
        m_dataset && m_dataset->isOpen() && (m_dataset->recNo() >= 0 || m_dataset->state() == Dataset::State::Insert);
    for (const Link &l : std::as_const(m_links)) {
        if (!l.widget || l.widget == except)
            continue;
        // A missing field, or a state with no row, shows as empty.
        const QVariant v = hasRow && m_dataset->hasField(l.field) ? m_dataset->value(l.field) : QVariant();
        if (l.lookup) {
            static_cast<DbLookupCombo *>(l.widget.data())->setKeyValue(v);
        } else {
            auto *ed = static_cast<QLineEdit *>(l.widget.data());
            const QString text = v.isNull() ? QString() : v.toString();
            // setText is called only when the text differs, so an unchanged edit keeps its cursor
            // position and undo history.
            if (ed->text() != text)
                ed->setText(text);
        }
    }
    m_loading = false;
}
