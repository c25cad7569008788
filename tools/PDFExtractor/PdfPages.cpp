// GLib headers use "signals" as a name; keep them ahead of anything from Qt.
#include <cairo.h>
#include <poppler.h>

#include "PdfPages.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <condition_variable>
#include <csetjmp>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include <jpeglib.h>
#include <sys/mman.h>
#include <unistd.h>

namespace
{

constexpr int JpegQuality = 90; // thin drawing lines smear at Qt's default of 75
constexpr int BandsPerPage = 16;

QString gerrorText(GError *error, const QString &fallback)
{
    if (!error)
        return fallback;
    const QString text = QString::fromUtf8(error->message);
    g_error_free(error);
    return text;
}

QString tooLarge(int index, int dpi, QSize size)
{
    return QStringLiteral("Page %1 is too large to render at %2 dpi (%3 x %4 pixels).")
        .arg(index + 1)
        .arg(dpi)
        .arg(size.width())
        .arg(size.height());
}

QString notRendered(int index, cairo_status_t status)
{
    return QStringLiteral("Page %1 could not be rendered: %2")
        .arg(index + 1)
        .arg(QString::fromUtf8(cairo_status_to_string(status)));
}

// Qt's JPEG writer puts these into the JFIF density, which is how the importer learns the Dpi.
void setDpi(QImage &img, int dpi)
{
    const int dpm = qRound(dpi / 0.0254);
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
}

} // namespace

struct PdfPages::Private {
    PopplerDocument *doc = nullptr;
    // The page last drawn in bands: poppler gathers a page's text the first time it draws it,
    // which would otherwise be done again for every band.
    PopplerPage *page = nullptr;
    int pageIndex = -1;
    PopplerPage *pageAt(int index)
    {
        if (index != pageIndex) {
            dropPage();
            page = poppler_document_get_page(doc, index);
            pageIndex = index;
        }
        return page;
    }
    void dropPage()
    {
        if (page)
            g_object_unref(page);
        page = nullptr;
        pageIndex = -1;
    }
    ~Private()
    {
        dropPage();
        if (doc)
            g_object_unref(doc);
    }
};

PdfPages::PdfPages() : d(std::make_unique<Private>()) {}
PdfPages::~PdfPages() = default;

bool PdfPages::open(const QString &path, QString *error)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        *error = QStringLiteral("File not found: %1").arg(path);
        return false;
    }
    GError *gerr = nullptr;
    gchar *uri = g_filename_to_uri(QFile::encodeName(info.absoluteFilePath()).constData(), nullptr, &gerr);
    if (!uri) {
        *error = gerrorText(gerr, QStringLiteral("Invalid file name: %1").arg(path));
        return false;
    }
    PopplerDocument *doc = poppler_document_new_from_file(uri, nullptr, &gerr);
    g_free(uri);
    if (!doc) {
        *error = QStringLiteral("Unable to open %1: %2").arg(path, gerrorText(gerr, QStringLiteral("not a PDF")));
        return false;
    }
    d->dropPage();
    if (d->doc)
        g_object_unref(d->doc);
    d->doc = doc;
    return true;
}

int PdfPages::pageCount() const
{
    return d->doc ? poppler_document_get_n_pages(d->doc) : 0;
}

QSize PdfPages::pixelSize(int index, int dpi) const
{
    if (!d->doc || index < 0 || index >= pageCount())
        return {};
    PopplerPage *page = poppler_document_get_page(d->doc, index);
    double w = 0, h = 0;
    poppler_page_get_size(page, &w, &h);
    g_object_unref(page);
    // Points are 1/72 inch; the small allowance keeps 1000.0000001 from becoming 1001.
    auto px = [dpi](double pt) { return int(std::ceil(pt * dpi / 72.0 - 1e-6)); };
    return QSize(px(w), px(h));
}

