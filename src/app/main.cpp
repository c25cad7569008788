#include "AppState.h"
#include "DataModuleConnection.h"
#include "QtPrompts.h"
#include "SingleInstance.h"
#include "TfrmMain.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvex"));
    QApplication::setApplicationVersion(QStringLiteral(QVX_VERSION));

    SingleInstance instance(QStringLiteral("Quorvex"));
    if (instance.anotherIsRunning())
        return 0;

    QtPrompts prompts;
    Prompts::install(&prompts);

    int rc = 0;
    {
        TDataModuleConnection connection;
        {
            TfrmMain window;
            if (!AppState::terminated()) {
                QObject::connect(&instance, &SingleInstance::raiseRequested, &window, [&window] {
                    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
                    window.raise();
                    window.activateWindow();
                });
                window.showMaximized();
                rc = app.exec();
            }
        }
    }
    Prompts::install(nullptr);
    return rc;
}
