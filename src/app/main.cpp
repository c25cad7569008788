/*
 * Starts the application, and leaves at once when another instance is already running. Otherwise
 * it installs the Qt prompts and the wait cursor for database work, then builds the main window
 * inside the lifetime of a database connection. It hands the window its dialogs and command
 * handlers, shows it over the screen's working area and runs the event loop. The nesting means the
 * window is destroyed before the connection, and the prompts are removed only after both are gone.
 */
#include "AppState.h"
#include "CatalogueCommands.h"
#include "ContactCommands.h"
#include "DataModuleConnection.h"
#include "Db.h"
#include "DiscountCommands.h"
#include "QtPrompts.h"
#include "QuitSignals.h"
#include "RangeCommands.h"
#include "SingleInstance.h"
#include "TfrmDefault.h"
#include "TfrmMain.h"
#include "TfrmMainReports.h"
#include "TfrmNewProjects.h"
#include "TfrmOpenProject.h"
#include "TfrmLog.h"
#include "UpdateCheck.h"
#include "WindowHelp.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

// The windows the main window opens for its commands.
static void wireWindows(TfrmMain &w)
{
    // Both project dialogs hand back the chosen project name on OK and std::nullopt on cancel, so
    // the caller can tell a cancel from a name.
    w.newProjectDialog = [](QWidget *parent) -> std::optional<QString> {
        TfrmNewProjects f(parent);
        if (f.exec() != QDialog::Accepted)
            return std::nullopt;
        return f.ProjectName();
    };
    w.openProjectDialog = [](QWidget *parent) -> std::optional<QString> {
        TfrmOpenProject f(parent);
        if (f.exec() != QDialog::Accepted)
            return std::nullopt;
        return f.ProjectName();
    };
    w.defaultsDialog = [](QWidget *parent) {
        TfrmDefault f(parent);
        f.exec();
    };
    // The help handler keeps a reference to the window, so help keywords reach this window.
    WindowHelp::setHelpHandler([&w](const QString &keyword) { w.ShowHelpKeyword(keyword); });
    WireReportCommands(w);
    WireCatalogueCommands(w);
    WireDiscountCommands(w);
    WireRangeCommands(w);
    WireContactCommands(w);
}

int main(int argc, char *argv[])
{
    QuitSignals::blockInEveryThread();
    QApplication app(argc, argv);
    QuitSignals quitSignals;
    QApplication::setApplicationName(QStringLiteral("Quorvex"));
    QApplication::setApplicationVersion(QStringLiteral(QVX_VERSION));

    SingleInstance instance(QStringLiteral("Quorvex"));
    // A second start exits with code 0 and never opens a window.
    if (instance.anotherIsRunning())
        return 0;

    QtPrompts prompts;
    Prompts::install(&prompts);
    Db::setBusyIndicator([](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });

    InstallLogonWindow();
    TfrmMain::versionCheck = [](const QString &product, const QString &progDir, const QString &vexaIni) {
        Chk_VersionNo(product, progDir, vexaIni);
    };

    int rc = 0;
    {
        TDataModuleConnection connection;
        {
            TfrmMain window;
            // When start-up was ended before the window was ready, nothing is shown and rc stays
            // 0.
            if (!AppState::terminated()) {
                wireWindows(window);
                // A later start's raise request brings this window up again: it is un-minimised,
                // raised and activated.
                QObject::connect(&instance, &SingleInstance::raiseRequested, &window, [&window] {
                    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
                    window.raise();
                    window.activateWindow();
                });
                QObject::connect(&quitSignals, &QuitSignals::quitRequested, &window, &QWidget::close);
                // Without a window manager "maximised" means nothing: take the screen's working area.
                if (QScreen *screen = window.screen())
                    window.setGeometry(screen->availableGeometry());
                window.showMaximized();
                // The start-up benchmark measures up to the first shown window.
                if (qEnvironmentVariableIsSet("QVX_QUIT_WHEN_SHOWN"))
                    QTimer::singleShot(0, &app, &QCoreApplication::quit);
                // The exit code of the event loop becomes the program's exit code.
                rc = app.exec();
            }
        }
    }
    // Runs after the window and the connection are destroyed, so prompts stay available while
    // either is being torn down.
    Prompts::install(nullptr);
    return rc;
}
