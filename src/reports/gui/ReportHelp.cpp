/*
 * Routes help topics and tutorial videos to caller-supplied hooks, with a help window as the
 * fallback for topics.
 */
#include "ReportHelp.h"

#include "HelpWindow.h"

#include <QCoreApplication>

void showReportHelp(QWidget *parent, const std::function<void(int)> &hook, int topic)
{
    if (hook) {
        hook(topic);
        return;
    }
    auto *help = new HelpWindow(QCoreApplication::applicationDirPath() + QStringLiteral("/Help"), parent);
    help->setWindowFlag(Qt::Window);
    // The window deletes itself when closed, so nothing else owns it.
    help->setAttribute(Qt::WA_DeleteOnClose);
    help->showTopic(topic);
}

void openReportVideo(const std::function<void(const QString &)> &hook, const QString &page)
{
    if (hook)
        hook(page);
}
