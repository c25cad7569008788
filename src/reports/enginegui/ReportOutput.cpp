#include "ReportOutput.h"
#include "Prompts.h"
#include "ReportExportDialog.h"
#include "ReportRender.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>

namespace {

// A progress window that appears only when the work takes more than a moment.
class Progress
{
public:
    Progress(const QString &label, QWidget *parent) : m_dialog(label, QObject::tr("Cancel"), 0, 100, parent)
    {
        m_dialog.setWindowModality(Qt::WindowModal);
        m_dialog.setMinimumDuration(500);
        m_dialog.setAutoReset(false);
        m_dialog.setAutoClose(false);
    }
    ~Progress() { m_dialog.close(); }

    ReportProgress callback()
    {
        return [this](int done, int total) {
            m_dialog.setMaximum(std::max(1, total));
            m_dialog.setValue(std::min(done, std::max(1, total)));
            QCoreApplication::processEvents();
            return !m_dialog.wasCanceled();
        };
    }

private:
    QProgressDialog m_dialog;
};

struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

bool prepareReport(Report &report, QWidget *parent)
{
    Progress progress(QObject::tr("Preparing the report..."), parent);
    BusyCursor busy;
    return report.prepare(progress.callback());
}

void previewReport(const PreparedReport &report, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(report.page.pageLayout());
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(report.title.isEmpty() ? QObject::tr("Preview") : report.title);
    dialog.resize(900, 1000);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&report](QPrinter *p) { renderReport(report, p); });
    dialog.exec();
}

bool printReport(const PreparedReport &report, QPrinter &printer, bool showPrintDialog, QWidget *parent)
{
    printer.setPageLayout(report.page.pageLayout());
    printer.setDocName(report.title);
    if (showPrintDialog) {
        QPrintDialog dialog(&printer, parent);
        dialog.setMinMax(1, std::max(1, report.pageCount()));
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    PageRange range;
    if (printer.printRange() == QPrinter::PageRange) {
        range.from = printer.fromPage();
        range.to = printer.toPage();
    }
    Progress progress(QObject::tr("Printing..."), parent);
    return renderReport(report, &printer, range, {}, progress.callback());
}

bool printReport(const PreparedReport &report, bool showPrintDialog, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    return printReport(report, printer, showPrintDialog, parent);
}

QStringList exportReport(const PreparedReport &report, ReportExporter &exporter, QWidget *parent)
{
    if (exporter.showDialog) {
        ReportExportDialog dialog(exporter, report.pageCount(), parent);
        if (dialog.exec() != QDialog::Accepted)
            return {};
    }
    // Whatever the file was chosen with, an existing one is replaced only when the user agrees.
    if (!prompts().confirmReplace(exporter.fileName))
        return {};
    Progress progress(QObject::tr("Exporting..."), parent);
    BusyCursor busy;
    return exporter.run(report, progress.callback());
}
