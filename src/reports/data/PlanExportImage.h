#pragma once

#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

class Dataset;
class Report;

// The marked-up plan on its way into a JPEG or PDF: the picture is stored in Plans.IMGEXPORT
// only while the "JpgPdf" report is made from the plan record, and cleared again after it.

// Stores the picture as an uncompressed BMP in the plan's IMGEXPORT (one committed writing
// step). A null picture is refused.
void SaveExportImage(const QString &project, int planId, const QImage &picture);
// IMGEXPORT := NULL for the plan, committed.
void DeleteExportImage(const QString &project, int planId);

// Opens `ds` on the plan record the template reads as "frxDBDataset1": the plan's columns
// with IMGEXPORT (the stored plan image itself is left out).
void SelectExportPlan(Dataset &ds, const QString &project, int planId);

// What the plan knows of its paper.
struct TPlanPaper {
    QSizeF sheetMm; // the sheet the drawing was made for, either way round; empty when unknown
    int dpi = 0;    // the picture's pixels per inch; 0 when unknown
};
// Pixels per inch taken for a picture whose resolution is not known.
constexpr int kPlanPictureDefaultDpi = 150;

// The page follows the plan: the plan's sheet when it has one (an A1 plan on an A1 page),
// otherwise a page on which the picture, with its title and the margins, stands at its own
// resolution (`paper.dpi`, else kPlanPictureDefaultDpi), so a JPEG made at that resolution
// holds the plan pixel for pixel. Either way the page takes the picture's orientation and the
// plan picture ("pPlan") and its title ("mPlanTitle") are refitted to the printable width and
// the picture to the height below them.
void FitPlanPage(Report &report, const QSize &picture, const TPlanPaper &paper = {});
// The pixels per inch of the picture as FitPlanPage placed it (0 without a plan picture).
double PlanPictureDensity(const Report &report, const QSize &picture);