QImage PdfPages::render(int index, int dpi, QString *error) const
{
    const QSize size = pixelSize(index, dpi);
    if (size.isEmpty()) {
        *error = QStringLiteral("Page %1 has no size.").arg(index + 1);
        return {};
    }
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.width(), size.height());
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        *error = tooLarge(index, dpi, size);
        return {};
    }
    cairo_t *cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_scale(cr, dpi / 72.0, dpi / 72.0);
    PopplerPage *page = poppler_document_get_page(d->doc, index);
    poppler_page_render(page, cr);
    g_object_unref(page);
    const cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        *error = notRendered(index, status);
        return {};
    }
    // cairo's RGB24 is Qt's RGB32 on this byte order; the image owns the surface from here.
    QImage img(
        cairo_image_surface_get_data(surface), size.width(), size.height(), cairo_image_surface_get_stride(surface),
        QImage::Format_RGB32, [](void *s) { cairo_surface_destroy(static_cast<cairo_surface_t *>(s)); }, surface);
    setDpi(img, dpi);
    return img;
}

PdfPages::Canvas::Canvas(QSize size) : m_size(size)
{
    if (size.isEmpty())
        return;
    m_stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, size.width());
    if (m_stride <= 0)
        return;
    m_length = size_t(m_stride) * size_t(size.height());
    // Reserved, not committed: only the pages a band draws into are ever backed by memory.
    void *p = mmap(nullptr, m_length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
        return;
    // Every band touches fresh memory; in 2 MB pages that is a few hundred faults a page instead
    // of seventy thousand, which took a sixth of the processor time.
    madvise(p, m_length, MADV_HUGEPAGE);
    auto *surface = cairo_image_surface_create_for_data(static_cast<uchar *>(p), CAIRO_FORMAT_RGB24, size.width(),
                                                        size.height(), int(m_stride));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        munmap(p, m_length);
        return;
    }
    m_data = static_cast<uchar *>(p);
    m_surface = surface;
}

PdfPages::Canvas::~Canvas()
{
    if (m_surface)
        cairo_surface_destroy(static_cast<cairo_surface_t *>(m_surface));
    if (m_data)
        munmap(m_data, m_length);
}

void PdfPages::Canvas::release(int top, int rows)
{
    if (!m_data || rows <= 0)
        return;
    const auto pageSize = uintptr_t(sysconf(_SC_PAGESIZE));
    const auto from = reinterpret_cast<uintptr_t>(row(top));
    const auto to = reinterpret_cast<uintptr_t>(row(top + rows));
    const uintptr_t first = (from + pageSize - 1) / pageSize * pageSize;
    const uintptr_t last = to / pageSize * pageSize;
    if (last > first)
        madvise(reinterpret_cast<void *>(first), last - first, MADV_DONTNEED);
}

bool PdfPages::renderRows(int index, int dpi, Canvas &canvas, int top, int rows, QString *error) const
{
    const QSize size = pixelSize(index, dpi);
    if (size.isEmpty()) {
        *error = QStringLiteral("Page %1 has no size.").arg(index + 1);
        return false;
    }
    if (!canvas.isValid() || canvas.size() != size) {
        *error = tooLarge(index, dpi, size);
        return false;
    }
    rows = std::min(rows, size.height() - top);
    if (top < 0 || rows <= 0) {
        *error = QStringLiteral("Page %1 has no rows %2 to %3.").arg(index + 1).arg(top + 1).arg(top + rows);
        return false;
    }
    auto *surface = static_cast<cairo_surface_t *>(canvas.m_surface);
    cairo_t *cr = cairo_create(surface);
    cairo_rectangle(cr, 0, top, size.width(), rows);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_scale(cr, dpi / 72.0, dpi / 72.0);
    poppler_page_render(d->pageAt(index), cr);
    const cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        *error = notRendered(index, status);
        return false;
    }
    return true;
}

