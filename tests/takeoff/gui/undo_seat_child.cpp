// Another seat on the private test server: the main window, measuring, cutting out and deleting
// on the plan and section tst_undoseats shows, driven over its standard input, one command a
// line. Before each command it reads what other seats did to the section, as its window does
// when their event comes.
//
//     path X Y X Y ...        a path through the points (view pixels); prints "obj NUMBER"
//     count X Y               a count marker; prints "item ID"
//     cut GROUPID X Y ...     a cut-out of the area whose group row is GROUPID, through the
//                             corners; prints "obj NUMBER"
//     delete GROUPID          the item grid's Delete on that group row; prints "deleted"
//     quit
//
//     undo_seat_child DATABASE PROJECT DESCRIPTION
//
// Prints "ready" once the project is open; a failure prints "error TEXT" and ends with exit
// code 3. Its objects are described DESCRIPTION.
#include "AppError.h"
#include "DataModuleConnection.h"
#include "Dataset.h"
#include "Measuring.h"
#include "ScriptedPrompts.h"
#include "SectionWatch.h"
#include "TPlanCommands.h"
#include "TakeoffChild.h"
#include "TdmPlan.h"
#include "TestEnv.h"
#include "TfrmMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include <cstdio>
#include <iostream>
#include <string>

namespace
{

using TakeoffChild::say;

QList<QPointF> pointsOf(const QStringList &cmd, int from)
{
    QList<QPointF> points;
    for (int i = from; i + 1 < cmd.size(); i += 2)
        points << QPointF(cmd[i].toDouble(), cmd[i + 1].toDouble());
    return points;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // A home of its own: this seat is another user's program.
    TestEnv env;
    if (const int failed = TakeoffChild::connect(args, 3, "undo_seat_child DATABASE PROJECT DESCRIPTION",
                                                 [](const QString &reason) { say(QStringLiteral("error ") + reason); }))
        return failed;
    ScriptedPrompts prompts;
    try {
        TDataModuleConnection connection(false);
        TfrmMain w;
        w.resize(1200, 800);
        w.show();
        w.OpenRecentProject(args.at(2));
        TdmPlan &dm = *w.dmPlan();
        TMeasuring &m = *w.measuring();
        const TfrmMain::TControls &c = w.controls();
        c.cbDbItem->setChecked(false);
        c.edDbItem->setText(args.at(3));
        const auto click = [&](QPointF at) {
            m.IPlanMouseDown(Qt::LeftButton, at);
            m.IPlanMouseUp(Qt::LeftButton, at);
        };
        const auto finish = [&] {
            m.toolEntered();
            c.rbOff->click();
        };
        say(QStringLiteral("ready"));

        QStringList cmd;
        QString line;
        while (TakeoffChild::readCommand(cmd, line)) {
            QCoreApplication::processEvents();
            w.planCommands()->sectionWatch()->check();
            if (cmd[0] == QLatin1String("path") && cmd.size() >= 5) {
                c.rbPath->click();
                for (const QPointF &p : pointsOf(cmd, 1))
                    click(p);
                const int number = w.FMultiLineObjCount;
                finish();
                say(QStringLiteral("obj %1").arg(number));
            } else if (cmd[0] == QLatin1String("count") && cmd.size() == 3) {
                c.rbCount->click();
                click(pointsOf(cmd, 1).first());
                c.rbOff->click();
                say(QStringLiteral("item %1").arg(dm.qryDetail.last() ? dm.qryDetail.asInt(QStringLiteral("ID")) : 0));
            } else if (cmd[0] == QLatin1String("cut") && cmd.size() >= 8) {
                if (!dm.qryItemGroup.locate(QStringLiteral("ID"), cmd[1].toInt()))
                    throw AppError(QStringLiteral("no group ") + cmd[1]);
                prompts.answer(Prompts::Answer::Yes); // the area advice
                w.runCommand(w.actions().acCutArea);
                for (const QPointF &p : pointsOf(cmd, 2))
                    click(p);
                const int number = w.FMultiLineObjCount;
                finish();
                say(QStringLiteral("obj %1").arg(number));
            } else if (cmd[0] == QLatin1String("delete") && cmd.size() == 2) {
                if (!dm.qryItemGroup.locate(QStringLiteral("ID"), cmd[1].toInt()))
                    throw AppError(QStringLiteral("no group ") + cmd[1]);
                w.runCommand(w.actions().miDeleteItem); // its box has only OK
                say(QStringLiteral("deleted"));
            } else {
                throw AppError(QStringLiteral("unknown command: ") + line);
            }
            // Anything the window refused or asked unscripted ends the seat with its text.
            for (const ScriptedPrompts::Shown &s : std::as_const(prompts.shown))
                if (s.kind == Prompts::Kind::Error || s.kind == Prompts::Kind::Warning)
                    throw AppError(s.text);
            if (!prompts.unexpected.isEmpty())
                throw AppError(QStringLiteral("unexpected: ") + prompts.unexpected.join(QLatin1Char('|')));
            prompts.clear();
        }
        w.CloseAllFiles();
    } catch (const std::exception &e) {
        const auto *appError = dynamic_cast<const AppError *>(&e);
        say(QStringLiteral("error ") + (appError ? appError->message() : QString::fromLocal8Bit(e.what())));
        return 3;
    }
    return 0;
}
