/*
 * Paints prepared report pages onto any QPainter device, converting each item's millimetre
 * geometry to device units from the device's logical DPI. ReportPainter walks one page's bands and
 * items in stored order: text with fill, padding, clipping and frame; pictures scaled down through
 * a per-painter cache; and lines. renderReport drives it over a page range on a paged device,
 * starting a new sheet between pages and polling a progress callback that can cancel.
 * renderReportPage paints one page into an image that claims a high layout resolution and scales
 * the painter down, so text is measured as it was at layout time. The painter keeps the report by
 * reference, so the report must outlive it.
 */
#include "ReportRender.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>

namespace {

// Scales each coordinate separately; at 300 dpi sx is 300 / 25.4 ≈ 11.81, so a rectangle 10 mm
// wide becomes about 118 device units.
QRectF toDevice(const QRectF &mm, double sx, double sy)
{
    return QRectF(mm.left() * sx, mm.top() * sy, mm.width() * sx, mm.height() * sy);
}

} // namespace

ReportPainter::ReportPainter(const PreparedReport &report, RenderOptions options) : m_report(report), m_options(options) {}

QImage ReportPainter::scaledImage(const QImage &image, const QSizeF &targetPixels)
{
    // Clamped to at least 1×1 so that a zero-sized target never asks QImage::scaled for an empty
    // picture.
    const QSize want = targetPixels.toSize().expandedTo(QSize(1, 1));
    // Only downscaling happens. A picture no more than 5% larger than needed is used as is, so a
    // 1040-pixel picture for a 1000-pixel target is not resampled.
    if (image.width() <= want.width() * 1.05 && image.height() <= want.height() * 1.05)
        return image;
    // The key joins the image's cacheKey with the target size. The same picture at the same size
    // on later pages finds its entry, and another size gets a separate entry. Entries are kept for
    // the painter's life.
    const QString key = QString::number(image.cacheKey()) + u'|' + QString::number(want.width()) + u'x' +
                        QString::number(want.height());
    auto it = m_scaled.constFind(key);
    if (it != m_scaled.constEnd())
        return *it;
    // The aspect ratio is ignored because the target size already has the shape of imageRect.
    const QImage s = image.scaled(want, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_scaled.insert(key, s);
    return s;
}

void ReportPainter::paintPage(QPainter &p, int pageIndex)
{
    // An index outside the report paints nothing, so callers may pass any index.
    if (pageIndex < 0 || pageIndex >= m_report.pageCount())
        return;
    // sx and sy convert mm per axis, so unequal horizontal and vertical DPI still work. ptX
    // converts point widths (1/72 inch) and is used for every pen width.
    const double sx = p.device()->logicalDpiX() / 25.4;
    const double sy = p.device()->logicalDpiY() / 25.4;
    const double ptX = p.device()->logicalDpiX() / 72.0;

    // Draws only the sides set in the frame bitmask. It is called after fill and content, so
    // borders stay on top. It returns before touching the pen when no side is set.
    const auto drawFrame = [&](const PreparedStyle &st, const QRectF &r) {
        if (!st.frame.sides)
            return;
        QPen pen(st.frame.color, st.frame.width * ptX);
        // A square cap extends each line by half the pen width, so adjoining sides meet at the
        // corners without a notch.
        pen.setCapStyle(Qt::SquareCap);
        p.setPen(pen);
        if (st.frame.sides & ReportFrame::Left)
            p.drawLine(r.topLeft(), r.bottomLeft());
        if (st.frame.sides & ReportFrame::Top)
            p.drawLine(r.topLeft(), r.topRight());
        if (st.frame.sides & ReportFrame::Right)
            p.drawLine(r.topRight(), r.bottomRight());
        if (st.frame.sides & ReportFrame::Bottom)
            p.drawLine(r.bottomLeft(), r.bottomRight());
    };

    // Items are painted in stored order, so a later item covers an earlier one where they overlap.
    for (const PreparedBand &band : m_report.pages[pageIndex].bands) {
        for (const PreparedItem &it : band.items) {
            const QRectF r = toDevice(it.rect, sx, sy);
            switch (it.kind) {
            case PreparedItem::Text: {
                const PreparedStyle &st = m_report.styles[it.style];
                // The fill goes first so that the text and frame are drawn over it.
                if (st.fill.isValid())
                    p.fillRect(r, st.fill);
                if (!it.text.isEmpty()) {
                    // Padding in mm shrinks the rectangle on every side, then textDy moves the
                    // text down. At 300 dpi a 1 mm padding takes about 11.8 units off each side.
                    const QRectF inner = r.adjusted(st.padding * sx, st.padding * sy, -st.padding * sx, -st.padding * sy)
                                             .translated(0, it.textDy * sy);
                    p.setFont(st.font);
                    p.setPen(st.color);
                    // The clip intersects with any clip already set. save/restore keeps it from
                    // reaching the items painted after this one.
                    if (it.clip) {
                        p.save();
                        p.setClipRect(r, Qt::IntersectClip);
                    }
                    p.drawText(inner, st.flags, it.text);
                    if (it.clip)
                        p.restore();
                }
                drawFrame(st, r);
                break;
            }
            case PreparedItem::Image: {
                if (!it.image.isNull()) {
                    const QRectF target = toDevice(it.imageRect, sx, sy);
                    // The effective resolution is the lower of the option and the device's X dpi.
                    // For a 1200 dpi PDF with maxImageDpi 300, a picture 100 mm wide is scaled to
                    // about 1181 pixels.
                    const double dpi = std::min<double>(m_options.maxImageDpi, p.device()->logicalDpiX());
                    const QImage img =
                        scaledImage(it.image, QSizeF(it.imageRect.width() / 25.4 * dpi, it.imageRect.height() / 25.4 * dpi));
                    // imageRect may stick out of the item rectangle. Clipping, with its
                    // save/restore, is used only when it sticks out by more than half a device
                    // unit, so rounding alone does not trigger it.
                    const bool clip = !r.adjusted(-0.5, -0.5, 0.5, 0.5).contains(target);
                    if (clip) {
                        p.save();
                        p.setClipRect(r, Qt::IntersectClip);
                    }
                    p.drawImage(target, img);
                    if (clip)
                        p.restore();
                }
                // The frame is drawn even when there is no picture.
                drawFrame(m_report.styles[it.style], r);
                break;
            }
            case PreparedItem::Line: {
                // Width is given in points and lineStyle supplies the dash pattern. Lines have no
                // fill or frame.
                QPen pen(it.lineColor, it.lineWidth * ptX, it.lineStyle);
                pen.setCapStyle(Qt::SquareCap);
                p.setPen(pen);
                p.drawLine(QPointF(it.line.x1() * sx, it.line.y1() * sy), QPointF(it.line.x2() * sx, it.line.y2() * sy));
                break;
            }
            }
        }
    }
}

bool renderReport(const PreparedReport &report, QPagedPaintDevice *device, PageRange range, RenderOptions options,
                  const ReportProgress &progress)
{
    // Full-page mode puts the painter origin at the paper's top-left corner, where the mm
    // coordinates start. Other paged devices only take the page layout.
    if (auto *printer = dynamic_cast<QPrinter *>(device))
        printer->setFullPage(true);
    // The layout is set before begin() so that the first sheet already has the report's paper
    // size.
    device->setPageLayout(report.page.pageLayout());
    const auto [first, last] = range.resolve(report.pageCount());
    QPainter painter;
    // A device that cannot be opened returns false, the same result as a cancel.
    if (!painter.begin(device))
        return false;
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    ReportPainter rp(report, options);
    for (int i = first; i <= last; ++i) {
        // A new page is started only between pages, so N pages give N sheets with no trailing
        // blank one.
        if (i > first)
            device->newPage();
        rp.paintPage(painter, i);
        // The callback gets a 1-based count and the total: for pages 3..7, after page 5 it
        // receives (3, 5). If it returns false, painting stops and the sheets already painted stay
        // on the device.
        if (progress && !progress(i - first + 1, last - first + 1)) {
            painter.end();
            return false;
        }
    }
    painter.end();
    return true;
}

QImage renderReportPage(const PreparedReport &report, int pageIndex, double dpi, RenderOptions options)
{
    // Painted as if at 1200 dpi and scaled down, so text breaks into lines exactly as the layout
    // measured it, whatever the picture's resolution.
    constexpr double kLayoutDpi = 1200;
    // Pixel size comes from the paper's mm at dpi; A4's 210 mm at 96 dpi gives 794 pixels.
    const QSize px(qRound(report.page.size.width() / 25.4 * dpi), qRound(report.page.size.height() / 25.4 * dpi));
    QImage img(px, QImage::Format_RGB32);
    img.fill(Qt::white);
    // The image claims 1200 dpi, so paintPage computes sx, sy and font sizes at layout resolution.
    img.setDotsPerMeterX(qRound(kLayoutDpi / 0.0254));
    img.setDotsPerMeterY(qRound(kLayoutDpi / 0.0254));
    {
        // The painter is closed at the end of this block, before the image's resolution is reset.
        QPainter p(&img);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        // Maps layout units back to pixels: at 96 dpi the scale is 0.08, so 1 mm becomes 47.24 ×
        // 0.08 ≈ 3.78 pixels.
        p.scale(dpi / kLayoutDpi, dpi / kLayoutDpi);
        // The device reports 1200 dpi, so pictures are capped at the output resolution; otherwise
        // they would be scaled for 1200 dpi.
        options.maxImageDpi = int(std::min<double>(options.maxImageDpi, dpi));
        ReportPainter(report, options).paintPage(p, pageIndex);
    }
    // Records the real resolution so that whoever saves or shows the picture sees its true dpi.
    img.setDotsPerMeterX(qRound(dpi / 0.0254));
    img.setDotsPerMeterY(qRound(dpi / 0.0254));
    return img;
}