QImage PdfPages::renderBand(int index, int dpi, int top, int rows, QString *error) const
{
    Canvas canvas(pixelSize(index, dpi));
    if (!renderRows(index, dpi, canvas, top, rows, error))
        return {};
    rows = std::min(rows, canvas.size().height() - top);
    QImage img(canvas.size().width(), rows, QImage::Format_RGB32);
    if (img.isNull()) {
        *error = tooLarge(index, dpi, canvas.size());
        return {};
    }
    for (int y = 0; y < rows; ++y)
        std::memcpy(img.scanLine(y), canvas.row(top + y), size_t(canvas.size().width()) * 4);
    setDpi(img, dpi);
    return img;
}

QString extractorWorkFolder()
{
    QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return QDir::cleanPath(cache + QStringLiteral("/PdfExtractor"));
}

QString defaultBaseFor(const QString &pdf)
{
    return extractorWorkFolder() + QLatin1Char('/') + QFileInfo(pdf).completeBaseName();
}

static QString pageFile(const QString &base, int n)
{
    return base + QLatin1Char('_') + QString::number(n) + QStringLiteral(".jpg");
}

static void removePagesFrom(const QString &base, int first)
{
    for (int n = first; QFileInfo(pageFile(base, n)).isFile(); ++n)
        QFile::remove(pageFile(base, n));
}

namespace
{

// A JPEG written a few rows at a time, as Qt's writer would write the whole image: baseline,
// quality 90, JFIF density in dots per inch.
class JpegRows
{
public:
    // `restartEveryRow`: a restart marker after every row of blocks, so bands written apart join
    // into one image (see JpegSegment).
    JpegRows(QIODevice *out, int width, int height, int dpi, bool restartEveryRow = false) : m_out(out)
    {
        m_info.err = jpeg_std_error(&m_err.pub);
        m_err.pub.error_exit = [](j_common_ptr info) {
            auto *e = reinterpret_cast<Error *>(info->err);
            char text[JMSG_LENGTH_MAX];
            (*info->err->format_message)(info, text);
            e->text = QString::fromLocal8Bit(text);
            longjmp(e->jump, 1);
        };
        m_dest.init_destination = [](j_compress_ptr info) { static_cast<JpegRows *>(info->client_data)->reset(); };
        m_dest.empty_output_buffer = [](j_compress_ptr info) -> boolean {
            auto *self = static_cast<JpegRows *>(info->client_data);
            if (!self->flush(sizeof self->m_buffer))
                return FALSE;
            self->reset();
            return TRUE;
        };
        m_dest.term_destination = [](j_compress_ptr info) {
            auto *self = static_cast<JpegRows *>(info->client_data);
            self->flush(sizeof self->m_buffer - self->m_dest.free_in_buffer);
        };
        if (setjmp(m_err.jump)) {
            m_failed = true;
            return;
        }
        jpeg_create_compress(&m_info);
        m_created = true;
        m_info.client_data = this;
        m_info.dest = &m_dest;
        m_info.image_width = JDIMENSION(width);
        m_info.image_height = JDIMENSION(height);
        m_info.input_components = 3;
        m_info.in_color_space = JCS_RGB;
        jpeg_set_defaults(&m_info);
        m_info.in_color_space = JCS_EXT_BGRX; // cairo's and Qt's 32-bit pixels, read as they are
        m_info.input_components = 4;
        m_info.density_unit = 1;
        m_info.X_density = UINT16(dpi);
        m_info.Y_density = UINT16(dpi);
        jpeg_set_quality(&m_info, JpegQuality, TRUE);
        if (restartEveryRow)
            m_info.restart_in_rows = 1;
        jpeg_start_compress(&m_info, TRUE);
    }
    ~JpegRows()
    {
        if (m_created)
            jpeg_destroy_compress(&m_info);
    }
    JpegRows(const JpegRows &) = delete;
    JpegRows &operator=(const JpegRows &) = delete;

