// One seat measuring on a plan of the private test server through the measuring's own code
// path, driven by tst_seats over its standard input, one command a line:
//
//     measure N [PAUSE]     N objects, paths and areas in turn, as fast as it can or PAUSE ms
//                           apart; prints "obj NUMBER path|area ITEMID,ITEMID,... MS" for each
//                           (MS: the clock when its last write was committed), then "done"
//     delete NUMBER shape   the path or area deleted as a right press and Yes on one of its
//     delete NUMBER grid    segments do, or as the item grid's Delete does; prints "deleted MS"
//     run SECONDS           paths and areas in turn as fast as it can for SECONDS, reading
//                           the section again whenever another seat changed it; then 3 s more
//                           only listening; prints "obj ..." for each of its own objects, "seen
//                           NUMBER MS" for each other seat's object when it first held it whole,
//                           then "done"
//     cut GROUPID N         N cut-outs of 10 x 10 units out of the area GROUPID, as the ribbon's
//                           Cut Area and four clicks do, one after the other from the same
//                           spot; prints "cut NUMBER MS" for each, then "done"
//     edit NUMBER WHAT VALUE   what another program or seat changes on path or area NUMBER in
//                           one transaction, WHAT: "description" (of its first item, as the
//                           take-off module's EditPlanItem does), "groupdescription", "cost",
//                           "colour" (of its items), "itemno" (its items renumbered); prints
//                           "edited MS"
//     quit
//
//     seat_child DATABASE PROJECT PLANID SECTIONID
//
// Prints "ready" once connected; a failure prints its text on stderr and ends with exit code 3.
#include "DataModuleConnection.h"
#include "Db.h"
#include "Measuring.h"
#include "PlanView.h"
#include "ScriptedPrompts.h"
#include "SectionWatch.h"
#include "TakeoffChild.h"
#include "TdmPlan.h"
#include "TestServer.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSet>
#include <QStringList>
#include <QThread>

#include <cstdio>
#include <iostream>
#include <limits>
#include <string>

