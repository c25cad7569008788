#pragma once

#include <QObject>
#include <QPointer>

class QAbstractItemView;

// Tells the user how to use the row a catalogue grid has selected: while the grid shows a
// current row, the status bar of its main window says so; the text goes when the grid is
// hidden (another page, the item picked) or has no row.
class GridPickHint : public QObject
{
public:
    static QString text() { return QStringLiteral("Double-click or Enter to use this item"); }

    // Follows the grid's current row; the grid's model must be set already.
    explicit GridPickHint(QAbstractItemView *grid);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void clear();

    QPointer<QAbstractItemView> m_grid;
};
