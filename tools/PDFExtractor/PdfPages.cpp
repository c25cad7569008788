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
#include <condition_variable>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <jpeglib.h>

namespace
{

constexpr int JpegQuality = 90; // thin drawing lines smear at Qt's default of 75
// Eight rows of JPEG blocks a band: little memory a worker, and bands are encoded while others
// are drawn. A page is interpreted once for each of a few stripes of whole bands, each on its own
// document. Each interpretation costs about as much as drawing a stripe's bands from its
// recording, which keeps up to two threads a stripe busy (one draws, one encodes). On eight cores
// five stripes drew an A1 drawing 6 % sooner than four, but every stripe recorded at once holds
// its own copy of a scanned page's image: four keep a scan's memory where it was.
constexpr int DefaultBandRows = 128;
constexpr int StripesPerPage = 4;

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
    // The page last recorded: poppler gathers a page's text the first time it draws it, which
    // would otherwise be done again for every stripe a document records.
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

PdfPages::Band::Band(int width, int rows)
{
    if (width <= 0 || rows <= 0)
        return;
    auto *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, rows);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return;
    }
    m_width = width;
    m_rows = rows;
    m_stride = cairo_image_surface_get_stride(surface);
    m_data = cairo_image_surface_get_data(surface);
    m_surface = surface;
}

PdfPages::Band::~Band()
{
    if (m_surface)
        cairo_surface_destroy(static_cast<cairo_surface_t *>(m_surface));
}

PdfPages::Recording::~Recording()
{
    if (m_surface)
        cairo_surface_destroy(static_cast<cairo_surface_t *>(m_surface));
}

std::unique_ptr<PdfPages::Recording> PdfPages::record(int index, int dpi, int top, int rows, QString *error) const
{
    const QSize size = pixelSize(index, dpi);
    if (size.isEmpty()) {
        *error = QStringLiteral("Page %1 has no size.").arg(index + 1);
        return {};
    }
    rows = std::min(rows, size.height() - top);
    if (top < 0 || rows <= 0) {
        *error = QStringLiteral("Page %1 has no rows %2 to %3.").arg(index + 1).arg(top + 1).arg(top + rows);
        return {};
    }
    // Bounded to the rows: cairo keeps only the operations that touch them, and poppler sees the
    // page through them as it would through a band of the page.
    const cairo_rectangle_t extents{0, double(top), double(size.width()), double(rows)};
    cairo_surface_t *surface = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
    cairo_t *cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_scale(cr, dpi / 72.0, dpi / 72.0);
    poppler_page_render(d->pageAt(index), cr);
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    if (status == CAIRO_STATUS_SUCCESS)
        status = cairo_surface_status(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        *error = notRendered(index, status);
        return {};
    }
    std::unique_ptr<Recording> r(new Recording);
    r->m_surface = surface;
    r->m_index = index;
    r->m_width = size.width();
    r->m_top = top;
    r->m_rows = rows;
    return r;
}

bool PdfPages::Recording::draw(Band &band, int top, int rows, QString *error) const
{
    if (top < m_top || rows <= 0 || top + rows > m_top + m_rows) {
        *error = QStringLiteral("Page %1 has no rows %2 to %3.").arg(m_index + 1).arg(top + 1).arg(top + rows);
        return false;
    }
    if (!band.isValid() || band.width() != m_width || rows > band.capacity()) {
        *error = QStringLiteral("Page %1 could not be rendered: the band does not fit.").arg(m_index + 1);
        return false;
    }
    // The band's first row is the page's row `top`: the page's own coordinates, to the last bit.
    auto *surface = static_cast<cairo_surface_t *>(band.m_surface);
    cairo_surface_set_device_offset(surface, 0, -top);
    cairo_t *cr = cairo_create(surface);
    cairo_rectangle(cr, 0, top, m_width, rows);
    cairo_clip(cr);
    // Copied rather than blended: cairo then replays the recorded operations that touch the band
    // straight onto it, which draws the same pixels as interpreting the page there.
    cairo_set_source_surface(cr, static_cast<cairo_surface_t *>(m_surface), 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    const cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        *error = notRendered(m_index, status);
        return false;
    }
    return true;
}

