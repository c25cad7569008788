// The exports that turn pages back into rows of text: CSV, HTML and RTF.
#include "ReportExport.h"

#include <QBuffer>
#include <QImage>

namespace {

// Positions closer than 0.05 mm count as equal; this guards against rounding in the prepared
// geometry.
constexpr double kEps = 0.05; // mm

// --- Rows of cells, shared by HTML and RTF --------------------------------------------------------

struct FlowCell {
    // Horizontal span in mm. Every item listed shares the cell and its look comes from the first
    // one.
    double left = 0, right = 0;
    std::vector<const PreparedItem *> items; // empty: a gap
};

// Height in mm. The cells run from the band's left edge to its right edge without overlapping.
struct FlowRow {
    double height = 0;
    std::vector<FlowCell> cells;
};

struct FlowBand {
    // Points into the report, which must outlive the flowed bands.
    const PreparedBand *band = nullptr;
    std::vector<FlowRow> rows;
};

// Leaves out items that draw nothing, so they do not split rows or cells.
bool shows(const PreparedReport &r, const PreparedItem &it)
{
    // A table can show a line only as a top border, so slanted, vertical and zero-length lines are
    // dropped.
    if (it.kind == PreparedItem::Line)
        return qAbs(it.line.dy()) < kEps && it.line.length() > kEps; // only level lines become borders
    // A picture counts when it has an image or a framed box.
    if (it.kind == PreparedItem::Image)
        return !it.image.isNull() || r.styles[it.style].frame.sides;
    // Text counts when it has text, a fill or a frame.
    const PreparedStyle &st = r.styles[it.style];
    return !it.text.isEmpty() || st.fill.isValid() || st.frame.sides;
}

// Cuts a band into rows of items that share a vertical range, with gap rows between them, and
// each row into cells from the band's left edge to its right edge.
FlowBand flowBand(const PreparedReport &r, const PreparedBand &band)
{
    FlowBand fb;
    fb.band = &band;
    std::vector<const PreparedItem *> items;
    for (const PreparedItem &it : band.items)
        if (shows(r, it))
            items.push_back(&it);
    // A stable sort keeps band order for items with equal tops.
    std::stable_sort(items.begin(), items.end(), [](auto *a, auto *b) { return a->rect.top() < b->rect.top(); });

    // y is the bottom of what has already become rows; it never moves up.
    double y = band.rect.top();
    const double left = band.rect.left(), right = band.rect.right();
    size_t i = 0;
    while (i < items.size()) {
        // Gathers item i and the items after it that start above the group's running bottom. Items
        // at 0–5, 3–8 and 8–10 mm: the second joins (3 < 5) and raises the bottom to 8; the third
        // (8 is not < 7.95) starts the next row.
        double top = items[i]->rect.top(), bottom = items[i]->rect.bottom();
        size_t j = i + 1;
        while (j < items.size() && items[j]->rect.top() < bottom - kEps)
            bottom = std::max(bottom, items[j++]->rect.bottom());
        // Vertical space above the group becomes a gap row with one empty cell across the band.
        if (top > y + kEps)
            fb.rows.push_back({top - y, {{left, right, {}}}});
        std::vector<const PreparedItem *> line(items.begin() + i, items.begin() + j);
        std::stable_sort(line.begin(), line.end(), [](auto *a, auto *b) { return a->rect.left() < b->rect.left(); });
        FlowRow row;
        // Measured from max(top, y) so a part already covered by the previous row is not counted
        // twice; clamped at zero.
        row.height = std::max(bottom - std::max(top, y), 0.0);
        double x = left;
        for (const PreparedItem *it : line) {
            // The item is clipped to the band's horizontal span.
            const double l = std::max(it->rect.left(), left), rr = std::min(it->rect.right(), right);
            // An item that starts left of x and ends no more than 1 mm past it joins the previous
            // cell. With x = 50, an item at 40–50.5 shares that cell; one at 40–60 gets a new cell
            // from 50 to 60.
            if (!row.cells.empty() && l < x - kEps && rr <= x + 1.0) {
                row.cells.back().items.push_back(it); // sits on the cell before: share it
                continue;
            }
            // Cells start at x or later, so they never overlap. Space before the item becomes an
            // empty cell.
            const double start = std::max(l, x);
            if (start > x + kEps)
                row.cells.push_back({x, start, {}});
            // An item with more than kEps of width left gets its own cell. A narrower one joins
            // the previous cell, or is dropped when the row has no cell yet.
            if (rr - start > kEps) {
                row.cells.push_back({start, rr, {it}});
                x = rr;
            } else if (!row.cells.empty()) {
                row.cells.back().items.push_back(it);
            }
        }
        // An empty cell pads the row out to the band's right edge.
        if (right > x + kEps)
            row.cells.push_back({x, right, {}});
        fb.rows.push_back(std::move(row));
        y = std::max(y, bottom);
        i = j;
    }
    // Space between the last row and the band's bottom becomes a final gap row.
    if (band.rect.bottom() > y + kEps)
        fb.rows.push_back({band.rect.bottom() - y, {{left, right, {}}}});
    return fb;
}

// The bands an HTML or RTF document shows, page by page; with `paged` false the page headers
// come only from the first page and the footers only from the last.
std::vector<std::vector<FlowBand>> flowPages(const PreparedReport &r, bool paged)
{
    std::vector<std::vector<FlowBand>> out;
    for (int p = 0; p < r.pageCount(); ++p) {
        std::vector<FlowBand> bands;
        for (const PreparedBand &b : r.pages[p].bands) {
            // Overlay bands never appear in these documents.
            if (b.type == BandType::Overlay)
                continue;
            // Without page breaks, only page 0 supplies headers and only the last page supplies
            // footers.
            if (!paged && ((b.type == BandType::PageHeader && p > 0) ||
                           (b.type == BandType::PageFooter && p < r.pageCount() - 1)))
                continue;
            bands.push_back(flowBand(r, b));
        }
        // Footers sit at the paper's foot; in a flowing document they follow the body.
        std::stable_sort(bands.begin(), bands.end(),
                         [](const FlowBand &a, const FlowBand &b) { return a.band->rect.top() < b.band->rect.top(); });
        // On separate pages the space above the footer stays, so it sits at the page's foot.
        double y = r.page.printable().top();
        // y starts at the printable top. With page breaks, a band starting below y gets a gap row
        // in front: a footer at 280 mm after a body ending at 200 mm gets an 80 mm gap. Without
        // page breaks, bands simply follow each other.
        for (FlowBand &fb : bands) {
            const QRectF &rect = fb.band->rect;
            if (paged && rect.top() > y + kEps)
                fb.rows.insert(fb.rows.begin(), FlowRow{rect.top() - y, {{rect.left(), rect.right(), {}}}});
            y = std::max(y, rect.bottom());
        }
        out.push_back(std::move(bands));
    }
    return out;
}

// The picture as PNG at `dpi` over `mm`, never enlarged; `pixels` receives the size it was written at.
QByteArray pngOf(const QImage &img, const QSizeF &mm, double dpi, QSize *pixels = nullptr)
{
    QImage scaled = img;
    // Target pixels from mm at dpi, at least 1; 50 mm at 150 dpi gives 295 pixels.
    const QSize want(std::max(1, qRound(mm.width() / 25.4 * dpi)), std::max(1, qRound(mm.height() / 25.4 * dpi)));
    if (img.width() > want.width() || img.height() > want.height())
        scaled = img.scaled(want, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    scaled.save(&buf, "PNG");
    // Reports 0×0 when saving produced no bytes, so the caller can tell that nothing was written.
    if (pixels)
        *pixels = bytes.isEmpty() ? QSize(0, 0) : scaled.size();
    return bytes;
}

QString fmt(double v)
{
    // QString::number ignores the locale, so CSS and sizes always use '.' as the decimal point.
    return QString::number(v, 'f', 2);
}

// --- CSV ---------------------------------------------------------------------------------------

QString csvField(const QString &s, QChar sep)
{
    // A field is quoted when it holds the separator, a quote, CR or LF, or starts or ends with a
    // space. Inner quotes are doubled, so a"b becomes "a""b".
    const bool quote = s.contains(sep) || s.contains(u'"') || s.contains(u'\n') || s.contains(u'\r') ||
                       (!s.isEmpty() && (s.front().isSpace() || s.back().isSpace()));
    if (!quote)
        return s;
    QString q = s;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

std::vector<const PreparedItem *> textsOf(const PreparedBand &b)
{
    std::vector<const PreparedItem *> out;
    for (const PreparedItem &it : b.items)
        if (it.kind == PreparedItem::Text)
            out.push_back(&it);
    // Orders items by left edge; edges within kEps count as equal and are then ordered by top.
    // Items at left 10.00 (top 5) and 10.03 (top 2) come out with the second first.
    std::stable_sort(out.begin(), out.end(), [](auto *a, auto *c) {
        return a->rect.left() < c->rect.left() - kEps ||
               (qAbs(a->rect.left() - c->rect.left()) <= kEps && a->rect.top() < c->rect.top());
    });
    return out;
}

// A number goes out as the number itself, never as its display text ("1,234.50" would be
// quoted text to a spreadsheet).
QString cellText(const PreparedItem &it)
{
    // value holds the number itself when the item has one; otherwise the displayed text is used.
    return it.value.isEmpty() ? it.text : it.value;
}

} // namespace

QByteArray reportToCsv(const PreparedReport &report, const CsvOptions &options)
{
    const QChar sep = options.separator;
    QString out;
    // Quotes each field, joins the fields with the separator and ends the line with CRLF.
    const auto line = [&](const QStringList &fields) {
        QStringList q;
        for (const QString &f : fields)
            q << csvField(f, sep);
        out += q.join(sep) + QStringLiteral("\r\n");
    };
    // The columns are the memos of the first data row; titles and totals go to the column whose
    // span holds their middle.
    std::vector<std::pair<double, double>> columns;
    // Only the first MasterData band found sets the columns; later data bands never change them.
    for (const PreparedPage &pg : report.pages)
        for (const PreparedBand &b : pg.bands)
            if (b.type == BandType::MasterData && columns.empty())
                for (const PreparedItem *it : textsOf(b))
                    columns.push_back({it->rect.left(), it->rect.right()});
    // Each text item goes into the first column whose span, widened by kEps, holds its horizontal
    // middle. Several items in one column are joined with a space. Items outside every column are
    // dropped, and a band with nothing placed writes no line. A total at 120–160 mm (middle 140)
    // lands in a column at 130–150.
    const auto mapped = [&](const PreparedBand &b) {
        QStringList fields(int(columns.size()));
        bool any = false;
        for (const PreparedItem *it : textsOf(b)) {
            const double mid = it->rect.center().x();
            for (size_t c = 0; c < columns.size(); ++c) {
                if (mid >= columns[c].first - kEps && mid <= columns[c].second + kEps && !it->text.isEmpty()) {
                    fields[int(c)] += (fields[int(c)].isEmpty() ? QString() : QStringLiteral(" ")) + cellText(*it);
                    any = true;
                    break;
                }
            }
        }
        if (any)
            line(fields);
    };
    // Without a data band there is no output at all, not even titles.
    if (columns.empty())
        return QByteArray();
    // Titles are taken only from the first page's headers, so headers repeated on later pages are
    // not written again.
    if (options.columnTitles)
        for (const PreparedBand &b : report.pages.front().bands)
            if (b.type == BandType::PageHeader)
                mapped(b);
    for (const PreparedPage &pg : report.pages) {
        for (const PreparedBand &b : pg.bands) {
            // A data band writes every text item left to right without column mapping, so its
            // field count follows its own item count.
            if (b.type == BandType::MasterData) {
                QStringList fields;
                for (const PreparedItem *it : textsOf(b))
                    fields << cellText(*it);
                line(fields);
            } else if (b.type == BandType::Summary && options.totals) {
                mapped(b);
            }
        }
    }
    // UTF-8, with no byte-order mark.
    return out.toUtf8();
}

// --- HTML --------------------------------------------------------------------------------------

namespace {

QString htmlEscape(const QString &s)
{
    QString o;
    o.reserve(s.size());
    for (QChar c : s) {
        switch (c.unicode()) {
        case u'&': o += QStringLiteral("&amp;"); break;
        case u'<': o += QStringLiteral("&lt;"); break;
        case u'>': o += QStringLiteral("&gt;"); break;
        case u'"': o += QStringLiteral("&quot;"); break;
        default: o += c;
        }
    }
    return o;
}

QString cssColour(const QColor &c)
{
    // Gives #rrggbb; alpha is dropped.
    return c.name(QColor::HexRgb);
}

QString cssBorder(const ReportFrame &f)
{
    QString s;
    // The width is in points, the same unit the painter gives frames.
    const QString b = QStringLiteral("%1pt solid %2").arg(fmt(f.width), cssColour(f.color));
    if (f.sides & ReportFrame::Left)
        s += QStringLiteral("border-left:%1;").arg(b);
    if (f.sides & ReportFrame::Top)
        s += QStringLiteral("border-top:%1;").arg(b);
    if (f.sides & ReportFrame::Right)
        s += QStringLiteral("border-right:%1;").arg(b);
    if (f.sides & ReportFrame::Bottom)
        s += QStringLiteral("border-bottom:%1;").arg(b);
    return s;
}

QString cssStyle(const PreparedStyle &st)
{
    QString s = QStringLiteral("font-family:'%1';font-size:%2pt;color:%3;")
                    .arg(st.font.family(), fmt(st.font.pointSizeF()), cssColour(st.color));
    if (st.font.bold())
        s += QStringLiteral("font-weight:bold;");
    if (st.font.italic())
        s += QStringLiteral("font-style:italic;");
    if (st.font.underline())
        s += QStringLiteral("text-decoration:underline;");
    const int h = st.flags & Qt::AlignHorizontal_Mask;
    // Right is tested first, then centre, then justify; every other alignment becomes left.
    s += QStringLiteral("text-align:%1;").arg(h & Qt::AlignRight     ? u"right"
                                              : h & Qt::AlignHCenter ? u"center"
                                              : h & Qt::AlignJustify ? u"justify"
                                                                     : u"left");
    const int v = st.flags & Qt::AlignVertical_Mask;
    s += QStringLiteral("vertical-align:%1;").arg(v & Qt::AlignBottom ? u"bottom" : v & Qt::AlignVCenter ? u"middle" : u"top");
    // Without word wrap the text stays on one line, as it does on paper.
    if (!(st.flags & Qt::TextWordWrap))
        s += QStringLiteral("white-space:pre;");
    if (st.fill.isValid())
        s += QStringLiteral("background:%1;").arg(cssColour(st.fill));
    // Only horizontal padding is written; vertical padding is not.
    s += QStringLiteral("padding:0 %1mm;").arg(fmt(st.padding));
    return s + cssBorder(st.frame);
}

} // namespace

QByteArray reportToHtml(const PreparedReport &report, const HtmlOptions &options)
{
    const auto pages = flowPages(report, options.pageBreaks);
    const ReportPageSetup &pg = report.page;
    // Each page div is the paper's width, with the margins as padding inside a border-box. Tables
    // take the printable width, and paged divs keep at least the paper's height and force a break
    // after them.
    QString css = QStringLiteral(
        "body{background:#e0e0e0;margin:0;padding:4mm 0}\n"
        ".page{background:#fff;margin:0 auto 4mm auto;box-sizing:border-box;width:%1mm;padding:%2mm %3mm %4mm %5mm}\n"
        ".paged{min-height:%6mm;page-break-after:always}\n"
        "table{border-collapse:collapse;table-layout:fixed;width:%7mm}\n"
        "td{padding:0;overflow:hidden;white-space:pre-wrap}\n")
                      .arg(fmt(pg.size.width()), fmt(pg.margins.top()), fmt(pg.margins.right()), fmt(pg.margins.bottom()),
                           fmt(pg.margins.left()), fmt(pg.size.height()), fmt(pg.printable().width()));
    // One class per style index (s0, s1, …) that cells reference by their first item's style.
    for (size_t i = 0; i < report.styles.size(); ++i)
        css += QStringLiteral(".s%1{%2}\n").arg(i).arg(cssStyle(report.styles[i]));

    QString body;
    for (size_t p = 0; p < pages.size(); ++p) {
        // With page breaks each page gets its own div. Otherwise one div opens at the first page
        // and closes after the last one.
        if (options.pageBreaks || p == 0)
            body += options.pageBreaks ? QStringLiteral("<div class=\"page paged\">\n") : QStringLiteral("<div class=\"page\">\n");
        for (const FlowBand &fb : pages[p]) {
            // The band type name is added as a second class, so a stylesheet can select it.
            body += QStringLiteral("<table class=\"band %1\">").arg(bandTypeName(fb.band->type));
            for (const FlowRow &row : fb.rows) {
                // Row heights and cell widths in mm, together with the fixed table layout,
                // reproduce the positions on paper.
                body += QStringLiteral("<tr style=\"height:%1mm\">").arg(fmt(row.height));
                for (const FlowCell &cell : row.cells) {
                    const QString width = QStringLiteral("width:%1mm;").arg(fmt(cell.right - cell.left));
                    if (cell.items.empty()) {
                        body += QStringLiteral("<td style=\"%1\"></td>").arg(width);
                        continue;
                    }
                    // A cell's look comes from its first item only; a level line there becomes a
                    // top border.
                    const PreparedItem &first = *cell.items.front();
                    QString extra;
                    if (first.kind == PreparedItem::Line)
                        extra = QStringLiteral("border-top:%1pt solid %2;").arg(fmt(first.lineWidth), cssColour(first.lineColor));
                    // A negative style index gets no class.
                    const QString cls = first.style >= 0 ? QStringLiteral(" class=\"s%1\"").arg(first.style) : QString();
                    body += QStringLiteral("<td%1 style=\"%2%3\">").arg(cls, width, extra);
                    QStringList parts;
                    // Text is escaped. Pictures are embedded as base64 PNG at 150 dpi and shown at
                    // their printed mm size. With pictures off they are left out.
                    for (const PreparedItem *it : cell.items) {
                        if (it->kind == PreparedItem::Text && !it->text.isEmpty())
                            parts << htmlEscape(it->text);
                        else if (it->kind == PreparedItem::Image && options.pictures && !it->image.isNull())
                            parts << QStringLiteral("<img alt=\"%1\" style=\"width:%2mm;height:%3mm\" src=\"data:image/png;base64,%4\"/>")
                                         .arg(htmlEscape(it->name), fmt(it->imageRect.width()), fmt(it->imageRect.height()),
                                              QString::fromLatin1(pngOf(it->image, it->imageRect.size(), 150).toBase64()));
                    }
                    body += parts.join(u' ') + QStringLiteral("</td>");
                }
                body += QStringLiteral("</tr>");
            }
            body += QStringLiteral("</table>\n");
        }
        if (options.pageBreaks || p + 1 == pages.size())
            body += QStringLiteral("</div>\n");
    }
    const QString html = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\"/>\n<title>%1</title>\n"
                                        "<style>\n%2</style>\n</head>\n<body>\n%3</body>\n</html>\n")
                             .arg(htmlEscape(report.title), css, body);
    return html.toUtf8();
}

// --- RTF ---------------------------------------------------------------------------------------

namespace {

int twips(double mm)
{
    // 1440 twips per inch; 10 mm is 567 twips.
    return qRound(mm * 1440 / 25.4);
}

QString rtfEscape(const QString &s)
{
    QString o;
    for (QChar c : s) {
        const ushort u = c.unicode();
        if (u == '\\' || u == '{' || u == '}')
            o += u'\\' + QString(c);
        else if (u == '\n')
            o += QStringLiteral("\\line ");
        else if (u == '\r')
            continue;
        else if (u == '\t')
            o += QStringLiteral("\\tab ");
        else if (u < 0x80)
            o += c;
        else
            o += QStringLiteral("\\u%1?").arg(qint16(u));
    }
    return o;
}

// Fills its font and colour tables while it writes the body, so the header can only be built
// afterwards.
class RtfWriter
{
public:
    RtfWriter(const PreparedReport &r, const RtfOptions &o) : m_r(r), m_o(o) {}

