#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

// What became of a modal window a test waited for.
struct ModalWatch {
    bool seen = false; // the window appeared (and `act` ran on it)
    bool stop = false; // set to stop waiting
};

// Works a modal window the code under test opens with exec(): once a visible modal window of
// type W appears, `act` runs on it (pick a row, press a button). A window that `act` leaves open
// is rejected, so a test never hangs on it. Waiting ends after ten seconds or when told to stop.
template <typename W> std::shared_ptr<ModalWatch> onModal(std::function<void(W &)> act)
{
    auto watch = std::make_shared<ModalWatch>();
    auto *timer = new QTimer;
    timer->setInterval(10);
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act, watch, ticks] {
        auto *w = qobject_cast<W *>(QApplication::activeModalWidget());
        if (watch->stop || ++*ticks > 1000) {
            timer->stop();
            timer->deleteLater();
            return;
        }
        if (!w || !w->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        watch->seen = true;
        QPointer<W> guard(w);
        act(*w);
        if (guard && guard->isVisible())
            guard->reject();
    });
    timer->start();
    return watch;
}
