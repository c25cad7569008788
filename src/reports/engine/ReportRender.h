#pragma once

#include "PreparedReport.h"

#include <QHash>
#include <QImage>

class QPainter;
class QPagedPaintDevice;

struct RenderOptions {
    // Pictures are scaled down to this resolution at their printed size: a 10,000 pixel plan
    // fitted on A4 needs no more than a good printer shows.
    int maxImageDpi = 300;
};

// Paints prepared pages. The painter's device sets the scale: 1 mm is its logical dots per inch
// / 25.4 units, from the paper's top-left corner. Scaled pictures are kept for the painter's
// life, so an overlay on every page is scaled (and embedded in a PDF) once.
class ReportPainter
{
public:
    explicit ReportPainter(const PreparedReport &report, RenderOptions options = {});
    void paintPage(QPainter &painter, int pageIndex);

private:
    QImage scaledImage(const QImage &image, const QSizeF &targetPixels);

    const PreparedReport &m_report;
    RenderOptions m_options;
    QHash<QString, QImage> m_scaled;
};

// Pages of `range` onto a printer or PDF writer, one sheet each, in the report's paper size.
// False when the progress callback cancelled.
bool renderReport(const PreparedReport &report, QPagedPaintDevice *device, PageRange range = {},
                  RenderOptions options = {}, const ReportProgress &progress = {});

// One page as a picture of the paper at `dpi` (white background).
QImage renderReportPage(const PreparedReport &report, int pageIndex, double dpi, RenderOptions options = {});
