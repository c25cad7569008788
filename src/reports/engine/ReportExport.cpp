/*
 * Turns a prepared report into files on disk in one of five formats. ReportExporter::run first
 * checks that a file name is set, then dispatches on its format. PDF and JPEG go through exportPdf
 * and exportJpeg, which render page by page and can be cancelled through the progress callback.
 * CSV, RTF and HTML are built whole in memory by the report-to-bytes converters and written in one
 * go by writeFile. Every file goes through QSaveFile, so a target is replaced only when its write
 * completes, and every write failure surfaces as a ReportError carrying the native path and the
 * device's reason.
 */
#include "ReportExport.h"
#include "ReportRender.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QSaveFile>

namespace {

// Never returns: every write failure in this file ends here, as a ReportError that names the path
// with the platform's separators.
[[noreturn]] void writeFailed(const QString &fileName, const QString &why)
{
    throw ReportError(QStringLiteral("Unable to write \"%1\": %2").arg(QDir::toNativeSeparators(fileName), why));
}

// QSaveFile writes to a temporary file beside the target and renames it only on commit, so a
// failed write leaves any earlier file untouched; the result of write() is not checked here
// because an error during writing makes commit() fail.
void writeFile(const QString &fileName, const QByteArray &bytes)
{
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        writeFailed(fileName, f.errorString());
    f.write(bytes);
    if (!f.commit())
        writeFailed(fileName, f.errorString());
}

// Page 1 keeps the given name, later pages get "_N" before the suffix in the same directory, e.g.
// "out/report.jpg" with page 3 gives "out/report_3.jpg".
QString pageFileName(const QString &fileName, int pageNo)
{
    if (pageNo == 1)
        return fileName;
    const QFileInfo fi(fileName);
    const QString suffix = fi.suffix().isEmpty() ? QString() : u'.' + fi.suffix();
    // Without a suffix the whole file name is the base, so "report" becomes "report_2"; with one,
    // completeBaseName keeps inner dots, so "a.b.jpg" becomes "a.b_2.jpg".
    const QString base = fi.suffix().isEmpty() ? fi.fileName() : fi.completeBaseName();
    return fi.dir().filePath(base + u'_' + QString::number(pageNo) + suffix);
}

} // namespace

QString ReportExporter::extension(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Pdf: return QStringLiteral(".pdf");
    case ExportFormat::Jpeg: return QStringLiteral(".jpg");
    case ExportFormat::Csv: return QStringLiteral(".csv");
    case ExportFormat::Rtf: return QStringLiteral(".rtf");
    case ExportFormat::Html: return QStringLiteral(".htm");
    }
    // Reached only by a value outside the enum; the caller then gets an empty string.
    return QString();
}

QString ReportExporter::formatName(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Pdf: return QStringLiteral("PDF");
    case ExportFormat::Jpeg: return QStringLiteral("JPEG");
    case ExportFormat::Csv: return QStringLiteral("CSV");
    case ExportFormat::Rtf: return QStringLiteral("RTF");
    case ExportFormat::Html: return QStringLiteral("HTML");
    }
    return QString();
}

// Only PDF and JPEG can be cancelled; the text formats are produced whole, then progress is
// reported once as 1 of 1. Returns every path written, which for JPEG is one per page.
QStringList ReportExporter::run(const PreparedReport &report, const ReportProgress &progress) const
{
    if (fileName.isEmpty())
        throw ReportError(QStringLiteral("No file name was given for the %1 export.").arg(formatName(format)));
    switch (format) {
    case ExportFormat::Pdf:
        return exportPdf(report, fileName, pdf, progress) ? QStringList{fileName} : QStringList();
    case ExportFormat::Jpeg: {
        QStringList written;
        // written is filled only on success, so a cancelled JPEG export yields an empty list.
        return exportJpeg(report, fileName, jpeg, &written, progress) ? written : QStringList();
    }
    case ExportFormat::Csv:
        writeFile(fileName, reportToCsv(report, csv));
        break;
    case ExportFormat::Rtf:
        writeFile(fileName, reportToRtf(report, rtf));
        break;
    case ExportFormat::Html:
        writeFile(fileName, reportToHtml(report, html));
        break;
    }
    if (progress)
        progress(1, 1);
    return {fileName};
}

bool exportPdf(const PreparedReport &report, const QString &fileName, const PdfOptions &options,
               const ReportProgress &progress)
{
    // Written beside the target and renamed at the end: a failed or cancelled export never
    // leaves half a document under the user's name.
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly))
        writeFailed(fileName, out.errorString());
    bool completed = false;
    {
        QPdfWriter writer(&out);
        writer.setTitle(options.title.isEmpty() ? report.title : options.title);
        writer.setCreator(QStringLiteral("Quorvex"));
        // 1200 dpi is the resolution the layout measures text at, so lines break on paper where
        // they broke when the report was laid out.
        writer.setResolution(1200);
        RenderOptions ro;
        ro.maxImageDpi = options.imageDpi;
        completed = renderReport(report, &writer, options.pages, ro, progress);
    }
    if (!completed) {
        // Discards the temporary file; the target keeps whatever it held before.
        out.cancelWriting();
        return false;
    }
    if (!out.commit())
        writeFailed(fileName, out.errorString());
    return true;
}

bool exportJpeg(const PreparedReport &report, const QString &fileName, const JpegOptions &options,
                QStringList *written, const ReportProgress &progress)
{
    // Output numbering restarts at 1 whatever the first page of the range is, so three pages
    // always go to name.jpg, name_2.jpg and name_3.jpg.
    const auto [first, last] = options.pages.resolve(report.pageCount());
    QStringList files;
    for (int i = first; i <= last; ++i) {
        const QImage img = renderReportPage(report, i, options.dpi);
        const QString name = pageFileName(fileName, i - first + 1);
        QSaveFile f(name);
        // A failed open, encode or commit all end in writeFailed; each page is its own QSaveFile,
        // so pages written before a failure stay on disk.
        if (!f.open(QIODevice::WriteOnly) || !img.save(&f, "JPG", options.quality) || !f.commit())
            writeFailed(name, f.errorString());
        files << name;
        // On cancel the pages already committed are deleted again, so a cancelled export leaves no
        // JPEG files behind.
        if (progress && !progress(i - first + 1, last - first + 1)) {
            for (const QString &w : files)
                QFile::remove(w);
            return false;
        }
    }
    if (written)
        *written = files;
    return true;
}