    bool write(JSAMPARRAY lines, int count)
    {
        if (m_failed)
            return false;
        return writeLines(lines, JDIMENSION(count));
    }
    bool finish()
    {
        if (m_failed)
            return false;
        if (setjmp(m_err.jump)) {
            m_failed = true;
            return false;
        }
        jpeg_finish_compress(&m_info);
        return !m_failed;
    }
    QString error() const { return m_err.text.isEmpty() ? m_out->errorString() : m_err.text; }

private:
    struct Error {
        jpeg_error_mgr pub;
        jmp_buf jump;
        QString text;
    };
    // Nothing here outlives a jump back from libjpeg's error handler.
    bool writeLines(JSAMPARRAY lines, JDIMENSION count)
    {
        if (setjmp(m_err.jump)) {
            m_failed = true;
            return false;
        }
        writeAll(&m_info, lines, count);
        return !m_failed;
    }
    static void writeAll(j_compress_ptr info, JSAMPARRAY lines, JDIMENSION count)
    {
        for (JDIMENSION done = 0; done < count;)
            done += jpeg_write_scanlines(info, lines + done, count - done);
    }
    void reset()
    {
        m_dest.next_output_byte = m_buffer;
        m_dest.free_in_buffer = sizeof m_buffer;
    }
    bool flush(size_t n)
    {
        if (n > 0 && m_out->write(reinterpret_cast<const char *>(m_buffer), qint64(n)) != qint64(n)) {
            m_failed = true;
            return false;
        }
        return true;
    }

    QIODevice *m_out;
    jpeg_compress_struct m_info{};
    Error m_err{};
    jpeg_destination_mgr m_dest{};
    bool m_created = false;
    bool m_failed = false;
    JOCTET m_buffer[1 << 16];
};

// Rows of pixels in one row of JPEG blocks as JpegRows writes them (colour at half size both ways).
constexpr int BlockRows = 16;

// A band of whole block rows written as a JPEG of its own, with a restart marker after every row
// of blocks, holds from its scan on the very data the page has there: blocks are coded on their
// own, and a restart starts each row afresh. So bands are written on every core and joined behind
// the first band's header (with the page's height), their markers numbered on through the page;
// a decoder gives the pixels of the page written in one go.
struct JpegSegment {
    QByteArray header; // up to and with the start of scan; from the first band only
    QByteArray data;   // the coded rows, then the marker that joins the next band
};

bool encodeSegment(const PdfPages::Canvas &canvas, int top, int rows, int dpi, JpegSegment *segment, QString *error)
{
    const QSize page = canvas.size();
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        JpegRows jpeg(&buffer, page.width(), rows, dpi, true);
        std::vector<JSAMPROW> lines(size_t(rows), nullptr);
        for (int y = 0; y < rows; ++y)
            lines[size_t(y)] = const_cast<JSAMPROW>(canvas.row(top + y));
        if (!jpeg.write(lines.data(), rows) || !jpeg.finish()) {
            *error = jpeg.error();
            return false;
        }
    }
    const auto *b = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype n = bytes.size();
    const QString bad = QStringLiteral("The JPEG writer gave an unexpected stream.");
    // The markers up to the start of scan, each with its length; SOF0 holds the height.
    qsizetype at = 2, sof = -1;
    for (;;) {
        if (at + 4 > n || b[at] != 0xFF) {
            *error = bad;
            return false;
        }
        const uchar marker = b[at + 1];
        if (marker == 0xC0)
            sof = at;
        at += 2 + ((b[at + 2] << 8) | b[at + 3]);
        if (marker == 0xDA)
            break;
    }
    if (sof < 0 || at + 2 > n || b[n - 2] != 0xFF || b[n - 1] != 0xD9) {
        *error = bad;
        return false;
    }
    if (top == 0) {
        segment->header = bytes.left(at);
        segment->header[sof + 5] = char(page.height() >> 8);
        segment->header[sof + 6] = char(page.height() & 0xFF);
    }
    segment->data = bytes.mid(at, n - 2 - at);
    // In the coded data 0xFF is followed by a stuffed 0 or a restart marker; RSTn counts the rows
    // of blocks of the whole page modulo 8.
    const int firstRow = top / BlockRows;
    int k = 0;
    auto *d = reinterpret_cast<uchar *>(segment->data.data());
    for (qsizetype i = 0; i + 1 < segment->data.size(); ++i) {
        if (d[i] != 0xFF)
            continue;
        if (d[i + 1] >= 0xD0 && d[i + 1] <= 0xD7)
            d[i + 1] = uchar(0xD0 + ((firstRow + k++) & 7));
        ++i;
    }
    if (top + rows < page.height()) {
        const int lastRow = firstRow + (rows + BlockRows - 1) / BlockRows - 1;
        segment->data.append(char(0xFF));
        segment->data.append(char(0xD0 + (lastRow & 7)));
    }
    return true;
}

