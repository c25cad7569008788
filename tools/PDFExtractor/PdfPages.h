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
    // Rows [top, top + rows) of that page: the same pixels as those rows of render(), drawn as
    // renderRows() draws them.
    QImage renderBand(int index, int dpi, int top, int rows, QString *error) const;

    // A buffer for one band of a page, used again for every band: a worker's whole canvas.
    class Band
    {
    public:
        Band(int width, int rows);
        ~Band();
        Band(const Band &) = delete;
        Band &operator=(const Band &) = delete;
        bool isValid() const { return m_surface != nullptr; }
        int width() const { return m_width; }
        int capacity() const { return m_rows; }
        // Row `y` of the band last drawn (0 is its top row).
        const uchar *row(int y) const { return m_data + qsizetype(y) * m_stride; }

    private:
        friend class PdfPages;
        int m_width = 0;
        int m_rows = 0;
        qsizetype m_stride = 0;
        uchar *m_data = nullptr;
        void *m_surface = nullptr; // cairo_surface_t
    };
    // What a page draws on rows [top, top + rows) at some resolution, interpreted once: the
    // drawing operations that touch them, as cairo records them, starting with the white page.
    // Bands of those rows are drawn from it on any thread, one thread at a time; it shares nothing
    // with other documents, but its document must not record another part while it lives.
    class Recording
    {
    public:
        ~Recording();
        Recording(const Recording &) = delete;
        Recording &operator=(const Recording &) = delete;
        int top() const { return m_top; }
        int rows() const { return m_rows; }
        // Draws rows [top, top + rows) into `band` (its first row the page's row `top`) with the
        // whole page's geometry: the pixels of interpreting the page there.
        bool draw(Band &band, int top, int rows, QString *error) const;

    private:
        friend class PdfPages;
        Recording() = default;
        void *m_surface = nullptr; // cairo_surface_t
        int m_index = 0;
        int m_width = 0;
        int m_top = 0;
        int m_rows = 0;
    };
    std::unique_ptr<Recording> record(int index, int dpi, int top, int rows, QString *error) const;
    // Draws rows [top, top + rows) of the page at `dpi` into `band`, from a recording of just
    // those rows.
    bool renderRows(int index, int dpi, Band &band, int top, int rows, QString *error) const;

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

// How a page is rendered: in bands of `bandRows` rows on `threads` threads (0: one per core), each
// thread with a document of its own, the page interpreted once for each of a few stripes of
// bands, the JPEG written from the bands in order as they finish, so the whole page is never held
// at once.
struct ExtractOptions {
    int threads = 0;
    int bandRows = 0; // 0: a fixed height, the same on every machine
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
