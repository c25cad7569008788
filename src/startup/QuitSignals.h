#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP (a desktop logging out, kill, Ctrl+C in a terminal) become an
// orderly close on the GUI thread, so the open project is saved as when the window closes.
//
// The signals stay blocked in every thread and are read from a descriptor: a signal handled
// asynchronously interrupts the embedded database engine's locking and leaves its final detach
// hanging. Programs started through QProcess get an unblocked mask from Qt.
class QuitSignals : public QObject
{
    Q_OBJECT
public:
    // First thing in main, before any thread starts: threads inherit the mask.
    static void blockInEveryThread();
    // Once the application object exists.
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

signals:
    void quitRequested();

private:
    QSocketNotifier *m_notifier = nullptr;
    int m_fd = -1;
};
