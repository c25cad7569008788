#pragma once

#include "Measuring.h"
#include "PlanView.h"
#include "TdmPlan.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

// What the take-off tests that measure without the window share: the child programs' start on
// the test server, the section a seat measures on and what it sees of other seats, and a host
// for the measuring.
namespace TakeoffChild
{

// Exactly `count` arguments after the program's name, the first naming the database on the
// test server, or else `usage` on stderr (returns 2); then connected to that database, or else
// the reason goes to `fail` (a line on stderr when none) and it returns 3. Returns 0 when
// connected.
int connect(const QStringList &args, qsizetype count, const char *usage,
            const std::function<void(const QString &reason)> &fail = {});

// A line to the parent on standard output, at once.
void say(const QString &line);

// The next command from standard input split at its spaces, empty lines skipped; false at the
// end of the input or at "quit". `line` is the command as it came.
bool readCommand(QStringList &cmd, QString &line);

// The section's items, groups and kit rows selected in `dm`, the plan and section current.
void openSection(TdmPlan &dm, const QString &project, int plan, int section);

// The objects the section's lists in `dm` hold, each with whether it is whole yet: three
// segments of a path, four of an area.
QHash<int, bool> heldObjects(TdmPlan &dm);

// When a seat first held each object of another seat whole, and when it no longer held it:
// noted after each reading of its lists.
struct Sightings {
    QHash<int, qint64> whole, gone;
    QSet<int> held;
    void note(TdmPlan &dm, qint64 now);
};

// The view 1200 x 900 showing a blank drawing of 2000 x 1500.
void showBlankDrawing(PlanView &view);

// A left press and release at `at` (view pixels).
void click(TMeasuring &m, QPointF at);

// The measuring's host: the section's data module and the view, with the calibration, item,
// object number and cut-out state the window would hold.
class Host : public TMeasureHost
{
public:
    Host(TdmPlan &dm, PlanView &view) : dm(dm), view(view) {}

    TdmPlan &plan() override { return dm; }
    TPlanObjects &objects() override { return view.objects(); }
    TViewTransform viewTransform() const override { return view.transform(); }
    const TPlanCalibration &calibration() const override { return cal; }
    TItemEntry itemEntry() const override { return entry; }
    int multiLineObjCount() const override { return multiLine; }
    void setMultiLineObjCount(int count) override { multiLine = count; }
    TRemoveArea removeArea() const override { return cut; }
    void setRemoveArea(const TRemoveArea &mode) override { cut = mode; }
    void Calibrate(double) override {}
    void selectTool(TTool tool) override { measuring->chooseTool(tool); }

    TdmPlan &dm;
    PlanView &view;
    TMeasuring *measuring = nullptr;
    TPlanCalibration cal;
    TItemEntry entry;
    int multiLine = 0;
    TRemoveArea cut;
};

} // namespace TakeoffChild