using TakeoffChild::say;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (const int failed = TakeoffChild::connect(args, 4, "seat_child DATABASE PROJECT PLANID SECTIONID"))
        return failed;
    const QString project = args.at(2);
    const int planId = args.at(3).toInt();
    const int sectionId = args.at(4).toInt();
    ScriptedPrompts prompts;
    try {
        TDataModuleConnection connection(false);
        TdmPlan dm;
        TakeoffChild::openSection(dm, project, planId, sectionId);

        PlanView view;
        TakeoffChild::showBlankDrawing(view);

        TakeoffChild::Host host(dm, view);
        TMeasuring measuring(host);
        host.measuring = &measuring;
        // One unit per image pixel.
        host.cal.FCalibrationFactorX = host.cal.FCalibrationFactorY = host.cal.FCalibrationFactorXY = 100;
        host.cal.FCalibratedX = host.cal.FCalibratedY = host.cal.FUseCalibration = true;
        host.entry.pen = QPen(Qt::blue, 2);
        host.entry.source.useDbItem = false;
        host.entry.source.descText = QStringLiteral("Seat %1").arg(QCoreApplication::applicationPid());
        host.entry.depth = 1;

        // Another seat's objects as this seat first held them whole (3 segments a path, 4 an area).
        TSectionWatch watch(dm);
        watch.watch(sectionId);
        QSet<int> own;
        QHash<int, qint64> seen;
        QObject::connect(&watch, &TSectionWatch::changedElsewhere, &watch, [&] {
            dm.ReloadSectionLists();
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            const QHash<int, bool> objects = TakeoffChild::heldObjects(dm);
            for (auto it = objects.cbegin(); it != objects.cend(); ++it)
                if (!own.contains(it.key()) && it.value())
                    seen.insert(it.key(), std::min(seen.value(it.key(), now), now));
        });

        say(QStringLiteral("ready"));
        QStringList cmd;
        QString line;
        while (TakeoffChild::readCommand(cmd, line)) {
            const bool run = cmd[0] == QLatin1String("run") && cmd.size() == 2;
            if (run || (cmd[0] == QLatin1String("measure") && (cmd.size() == 2 || cmd.size() == 3))) {
                const int n = run ? std::numeric_limits<int>::max() : cmd[1].toInt();
                const int pause = cmd.size() == 3 ? cmd[2].toInt() : 0;
                QElapsedTimer clock;
                clock.start();
                for (int i = 0; i < n; ++i) {
                    if (run) {
                        // What other seats did is heard between two objects, as a window does.
                        QCoreApplication::processEvents();
                        if (clock.elapsed() >= cmd[1].toLongLong() * 1000)
                            break;
                    }
                    if (pause > 0 && i > 0)
                        QThread::msleep(pause);
                    const bool area = i % 2 == 1;
                    const QPointF at(50 + (i % 10) * 110, 50 + (i / 10 % 10) * 80);
                    measuring.chooseTool(area ? TTool::Area : TTool::Path);
                    if (area) {
                        for (const QPointF &p : {at, at + QPointF(100, 0), at + QPointF(100, 60), at + QPointF(0, 60)})
                            TakeoffChild::click(measuring, p);
                    } else {
                        for (const QPointF &p : {at, at + QPointF(40, 0), at + QPointF(40, 30), at + QPointF(90, 30)})
                            TakeoffChild::click(measuring, p);
                    }
                    measuring.toolEntered();
                    const qint64 stored = QDateTime::currentMSecsSinceEpoch();
                    const int number = host.multiLine;
                    own.insert(number);
                    QStringList ids;
                    for (const auto &l : view.objects().FLines)
                        if (l->Data.MultiLineID == number)
                            ids << QString::number(l->Data.ID);
                    measuring.chooseTool(TTool::Off);
                    say(QStringLiteral("obj %1 %2 %3 %4")
                            .arg(number)
                            .arg(area ? QStringLiteral("area") : QStringLiteral("path"), ids.join(QLatin1Char(',')))
                            .arg(stored));
                }
                if (run) {
                    QElapsedTimer drain;
                    drain.start();
                    while (drain.elapsed() < 3000) {
                        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
                    }
                    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
                        say(QStringLiteral("seen %1 %2").arg(it.key()).arg(it.value()));
                }
                say(QStringLiteral("done"));
            } else if (cmd[0] == QLatin1String("cut") && cmd.size() == 3) {
                const QVariant parent = cmd[1].toInt();
                const int n = cmd[2].toInt();
                for (int i = 0; i < n; ++i) {
                    // The area's row as the grid shows it now, chosen, then Cut Area.
                    dm.ReloadSectionLists();
                    if (!dm.qryItemGroup.locate(QStringLiteral("ID"), parent))
                        throw AppError(QStringLiteral("no area %1 to cut from").arg(parent.toInt()));
                    measuring.chooseTool(TTool::Off);
                    measuring.RemoveAreaWithinSelectedObjectClick();
                    if (!host.cut.active())
                        throw AppError(QStringLiteral("the cut-out did not start"));
                    const QPointF at(60 + (i % 8) * 12, 60 + (i / 8 % 8) * 12);
                    for (const QPointF &p : {at, at + QPointF(10, 0), at + QPointF(10, 10), at + QPointF(0, 10)})
                        TakeoffChild::click(measuring, p);
                    measuring.toolEntered();
                    const qint64 stored = QDateTime::currentMSecsSinceEpoch();
                    host.cut.clear();
                    measuring.chooseTool(TTool::Off);
                    say(QStringLiteral("cut %1 %2").arg(host.multiLine).arg(stored));
                }
                say(QStringLiteral("done"));
            } else if (cmd[0] == QLatin1String("edit") && cmd.size() == 4) {
                const QVariantMap p{{QStringLiteral("P"), project},
                                    {QStringLiteral("Plan"), planId},
                                    {QStringLiteral("S"), sectionId},
                                    {QStringLiteral("N"), cmd[1].toInt()},
                                    {QStringLiteral("V"), cmd[3]}};
                const QString scope =
                    QStringLiteral("Project = :P And PlanID = :Plan And SectionID = :S And ");
                if (cmd[2] == QLatin1String("description")) {
                    dm.ReloadSectionLists();
                    const int item = Db::scalar(QStringLiteral("Select Min(ID) From PlanItem Where ") + scope +
                                                    QStringLiteral("MultilineID = :N"),
                                                p)
                                         .toInt();
                    if (!dm.qryDetail.locate(QStringLiteral("ID"), item))
                        throw AppError(QStringLiteral("no item %1").arg(item));
                    dm.EditPlanItem(item, dm.qryDetail.asDecimal(QStringLiteral("QTY")), cmd[3],
                                    dm.qryDetail.asString(QStringLiteral("UN")), dm.qryDetail.asInt(QStringLiteral("KIT")),
                                    dm.qryDetail.asInt(QStringLiteral("KITID")), dm.qryDetail.asDecimal(QStringLiteral("FIT")),
                                    dm.qryDetail.asDecimal(QStringLiteral("COST")), dm.qryDetail.asString(QStringLiteral("UOM")));
                } else {
                    QString sql;
                    if (cmd[2] == QLatin1String("groupdescription"))
                        sql = QStringLiteral("Update PlanItemGroup Set Description = :V Where ") + scope +
                              QStringLiteral("ObjID = :N");
                    else if (cmd[2] == QLatin1String("cost"))
                        sql = QStringLiteral("Update PlanItemGroup Set Cost = :V Where ") + scope +
                              QStringLiteral("ObjID = :N");
                    else if (cmd[2] == QLatin1String("colour"))
                        sql = QStringLiteral("Update PlanItem Set StrokeBrushColor = :V, StrokeFillColor = :V Where ") +
                              scope + QStringLiteral("MultilineID = :N");
                    else if (cmd[2] == QLatin1String("itemno"))
                        sql = QStringLiteral("Update PlanItem Set ItemNo = ItemNo + :V Where ") + scope +
                              QStringLiteral("MultilineID = :N");
                    else
                        throw AppError(QStringLiteral("unknown edit: ") + cmd[2]);
                    Db::writeStep([&] { Db::exec(sql, p); });
                }
                say(QStringLiteral("edited %1").arg(QDateTime::currentMSecsSinceEpoch()));
            } else if (cmd[0] == QLatin1String("delete") && cmd.size() == 3) {
                const int number = cmd[1].toInt();
                if (cmd[2] == QLatin1String("shape")) {
                    TVexaLine *segment = nullptr;
                    for (const auto &l : view.objects().FLines)
                        if (l->Data.MultiLineID == number)
                            segment = l.get();
                    if (!segment)
                        throw AppError(QStringLiteral("no segment of object %1").arg(number));
                    prompts.answer(Prompts::Answer::Yes);
                    if (!measuring.deleteObject(segment))
                        throw AppError(QStringLiteral("object %1 was not deleted").arg(number));
                } else {
                    dm.DeleteTakeoffObject(number, true);
                }
                say(QStringLiteral("deleted %1").arg(QDateTime::currentMSecsSinceEpoch()));
            } else {
                throw AppError(QStringLiteral("unknown command: ") + line);
            }
        }
    } catch (const std::exception &e) {
        const auto *appError = dynamic_cast<const AppError *>(&e);
        std::fprintf(stderr, "%s\n", appError ? qPrintable(appError->message()) : e.what());
        return 3;
    }
    return 0;
}
