/*
 * Keeps a table view's selected row and a Dataset's current record in step in both directions.
 * setDataset swaps the model and its connections; dataset moves and resets call followDataset,
 * which selects the dataset's row, while a current-row change in the selection model calls
 * setRecNo. m_syncing is set around each side's update so the echo from the other side is ignored.
 * applyStretch is reapplied after every reset, and Ctrl+End fetches all rows before moving.
 */
#include "DbGrid.h"

#include "AppError.h"
#include "Dataset.h"
#include "Db.h"
#include "Prompts.h"

#include <QHeaderView>
#include <QMouseEvent>

DbGrid::DbGrid(QWidget *parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(true);
    setReadOnly(true);
    // Rows are a few pixels taller than the font.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setMinimumWidth(14);
    horizontalHeader()->setHighlightSections(false);
}

void DbGrid::setReadOnly(bool readOnly)
{
    setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                             : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                   QAbstractItemView::AnyKeyPressed);
}

void DbGrid::setStretchField(const QString &field)
{
    m_stretchField = field;
    applyStretch();
}

void DbGrid::setDataset(Dataset *dataset)
{
    // Old connections go first, so a previous dataset no longer drives this grid.
    for (const auto &c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_dataset = dataset;
    setModel(dataset);
    if (!dataset)
        return;
    m_connections << connect(dataset, &Dataset::currentChanged, this, [this] { followDataset(); })
                  << connect(dataset, &QAbstractItemModel::modelReset, this, [this] {
                         applyStretch();
                         followDataset();
                     });
    // selectionModel() is read after setModel, so this listens to the selection model of the new
    // dataset.
    m_connections << connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                             [this](const QModelIndex &current) {
                                 if (m_syncing || !m_dataset || !current.isValid())
                                     return;
                                 // A row the dataset is already on needs no move.
                                 if (m_dataset->recNo() == current.row())
                                     return;
                                 m_syncing = true;
                                 try {
                                     m_dataset->setRecNo(current.row());
                                 } catch (const AppError &e) {
                                     prompts().error(e.message());
                                 }
                                 m_syncing = false;
                             });
    applyStretch();
    followDataset();
}

void DbGrid::followDataset()
{
    if (m_syncing || !m_dataset)
        return;
    const int row = m_dataset->recNo();
    m_syncing = true;
    // No current record, or one past the rows the model has fetched, leaves nothing selected.
    if (row < 0 || row >= model()->rowCount()) {
        selectionModel()->clearCurrentIndex();
        clearSelection();
    } else {
        // The cursor keeps its column as the row changes, and takes the first column when there is
        // none yet.
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        const QModelIndex index = model()->index(row, column);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(index);
    }
    m_syncing = false;
}

void DbGrid::applyStretch()
{
    if (!m_dataset || m_stretchField.isEmpty())
        return;
    QHeaderView *h = horizontalHeader();
    // Every column returns to Interactive first, so a stretch left on another column does not
    // stay.
    for (int c = 0; c < h->count(); ++c)
        h->setSectionResizeMode(c, QHeaderView::Interactive);
    const int column = m_dataset->columnOfField(m_stretchField);
    // An unknown field leaves every column interactive.
    if (column >= 0)
        h->setSectionResizeMode(column, QHeaderView::Stretch);
}

void DbGrid::mouseReleaseEvent(QMouseEvent *event)
{
    // The base class handles the release first; only a left-button release over a valid cell emits
    // rowReleased.
    QTableView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid())
            emit rowReleased(index.row());
    }
}

QModelIndex DbGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // Only Ctrl+End with rows still unfetched loads everything, under Db::BusyScope, before the
    // base class picks the last row; a failing fetch is reported and the move still goes to the
    // last row loaded.
    if (cursorAction == MoveEnd && (modifiers & Qt::ControlModifier) && m_dataset && m_dataset->canFetchMore()) {
        try {
            const Db::BusyScope busy;
            m_dataset->fetchAll();
        } catch (const AppError &e) {
            prompts().error(e.message());
        }
    }
    return QTableView::moveCursor(cursorAction, modifiers);
}
