// GLib headers use "signals" as a name; keep them ahead of anything from Qt.
#include <cairo.h>
#include <poppler.h>

#include "PdfPages.h"

#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>
#include <QStandardPaths>

#include <cmath>

namespace
{

constexpr int JpegQuality = 90; // thin drawing lines smear at Qt's default of 75

QString gerrorText(GError *error, const QString &fallback)
{
    if (!error)
        return fallback;
    const QString text = QString::fromUtf8(error->message);
    g_error_free(error);
    return text;
}

} // namespace

struct PdfPages::Private {
    PopplerDocument *doc = nullptr;
    ~Private()
    {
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
        *error = QStringLiteral("Page %1 is too large to render at %2 dpi (%3 x %4 pixels).")
                     .arg(index + 1)
                     .arg(dpi)
                     .arg(size.width())
                     .arg(size.height());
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
        *error = QStringLiteral("Page %1 could not be rendered: %2")
                     .arg(index + 1)
                     .arg(QString::fromUtf8(cairo_status_to_string(status)));
        return {};
    }
    // cairo's RGB24 is Qt's RGB32 on this byte order; the image owns the surface from here.
    QImage img(
        cairo_image_surface_get_data(surface), size.width(), size.height(), cairo_image_surface_get_stride(surface),
        QImage::Format_RGB32, [](void *s) { cairo_surface_destroy(static_cast<cairo_surface_t *>(s)); }, surface);
    // Qt's JPEG writer puts these into the JFIF density, which is how the importer learns the Dpi.
    const int dpm = qRound(dpi / 0.0254);
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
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

ExtractResult extractPdf(const QString &pdf, int dpi, const QString &base,
                         const std::function<bool(int, int)> &progress)
{
    ExtractResult r;
    PdfPages pages;
    if (!pages.open(pdf, &r.error))
        return r;
    const int total = pages.pageCount();
    if (total < 1) {
        r.error = QStringLiteral("%1 has no pages.").arg(pdf);
        return r;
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
        QImage img = pages.render(i, dpi, &r.error);
        if (img.isNull()) {
            removePagesFrom(base, 1);
            return r;
        }
        // Written whole or not at all, so an importer never reads half a page.
        QSaveFile file(pageFile(base, i + 1));
        QImageWriter writer(&file, "jpeg");
        writer.setQuality(JpegQuality);
        if (!file.open(QIODevice::WriteOnly) || !writer.write(img) || !file.commit()) {
            r.error = QStringLiteral("Unable to write %1: %2")
                          .arg(file.fileName(), writer.error() != QImageWriter::UnknownError ? writer.errorString()
                                                                                             : file.errorString());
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