bool PdfPages::renderRows(int index, int dpi, Band &band, int top, int rows, QString *error) const
{
    const std::unique_ptr<Recording> recording = record(index, dpi, top, rows, error);
    return recording && recording->draw(band, top, std::min(rows, recording->rows()), error);
}

QImage PdfPages::renderBand(int index, int dpi, int top, int rows, QString *error) const
{
    const QSize size = pixelSize(index, dpi);
    rows = std::min(rows, size.height() - top);
    Band band(size.width(), std::max(rows, 1));
    if (!renderRows(index, dpi, band, top, rows, error))
        return {};
    QImage img(size.width(), rows, QImage::Format_RGB32);
    if (img.isNull()) {
        *error = tooLarge(index, dpi, size);
        return {};
    }
    for (int y = 0; y < rows; ++y)
        std::memcpy(img.scanLine(y), band.row(y), size_t(size.width()) * 4);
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
        start(width, height, dpi, restartEveryRow);
    }
    // Straight into `bytes`, starting with room for `reserve` bytes: no copy through a device.
    JpegRows(QByteArray *bytes, qsizetype reserve, int width, int height, int dpi, bool restartEveryRow)
        : m_out(nullptr), m_bytes(bytes), m_reserve(std::max<qsizetype>(reserve, 1 << 16))
    {
        start(width, height, dpi, restartEveryRow);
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
    QString error() const
    {
        if (!m_err.text.isEmpty() || !m_out)
            return m_err.text;
        return m_out->errorString();
    }

private:
    void start(int width, int height, int dpi, bool restartEveryRow)
    {
        m_info.err = jpeg_std_error(&m_err.pub);
        m_err.pub.error_exit = [](j_common_ptr info) {
            auto *e = reinterpret_cast<Error *>(info->err);
            char text[JMSG_LENGTH_MAX];
            (*info->err->format_message)(info, text);
            e->text = QString::fromLocal8Bit(text);
            longjmp(e->jump, 1);
        };
        if (m_bytes) {
            m_dest.init_destination = [](j_compress_ptr info) {
                auto *self = static_cast<JpegRows *>(info->client_data);
                self->m_bytes->resize(self->m_reserve);
                self->m_dest.next_output_byte = reinterpret_cast<JOCTET *>(self->m_bytes->data());
                self->m_dest.free_in_buffer = size_t(self->m_bytes->size());
            };
            m_dest.empty_output_buffer = [](j_compress_ptr info) -> boolean {
                auto *self = static_cast<JpegRows *>(info->client_data);
                const qsizetype used = self->m_bytes->size();
                self->m_bytes->resize(used * 2);
                self->m_dest.next_output_byte = reinterpret_cast<JOCTET *>(self->m_bytes->data()) + used;
                self->m_dest.free_in_buffer = size_t(self->m_bytes->size() - used);
                return TRUE;
            };
            m_dest.term_destination = [](j_compress_ptr info) {
                auto *self = static_cast<JpegRows *>(info->client_data);
                self->m_bytes->resize(self->m_bytes->size() - qsizetype(self->m_dest.free_in_buffer));
            };
        } else {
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
        }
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
    QByteArray *m_bytes = nullptr;
    qsizetype m_reserve = 0;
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
    QByteArray header;   // up to and with the start of scan; from the first band only
    QByteArray bytes;    // the band's own JPEG; [begin, end) are its coded rows, then the marker
    qsizetype begin = 0; // that joins the next band (written over the band's own end of image)
    qsizetype end = 0;
};

bool encodeSegment(const PdfPages::Band &band, int pageHeight, int top, int rows, int dpi, JpegSegment *segment,
                   QString *error)
{
    const int width = band.width();
    QByteArray &bytes = segment->bytes;
    {
        // Drawings come to a few bits a pixel at this quality; the buffer doubles when not.
        JpegRows jpeg(&bytes, qsizetype(width) * rows / 2, width, rows, dpi, true);
        std::vector<JSAMPROW> lines(size_t(rows), nullptr);
        for (int y = 0; y < rows; ++y)
            lines[size_t(y)] = const_cast<JSAMPROW>(band.row(y));
        if (!jpeg.write(lines.data(), rows) || !jpeg.finish()) {
            *error = jpeg.error();
            return false;
        }
    }
    auto *b = reinterpret_cast<uchar *>(bytes.data());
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
        segment->header[sof + 5] = char(pageHeight >> 8);
        segment->header[sof + 6] = char(pageHeight & 0xFF);
    }
    // In the coded data 0xFF is followed by a stuffed 0 or a restart marker; RSTn counts the rows
    // of blocks of the whole page modulo 8.
    const int firstRow = top / BlockRows;
    int k = 0;
    for (uchar *p = b + at, *last = b + n - 2; p + 1 < last;) {
        p = static_cast<uchar *>(std::memchr(p, 0xFF, size_t(last - p)));
        if (!p || p + 1 >= last)
            break;
        if (p[1] >= 0xD0 && p[1] <= 0xD7)
            p[1] = uchar(0xD0 + ((firstRow + k++) & 7));
        p += 2;
    }
    segment->begin = at;
    if (top + rows < pageHeight) {
        const int lastRow = firstRow + (rows + BlockRows - 1) / BlockRows - 1;
        b[n - 1] = uchar(0xD0 + (lastRow & 7)); // the end of image becomes the next restart
        segment->end = n;
    } else {
        segment->end = n - 2;
    }
    return true;
}

