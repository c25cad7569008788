/*
 * Builds a row of tool buttons from a fixed table and ties each one to a step on the current
 * Dataset. setDataset hooks the dataset's movement, state and row signals so that every change
 * reruns updateButtons. updateButtons works out which buttons may be pressed from the open state,
 * the edit state, the current row and the row count. A press goes through click, which runs the
 * step, turns an AppError into an error box, then refreshes the buttons and emits clicked.
 */
#include "RecordNavigator.h"

#include "AppError.h"
#include "Dataset.h"
#include "Prompts.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

namespace
{

struct ButtonInfo {
    RecordNavigator::Button which;
    QStyle::StandardPixmap icon;
    const char *text; // shown when the style has no icon
    const char *tip;
};

// The table's order is the order of the buttons from left to right.
const ButtonInfo kButtons[] = {
    {RecordNavigator::First, QStyle::SP_MediaSkipBackward, "|<", "First record"},
    {RecordNavigator::Prior, QStyle::SP_MediaSeekBackward, "<", "Prior record"},
    {RecordNavigator::Next, QStyle::SP_MediaSeekForward, ">", "Next record"},
    {RecordNavigator::Last, QStyle::SP_MediaSkipForward, ">|", "Last record"},
    {RecordNavigator::Insert, QStyle::SP_FileDialogNewFolder, "+", "Insert record"},
    {RecordNavigator::Delete, QStyle::SP_TrashIcon, "-", "Delete record"},
    {RecordNavigator::Edit, QStyle::SP_FileDialogDetailedView, "Edit", "Edit record"},
    {RecordNavigator::Post, QStyle::SP_DialogApplyButton, "Post", "Post edit"},
    {RecordNavigator::Cancel, QStyle::SP_DialogCancelButton, "Cancel", "Cancel edit"},
    {RecordNavigator::Refresh, QStyle::SP_BrowserReload, "Refresh", "Refresh data"},
};

} // namespace

RecordNavigator::RecordNavigator(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (const ButtonInfo &info : kButtons) {
        auto *b = new QToolButton(this);
        const QIcon icon = style()->standardIcon(info.icon);
        // When the style has no standard icon for this entry, the short text is shown instead.
        if (icon.isNull())
            b->setText(QString::fromLatin1(info.text));
        else
            b->setIcon(icon);
        b->setToolTip(QString::fromLatin1(info.tip));
        b->setAutoRaise(true);
        const Button which = info.which;
        // which is copied into the lambda so each button keeps its own step.
        connect(b, &QToolButton::clicked, this, [this, which] { click(which); });
        m_buttons.insert(which, b);
        layout->addWidget(b);
    }
    layout->addStretch(1);
    // With no dataset yet, every button starts disabled.
    updateButtons();
}

void RecordNavigator::setDataset(Dataset *dataset)
{
    // Connections to the previous dataset are dropped so it no longer drives these buttons.
    for (const auto &c : m_connections)
        disconnect(c);
    m_connections.clear();
    // m_dataset is a QPointer, so it reads as null once the dataset is destroyed, and the checks
    // elsewhere then see no dataset.
    m_dataset = dataset;
    if (dataset) {
        auto update = [this] { updateButtons(); };
        m_connections << connect(dataset, &Dataset::currentChanged, this, update)
                      << connect(dataset, &Dataset::stateChanged, this, update)
                      << connect(dataset, &QAbstractItemModel::modelReset, this, update)
                      << connect(dataset, &QAbstractItemModel::rowsInserted, this, update)
                      << connect(dataset, &QAbstractItemModel::rowsRemoved, this, update);
    }
    updateButtons();
}

void RecordNavigator::setVisibleButtons(Buttons buttons)
{
    m_visible = buttons;
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it)
        it.value()->setVisible(buttons.testFlag(Button(it.key())));
}

void RecordNavigator::click(Button which)
{
    QToolButton *b = button(which);
    // A disabled button or a missing dataset makes the call do nothing, just as for a real press.
    if (!b || !b->isEnabled() || !m_dataset)
        return;
    try {
        run(which);
    } catch (const AppError &e) {
        prompts().error(e.message());
    } catch (const AbortOperation &) {
        // a handler stopped the step on purpose
    }
    // The refresh and the signal happen whether the step succeeded, failed with an error box or
    // was aborted.
    updateButtons();
    emit clicked(which);
}

void RecordNavigator::run(Button which)
{
    Dataset &ds = *m_dataset;
    switch (which) {
    case First:
        ds.first();
        break;
    case Prior:
        ds.prior();
        break;
    case Next:
        ds.next();
        break;
    case Last:
        ds.last();
        break;
    case Insert:
        ds.insert();
        break;
    case Delete:
        // With confirmation turned off, the record is deleted without asking.
        if (!m_confirmDelete || prompts().yes(QStringLiteral("Delete record?")))
            ds.deleteRecord();
        break;
    case Edit:
        ds.edit();
        break;
    case Post:
        ds.post();
        break;
    case Cancel:
        ds.cancel();
        break;
    case Refresh:
        ds.refresh();
        break;
    default:
        break;
    }
}

void RecordNavigator::updateButtons()
{
    Dataset *ds = m_dataset;
    const bool open = ds && ds->isOpen();
    const bool editing = open && (ds->state() == Dataset::State::Edit || ds->state() == Dataset::State::Insert);
    const bool browsing = open && !editing;
    // -1 stands for no current row, and it is always the value when the dataset is closed.
    const int row = open ? ds->recNo() : -1;
    const bool hasRow = row >= 0;
    // more is true when a later row is loaded or more rows can be fetched. Example: with 5 rows
    // loaded, current row 4 and nothing left to fetch, more is false and Next and Last are
    // disabled; at row 3 both are enabled.
    const bool more = open && (row < ds->rowCount() - 1 || ds->canFetchMore());
    // The constructor gives every Button an entry, so value never returns null here.
    auto set = [this](Button w, bool on) { m_buttons.value(w)->setEnabled(on); };
    set(First, browsing && row > 0);
    // Only Prior and Next may stay enabled while editing; First, Last and the others remain
    // browse-only.
    const bool canMove = browsing || (editing && m_movesWhileEditing);
    set(Prior, canMove && row > 0);
    set(Next, canMove && hasRow && more);
    set(Last, browsing && hasRow && more);
    set(Insert, browsing);
    set(Delete, browsing && hasRow);
    set(Edit, browsing && hasRow);
    set(Post, editing);
    set(Cancel, editing);
    set(Refresh, browsing);
}
