/*
 * Writes the marked-up plan picture into Plans.IMGEXPORT and clears it again, opens a dataset on
 * that plan row, and sizes a report page around the picture. SaveExportImage and DeleteExportImage
 * share one UPDATE statement and differ only in the value bound to IMGEXPORT, each inside
 * Db::writeStep. PlanPictureDensity reads the pPlan geometry that FitPlanPage leaves behind, so it
 * gives the fitted density only after FitPlanPage has run.
 */
#include "PlanExportImage.h"

#include "Dataset.h"
#include "Db.h"
#include "PlanImage.h"
#include "Report.h"

#include <QDir>

namespace
{

// Shared by save and delete; the three named parameters are bound on each call.
const char *const kUpdate = "Update Plans Set IMGEXPORT = :IMGEXPORT\nWhere Project = :Project And ID = :ID";

} // namespace

void SaveExportImage(const QString &project, int planId, const QImage &picture)
{
    // Checked before any conversion, so a null image writes nothing.
    if (picture.isNull())
        throw AppError(QStringLiteral("There is no plan picture to export."));
    // The BMP is built outside the write step, so the step covers only the UPDATE.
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
        // A null QVariant typed as QByteArray binds IMGEXPORT as SQL NULL rather than as an empty
        // blob.
        Db::exec(QString::fromLatin1(kUpdate),
                 {{QStringLiteral("IMGEXPORT"), QVariant(QMetaType(QMetaType::QByteArray))},
                  {QStringLiteral("Project"), project},
                  {QStringLiteral("ID"), planId}});
    });
}

void SelectExportPlan(Dataset &ds, const QString &project, int planId)
{
    // Closed first so the statement can be replaced; clearParams drops bindings left from an
    // earlier statement.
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

void FitPlanPage(Report &report, const QSize &picture, const TPlanPaper &paper)
{
    // An empty picture size leaves the page and every object untouched.
    if (picture.isEmpty())
        return;
    // Strictly taller than wide counts as portrait, so a square picture is landscape.
    const bool portrait = picture.height() > picture.width();
    ReportPageSetup &page = report.page;
    ReportPicture *plan = report.findPicture(QStringLiteral("pPlan"));
    // Room for the page's own header and footer bands.
    double others = 0;
    // Sums the visible page header and footer bands, except the band holding pPlan, so the
    // picture's height below can leave room for them.
    for (const auto &b : report.bands())
        if ((!plan || b.get() != plan->band()) && b->visible &&
            (b->type() == BandType::PageHeader || b->type() == BandType::PageFooter))
            others += b->height;
    // The sheet is turned to the picture: an 841 x 594 mm sheet with a portrait picture gives a
    // 594 x 841 mm page.
    if (!paper.sheetMm.isEmpty()) {
        const double longSide = std::max(paper.sheetMm.width(), paper.sheetMm.height());
        const double shortSide = std::min(paper.sheetMm.width(), paper.sheetMm.height());
        page.size = portrait ? QSizeF(shortSide, longSide) : QSizeF(longSide, shortSide);
    } else if (plan) {
        // Example: 1500 x 1000 px at 150 dpi is 254 x 169.33 mm, and the page is that plus the
        // margins, pPlan's offset and, in height, the other bands.
        const double dpi = paper.dpi > 0 ? paper.dpi : kPlanPictureDefaultDpi;
        const QSizeF mm(picture.width() * 25.4 / dpi, picture.height() * 25.4 / dpi);
        page.size = QSizeF(page.margins.left() + plan->geometry.left() + mm.width() + page.margins.right(),
                           page.margins.top() + plan->geometry.top() + mm.height() + others + page.margins.bottom());
    } else if (portrait != (page.size.height() > page.size.width())) {
        page.size.transpose();
    }
    // Orientation is read from the final size; a square page is landscape.
    page.orientation = page.size.height() > page.size.width() ? QPageLayout::Portrait : QPageLayout::Landscape;
    if (!plan)
        return;
    // Taken after the page size is set, so the refit uses the new printable area.
    const QRectF area = page.printable();
    // The title is widened only when it sits in the same band as the plan picture.
    if (ReportMemo *title = report.findMemo(QStringLiteral("mPlanTitle")); title && title->band() == plan->band())
        title->geometry.setWidth(area.width());
    // The 10 mm floor keeps the picture from collapsing or going negative when margins and bands
    // fill the page.
    plan->geometry.setWidth(std::max(10.0, area.width() - plan->geometry.left()));
    plan->geometry.setHeight(std::max(10.0, area.height() - others - plan->geometry.top()));
}

double PlanPictureDensity(const Report &report, const QSize &picture)
{
    const ReportPicture *plan = report.findPicture(QStringLiteral("pPlan"));
    // Guards against dividing by a zero size. Example: 2000 x 1000 px in 200 x 50 mm gives 254 and
    // 508 px per inch, and 508 is returned.
    if (!plan || picture.isEmpty() || plan->geometry.isEmpty())
        return 0;
    // Fitted with its proportions kept: the tighter side sets the scale.
    return std::max(picture.width() / (plan->geometry.width() / 25.4),
                    picture.height() / (plan->geometry.height() / 25.4));
}
