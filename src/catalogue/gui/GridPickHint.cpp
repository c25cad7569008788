#include "GridPickHint.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QItemSelectionModel>
#include <QMainWindow>
#include <QStatusBar>

namespace
{

QStatusBar *statusBarOf(QWidget *w)
{
    // Only a main window's bar; a grid shown in a dialog says nothing.
    auto *main = qobject_cast<QMainWindow *>(w->window());
    return main ? main->statusBar() : nullptr;
}

} // namespace

GridPickHint::GridPickHint(QAbstractItemView *grid) : QObject(grid), m_grid(grid)
{
    grid->installEventFilter(this);
    if (QItemSelectionModel *selection = grid->selectionModel())
        connect(selection, &QItemSelectionModel::currentRowChanged, this, [this] { refresh(); });
    // A new search result moves the row without the view having a current index first.
    if (QAbstractItemModel *model = grid->model()) {
        connect(model, &QAbstractItemModel::modelReset, this, [this] { refresh(); });
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { refresh(); });
    }
}

bool GridPickHint::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::FocusIn:
            refresh();
            break;
        case QEvent::Hide:
            clear();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void GridPickHint::refresh()
{
    if (!m_grid)
        return;
    const bool rowShown =
        m_grid->isVisible() && m_grid->currentIndex().isValid() && m_grid->model() && m_grid->model()->rowCount() > 0;
    if (!rowShown) {
        clear();
        return;
    }
    if (QStatusBar *bar = statusBarOf(m_grid))
        bar->showMessage(text());
}

void GridPickHint::clear()
{
    if (!m_grid)
        return;
    QStatusBar *bar = statusBarOf(m_grid);
    // Only our own words: another message meanwhile stays.
    if (bar && bar->currentMessage() == text())
        bar->clearMessage();
}
