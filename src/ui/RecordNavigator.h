#pragma once

#include <QFlags>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include "Dataset.h"
class QToolButton;

// Buttons that move through a dataset and edit its current row, as grid windows have them.
// Each button is enabled only when its step makes sense (no "Next" on the last row, "Post" only
// while editing). Failures of a step are shown as error boxes.
class RecordNavigator : public QWidget
{
    Q_OBJECT
public:
    enum Button {
        First = 0x1,
        Prior = 0x2,
        Next = 0x4,
        Last = 0x8,
        Insert = 0x10,
        Delete = 0x20,
        Edit = 0x40,
        Post = 0x80,
        Cancel = 0x100,
        Refresh = 0x200,
        Moves = First | Prior | Next | Last,
        All = 0x3ff
    };
    Q_DECLARE_FLAGS(Buttons, Button)

    explicit RecordNavigator(QWidget *parent = nullptr);

    void setDataset(Dataset *dataset);
    Dataset *dataset() const { return m_dataset; }

    void setVisibleButtons(Buttons buttons);
    Buttons visibleButtons() const { return m_visible; }
    // Delete asks "Delete record?" first (on by default).
    void setConfirmDelete(bool confirm) { m_confirmDelete = confirm; }
    // Prior and Next stay enabled while a row is edited; moving posts it first (off by default).
    void setMovesWhileEditing(bool on)
    {
        m_movesWhileEditing = on;
        updateButtons();
    }

    QToolButton *button(Button which) const { return m_buttons.value(which); }
    // Does what pressing the button does (nothing when it is disabled).
    void click(Button which);

signals:
    // After a button's step has run.
    void clicked(RecordNavigator::Button which);

private:
    void run(Button which);
    void updateButtons();

    QPointer<Dataset> m_dataset;
    QHash<int, QToolButton *> m_buttons;
    Buttons m_visible = All;
    bool m_confirmDelete = true;
    bool m_movesWhileEditing = false;
    QList<QMetaObject::Connection> m_connections;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(RecordNavigator::Buttons)
