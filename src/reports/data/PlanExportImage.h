#pragma once

#include <QImage>
#include <QSize>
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

// Turns the template's page to the picture's orientation: a portrait plan on a portrait page,
// a landscape plan on a landscape page, the plan picture ("pPlan") and its title
// ("mPlanTitle") refitted to the printable width and the picture to the height below them.
void FitPlanPage(Report &report, const QSize &picture);

