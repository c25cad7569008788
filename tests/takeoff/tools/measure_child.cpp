// Measures on a plan of the private test server through the measuring's own store path, over
// and over, until it is killed: counts, drops, lines, paths, areas and cut-outs, single parts
// and kits alternating. Used by tst_measurekill, which kills it at random moments.
//
//     measure_child DATABASE PROJECT PLANID SECTIONID KITID SEED
//
// Prints "ready" once it is connected and about to measure; a failure prints its text on
// stderr and ends with exit code 3.
#include "DataModuleConnection.h"
#include "Db.h"
#include "KitTotals.h"
#include "Measuring.h"
#include "PlanItemRow.h"
#include "PlanView.h"
#include "ScriptedPrompts.h"
#include "TakeoffChild.h"
#include "TdmPlan.h"
#include "TestServer.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cstdio>

namespace
{

// Kits store their components as the window's host does.
class ChildHost final : public TakeoffChild::Host
{
public:
    using TakeoffChild::Host::Host;

    int storeKitComponents(int kitId, int itemId, int objId, const Decimal &planQty) override
    {
        return StorePlanAssRows(dm, StoredKitLines(kitId), itemId, objId, planQty);
    }
};

void rectangle(TMeasuring &m, const QRectF &r)
{
    for (const QPointF &p : {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()})
        TakeoffChild::click(m, p);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (const int failed = TakeoffChild::connect(args, 6, "measure_child DATABASE PROJECT PLANID SECTIONID KITID SEED"))
        return failed;
    const QString project = args.at(2);
    const int planId = args.at(3).toInt();
    const int sectionId = args.at(4).toInt();
    const int kitId = args.at(5).toInt();
    QRandomGenerator random(args.at(6).toUInt());

    ScriptedPrompts prompts;
    try {
        TDataModuleConnection connection(false);
        TdmPlan dm;
        TakeoffChild::openSection(dm, project, planId, sectionId);

        PlanView view;
        TakeoffChild::showBlankDrawing(view);

        // The section's objects as the window loads them: drawn and renumbered 1, 2, 3...
        {
            QList<TPlanItemRow> rows;
            QSqlQuery q = Db::exec(
                QStringLiteral("Select * From PlanItem Where Project = :P And PlanID = :Plan And "
                               "SectionID = :S Order By ItemNo, ID"),
                {{QStringLiteral("P"), project}, {QStringLiteral("Plan"), planId}, {QStringLiteral("S"), sectionId}});
            // The driver reads the field details anew for every record() it gives: take it once.
            QSqlRecord record = q.record();
            while (q.next()) {
                for (int i = 0; i < record.count(); ++i)
                    record.setValue(i, q.value(i));
                rows.append(TPlanItemRow::fromRecord(record));
            }
            QList<QPair<int, int>> numbers;
            view.CreatePlanObjects(planId, sectionId, rows, [&](const TPlanItemRow &r) {
                numbers.append({r.ID, r.ITEMNO});
            });
            dm.renumberItems(numbers);
            dm.qryDetail.refresh();
        }

        ChildHost host(dm, view);
        TMeasuring measuring(host);
        host.measuring = &measuring;
        host.multiLine = Db::scalar(QStringLiteral("Select Coalesce(Max(MultilineID), 0) From PlanItem Where "
                                                   "Project = :P And PlanID = :Plan"),
                                    {{QStringLiteral("P"), project}, {QStringLiteral("Plan"), planId}})
                             .toInt();
        // One unit per image pixel.
        host.cal.FCalibrationFactorX = host.cal.FCalibrationFactorY = host.cal.FCalibrationFactorXY = 100;
        host.cal.FCalibratedX = host.cal.FCalibratedY = host.cal.FUseCalibration = true;
        host.entry.pen = QPen(Qt::blue, 2);
        host.entry.source.useDbItem = false;

        std::printf("ready\n");
        std::fflush(stdout);

        // Each session starts somewhere else in the round, so every kind is killed in the middle.
        for (int round = int(random.bounded(6));; ++round) {
            const bool kit = round % 2 == 1;
            host.entry.source.useDbItem = kit;
            host.entry.source.grid = kit ? TSelectedGrid::Assembly : TSelectedGrid::NoGridSelected;
            host.entry.source.assemblyID = kitId;
            host.entry.source.assemblyName = QStringLiteral("Kit");
            host.entry.source.descText = kit ? QString() : QStringLiteral("Single");
            host.entry.depth = 2.5;
            const QPointF at(50 + random.bounded(1800), 50 + random.bounded(1300));

            switch (round % 6) {
            case 0:
            case 1:
                measuring.chooseTool(round % 4 == 0 ? TTool::Count : TTool::Drop);
                for (int i = 0; i < 3; ++i)
                    TakeoffChild::click(measuring, at + QPointF(12 * i, 0));
                break;
            case 2:
                measuring.chooseTool(TTool::Line);
                measuring.IPlanMouseDown(Qt::LeftButton, at);
                measuring.IPlanMouseUp(Qt::LeftButton, at + QPointF(40, 30));
                break;
            case 3:
                measuring.chooseTool(TTool::Path);
                for (int i = 0; i < 4; ++i)
                    TakeoffChild::click(measuring, at + QPointF(30 * i, (i % 2) * 25));
                measuring.toolEntered();
                break;
            case 4:
            case 5: {
                // An area, then (every other time) a cut-out from it.
                host.entry.depth = 1;
                measuring.chooseTool(TTool::Area);
                rectangle(measuring, QRectF(at, QSizeF(100, 60)));
                measuring.toolEntered();
                if (round % 6 == 5) {
                    measuring.chooseTool(TTool::Off);
                    const QVariant group = Db::scalar(
                        QStringLiteral("Select ID From PlanItemGroup Where Project = :P And PlanID = :Plan And "
                                       "SectionID = :S And ObjID = :O"),
                        {{QStringLiteral("P"), project},
                         {QStringLiteral("Plan"), planId},
                         {QStringLiteral("S"), sectionId},
                         {QStringLiteral("O"), host.multiLine}});
                    if (group.isValid() && dm.qryItemGroup.locate(QStringLiteral("ID"), group)) {
                        measuring.RemoveAreaWithinSelectedObjectClick();
                        rectangle(measuring, QRectF(at + QPointF(10, 10), QSizeF(30, 20)));
                        measuring.toolEntered();
                    }
                }
                break;
            }
            }
            measuring.chooseTool(TTool::Off);
            // Now and then an object goes again, as a right press and Yes delete it.
            if (round % 5 == 4) {
                TPlanObjects &objects = view.objects();
                TVexaControl *shape = nullptr;
                if (!objects.FCircles.isEmpty() && random.bounded(2) == 0)
                    shape = objects.FCircles[int(random.bounded(objects.FCircles.Count()))];
                else if (!objects.FLines.isEmpty())
                    shape = objects.FLines[int(random.bounded(objects.FLines.Count()))];
                if (shape) {
                    prompts.answer(Prompts::Answer::Yes);
                    measuring.deleteObject(shape);
                }
            }
        }
    } catch (const std::exception &e) {
        const auto *app = dynamic_cast<const AppError *>(&e);
        std::fprintf(stderr, "%s\n", app ? qPrintable(app->message()) : e.what());
        return 3;
    }
}
