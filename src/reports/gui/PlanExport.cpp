/*
 * Exports the current plan as a JPEG or PDF through the report engine. The rendered picture is
 * stored with the plan record, the JpgPdf template is loaded and fitted to the picture and paper,
 * the plan and header datasets are attached, and the prepared report goes to exportReport with its
 * file name and resolutions preset. Failures in that sequence are shown rather than thrown. Once
 * past the format check, the stored picture is deleted again in every case.
 */
#include "PlanExport.h"

#include "AppError.h"
#include "Dataset.h"
#include "ExportNames.h"
#include "PlanExportImage.h"
#include "Prompts.h"
#include "Report.h"
#include "ReportOutput.h"
#include "TdmPlan.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace
{

// An AppError carries its own message; any other exception's what() is decoded as local 8-bit
// text.
QString errorText(const std::exception &e)
{
    const auto *app = dynamic_cast<const AppError *>(&e);
    return app ? app->message() : QString::fromLocal8Bit(e.what());
}

// The resolutions the exporters' option boxes offer.
constexpr int kJpegDpiLowest = 36;
constexpr int kJpegDpiHighest = 600;
constexpr int kPdfImageDpiHighest = 1200;

const QString kErrorExporting = QStringLiteral("Error Exporting Plan.\rExporting as BMP may be more successful.\r");

} // namespace

QStringList ExportPlanToJpegPdf(TdmPlan &dmPlan, const TFolders &folders, ExportFormat format,
                                const std::function<QImage()> &render, QWidget *parent, bool showExportDialog,
                                const TPlanPaper &paper)
{
    if (dmPlan.FProject.isEmpty()) {
        prompts().information(QStringLiteral("[Open] or start a [New] project first"));
        return {};
    }
    // A wrong format is thrown to the caller before anything has been stored, so there is nothing
    // to clean up.
    if (format != ExportFormat::Jpeg && format != ExportFormat::Pdf)
        throw AppError(QStringLiteral("A plan is exported as JPEG or PDF here."));

    const QString project = dmPlan.FProject;
    const int planId = dmPlan.FPlanID;
    QStringList written;
    {
        // The plan record the template reads; its blob is released before the picture is cleared.
        Dataset plan(QStringLiteral("frxDBDataset1"));
        try {
            QSize pictureSize;
            {
                // The picture lives only in this inner block, so only its size is kept after
                // saving; without a render function an empty image is saved.
                const QImage picture = render ? render() : QImage();
                pictureSize = picture.size();
                SaveExportImage(project, planId, picture);
            }
            Report report;
            report.loadFromFile(Report::templatePath(folders.ReportDir, QStringLiteral("JpgPdf")));
            // A JPEG is the picture's own pixels (within what its exporter offers); a PDF the plan's sheet.
            TPlanPaper page = paper;
            // A dpi of zero or less takes the default, and the result is held to 36..600: a paper
            // dpi of 1000 gives 600.
            int jpegDpi = std::clamp(paper.dpi > 0 ? paper.dpi : kPlanPictureDefaultDpi, kJpegDpiLowest, kJpegDpiHighest);
            if (format == ExportFormat::Jpeg) {
                page.sheetMm = QSizeF();
                page.dpi = jpegDpi;
            }
            FitPlanPage(report, pictureSize, page);
            SelectExportPlan(plan, project, planId);
            report.setDataset(QStringLiteral("frxDBDataset1"), &plan);
            // The header is read at its current record, or at 0 when recNo() is negative.
            report.setDataset(QStringLiteral("frdsHeader"), &dmPlan.qryHeader, std::max(0, dmPlan.qryHeader.recNo()));
            // A cancelled preparation is reported in the same error box as a failed one.
            if (!prepareReport(report, parent)) {
                prompts().error(QStringLiteral("Unable to Prepare Report.\rExporting as BMP may be more successful."));
            } else {
                ReportExporter exporter(format);
                // Each plan of a project under its own name, so one export never takes another's file.
                exporter.fileName =
                    PlanExportFileName(folders.ExportDir, project, plan.value(QStringLiteral("DESCRIPTION")).toString(),
                                       ReportExporter::extension(format));
                exporter.showDialog = showExportDialog;
                exporter.jpeg.dpi = jpegDpi;
                // The plan's picture is embedded at its own resolution, neither thinned out nor blown up.
                const double density = PlanPictureDensity(report, pictureSize);
                // With no usable density the PDF exporter keeps its own picture resolution;
                // otherwise it is rounded up and held to 72..1200, so 150.2 becomes 151.
                if (density > 0)
                    exporter.pdf.imageDpi = std::clamp(int(std::ceil(density)), 72, kPdfImageDpiHighest);
                written = exportReport(report.prepared(), exporter, parent);
            }
        } catch (const std::exception &e) {
            // No partial list of files is returned after a failure.
            written.clear();
            prompts().error(kErrorExporting + errorText(e));
        }
        plan.close();
    }
    // The delete has its own try, so its failure is shown even after a successful export, and the
    // written files are still returned.
    try {
        DeleteExportImage(project, planId);
    } catch (const std::exception &e) {
        prompts().error(kErrorExporting + errorText(e));
    }
    QCoreApplication::processEvents();
    return written;
}