// Renders one page in bands on the workers' documents and writes its JPEG to `out` in order as
// the bands come in. Bands of whole block rows are also encoded by the workers (see
// JpegSegment), others by the writer. At most a few bands more than there are workers exist at
// any time.
bool writePage(const std::vector<std::unique_ptr<PdfPages>> &docs, int index, int dpi, int bandRows,
               QIODevice *out, QString *error)
{
    const QSize size = docs.front()->pixelSize(index, dpi);
    if (size.isEmpty()) {
        *error = QStringLiteral("Page %1 has no size.").arg(index + 1);
        return false;
    }
    const int threads = int(docs.size());
    if (bandRows <= 0) {
        // A fixed number of bands whatever the number of cores, so the page comes out the same
        // on any machine; enough to keep eight cores busy to the end of the page, few enough
        // that interpreting the page again for each band costs little; whole rows of blocks.
        bandRows = std::max(32, (size.height() + BandsPerPage - 1) / BandsPerPage);
        bandRows = (bandRows + BlockRows - 1) / BlockRows * BlockRows;
    }
    const bool joined = bandRows % BlockRows == 0;
    const int bands = (size.height() + bandRows - 1) / bandRows;
    const int ahead = threads;

    // One canvas a worker; a band lives in its worker's canvas until it is encoded.
    std::vector<std::unique_ptr<PdfPages::Canvas>> canvases;
    for (int t = 0; t < std::min(threads, bands); ++t) {
        canvases.push_back(std::make_unique<PdfPages::Canvas>(size));
        if (!canvases.back()->isValid()) {
            *error = QStringLiteral("Page %1 is too large to render at %2 dpi (%3 x %4 pixels).")
                         .arg(index + 1)
                         .arg(dpi)
                         .arg(size.width())
                         .arg(size.height());
            return false;
        }
    }
    std::unique_ptr<JpegRows> jpeg;
    if (!joined)
        jpeg = std::make_unique<JpegRows>(out, size.width(), size.height(), dpi);
    std::vector<JpegSegment> segments(joined ? size_t(bands) : 0);
    std::mutex lock;
    std::condition_variable changed;
    std::vector<int> drawnBy(static_cast<size_t>(bands), -1); // the worker whose canvas holds it
    int next = 0, written = 0;
    bool stop = false;
    QString failure;

    auto work = [&](int t) {
        for (;;) {
            int band;
            {
                std::unique_lock<std::mutex> l(lock);
                changed.wait(l, [&] { return stop || next >= bands || next < written + ahead; });
                if (stop || next >= bands)
                    return;
                band = next++;
            }
            QString why;
            PdfPages::Canvas &canvas = *canvases[size_t(t)];
            const int top = band * bandRows, rows = std::min(bandRows, size.height() - top);
            bool done = docs[size_t(t)]->renderRows(index, dpi, canvas, top, rows, &why);
            if (done && joined) {
                done = encodeSegment(canvas, top, rows, dpi, &segments[size_t(band)], &why);
                canvas.release(top, rows);
            }
            std::lock_guard<std::mutex> l(lock);
            if (!done) {
                if (!stop)
                    failure = why;
                stop = true;
            } else {
                drawnBy[size_t(band)] = t;
            }
            changed.notify_all();
        }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < int(canvases.size()); ++t)
        pool.emplace_back(work, t);

    bool ok = true;
    QString why;
    std::vector<JSAMPROW> lines;
    for (int b = 0; b < bands && ok; ++b) {
        int t;
        {
            std::unique_lock<std::mutex> l(lock);
            changed.wait(l, [&] { return stop || drawnBy[size_t(b)] >= 0; });
            t = drawnBy[size_t(b)];
            if (t < 0) {
                ok = false;
                break;
            }
        }
        if (joined) {
            JpegSegment &segment = segments[size_t(b)];
            ok = out->write(segment.header) == segment.header.size() && out->write(segment.data) == segment.data.size();
            if (!ok)
                why = out->errorString();
            segment = JpegSegment();
        } else {
            PdfPages::Canvas &canvas = *canvases[size_t(t)];
            const int top = b * bandRows, rows = std::min(bandRows, size.height() - top);
            lines.resize(size_t(rows));
            for (int y = 0; y < rows; ++y)
                lines[size_t(y)] = const_cast<JSAMPROW>(canvas.row(top + y));
            ok = jpeg->write(lines.data(), rows);
            if (!ok)
                why = jpeg->error();
            canvas.release(top, rows);
        }
        std::lock_guard<std::mutex> l(lock);
        written = b + 1;
        if (!ok) {
            failure = why;
            stop = true;
        }
        changed.notify_all();
    }
    for (std::thread &t : pool)
        t.join();
    if (ok && jpeg && !jpeg->finish()) {
        ok = false;
        failure = jpeg->error();
    }
    if (ok && joined && out->write("\xFF\xD9", 2) != 2) {
        ok = false;
        failure = out->errorString();
    }
    if (!ok)
        *error = failure;
    return ok;
}

} // namespace

