#pragma once

#include "Initialise.h"
#include "PlanExportImage.h"
#include "ReportExport.h"

#include <QImage>
#include <QStringList>
#include <functional>

class QWidget;
class TdmPlan;

// The marked-up plan as a JPEG image or a PDF document: the picture that `render` makes is
// stored in the current plan's IMGEXPORT, the "JpgPdf" template lays the plan record out on a
// page and the engine's exporter writes it, preset to the project name + ".jpg" or ".pdf" in the
// exports folder (its options dialog, with the file name, shown when `showExportDialog`).
// IMGEXPORT is cleared again afterwards, whatever happened. Failures are shown in the error
// boxes of the plan export. Returns the files written (empty when cancelled or failed).
//
//     ExportPlanToJpegPdf(*dmPlan(), FFolders, ExportFormat::Pdf,
//                         [&] { return pages().planView->renderExport(cbSnap->isChecked(), FSnap); }, this);
//
// The page follows the plan's `paper` (FitPlanPage): a PDF on the plan's sheet, a JPEG at the
// picture's own resolution, pixel for pixel.
QStringList ExportPlanToJpegPdf(TdmPlan &dmPlan, const TFolders &folders, ExportFormat format,
                                const std::function<QImage()> &render, QWidget *parent, bool showExportDialog = true,
                                const TPlanPaper &paper = {});
