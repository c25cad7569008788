#include "PlanExportImage.h"

#include "Dataset.h"
#include "Db.h"
#include "PlanImage.h"
#include "Report.h"

#include <QDir>

namespace
{

const char *const kUpdate = "Update Plans Set IMGEXPORT = :IMGEXPORT\nWhere Project = :Project And ID = :ID";

} // namespace

void SaveExportImage(const QString &project, int planId, const QImage &picture)
{
    if (picture.isNull())
        throw AppError(QStringLiteral("There is no plan picture to export."));
    QByteArray bmp = PlanImage::toBmp(picture);
    Db::writeStep([&] {
        Db::exec(
            QString::fromLatin1(kUpdate),
            {{QStringLiteral("IMGEXPORT"), bmp}, {QStringLiteral("Project"), project}, {QStringLiteral("ID"), planId}});
    });
}

void DeleteExportImage(const QString &project, int planId)
{
    Db::writeStep([&] {
        Db::exec(QString::fromLatin1(kUpdate),
                 {{QStringLiteral("IMGEXPORT"), QVariant(QMetaType(QMetaType::QByteArray))},
                  {QStringLiteral("Project"), project},
                  {QStringLiteral("ID"), planId}});
    });
}

void SelectExportPlan(Dataset &ds, const QString &project, int planId)
{
    ds.close();
    ds.setSql(QStringLiteral(
        "Select ID, PROJECT, DESCRIPTION, SCREENSCALE, ROTATION, CALIBRATED, CALIBRATIONFACTORX, CALIBRATIONFACTORY, "
        "CALIBRATIONFACTORXY, NEXTMULTILINEID, RESIZED, DRAWINGSCALE, DRAWINGSIZE, DPI, SECTIONID, ROTATIONTILT, "
        "PLANSCALE, TUOM, UOM, FILEPATH, FILENAME, IMGEXPORT From Plans Where Project = :Project And ID = :ID"));
    ds.clearParams();
    ds.setParam(QStringLiteral("Project"), project);
    ds.setParam(QStringLiteral("ID"), planId);
    ds.open();
    ds.fetchAll();
}

void FitPlanPage(Report &report, const QSize &picture)
{
    if (picture.isEmpty())
        return;
    const bool portrait = picture.height() > picture.width();
    ReportPageSetup &page = report.page;
    if (portrait == (page.size.height() > page.size.width()))
        return;
    page.size.transpose();
    page.orientation = portrait ? QPageLayout::Portrait : QPageLayout::Landscape;
    const QRectF area = page.printable();
    ReportPicture *plan = report.findPicture(QStringLiteral("pPlan"));
    if (!plan)
        return;
    if (ReportMemo *title = report.findMemo(QStringLiteral("mPlanTitle")); title && title->band() == plan->band())
        title->geometry.setWidth(area.width());
    plan->geometry.setWidth(area.width() - plan->geometry.left());
    // Leave room for the page's own header and footer bands.
    double others = 0;
    for (const auto &b : report.bands())
        if (b.get() != plan->band() && b->visible &&
            (b->type() == BandType::PageHeader || b->type() == BandType::PageFooter))
            others += b->height;
    plan->geometry.setHeight(std::max(10.0, area.height() - others - plan->geometry.top()));
}
