/*
 * Wraps the report engine's long-running steps in the program's windows. prepareReport,
 * printReport and exportReport each build a Progress and pass its callback to the engine, which
 * reports progress through it and learns of a cancel from its return value; prepare and export
 * also hold a busy cursor. printReport and exportReport first run their own dialogs and return
 * early when those are refused. The save filters and reportFormatOfFilter share a 1-based order
 * that askReportFileName uses to turn the user's chosen type into a format.
 */
#include "ReportOutput.h"
#include "Prompts.h"
#include "ReportExportDialog.h"
#include "ReportRender.h"

#include <QApplication>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>

namespace
{

// A progress window that appears only when the work takes more than a moment.
class Progress
{
public:
    Progress(const QString &label, QWidget *parent) : m_dialog(label, QObject::tr("Cancel"), 0, 100, parent)
    {
        m_dialog.setWindowModality(Qt::WindowModal);
        // The window is shown only once the work has run for 500 ms.
        m_dialog.setMinimumDuration(500);
        // Without auto reset and auto close, reaching the maximum leaves the window as it is; the
        // destructor closes it.
        m_dialog.setAutoReset(false);
        m_dialog.setAutoClose(false);
    }
    ~Progress() { m_dialog.close(); }

    // The callback captures this, so it must not be called after the Progress is destroyed.
    ReportProgress callback()
    {
        return [this](int done, int total) {
            // A total of 0 or less becomes 1 so the range is never empty, and done is capped at
            // the maximum: done 5 of total 0 shows 1 of 1.
            m_dialog.setMaximum(std::max(1, total));
            m_dialog.setValue(std::min(done, std::max(1, total)));
            // Events are processed so the window paints and a click on Cancel is seen; from then
            // on the callback returns false.
            QCoreApplication::processEvents();
            return !m_dialog.wasCanceled();
        };
    }

private:
    QProgressDialog m_dialog;
};

// The override cursor is restored in the destructor, so an exception from the engine still
// restores it.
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
    // The preview asks for pages whenever it repaints; the lambda holds report by reference, which
    // lives through the whole modal exec.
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
    // Unless the user chose a page range, the default PageRange goes to the renderer, the same
    // value the export dialog stores for All pages.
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
    // Progress and busy cursor are set up only after every question has been answered.
    Progress progress(QObject::tr("Exporting..."), parent);
    BusyCursor busy;
    return exporter.run(report, progress.callback());
}

const QStringList &reportSaveFilters()
{
    static const QStringList filters{
        QStringLiteral("Portable document format (*.pdf)"), QStringLiteral("Comma Seperated variables (*.csv)"),
        QStringLiteral("Rich Text File (*.rtf)"), QStringLiteral("Hypertext Markup Language (*.html)")};
    return filters;
}

// 2, 3 and 4 give CSV, RTF and HTML; 1 and any out-of-range index give PDF.
ExportFormat reportFormatOfFilter(int index)
{
    switch (index) {
    case 2:
        return ExportFormat::Csv;
    case 3:
        return ExportFormat::Rtf;
    case 4:
        return ExportFormat::Html;
    default:
        return ExportFormat::Pdf;
    }
}

std::optional<QString> askReportFileName(Prompts::FileDialog &dialog, int &filterIndex, bool acceptTypedExtension)
{
    const QStringList &filters = reportSaveFilters();
    const auto ask = [&]() -> std::optional<QString> {
        // An out-of-range index falls back to the first filter, PDF.
        dialog.selectedFilter = filters.value(filterIndex - 1, filters.first());
        const std::optional<QString> file = prompts().saveFile(dialog);
        if (file) {
            dialog.fileName = *file;
            dialog.directory = QFileInfo(*file).absolutePath();
            // The filter the user ended on is written back as a 1-based index, so the format
            // follows the user's choice; an unknown filter leaves the index alone.
            const int chosen = filters.indexOf(dialog.selectedFilter);
            if (chosen >= 0)
                filterIndex = chosen + 1;
        }
        return file;
    };
    std::optional<QString> file = ask();
    if (!file)
        return std::nullopt;
    // The extension of the type chosen is what the export adds anyway.
    const ExportFormat format = reportFormatOfFilter(filterIndex);
    QStringList chosen{ReportExporter::extension(format)};
    // For HTML a typed '.html' is taken as well as the format's own extension.
    if (format == ExportFormat::Html)
        chosen << QStringLiteral(".html");
    // With no extension the suffix is just '.', which the size check below rejects.
    const QString suffix = u'.' + QFileInfo(*file).suffix();
    // Example: 'plan.HTML' with filter 4 matches case-insensitively and becomes 'plan'. A name
    // that is only the extension, such as '.html', is not stripped to nothing and gets the
    // explanation instead.
    if (acceptTypedExtension && suffix.size() > 1 && chosen.contains(suffix, Qt::CaseInsensitive) &&
        file->size() > suffix.size())
        file->chop(suffix.size());
    else if (!QFileInfo(*file).suffix().isEmpty()) {
        prompts().information(QStringLiteral(
            "Do not include the file extention in the filename. \rRemove the file extention from filename and "
            "'select' required extension from dropdown list.\rThe application will then set the correct "
            "extension"));
        // The second answer is returned as it stands, without another check, and is empty when the
        // user cancels.
        file = ask();
    }
    return file;
}