    QByteArray write()
    {
        const auto pages = flowPages(m_r, m_o.pageBreaks);
        QString body;
        for (size_t p = 0; p < pages.size(); ++p) {
            for (const FlowBand &fb : pages[p])
                for (const FlowRow &row : fb.rows)
                    body += rowText(row);
            // The break sits in a tiny paragraph that the shortened bottom margin leaves room for.
            if (m_o.pageBreaks && p + 1 < pages.size())
                body += QStringLiteral("\\pard\\plain\\fs2\\sl-20\\slmult0\\page\\par\n");
        }
        const ReportPageSetup &pg = m_r.page;
        QString head = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl");
        // The position in the table is the \fN number that cells use.
        for (int i = 0; i < m_fonts.size(); ++i)
            head += QStringLiteral("{\\f%1\\fnil %2;}").arg(i).arg(rtfEscape(m_fonts[i]));
        // The colour table opens with an empty entry, which is the automatic colour 0; this is why
        // colour() adds one.
        head += QStringLiteral("}\n{\\colortbl;");
        for (const QColor c : m_colours)
            head += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(c.red()).arg(c.green()).arg(c.blue());
        head += QStringLiteral("}\n{\\info{\\title %1}}\n").arg(rtfEscape(m_r.title));
        // The bottom margin is 2 mm shorter, clamped at 0, to leave room for the tiny paragraph
        // that carries each page break.
        head += QStringLiteral("\\paperw%1\\paperh%2\\margl%3\\margr%4\\margt%5\\margb%6%7\n")
                    .arg(twips(pg.size.width()))
                    .arg(twips(pg.size.height()))
                    .arg(twips(pg.margins.left()))
                    .arg(twips(pg.margins.right()))
                    .arg(twips(pg.margins.top()))
                    .arg(twips(std::max(0.0, pg.margins.bottom() - 2)))
                    .arg(pg.orientation == QPageLayout::Landscape ? QStringLiteral("\\landscape") : QString());
        // The document ends with a tiny paragraph after the last row. Latin-1 is enough because
        // escaping leaves only ASCII.
        return (head + body + QStringLiteral("\\pard\\plain\\fs2\\sl-20\\slmult0\\par\n}\n")).toLatin1();
    }

private:
    int font(const QString &family)
    {
        // The first occurrence fixes the index; later requests for the same family reuse it.
        int i = m_fonts.indexOf(family);
        if (i < 0) {
            m_fonts << family;
            i = int(m_fonts.size()) - 1;
        }
        return i;
    }

