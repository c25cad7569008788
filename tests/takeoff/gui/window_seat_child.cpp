// The main window of a second seat on a plan of the private test server, driven by
// tst_seatswindow over its standard input, one command a line:
//
//     calibrate X Y XY    the plan calibrated by hand with these factors
//     zoom PERCENT        Zoom% set
//     dpi DPI             the resolution set
//     close               the project closed as the user closes it (the plan's settings saved)
//     quit
//
//     window_seat_child DATABASE PROJECT
//
// Prints "ready" with the project open and "ok" after each command; a failure prints its text
// on stderr and ends with exit code 3.
#include "DataModuleConnection.h"
#include "ScriptedPrompts.h"
#include "TakeoffChild.h"
#include "TdmPlan.h"
#include "TfrmMain.h"

#include <QApplication>
#include <QSpinBox>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (const int failed = TakeoffChild::connect(args, 2, "window_seat_child DATABASE PROJECT"))
        return failed;
    ScriptedPrompts prompts;
    try {
        TDataModuleConnection connection(false);
        TfrmMain w;
        w.resize(1000, 700);
        w.show();
        w.OpenRecentProject(args.at(2));
        if (w.dmPlan()->FPlanID <= 0)
            throw AppError(QStringLiteral("the project has no plan open"));
        const auto say = [](const char *line) {
            std::printf("%s\n", line);
            std::fflush(stdout);
        };
        say("ready");
        QStringList cmd;
        QString line;
        while (TakeoffChild::readCommand(cmd, line)) {
            const TfrmMain::TControls &c = w.controls();
            if (cmd[0] == QLatin1String("calibrate") && cmd.size() == 4) {
                TPlanCalibration &cal = w.FCalibration;
                cal.FCalibrationFactorX = cmd[1].toDouble();
                cal.FCalibrationFactorY = cmd[2].toDouble();
                cal.FCalibrationFactorXY = cmd[3].toDouble();
                cal.FCalibratedX = cal.FCalibratedY = cal.FUseCalibration = true;
            } else if (cmd[0] == QLatin1String("zoom") && cmd.size() == 2) {
                c.sbScale->setValue(cmd[1].toInt());
            } else if (cmd[0] == QLatin1String("dpi") && cmd.size() == 2) {
                c.sbDpi->setValue(cmd[1].toInt());
            } else if (cmd[0] == QLatin1String("close")) {
                w.CloseAllFiles();
            } else {
                throw AppError(QStringLiteral("unknown command: ") + line);
            }
            QCoreApplication::processEvents();
            if (!prompts.messages().isEmpty())
                throw AppError(QStringLiteral("the window said: ") + prompts.messages().join(QLatin1Char('|')));
            say("ok");
        }
    } catch (const std::exception &e) {
        const auto *appError = dynamic_cast<const AppError *>(&e);
        std::fprintf(stderr, "%s\n", appError ? qPrintable(appError->message()) : e.what());
        return 3;
    }
    return 0;
}
