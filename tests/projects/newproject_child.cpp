// Creates projects with automatic numbering through the New Project window, on a database of
// the private test server, as one seat does. Used by tst_newproject_server, which runs two of
// these at the same moment.
//
//     newproject_child DATABASE COUNT
//
// For each of COUNT projects it opens the window, prints "ready", waits for a line on its input
// (so that both seats press Insert at the same moment) and presses Insert, then prints "ok CODE"
// when the project was created or "error TEXT" with what the person was shown.
#include "AppError.h"
#include "DataModuleConnection.h"
#include "ScriptedPrompts.h"
#include "TestServer.h"
#include "TfrmNewProjects.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: newproject_child DATABASE COUNT\n");
        return 2;
    }
    QString error;
    if (!TestServer::connect(args.at(1), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 3;
    }
    TDataModuleConnection connection(false);

    const int count = args.at(2).toInt();
    for (int i = 0; i < count; ++i) {
        ScriptedPrompts prompts;
        QString shown;
        try {
            TfrmNewProjects window;
            window.cbAuto->setChecked(true);
            window.edEstimator->setText(QStringLiteral("Seat %1").arg(QCoreApplication::applicationPid()));
            std::printf("ready\n");
            std::fflush(stdout);
            std::string go;
            if (!std::getline(std::cin, go))
                return 4;
            window.Insert();
            if (window.result() == QDialog::Accepted)
                shown = QStringLiteral("ok ") + window.ProjectName();
        } catch (const AppError &e) {
            shown = QStringLiteral("error ") + e.message();
        }
        if (shown.isEmpty())
            shown = QStringLiteral("error ") + prompts.messages().join(QLatin1String(" | "));
        std::printf("%s\n", qPrintable(shown.simplified()));
        std::fflush(stdout);
    }
    TestServer::disconnect();
    return 0;
}
