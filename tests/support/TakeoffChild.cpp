/*
 * Helpers for test child processes that run take-off scenarios. They connect to the test server,
 * exchange line-based commands over standard input and output, open a plan section in a TdmPlan
 * and track which drawn objects are complete. Sightings keeps the first time each object was seen
 * whole, and the first time a held object disappeared.
 */
#include "TakeoffChild.h"

#include "TestServer.h"

#include <QImage>

#include <cstdio>
#include <iostream>
#include <string>

namespace TakeoffChild
{

int connect(const QStringList &args, qsizetype count, const char *usage,
            const std::function<void(const QString &reason)> &fail)
{
    // args holds the program name plus count arguments, the first being the server address. The
    // results are 0 when connected, 2 on wrong usage and 3 when the connection fails.
    if (args.size() != count + 1) {
        std::fprintf(stderr, "usage: %s\n", usage);
        return 2;
    }
    QString error;
    if (TestServer::connect(args.at(1), &error))
        return 0;
    if (fail)
        fail(error);
    else
        std::fprintf(stderr, "%s\n", qPrintable(error));
    return 3;
}

void say(const QString &line)
{
    // Flushing after each line lets a parent reading through a pipe see the line at once.
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

bool readCommand(QStringList &cmd, QString &line)
{
    std::string read;
    // Blank lines are skipped. The result is false at end of input or on quit, and line and cmd
    // keep the last line read.
    while (std::getline(std::cin, read)) {
        line = QString::fromStdString(read);
        cmd = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!cmd.isEmpty())
            return cmd[0] != QLatin1String("quit");
    }
    return false;
}

void openSection(TdmPlan &dm, const QString &project, int plan, int section)
{
    // The fields are set before the selects, which are also given the same values directly.
    dm.FProject = project;
    dm.FPlanID = plan;
    dm.FPlanSectionID = section;
    dm.SelectPlanItems(project, plan, section);
    dm.SelectPlanItemGroups(project, plan, section);
    dm.SelectPlanAss(project, plan, section);
}

QHash<int, bool> heldObjects(TdmPlan &dm)
{
    QHash<int, int> segments;
    QHash<int, int> kinds;
    // Counts detail rows per MULTILINEID and keeps the SHAPETYPE of the last row seen for it.
    for (bool row = dm.qryDetail.first(); row; row = dm.qryDetail.next()) {
        const int n = dm.qryDetail.asInt(QStringLiteral("MULTILINEID"));
        ++segments[n];
        kinds[n] = dm.qryDetail.asInt(QStringLiteral("SHAPETYPE"));
    }
    QHash<int, bool> objects;
    for (auto it = segments.cbegin(); it != segments.cend(); ++it)
        objects.insert(it.key(), it.value() == (kinds.value(it.key()) == 2 ? 4 : 3));
    return objects;
}

void Sightings::note(TdmPlan &dm, qint64 now)
{
    const QHash<int, bool> objects = heldObjects(dm);
    for (auto it = objects.cbegin(); it != objects.cend(); ++it)
        if (it.value() && !whole.contains(it.key()))
            whole.insert(it.key(), now);
    // An object held at the last call but absent now is marked gone once, with this call's time.
    for (const int n : std::as_const(held))
        if (!objects.contains(n) && !gone.contains(n))
            gone.insert(n, now);
    // The current objects replace held, so the next call compares against this one.
    held = QSet<int>(objects.keyBegin(), objects.keyEnd());
}

void showBlankDrawing(PlanView &view)
{
    // The white image is larger than the 1200x900 view.
    view.resize(1200, 900);
    QImage image(2000, 1500, QImage::Format_RGB32);
    image.fill(Qt::white);
    view.setImage(image);
}

void click(TMeasuring &m, QPointF at)
{
    // A left press and release at the same point, with no move between them.
    m.IPlanMouseDown(Qt::LeftButton, at);
    m.IPlanMouseUp(Qt::LeftButton, at);
}

} // namespace TakeoffChild
