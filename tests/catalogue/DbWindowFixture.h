#pragma once

#include "Db.h"
#include "DbGrid.h"
#include "DbLookupCombo.h"
#include "TestDatabase.h"
#include "TestEnv.h"
#include "TfrmDatabase.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

// What the Database window tests share: a database with a small catalogue, a window over it
// shown as a user sees it, and the gestures a user makes.
namespace DbWindowFixture
{

// Two manufacturer groups (100 "Acme Fixings" with sub-ranges 1 "Anchors" and 2 "Plugs",
// 200 "Bolt Works"), a second supplier (2 "Wholesale Ltd"), a second mark-up group of each kind
// (2) and these parts:
//   A1 AB-1  Wall anchor   Acme/Anchors  3.10  0.5 h
//   A2 AB-2  Wall plug     Acme/Plugs    9     1 h
//   B1 BX-1  Hex bolt      Bolt          0.2   0.05 h
//   B2 BX-20 Coach bolt    Bolt          0.4   0.1 h
//   B3 BXA   Bolt box      Bolt          12    0.25 h
//   C1 B-X   Bracket       Specials      1.5   0.2 h
// Assemblies and parts made by earlier tests are removed first.
void seed();
// The window over the database with labour times in hours or minutes, shown and active.
std::unique_ptr<TfrmDatabase> openWindow(TestEnv &env, bool hours = true);
// The folders the window is given.
TFolders folders(TestEnv &env);

// The codes (CATALOGUE) the parts grid shows, in order.
QStringList gridCodes(TfrmDatabase &w);
// A column of a grid, as shown.
QStringList column(DbGrid *grid, const QString &field);

QVariant sql(const QString &statement, const QVariantMap &params = {});

inline void rightClick(QWidget *w)
{
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(2, 2), w->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(w, &e);
}

inline void focusIn(QWidget *w)
{
    QFocusEvent e(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(w, &e);
}

// Chooses an entry of a pick list as the user does (the list closes on it).
inline bool choose(DbLookupCombo *combo, const QString &text)
{
    const int i = combo->findText(text);
    if (i < 0)
        return false;
    combo->setCurrentIndex(i);
    emit combo->activated(i);
    return true;
}

// Runs `act` on the next modal dialog of type T once it shows.
template <typename T> void onNextModal(std::function<void(T *)> act)
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        if (auto *d = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(d);
        }
    });
    timer->start();
}

} // namespace DbWindowFixture
