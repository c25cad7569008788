// Help per ribbon tab, tutorial videos, technical support and the About box.
#include "TfrmMain.h"

#include "About.h"
#include "HelpWindow.h"
#include "Prompts.h"
#include "Ribbon.h"

#include <QTimer>
#include <QUrl>

int TfrmMain::HelpTopicOfTab(int tab)
{
    switch (tab) {
    case tabFile:
        return 803;
    case tabPlan:
        return 812;
    case tabPlanSections:
        return 816;
    case tabPlanTakeoff:
        return 813;
    default:
        return kMainHelpTopic;
    }
}

void TfrmMain::ShowHelp()
{
    FHelpTimer->stop();
    ShowHelpTopic(HelpTopicOfTab(FRibbon->currentIndex()));
}

void TfrmMain::HelpCommand()
{
    // The button's own click finishes first; the topic follows a moment later.
    FHelpTimer->start();
}

void TfrmMain::ShowHelpTopic(int topic)
{
    // When a hook is set it takes the topic instead of the help window, and the window is then
    // never created here.
    if (helpHook) {
        helpHook(topic);
        return;
    }
    helpWindow()->showTopic(topic);
}

// Created on first use, parented to the main window and reused afterwards, so the topic and
// keyword calls share one help window.
HelpWindow *TfrmMain::helpWindow()
{
    if (!FHelpWindow)
        FHelpWindow = new HelpWindow(FFolders.ProgDir + QStringLiteral("/Help"), this);
    return FHelpWindow;
}

void TfrmMain::ShowHelpKeyword(const QString &keyword)
{
    helpWindow()->showKeyword(keyword);
}

void TfrmMain::openResource(const QString &address)
{
    // fromUserInput turns a plain path or host into a URL; only a false result from the opener
    // brings up the error.
    if (!urlOpener(QUrl::fromUserInput(address)))
        prompts().error(QStringLiteral("Unable to access resource\rIf resource is on the internet make sure your "
                                       "internet access is working."));
}

void TfrmMain::doShellExecute(const QString &page)
{
    // With no base address set, nothing is opened and the user is told instead.
    if (FWebPages.QvxVideos.isEmpty()) {
        prompts().information(QStringLiteral("Resource identifier is empty, unable to load resource"));
        return;
    }
    // The page is appended to the base address as it stands, with no separator added.
    openResource(FWebPages.QvxVideos + page);
}

void TfrmMain::TechnicalSupport()
{
    if (FWebPages.Support.isEmpty()) {
        prompts().information(QStringLiteral("Resource identifier is empty, unable to load resource"));
        return;
    }
    openResource(FWebPages.Support);
}

void TfrmMain::About()
{
    TAboutBox box(this);
    box.exec();
}
