/*
 * Blocks SIGTERM, SIGINT and SIGHUP and reads them from a signalfd watched by a QSocketNotifier,
 * so a wake-up emits quitRequested on the event loop; when signalfd fails no notifier is made.
 */
#include "QuitSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/signalfd.h>
#include <unistd.h>

static sigset_t quitSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

void QuitSignals::blockInEveryThread()
{
    const sigset_t set = quitSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

QuitSignals::QuitSignals(QObject *parent) : QObject(parent)
{
    blockInEveryThread();
    const sigset_t set = quitSet();
    m_fd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (m_fd < 0)
        return;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        signalfd_siginfo info;
        // The descriptor is non-blocking, so the loop drains every pending signal and stops; a
        // burst of signals gives one quitRequested.
        while (::read(m_fd, &info, sizeof info) == ssize_t(sizeof info)) {
        }
        emit quitRequested();
    });
}

QuitSignals::~QuitSignals()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