    int colour(const QColor &c)
    {
        // Colours are compared by rgb(), so alpha never makes a new entry.
        int i = m_colours.indexOf(c.rgb());
        if (i < 0) {
            m_colours << c.rgb();
            i = int(m_colours.size()) - 1;
        }
        return i + 1; // 0 is the automatic colour
    }

    QString borders(const ReportFrame &f)
    {
        QString s;
        // Points × 20 gives twips, at least 1; a 0.5 pt frame is 10 twips.
        const QString b = QStringLiteral("\\brdrs\\brdrw%1\\brdrcf%2").arg(std::max(1, qRound(f.width * 20))).arg(colour(f.color));
        if (f.sides & ReportFrame::Top)
            s += QStringLiteral("\\clbrdrt") + b;
        if (f.sides & ReportFrame::Left)
            s += QStringLiteral("\\clbrdrl") + b;
        if (f.sides & ReportFrame::Bottom)
            s += QStringLiteral("\\clbrdrb") + b;
        if (f.sides & ReportFrame::Right)
            s += QStringLiteral("\\clbrdrr") + b;
        return s;
    }

    QString rowText(const FlowRow &row)
    {
        // \cellx positions are offsets from the first cell's left edge with \trleft0. Cells at
        // 15–60 and 60–195 mm give \cellx2551 and \cellx10205.
        const double left = row.cells.empty() ? 0 : row.cells.front().left;
        // A negative \trrh fixes the row at exactly that height, at least 1 twip.
        QString def = QStringLiteral("\\trowd\\trgaph0\\trleft0\\trrh-%1").arg(std::max(1, twips(row.height)));
        QString cells;
        for (const FlowCell &cell : row.cells) {
            const PreparedItem *first = cell.items.empty() ? nullptr : cell.items.front();
            const PreparedStyle *st = first && first->style >= 0 ? &m_r.styles[first->style] : nullptr;
            // A level line in the cell becomes the cell's top border.
            if (first && first->kind == PreparedItem::Line) {
                ReportFrame f;
                f.sides = ReportFrame::Top;
                f.width = first->lineWidth;
                f.color = first->lineColor;
                def += borders(f);
            }
            if (st) {
                def += borders(st->frame);
                if (st->fill.isValid())
                    def += QStringLiteral("\\clcbpat%1").arg(colour(st->fill));
                const int v = st->flags & Qt::AlignVertical_Mask;
                def += v & Qt::AlignBottom ? QStringLiteral("\\clvertalb") : v & Qt::AlignVCenter ? QStringLiteral("\\clvertalc") : QStringLiteral("\\clvertalt");
                const int pad = twips(st->padding);
                // The fl3/fr3 units make the padding values twips.
                def += QStringLiteral("\\clpadl%1\\clpadfl3\\clpadr%1\\clpadfr3").arg(pad);
            }
            // All of a cell's properties precede its \cellx, which closes that cell's definition.
            def += QStringLiteral("\\cellx%1").arg(twips(cell.right - left));
            cells += QStringLiteral("\\pard\\plain\\intbl");
            if (st) {
                const int h = st->flags & Qt::AlignHorizontal_Mask;
                cells += h & Qt::AlignRight ? QStringLiteral("\\qr") : h & Qt::AlignHCenter ? QStringLiteral("\\qc") : h & Qt::AlignJustify ? QStringLiteral("\\qj") : QStringLiteral("\\ql");
                // \fs counts half-points, so 10 pt becomes 20.
                cells += QStringLiteral("\\f%1\\fs%2\\cf%3%4%5%6 ")
                             .arg(font(st->font.family()))
                             .arg(qRound(st->font.pointSizeF() * 2))
                             .arg(colour(st->color))
                             .arg(st->font.bold() ? QStringLiteral("\\b") : QString())
                             .arg(st->font.italic() ? QStringLiteral("\\i") : QString())
                             .arg(st->font.underline() ? QStringLiteral("\\ul") : QString());
            } else {
                // An unstyled or empty cell gets a 1 pt font, so the default font height does not
                // stretch gap rows.
                cells += QStringLiteral("\\fs2 ");
            }
            QStringList parts;
            for (const PreparedItem *it : cell.items) {
                if (it->kind == PreparedItem::Text && !it->text.isEmpty())
                    parts << rtfEscape(it->text);
                else if (it->kind == PreparedItem::Image && m_o.pictures && !it->image.isNull())
                    parts << picture(*it);
            }
            cells += parts.join(u' ') + QStringLiteral("\\cell\n");
        }
        return def + u'\n' + cells + QStringLiteral("\\row\n");
    }

    QString picture(const PreparedItem &it)
    {
        QSize pixels;
        const QByteArray png = pngOf(it.image, it.imageRect.size(), 150, &pixels);
        // picw/pich are the PNG's pixel size; picwgoal/pichgoal are the printed size in twips.
        QString s = QStringLiteral("{\\pict\\pngblip\\picw%1\\pich%2\\picwgoal%3\\pichgoal%4\n")
                        .arg(pixels.width())
                        .arg(pixels.height())
                        .arg(twips(it.imageRect.width()))
                        .arg(twips(it.imageRect.height()));
        const QByteArray hex = png.toHex();
        // The hex data is split into lines of 128 characters.
        for (qsizetype i = 0; i < hex.size(); i += 128)
            s += QString::fromLatin1(hex.mid(i, 128)) + u'\n';
        return s + u'}';
    }

    const PreparedReport &m_r;
    RtfOptions m_o;
    QStringList m_fonts;
    QList<QRgb> m_colours;
};

} // namespace

QByteArray reportToRtf(const PreparedReport &report, const RtfOptions &options)
{
    return RtfWriter(report, options).write();
}