ExtractResult extractPdf(const QString &pdf, int dpi, const QString &base,
                         const std::function<bool(int, int)> &progress, const ExtractOptions &options)
{
    ExtractResult r;
    // One document a worker: poppler documents are not to be shared between threads.
    const int threads = options.threads > 0 ? options.threads : int(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::unique_ptr<PdfPages>> docs;
    docs.push_back(std::make_unique<PdfPages>());
    if (!docs.front()->open(pdf, &r.error))
        return r;
    const int total = docs.front()->pageCount();
    if (total < 1) {
        r.error = QStringLiteral("%1 has no pages.").arg(pdf);
        return r;
    }
    for (int t = 1; t < threads; ++t) {
        auto doc = std::make_unique<PdfPages>();
        QString ignored;
        if (!doc->open(pdf, &ignored))
            break; // fewer workers, same pages
        docs.push_back(std::move(doc));
    }
    if (!QDir().mkpath(QFileInfo(base).absolutePath())) {
        r.error = QStringLiteral("Unable to create the folder %1").arg(QFileInfo(base).absolutePath());
        return r;
    }
    for (int i = 0; i < total; ++i) {
        if (progress && !progress(i, total)) {
            removePagesFrom(base, 1);
            r.cancelled = true;
            return r;
        }
        // Written whole or not at all, so an importer never reads half a page.
        QSaveFile file(pageFile(base, i + 1));
        if (!file.open(QIODevice::WriteOnly)) {
            r.error = QStringLiteral("Unable to write %1: %2").arg(file.fileName(), file.errorString());
            removePagesFrom(base, 1);
            return r;
        }
        QString why;
        if (!writePage(docs, i, dpi, options.bandRows, &file, &why) || !file.commit()) {
            r.error = file.error() != QFileDevice::NoError
                          ? QStringLiteral("Unable to write %1: %2").arg(file.fileName(), file.errorString())
                          : why;
            file.cancelWriting();
            removePagesFrom(base, 1);
            return r;
        }
        r.pages = i + 1;
    }
    // Pages left from a longer document would otherwise be imported with this one.
    removePagesFrom(base, total + 1);
    if (progress)
        progress(total, total);
    r.ok = true;
    return r;
}
