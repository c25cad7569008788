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
    // Rows [top, top + rows) of that page: the same pixels as those rows of render().
    QImage renderBand(int index, int dpi, int top, int rows, QString *error) const;

    // A page-sized RGB32 canvas of which only the rows drawn into take memory; bands are drawn
    // into it with the whole page's geometry, so they match render() to the last bit.
    class Canvas
    {
    public:
        explicit Canvas(QSize size);
        ~Canvas();
        Canvas(const Canvas &) = delete;
        Canvas &operator=(const Canvas &) = delete;
        bool isValid() const { return m_data != nullptr; }
        QSize size() const { return m_size; }
        qsizetype stride() const { return m_stride; }
        const uchar *row(int y) const { return m_data + qsizetype(y) * m_stride; }
        // Gives back the memory of rows [top, top + rows) (whole memory pages only).
        void release(int top, int rows);

    private:
        friend class PdfPages;
        QSize m_size;
        qsizetype m_stride = 0;
        size_t m_length = 0;
        uchar *m_data = nullptr;
        void *m_surface = nullptr; // cairo_surface_t
    };
    // Draws rows [top, top + rows) of the page into a canvas of the page's size at `dpi`.
    bool renderRows(int index, int dpi, Canvas &canvas, int top, int rows, QString *error) const;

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

// How a page is rendered: in bands of `bandRows` rows on `threads` threads (0: one per core),
// each thread with a document of its own, the JPEG written from the bands in order as they
// finish, so the whole page is never held at once.
struct ExtractOptions {
    int threads = 0;
    int bandRows = 0; // 0: chosen from the page's width
};

// Renders every page to <base>_1.jpg, <base>_2.jpg ... with the JFIF density set to `dpi`, and
// removes older pages numbered after the last one, so an importer reading the run stops there.
// `progress(done, total)` is called before each page and after the last; returning false cancels
// (the pages written so far are removed).
ExtractResult extractPdf(const QString &pdf, int dpi, const QString &base,
                         const std::function<bool(int done, int total)> &progress = {},
                         const ExtractOptions &options = {});

// Where the extractor keeps its page images unless told otherwise.
QString extractorWorkFolder();
// The base path for a PDF in the work folder: <folder>/<pdf file name without extension>.
QString defaultBaseFor(const QString &pdf);
