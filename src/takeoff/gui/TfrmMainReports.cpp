/*
 * Connects the main window to the plan export and the reports window. PlanPaper turns the window's
 * calibration into the paper the export lays out, and WireReportCommands binds three commands to
 * closures that keep a pointer to the window. Reports builds a fresh dialog on each run, from the
 * current plan and section texts, the video lists and the help callbacks. Both export commands
 * share one closure that renders the view, with snapping as the checkbox and FSnap give it, on
 * PlanPaper's paper.
 */
#include "TfrmMainReports.h"

#include "DbLookupCombo.h"
#include "ExportNames.h"
#include "PlanExport.h"
#include "PlanView.h"
#include "Prompts.h"
#include "TfrmMain.h"
#include "TfrmReport.h"

#include <QCheckBox>

TPlanPaper PlanPaper(TfrmMain &frm)
{
    const TPlanCalibration &cal = frm.FCalibration;
    TPlanPaper paper;
    paper.dpi = cal.FDpi;
    const QString size = drawingSizeText(cal.drawingSizeIndex);
    // A sheet is looked up only when a size is chosen and the picture was not resized. Otherwise
    // only the dpi is set and sheetMm keeps its default.
    if (!size.isEmpty() && !cal.FResized) {
        try {
            if (const std::optional<TPlanSize> sheet =
                    findPlanSize(frm.PlanSheets(), sheetFamily(size), sheetLetter(size)))
                paper.sheetMm = QSizeF(sheet->M_Length * 1000, sheet->M_Width * 1000);
        } catch (const std::exception &) {
            // Without the sheet table the page follows the picture.
        }
    }
    return paper;
}

void WireReportCommands(TfrmMain &frm)
{
    TfrmMain *w = &frm;
    frm.setCommand(frm.actions().acReports, [w] {
        TfrmReport dlg(w->dmPlan(), w->folders(), w);
        dlg.PlanText = w->controls().dbluPlan->currentText();
        dlg.SectionText = w->controls().dbluSection->currentText();
        dlg.FQvxVideos = w->FQvxVideos;
        dlg.FEstVideos = w->FEstVideos;
        dlg.doShellExecute = [w](const QString &page) { w->doShellExecute(page); };
        dlg.showHelp = [w](int topic) { w->ShowHelpTopic(topic); };
        dlg.exec();
    });
    const auto exportPlan = [w](ExportFormat format) {
        const QStringList written = ExportPlanToJpegPdf(
            *w->dmPlan(), w->folders(), format,
            [w] { return w->pages().planView->renderExport(w->controls().cbSnap->isChecked(), w->FSnap); }, w, true,
            PlanPaper(*w));
        if (!written.isEmpty())
            prompts().information(ExportedText(written));
    };
    frm.setCommand(frm.actions().acExportJpeg, [exportPlan] { exportPlan(ExportFormat::Jpeg); });
    frm.setCommand(frm.actions().acExportPdf, [exportPlan] { exportPlan(ExportFormat::Pdf); });
}