// Renders one page in bands on the workers and writes its JPEG to `out` in order as the bands
// come in. The first workers each record a stripe of the page from their own documents; then any
// worker draws the next band of the earliest stripe that nobody is drawing from (a recording is
// drawn by one thread at a time, and nothing of a document's is used by two threads at once) into
// a buffer of its own, and encodes it there when the band is whole block rows (see JpegSegment);
// other bands are encoded by the writer from the worker's buffer.
bool writePage(const std::vector<std::unique_ptr<PdfPages>> &docs, int index, int dpi, int bandRows, QIODevice *out,
               QString *error)
{
    const QSize size = docs.front()->pixelSize(index, dpi);
    if (size.isEmpty()) {
        *error = QStringLiteral("Page %1 has no size.").arg(index + 1);
        return false;
    }
    if (bandRows <= 0)
        bandRows = DefaultBandRows;
    const bool joined = bandRows % BlockRows == 0;
    const int bands = (size.height() + bandRows - 1) / bandRows;
    // Stripes of whole bands, the same whatever the number of threads.
    const int stripeBands = (bands + StripesPerPage - 1) / StripesPerPage;
    const int stripeRows = stripeBands * bandRows;
    const int stripes = (bands + stripeBands - 1) / stripeBands;
    const int workers = std::min(int(docs.size()), bands);

    std::vector<std::unique_ptr<PdfPages::Band>> buffers;
    for (int t = 0; t < workers; ++t) {
        buffers.push_back(std::make_unique<PdfPages::Band>(size.width(), std::min(bandRows, size.height())));
        if (!buffers.back()->isValid()) {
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
    std::vector<int> drawnBy(static_cast<size_t>(bands), -1); // the worker whose buffer holds it
    struct Stripe {
        std::unique_ptr<PdfPages::Recording> recording;
        int owner = -1;       // the worker whose document recorded it
        int nextBand = 0;     // the next of its bands to draw
        int endBand = 0;      // one past its last band
        bool drawing = false; // a worker is drawing from it
    };
    std::vector<Stripe> stripeList(static_cast<size_t>(stripes));
    for (int i = 0; i < stripes; ++i) {
        stripeList[size_t(i)].nextBand = i * stripeBands;
        stripeList[size_t(i)].endBand = std::min(bands, (i + 1) * stripeBands);
    }
    // A document records one stripe at a time and no other while that one lives.
    std::vector<char> docFree(static_cast<size_t>(workers), 1);
    int nextStripe = 0, bandsTaken = 0, written = 0;
    bool stop = false;
    QString failure;
    auto fail = [&](const QString &why) { // with the lock held
        if (!stop)
            failure = why;
        stop = true;
        changed.notify_all();
    };

    auto work = [&](int t) {
        const PdfPages &doc = *docs[size_t(t)];
        PdfPages::Band &buffer = *buffers[size_t(t)];
        int held = -1; // a band in this worker's buffer that the writer has still to encode
        std::unique_lock<std::mutex> l(lock);
        while (!stop) {
            // A recording is freed by the thread that made it, into the memory it came from.
            for (Stripe &stripe : stripeList)
                if (stripe.owner == t && stripe.recording && stripe.nextBand == stripe.endBand && !stripe.drawing) {
                    std::unique_ptr<PdfPages::Recording> finished = std::move(stripe.recording);
                    l.unlock();
                    finished.reset();
                    l.lock();
                    docFree[size_t(t)] = 1;
                }
            if (bandsTaken == bands)
                break;
            if (docFree[size_t(t)] && nextStripe < stripes) {
                const int s = nextStripe++;
                docFree[size_t(t)] = 0;
                l.unlock();
                QString why;
                auto recording = doc.record(index, dpi, s * stripeRows, stripeRows, &why);
                l.lock();
                if (!recording) {
                    fail(why);
                    break;
                }
                stripeList[size_t(s)].recording = std::move(recording);
                stripeList[size_t(s)].owner = t;
                changed.notify_all();
                continue;
            }
            // The earliest stripe with bands left that nobody draws from, so that the bands come
            // in about the order they are written; the writer encodes from this buffer when the
            // bands are not joined, so it must have taken the band before.
            Stripe *from = nullptr;
            if (held < written)
                for (Stripe &stripe : stripeList)
                    if (stripe.recording && !stripe.drawing && stripe.nextBand < stripe.endBand) {
                        from = &stripe;
                        break;
                    }
            if (!from) {
                changed.wait(l);
                continue;
            }
            const int band = from->nextBand++;
            ++bandsTaken;
            from->drawing = true;
            l.unlock();

            QString why;
            const int top = band * bandRows, rows = std::min(bandRows, size.height() - top);
            bool done = from->recording->draw(buffer, top, rows, &why);
            l.lock();
            from->drawing = false;
            changed.notify_all();
            l.unlock();
            if (done && joined)
                done = encodeSegment(buffer, size.height(), top, rows, dpi, &segments[size_t(band)], &why);
            l.lock();
            if (!done) {
                fail(why);
                break;
            }
            drawnBy[size_t(band)] = t;
            if (!joined)
                held = band;
            changed.notify_all();
        }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < workers; ++t)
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
            const qsizetype length = segment.end - segment.begin;
            ok = out->write(segment.header) == segment.header.size() &&
                 out->write(segment.bytes.constData() + segment.begin, length) == length;
            if (!ok)
                why = out->errorString();
            segment = JpegSegment();
        } else {
            const PdfPages::Band &buffer = *buffers[size_t(t)];
            const int rows = std::min(bandRows, size.height() - b * bandRows);
            lines.resize(size_t(rows));
            for (int y = 0; y < rows; ++y)
                lines[size_t(y)] = const_cast<JSAMPROW>(buffer.row(y));
            ok = jpeg->write(lines.data(), rows);
            if (!ok)
                why = jpeg->error();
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

// poppler sets up its colour management the first time it draws a page, without a lock: two
// threads drawing their first pages at once could free the same profile twice. So a blank page
// of a document made here is drawn once on this thread before pages are drawn on several.
void preparePoppler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QByteArray pdf = "%PDF-1.4\n";
        std::vector<qsizetype> offsets;
        for (const char *body : {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 1 1] >>"}) {
            offsets.push_back(pdf.size());
            pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
        }
        const qsizetype xref = pdf.size();
        pdf += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
        for (qsizetype at : offsets)
            pdf += QByteArray::number(at).rightJustified(10, '0') + " 00000 n \n";
        pdf += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
               QByteArray::number(xref) + "\n%%EOF\n";
        GBytes *bytes = g_bytes_new(pdf.constData(), size_t(pdf.size()));
        PopplerDocument *doc = poppler_document_new_from_bytes(bytes, nullptr, nullptr);
        g_bytes_unref(bytes);
        if (!doc)
            return;
        if (PopplerPage *page = poppler_document_get_page(doc, 0)) {
            cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
            cairo_t *cr = cairo_create(surface);
            poppler_page_render(page, cr);
            cairo_destroy(cr);
            cairo_surface_destroy(surface);
            g_object_unref(page);
        }
        g_object_unref(doc);
    });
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
    preparePoppler();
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
