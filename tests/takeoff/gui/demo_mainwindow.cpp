// Shows the main window on the user's database with its most recent project open, for looking
// at it (not a test): demo_mainwindow [ribbon tab 0-3] [--about] [--help-tab] [--database-page]
#include "About.h"
#include "DataModuleConnection.h"
#include "QtPrompts.h"
#include "Ribbon.h"
#include "TfrmMain.h"

#include <QApplication>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    QtPrompts prompts;
    Prompts::install(&prompts);
    TDataModuleConnection connection(false);
    connection.DataModuleCreate(TUser());
    int rc = 0;
    {
        TfrmMain window;
        if (!window.recentProjects().isEmpty())
            window.OpenRecentProject(window.recentProjects().constFirst());
        for (const QString &a : args.mid(1)) {
            bool ok = false;
            const int tab = a.toInt(&ok);
            if (ok)
                window.ribbon()->setCurrentIndex(tab);
        }
        if (args.contains(QStringLiteral("--database-page")))
            window.pages().pcMain->setCurrentWidget(window.pages().tsDatabase);
        // No window manager under xvfb to maximise it: take the whole screen.
        window.resize(QGuiApplication::primaryScreen()->availableGeometry().size());
        window.show();
        if (args.contains(QStringLiteral("--help-tab")))
            QTimer::singleShot(200, &window, &TfrmMain::ShowHelp);
        if (args.contains(QStringLiteral("--about"))) {
            auto *box = new TAboutBox(&window);
            QTimer::singleShot(200, box, &QDialog::show);
        }
        rc = app.exec();
    }
    Prompts::install(nullptr);
    return rc;
}
