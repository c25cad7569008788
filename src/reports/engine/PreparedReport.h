#pragma once

#include "ReportModel.h"

#include <QFont>
#include <QImage>
#include <QLineF>
#include <QPageLayout>
#include <QRectF>
#include <functional>
#include <vector>

// Called with the work done so far and the whole; returning false cancels.
using ReportProgress = std::function<bool(int done, int total)>;

// How a text or the frame of a picture looks, shared by every item of one object.
struct PreparedStyle {
    QFont font;
    int flags = 0; // Qt alignment | Qt::TextWordWrap
    QColor color = Qt::black;
    QColor fill;
    ReportFrame frame;
    double padding = 0;
};

// One positioned primitive of a page. Coordinates are millimetres from the paper's top-left.
struct PreparedItem {
    enum Kind { Text, Image, Line };
    Kind kind = Text;
    QRectF rect;
    int style = -1;      // Text and Image: index into PreparedReport::styles
    QString text;        // Text: as printed
    QString value;       // Text that is one number: the number as text exports write it ("1234.5")
    bool clip = false;   // Text: the text is larger than its bounds
    double textDy = 0;   // Text: mm the text is moved down inside its bounds
    QImage image;        // Image
    QRectF imageRect;    // Image: where the picture is drawn (may reach outside rect when clipped)
    QLineF line;         // Line
    double lineWidth = 0; // pt
    QColor lineColor;
    Qt::PenStyle lineStyle = Qt::SolidLine;
    QString name;        // the template object's name
};

// A band as placed on a page.
struct PreparedBand {
    BandType type = BandType::MasterData;
    QString name;
    int row = -1; // MasterData: the dataset row
    QRectF rect;
    std::vector<PreparedItem> items;
};

struct PreparedPage {
    std::vector<PreparedBand> bands;
};

// The laid-out report: what every output (painter, printer, files) works from.
class PreparedReport
{
public:
    QString title;
    ReportPageSetup page;
    std::vector<PreparedStyle> styles;
    std::vector<PreparedPage> pages;

    int pageCount() const { return int(pages.size()); }
    // Every text of one page, band by band, items left to right: handy for checks and search.
    QStringList pageTexts(int pageIndex) const;
};

// A range of pages, 1-based and inclusive; 0 as `to` means the last page.
struct PageRange {
    int from = 1;
    int to = 0;
    // Clamped 0-based indexes [first, last]; first > last when nothing is left.
    std::pair<int, int> resolve(int pageCount) const;
};
