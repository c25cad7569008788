#pragma once

#include "PreparedReport.h"

#include <QStringList>

enum class ExportFormat { Pdf, Jpeg, Csv, Rtf, Html };

struct PdfOptions {
    QString title;  // empty: the report's name
    int imageDpi = 300;
    PageRange pages;
};

struct JpegOptions {
    int dpi = 150;
    int quality = 90;
    PageRange pages;
};

// The master data rows, one line each, their memos in order from left to right.
struct CsvOptions {
    QChar separator = u',';
    bool columnTitles = true; // the page header's texts above the columns they stand over
    bool totals = true;       // the summary's texts under the columns they stand under
};

struct RtfOptions {
    bool pictures = true;
    bool pageBreaks = true; // false: one flowing document, page header and footer once
};

struct HtmlOptions {
    bool pictures = true;   // embedded in the file, so the page travels as one file
    bool pageBreaks = true; // false: one flowing page, page header and footer once
};

// One exporter as the program keeps it: the format, a preset file name, its options and whether
// the user asked to see the options dialog before it runs (the dialog lives in enginegui).
class ReportExporter
{
public:
    explicit ReportExporter(ExportFormat format = ExportFormat::Pdf) : format(format) {}

    ExportFormat format;
    QString fileName;
    bool showDialog = false;
    PdfOptions pdf;
    JpegOptions jpeg;
    CsvOptions csv;
    RtfOptions rtf;
    HtmlOptions html;

    // ".pdf", ".jpg", ".csv", ".rtf", ".htm"
    static QString extension(ExportFormat format);
    static QString formatName(ExportFormat format);

    // Writes the file(s) and returns their paths; an empty list when the progress callback
    // cancelled (a partly written file is removed). Throws ReportError when writing fails.
    QStringList run(const PreparedReport &report, const ReportProgress &progress = {}) const;
};

// The writers behind ReportExporter, usable on their own. Each returns false when cancelled.
bool exportPdf(const PreparedReport &report, const QString &fileName, const PdfOptions &options,
               const ReportProgress &progress = {});
// Page 1 goes to `fileName`; later pages to "name_2.jpg", "name_3.jpg", ... beside it.
bool exportJpeg(const PreparedReport &report, const QString &fileName, const JpegOptions &options,
                QStringList *written, const ReportProgress &progress = {});
QByteArray reportToCsv(const PreparedReport &report, const CsvOptions &options);
QByteArray reportToHtml(const PreparedReport &report, const HtmlOptions &options);
QByteArray reportToRtf(const PreparedReport &report, const RtfOptions &options);
