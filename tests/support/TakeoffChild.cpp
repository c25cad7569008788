#include "TakeoffChild.h"

#include "TestServer.h"

#include <QImage>

#include <cstdio>

namespace TakeoffChild
{

int connect(const QStringList &args, qsizetype count, const char *usage,
            const std::function<void(const QString &reason)> &fail)
{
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

void openSection(TdmPlan &dm, const QString &project, int plan, int section)
{
    dm.FProject = project;
    dm.FPlanID = plan;
    dm.FPlanSectionID = section;
    dm.SelectPlanItems(project, plan, section);
    dm.SelectPlanItemGroups(project, plan, section);
    dm.SelectPlanAss(project, plan, section);
}

void showBlankDrawing(PlanView &view)
{
    view.resize(1200, 900);
    QImage image(2000, 1500, QImage::Format_RGB32);
    image.fill(Qt::white);
    view.setImage(image);
}

void click(TMeasuring &m, QPointF at)
{
    m.IPlanMouseDown(Qt::LeftButton, at);
    m.IPlanMouseUp(Qt::LeftButton, at);
}

} // namespace TakeoffChild
