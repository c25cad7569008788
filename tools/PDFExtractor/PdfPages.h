#pragma once

#include <QImage>
#include <QString>

#include <functional>
#include <memory>

// A PDF document whose pages are rendered to images (poppler through cairo).
class PdfPages
{
public:
    PdfPages();
    ~PdfPages();
    PdfPages(const PdfPages &) = delete;
    PdfPages &operator=(const PdfPages &) = delete;

    // Opens the file; on failure returns false and `error` says why.
    bool open(const QString &path, QString *error);
    int pageCount() const;
    // The page's size in pixels at `dpi` (rounded up, as a printer would).
    QSize pixelSize(int index, int dpi) const;
    // The page on white at `dpi`, with that resolution set on the image; null with `error` on failure.
    QImage render(int index, int dpi, QString *error) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

struct ExtractResult {
    bool ok = false;
    bool cancelled = false;
    int pages = 0;
    QString error;
};

// Renders every page to <base>_1.jpg, <base>_2.jpg ... with the JFIF density set to `dpi`, and
// removes older pages numbered after the last one, so an importer reading the run stops there.
// `progress(done, total)` is called before each page and after the last; returning false cancels
// (the pages written so far are removed).
ExtractResult extractPdf(const QString &pdf, int dpi, const QString &base,
                         const std::function<bool(int done, int total)> &progress = {});

// Where the extractor keeps its page images unless told otherwise.
QString extractorWorkFolder();
// The base path for a PDF in the work folder: <folder>/<pdf file name without extension>.
QString defaultBaseFor(const QString &pdf);
