// Lays a report out into pages of positioned primitives.
#include "Report.h"
#include "ReportImage.h"
#include "ReportNumber.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QLocale>
#include <cmath>
#include <map>
#include <numeric>

namespace {

// Text is measured at this resolution: the printers' and PDF's own, so what fits here fits there.
constexpr double kMeasureDpi = 1200;
// About 47.24 units per mm; font-metric sizes are divided by it to give mm, and widths in mm
// multiplied by it.
constexpr double kUnitsPerMm = kMeasureDpi / 25.4;
// Tolerance in mm so rounding in measured sizes does not flip a fit or page-break decision.
constexpr double kEps = 0.001;
// Stands for the page count until the last page is known.
constexpr QChar kTotalPagesMark(0xE000);

// One per dataset name, built on first use and cached in ReportLayout::m_data, with every row
// fetched and counted up front.
struct DataSnapshot {
    QString name;
    QAbstractItemModel *model = nullptr;
    QHash<QString, int> columns; // upper-case field name -> column
    int rows = 0;
    // The row read by fields shown outside a band of their own dataset.
    int currentRow = 0;

    // Out-of-range rows, including the -1 used for non-data bands, give a null QVariant; EditRole
    // yields the raw value rather than display text.
    QVariant value(int row, int column) const
    {
        if (row < 0 || row >= rows)
            return QVariant();
        return model->data(model->index(row, column), Qt::EditRole);
    }
};

// A memo's text parts with their data resolved once.
struct CompiledPart {
    const TextPart *part = nullptr;
    const DataSnapshot *data = nullptr;
    // -1 for every part that is not a field.
    int column = -1;
    QString aggregate; // Sum, SumProduct, Count: the total, formatted
    ReportNumber total; // the same unformatted
};

// The pattern a number is exported with when the memo names none: its display pattern's digits
// and point only, from the first section, so spreadsheets read it as a number.
QString plainPattern(const QString &format)
{
    // Keeps only 0, # and point from the first section, skipping quoted text:
    // "#,##0.00;(#,##0.00)" becomes "###0.00".
    QString out;
    QChar quote;
    for (const QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"')
            quote = c;
        else if (c == u';')
            break;
        else if (c == u'0' || c == u'#' || c == u'.')
            out += c;
    }
    // A pattern with no digit placeholder, such as "." or a quoted literal alone, yields empty, so
    // the caller falls back to the number's own text.
    if (!out.contains(u'0') && !out.contains(u'#'))
        return QString();
    return out;
}

} // namespace

// Lays one report out into a PreparedReport, one instance per prepare. Its caches are keyed by
// pointers into the Report and by style indexes into m_out.styles, so both must stay unchanged
// while run() works.
class ReportLayout
{
public:
    // The 1x1 image is only a paint device for font metrics at 1200 dpi: 1200 / 0.0254 is about
    // 47244 dots per metre.
    ReportLayout(Report &r, PreparedReport &out) : m_r(r), m_out(out), m_ref(1, 1, QImage::Format_RGB32)
    {
        m_ref.setDotsPerMeterX(qRound(kMeasureDpi / 0.0254));
        m_ref.setDotsPerMeterY(qRound(kMeasureDpi / 0.0254));
    }

    bool run(const ReportProgress &progress);

private:
    // --- Data ------------------------------------------------------------------------------
    const DataSnapshot *dataset(const QString &name, const QString &user)
    {
        // Names match case-insensitively, so "Orders" and "ORDERS" share one snapshot.
        for (const auto &d : m_data)
            if (d->name.compare(name, Qt::CaseInsensitive) == 0)
                return d.get();
        const Report::DatasetBinding *b = m_r.findDataset(name);
        if (!b || !b->model)
            throw ReportError(QStringLiteral("The report uses the dataset \"%1\" (%2), which is not available.").arg(name, user));
        auto d = std::make_unique<DataSnapshot>();
        d->name = b->name;
        d->model = b->model;
        d->currentRow = b->currentRow;
        // Fetching everything first makes rowCount final, so totals, page breaks and progress all
        // see the whole dataset.
        while (d->model->canFetchMore(QModelIndex()))
            d->model->fetchMore(QModelIndex());
        d->rows = d->model->rowCount();
        for (int c = 0; c < d->model->columnCount(); ++c) {
            // The header's UserRole + 1 value is preferred as the field name, with the visible
            // title as fallback; a repeated name maps to the later column.
            QString f = d->model->headerData(c, Qt::Horizontal, Qt::UserRole + 1).toString();
            if (f.isEmpty())
                f = d->model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            d->columns.insert(f.toUpper(), c);
        }
        m_data.push_back(std::move(d));
        return m_data.back().get();
    }

    int column(const DataSnapshot *d, const QString &field, const QString &user)
    {
        // Lookup is case-insensitive because the keys were upper-cased when the snapshot was
        // built.
        const int c = d->columns.value(field.toUpper(), -1);
        if (c < 0)
            throw ReportError(QStringLiteral("The dataset \"%1\" has no field \"%2\" (%3).").arg(d->name, field, user));
        return c;
    }

    // A null cell gives a default ReportNumber instead of an error; any other value that is not a
    // number aborts the layout, naming the 1-based row.
    ReportNumber number(const DataSnapshot *d, int row, int col, const QString &field)
    {
        const QVariant v = d->value(row, col);
        if (v.isNull())
            return {};
        bool ok = false;
        const ReportNumber n = ReportNumber::fromVariant(v, &ok);
        if (!ok)
            throw ReportError(QStringLiteral("The field \"%1\" of dataset \"%2\" holds \"%3\" in row %4, which is not a number.")
                                  .arg(field, d->name, v.toString())
                                  .arg(row + 1));
        return n;
    }

    ReportNumber aggregate(const TextPart &p, const DataSnapshot *d, const QString &user)
    {
        // The key joins kind, dataset and both fields upper-cased, so memos asking for the same
        // total share one pass over the rows.
        const QString key = QString::number(p.kind) + u'|' + d->name.toUpper() + u'|' + p.field.toUpper() + u'|' +
                            p.field2.toUpper();
        auto it = m_totals.find(key);
        if (it == m_totals.end()) {
            ReportNumber total;
            // Count is the dataset's row count and ignores the fields; totals always cover every
            // row, not just one page's.
            if (p.kind == TextPart::Count) {
                total = ReportNumber::fromInt(d->rows);
            } else {
                const int c1 = column(d, p.field, user);
                const int c2 = p.kind == TextPart::SumProduct ? column(d, p.field2, user) : -1;
                for (int row = 0; row < d->rows; ++row) {
                    const ReportNumber a = number(d, row, c1, p.field);
                    // SumProduct adds field times field2 per row: quantities 2 and 1 at prices 3
                    // and 5 give 11.
                    total += c2 < 0 ? a : a * number(d, row, c2, p.field2);
                }
            }
            it = m_totals.insert(key, total);
        }
        return *it;
    }

    // Resolves a memo's parts once, throwing on a missing dataset, field or variable. The
    // reference returned stays valid because std::map entries do not move when others are
    // inserted.
    const std::vector<CompiledPart> &compiled(const ReportMemo *m)
    {
        auto it = m_compiled.find(m);
        if (it != m_compiled.end())
            return it->second;
        const QString user = QStringLiteral("memo \"%1\"").arg(m->name);
        std::vector<CompiledPart> parts;
        for (const TextPart &p : m->parts()) {
            CompiledPart cp;
            cp.part = &p;
            switch (p.kind) {
            case TextPart::Field:
                cp.data = dataset(p.dataset, user);
                cp.column = column(cp.data, p.field, user);
                break;
            case TextPart::Sum:
            case TextPart::SumProduct:
            case TextPart::Count:
                cp.data = dataset(p.dataset, user);
                cp.total = aggregate(p, cp.data, user);
                cp.aggregate = formatReportNumber(cp.total, m->format);
                break;
            case TextPart::Variable:
                if (!m_r.hasVariable(p.text))
                    throw ReportError(QStringLiteral("The report variable \"%1\" (%2) is not defined.").arg(p.text, user));
                break;
            case TextPart::TotalPages:
                // Triggers the pass at the end of run() that replaces the placeholder with the
                // real page count.
                m_usesTotalPages = true;
                break;
            default:
                break;
            }
            parts.push_back(cp);
        }
        return m_compiled.emplace(m, std::move(parts)).first->second;
    }

    // --- Text ------------------------------------------------------------------------------
    static QString valueText(const QVariant &v, const ReportMemo &m, bool textIsNumber)
    {
        if (v.isNull())
            return QString();
        switch (v.typeId()) {
        case QMetaType::QByteArray:
            return QString(); // a blob has no text to show
        case QMetaType::QDate:
            return m.dateFormat.isEmpty() ? QLocale().toString(v.toDate(), QLocale::ShortFormat)
                                          : v.toDate().toString(m.dateFormat);
        case QMetaType::QDateTime:
            return m.dateFormat.isEmpty() ? QLocale().toString(v.toDateTime(), QLocale::ShortFormat)
                                          : v.toDateTime().toString(m.dateFormat);
        case QMetaType::QTime:
            return QLocale().toString(v.toTime(), QLocale::ShortFormat);
        case QMetaType::Bool:
            return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        default:
            break;
        }
        const bool numeric = ReportNumber::isNumericType(v);
        // Variables pass textIsNumber false, so a string variable is never reformatted as a
        // number.
        if (!m.format.isEmpty() && (numeric || (textIsNumber && v.typeId() == QMetaType::QString))) {
            bool ok = false;
            const ReportNumber n = ReportNumber::fromVariant(v, &ok);
            if (ok)
                return formatReportNumber(n, m.format);
        }
        // Shortest round-trip digits without exponent: 0.1 shows as "0.1", and 1e20 as
        // "100000000000000000000".
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
            return QString::number(v.toDouble(), 'f', QLocale::FloatingPointShortest);
        return v.toString();
    }

    // A field of the band's own dataset reads the band's row; any other dataset's field reads that
    // dataset's currentRow.
    QString memoText(const ReportMemo &m, const QString &bandDataset, int row)
    {
        QString s;
        for (const CompiledPart &cp : compiled(&m)) {
            const TextPart &p = *cp.part;
            switch (p.kind) {
            case TextPart::Literal:
                s += p.text;
                break;
            case TextPart::Field: {
                const bool inBand = row >= 0 && bandDataset.compare(cp.data->name, Qt::CaseInsensitive) == 0;
                s += valueText(cp.data->value(inBand ? row : cp.data->currentRow, cp.column), m, true);
                break;
            }
            case TextPart::Variable:
                s += valueText(m_r.variable(p.text), m, false);
                break;
            case TextPart::Page:
                s += QString::number(m_pageNo);
                break;
            case TextPart::TotalPages:
                // The page count is not known yet, so a placeholder character goes in and is
                // replaced once the last page exists.
                s += kTotalPagesMark;
                break;
            case TextPart::Line:
                // Line numbers count from 1 and appear only in data bands, where row is 0 or more.
                if (row >= 0)
                    s += QString::number(row + 1);
                break;
            case TextPart::Date:
                s += m.dateFormat.isEmpty() ? QLocale().toString(m_now.date(), QLocale::ShortFormat)
                                            : m_now.date().toString(m.dateFormat);
                break;
            case TextPart::Time:
                s += QLocale().toString(m_now.time(), QLocale::ShortFormat);
                break;
            // The remaining kinds are the aggregates, already formatted when the memo was
            // compiled.
            default:
                s += cp.aggregate;
                break;
            }
        }
        return s;
    }

    // The memo's text as text exports write it when it is one number and nothing else: plain,
    // without thousands separators, in the memo's export pattern. Empty otherwise.
    QString memoValue(const ReportMemo &m, const QString &bandDataset, int row)
    {
        const CompiledPart *only = nullptr;
        for (const CompiledPart &cp : compiled(&m)) {
            if (cp.part->kind == TextPart::Literal && cp.part->text.trimmed().isEmpty())
                continue;
            if (only)
                return QString();
            only = &cp;
        }
        if (!only)
            return QString();
        ReportNumber n;
        switch (only->part->kind) {
        case TextPart::Field: {
            const bool inBand = row >= 0 && bandDataset.compare(only->data->name, Qt::CaseInsensitive) == 0;
            const QVariant v = only->data->value(inBand ? row : only->data->currentRow, only->column);
            // Booleans are never exported as numbers, even if they would convert.
            if (v.isNull() || v.typeId() == QMetaType::Bool)
                return QString();
            bool ok = false;
            n = ReportNumber::fromVariant(v, &ok);
            if (!ok)
                return QString();
            break;
        }
        case TextPart::Sum:
        case TextPart::SumProduct:
        case TextPart::Count:
            n = only->total;
            break;
        default:
            return QString();
        }
        // An explicit export pattern wins; otherwise the display pattern is reduced, e.g.
        // "#,##0.00" to "###0.00"; with no pattern at all the number's own text is used.
        const QString pattern = m.exportFormat.isEmpty() ? plainPattern(m.format) : m.exportFormat;
        return pattern.isEmpty() ? n.toString() : formatReportNumber(n, pattern);
    }

    // One style per memo, cached by pointer and shared by every instance of that memo on every
    // page; the returned value indexes m_out.styles.
    int memoStyle(const ReportMemo &m)
    {
        auto it = m_styles.find(&m);
        if (it != m_styles.end())
            return it->second;
        PreparedStyle st;
        st.font = m.font;
        st.flags = int(m.alignment) | (m.wordWrap ? Qt::TextWordWrap : 0);
        st.color = m.color;
        st.fill = m.fill;
        st.frame = m.frame;
        st.padding = m.padding;
        m_out.styles.push_back(st);
        return m_styles.emplace(&m, int(m_out.styles.size()) - 1).first->second;
    }

    // Pictures carry only a frame in their style.
    int pictureStyle(const ReportPicture &p)
    {
        auto it = m_styles.find(&p);
        if (it != m_styles.end())
            return it->second;
        PreparedStyle st;
        st.frame = p.frame;
        m_out.styles.push_back(st);
        return m_styles.emplace(&p, int(m_out.styles.size()) - 1).first->second;
    }

    // One QFontMetricsF per style index, measured against the 1200 dpi reference image.
    const QFontMetricsF &metrics(int style)
    {
        auto fm = m_metrics.find(style);
        if (fm == m_metrics.end())
            fm = m_metrics.emplace(style, QFontMetricsF(m_out.styles[style].font, &m_ref)).first;
        return fm->second;
    }

    // Size in mm that the text needs inside `innerWidth`.
    QSizeF measure(int style, double innerWidth, const QString &text)
    {
        // Results are cached by style, width and text, so repeated values such as headers on each
        // page are measured once.
        const QString key = QString::number(style) + u'|' + QString::number(innerWidth) + u'|' + text;
        auto it = m_measured.constFind(key);
        if (it != m_measured.constEnd())
            return *it;
        const PreparedStyle &st = m_out.styles[style];
        // The height is practically unbounded and vertical alignment bits are dropped, so only the
        // text's own extent is measured, converted back to mm.
        const QRectF r = metrics(style).boundingRect(QRectF(0, 0, std::max(0.0, innerWidth) * kUnitsPerMm, 1e9),
                                                 st.flags & ~Qt::AlignVertical_Mask, text);
        const QSizeF s(r.width() / kUnitsPerMm, r.height() / kUnitsPerMm);
        m_measured.insert(key, s);
        return s;
    }

    // Whether the lines of a text of size `need` (mm) reach past the memo's top or bottom edge.
    // Lines may use the padding above or below them: it is inside the memo, and a line's height
    // includes the space under the letters.
    static bool cutVertically(const ReportMemo &m, const QSizeF &need, double height)
    {
        // Vertically centred text may use both paddings; otherwise one padding counts. A
        // stretching memo is never cut since it grows. Example: height 10, padding 1, text 9.5
        // top-aligned reaches 10.5 and is cut.
        const double reach = need.height() + (m.alignment.testFlag(Qt::AlignVCenter) ? 0 : m.padding);
        return !m.stretch && reach > height + kEps;
    }

    // Whether a text of size `need` sits inside the memo whole, no wider than the room between
    // its left and right padding, where the neighbouring columns begin.
    static bool fits(const ReportMemo &m, const QSizeF &need, double innerWidth, double height)
    {
        return need.width() <= innerWidth + kEps && !cutVertically(m, need, height);
    }

    // The memo's style in the largest font, in steps of a tenth of a point, in which the text
    // fits; the smallest one when none does.
    int shrunkStyle(int style, const ReportMemo &m, double innerWidth, double height, const QString &text)
    {
        // Binary search over tenths of a point, relying on smaller fonts never needing more room.
        // A 10 pt base searches 2.1 to 9.9 pt, and falls back to 2 pt if nothing fits.
        constexpr int kSmallest = 20; // 2 pt
        const PreparedStyle base = m_out.styles[style];
        QFont font = base.font;
        const auto fitsAt = [&](int tenths) {
            font.setPointSizeF(tenths / 10.0);
            const QRectF r = QFontMetricsF(font, &m_ref)
                                 .boundingRect(QRectF(0, 0, std::max(0.0, innerWidth) * kUnitsPerMm, 1e9),
                                               base.flags & ~Qt::AlignVertical_Mask, text);
            return fits(m, QSizeF(r.width() / kUnitsPerMm, r.height() / kUnitsPerMm), innerWidth, height);
        };
        int best = kSmallest;
        // The base size itself is excluded because the caller shrinks only text that did not fit
        // in it.
        int lo = kSmallest + 1, hi = int(std::ceil(base.font.pointSizeF() * 10)) - 1;
        while (lo <= hi) {
            const int mid = (lo + hi) / 2;
            if (fitsAt(mid)) {
                best = mid;
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
        // Memos that shrink to the same size share one new style entry instead of adding one per
        // instance.
        auto it = m_shrunk.find({style, best});
        if (it != m_shrunk.end())
            return it->second;
        PreparedStyle st = base;
        st.font.setPointSizeF(best / 10.0);
        m_out.styles.push_back(st);
        return m_shrunk.emplace(std::make_pair(style, best), int(m_out.styles.size()) - 1).first->second;
    }

    // --- Pictures ----------------------------------------------------------------------------
    QImage pictureImage(const ReportPicture &p, const QString &bandDataset, int row)
    {
        // Sources are tried in order: an embedded image, then a dataset field, then a file; none
        // of them gives a null image.
        if (!p.image.isNull())
            return p.image;
        const QString user = QStringLiteral("picture \"%1\"").arg(p.name);
        if (!p.dataset.isEmpty()) {
            const DataSnapshot *d = dataset(p.dataset, user);
            const int col = column(d, p.field, user);
            const bool inBand = row >= 0 && bandDataset.compare(d->name, Qt::CaseInsensitive) == 0;
            const int at = inBand ? row : d->currentRow;
            // A logo in a page header is read once, not on every page.
            const QString key = d->name + u'|' + QString::number(at) + u'|' + QString::number(col);
            // Only values read outside the band's own dataset are cached, because a band row's
            // picture changes with every row.
            if (auto it = m_blobs.constFind(key); it != m_blobs.constEnd())
                return *it;
            const QVariant v = d->value(at, col);
            const QByteArray bytes = v.toByteArray();
            // An empty or null blob leaves the picture blank rather than failing.
            if (v.isNull() || bytes.isEmpty())
                return QImage();
            QString why;
            const QImage img = decodeReportImage(bytes, &why);
            if (img.isNull())
                throw ReportError(QStringLiteral("The field \"%1\" of dataset \"%2\" does not hold a picture (%3): %4")
                                      .arg(p.field, d->name, user, why));
            if (!inBand)
                m_blobs.insert(key, img);
            return img;
        }
        if (!p.file.isEmpty()) {
            // Relative paths are resolved against the report's base directory when it has one;
            // each file is read once per layout.
            const QString path = QFileInfo(p.file).isAbsolute() || m_r.m_baseDir.isEmpty()
                                     ? p.file
                                     : QDir(m_r.m_baseDir).filePath(p.file);
            auto it = m_files.constFind(path);
            if (it != m_files.constEnd())
                return *it;
            QString why;
            const QImage img = loadReportImage(path, &why);
            if (img.isNull())
                throw ReportError(QStringLiteral("The picture file \"%1\" (%2) cannot be read: %3")
                                      .arg(QDir::toNativeSeparators(path), user, why));
            m_files.insert(path, img);
            return img;
        }
        return QImage();
    }

    // Stretching without aspect fills the bounds; stretching with aspect scales the image to fit
    // inside them; otherwise it keeps its natural size in mm, from its own resolution or 96 dpi
    // when that is unknown.
    static QRectF pictureRect(const ReportPicture &p, const QImage &img, const QRectF &bounds)
    {
        QSizeF s;
        if (p.stretch && !p.keepAspect)
            return bounds;
        if (p.stretch) {
            s = QSizeF(img.size()).scaled(bounds.size(), Qt::KeepAspectRatio);
        } else {
            const double dpmX = img.dotsPerMeterX() > 0 ? img.dotsPerMeterX() : 96 / 0.0254;
            const double dpmY = img.dotsPerMeterY() > 0 ? img.dotsPerMeterY() : 96 / 0.0254;
            // At 96 dpi, about 3779.5 dots per metre, a 960-pixel-wide image is 960 / 3779.5 *
            // 1000, about 254 mm.
            s = QSizeF(img.width() / dpmX * 1000, img.height() / dpmY * 1000);
        }
        QRectF r(bounds.topLeft(), s);
        if (p.center)
            r.moveCenter(bounds.center());
        return r;
    }

    // --- Bands -------------------------------------------------------------------------------
    PreparedBand build(const ReportBand &band, int row)
    {
        PreparedBand pb;
        pb.type = band.type();
        pb.name = band.name;
        pb.row = row;
        const QPointF origin = band.type() == BandType::Overlay ? QPointF(0, 0)
                                                                : QPointF(m_out.page.printable().left(), 0);
        struct Placed {
            const ReportObject *o;
            // Starts at the design height and grows only for stretching memos.
            double height;
        };
        std::vector<Placed> placed;
        for (const auto &o : band.objects())
            if (o->visible)
                placed.push_back({o.get(), o->geometry.height()});

        std::vector<PreparedItem> items;
        items.reserve(placed.size());
        for (Placed &pl : placed) {
            const ReportObject &o = *pl.o;
            PreparedItem it;
            it.name = o.name;
            if (o.kind() == ObjectKind::Memo) {
                const auto &m = static_cast<const ReportMemo &>(o);
                it.kind = PreparedItem::Text;
                it.style = memoStyle(m);
                it.text = memoText(m, band.dataset, row);
                // Only non-empty text can be a number for the text exports.
                if (!it.text.isEmpty())
                    it.value = memoValue(m, band.dataset, row);
                if (!it.text.isEmpty()) {
                    const double inner = o.geometry.width() - 2 * m.padding;
                    QSizeF need = measure(it.style, inner, it.text);
                    // A shrinking memo gets a smaller font only when its text does not fit as
                    // designed.
                    if (m.shrink && !fits(m, need, inner, pl.height)) {
                        const int base = it.style;
                        it.style = shrunkStyle(base, m, inner, pl.height, it.text);
                        need = measure(it.style, inner, it.text);
                        // A single line at the top stays on the baseline of its neighbours.
                        if (!m.wordWrap && m.alignment.testFlag(Qt::AlignTop)) {
                            // Smaller fonts have a smaller ascent, so the text is moved down by
                            // the difference, unless that would push it past the memo's bottom.
                            const double dy = (metrics(base).ascent() - metrics(it.style).ascent()) / kUnitsPerMm;
                            if (m.padding + dy + need.height() <= pl.height + kEps)
                                it.textDy = dy;
                        }
                    }
                    const double needH = need.height() + 2 * m.padding;
                    if (m.stretch)
                        pl.height = std::max(pl.height, needH);
                    // Clipping is needed when text is cut vertically, or when an unwrapped line is
                    // wider than the room inside the padding.
                    it.clip = cutVertically(m, need, pl.height) || (!m.wordWrap && need.width() > inner + kEps);
                }
            } else if (o.kind() == ObjectKind::Picture) {
                const auto &p = static_cast<const ReportPicture &>(o);
                it.kind = PreparedItem::Image;
                it.style = pictureStyle(p);
                it.image = pictureImage(p, band.dataset, row);
            } else {
                const auto &l = static_cast<const ReportLine &>(o);
                it.kind = PreparedItem::Line;
                it.lineWidth = l.width;
                it.lineColor = l.color;
                it.lineStyle = l.style;
            }
            items.push_back(std::move(it));
        }

        // An object that grew pushes down the objects below it that it overlaps sideways.
        std::vector<double> shift(placed.size(), 0);
        // Objects are taken from the top down; each is pushed down by the largest shift plus
        // growth of any earlier grown object that ends above it and overlaps it sideways. Example:
        // A grows from 5 to 8 mm, so B below it and overlapping it moves down 3 mm.
        if (std::any_of(placed.begin(), placed.end(), [](const Placed &p) { return p.height > p.o->geometry.height() + kEps; })) {
            std::vector<size_t> order(placed.size());
            std::iota(order.begin(), order.end(), 0);
            std::stable_sort(order.begin(), order.end(),
                             [&](size_t a, size_t b) { return placed[a].o->geometry.top() < placed[b].o->geometry.top(); });
            for (size_t i = 0; i < order.size(); ++i) {
                const QRectF gb = placed[order[i]].o->geometry.normalized();
                for (size_t j = 0; j < i; ++j) {
                    const Placed &a = placed[order[j]];
                    const QRectF ga = a.o->geometry.normalized();
                    const double growth = a.height - ga.height();
                    if (growth > kEps && ga.bottom() <= gb.top() + kEps && ga.left() < gb.right() - kEps &&
                        gb.left() < ga.right() - kEps)
                        shift[order[i]] = std::max(shift[order[i]], shift[order[j]] + growth);
                }
            }
        }

        // The band grows to hold its lowest shifted object and never becomes shorter than
        // designed.
        double height = band.height;
        for (size_t i = 0; i < placed.size(); ++i) {
            const ReportObject &o = *placed[i].o;
            PreparedItem &it = items[i];
            const double dy = shift[i];
            if (it.kind == PreparedItem::Line) {
                // Lines keep their two end points; their rect is the normalized box around them.
                it.line = QLineF(o.geometry.topLeft(), o.geometry.bottomRight()).translated(origin + QPointF(0, dy));
                it.rect = QRectF(it.line.p1(), it.line.p2()).normalized();
                height = std::max(height, o.geometry.normalized().bottom() + dy);
                continue;
            }
            it.rect = QRectF(o.geometry.left(), o.geometry.top() + dy, o.geometry.width(), placed[i].height)
                          .translated(origin);
            if (it.kind == PreparedItem::Image && !it.image.isNull())
                it.imageRect = pictureRect(static_cast<const ReportPicture &>(o), it.image, it.rect);
            height = std::max(height, o.geometry.top() + dy + placed[i].height);
        }
        pb.items = std::move(items);
        // Overlays span the full page width from x 0; other bands span the printable width.
        pb.rect = QRectF(origin.x(), 0, band.type() == BandType::Overlay ? m_out.page.size.width()
                                                                        : m_out.page.printable().width(),
                         height);
        return pb;
    }

    // Moves the band and all its item geometry down by y and adds it to the last page, so
    // startPage must have run first.
    void place(PreparedBand &&b, double y)
    {
        b.rect.moveTop(y);
        for (PreparedItem &it : b.items) {
            it.rect.translate(0, y);
            it.imageRect.translate(0, y);
            it.line.translate(0, y);
        }
        m_out.pages.back().bands.push_back(std::move(b));
    }

    // Overlays first, at the page top, then on the first page the title bands, then page headers,
    // stacked from the printable top.
    void startPage(bool first)
    {
        m_out.pages.emplace_back();
        ++m_pageNo;
        m_y = m_out.page.printable().top();
        m_flowOnPage = false;
        for (const ReportBand *b : m_overlays)
            place(build(*b, -1), 0);
        if (first) {
            for (const ReportBand *b : m_titles) {
                PreparedBand pb = build(*b, -1);
                const double h = pb.rect.height();
                place(std::move(pb), m_y);
                m_y += h;
            }
        }
        for (const ReportBand *b : m_headers) {
            // A header with printOnFirstPage false is still placed on every later page.
            if (first && !b->printOnFirstPage)
                continue;
            PreparedBand pb = build(*b, -1);
            const double h = pb.rect.height();
            place(std::move(pb), m_y);
            m_y += h;
        }
    }

    // Footers stack downwards from m_limit. One left off the last page still takes up its height,
    // so later footers keep their position: footers of 10 and 5 mm put the second at m_limit + 10
    // either way.
    void finishPage(bool last)
    {
        double y = m_limit;
        for (const ReportBand *b : m_footers) {
            PreparedBand pb = build(*b, -1);
            const double h = pb.rect.height();
            if (!(last && !b->printOnLastPage))
                place(std::move(pb), y);
            y += h;
        }
    }

    void flow(const ReportBand &band, int row)
    {
        PreparedBand pb = build(band, row);
        const double h = pb.rect.height();
        // A band that does not fit goes to the next page, unless the page holds nothing of the
        // report's body yet: then it is cut at the bottom rather than pushed on for ever.
        if (m_y + h > m_limit + kEps && m_flowOnPage) {
            finishPage(false);
            startPage(false);
        }
        place(std::move(pb), m_y);
        m_y += h;
        m_flowOnPage = true;
    }

    // References into the caller's report and output, which must outlive the layout.
    Report &m_r;
    PreparedReport &m_out;
    QImage m_ref;
    // Taken once, so every date and time part on every page shows the same moment.
    QDateTime m_now = QDateTime::currentDateTime();
    std::vector<std::unique_ptr<DataSnapshot>> m_data;
    std::map<const ReportMemo *, std::vector<CompiledPart>> m_compiled;
    std::map<const ReportObject *, int> m_styles;
    std::map<int, QFontMetricsF> m_metrics;
    std::map<std::pair<int, int>, int> m_shrunk; // (style, tenths of a point) -> style
    QHash<QString, ReportNumber> m_totals;
    QHash<QString, QSizeF> m_measured;
    QHash<QString, QImage> m_files;
    QHash<QString, QImage> m_blobs;
    bool m_usesTotalPages = false;
    // Visible bands by role, in template order; m_body holds master-data and summary bands.
    std::vector<const ReportBand *> m_overlays, m_titles, m_headers, m_footers, m_body;
    int m_pageNo = 0;
    double m_y = 0;
    double m_limit = 0;
    bool m_flowOnPage = false;
};

// Sorts the visible bands by role, checks every reference, measures the footers, then flows the
// body bands page by page and fills in the page count.
bool ReportLayout::run(const ReportProgress &progress)
{
    m_out.title = m_r.name;
    m_out.page = m_r.page;
    for (const auto &b : m_r.bands()) {
        if (!b->visible)
            continue;
        switch (b->type()) {
        case BandType::Overlay: m_overlays.push_back(b.get()); break;
        case BandType::ReportTitle: m_titles.push_back(b.get()); break;
        case BandType::PageHeader: m_headers.push_back(b.get()); break;
        case BandType::PageFooter: m_footers.push_back(b.get()); break;
        case BandType::MasterData:
        case BandType::Summary: m_body.push_back(b.get()); break;
        }
    }
    // Every reference is checked before the first page, so a template error never yields half a report.
    int total = 1;
    for (const auto &b : m_r.bands()) {
        if (!b->visible)
            continue;
        if (b->type() == BandType::MasterData)
            total += dataset(b->dataset, QStringLiteral("band \"%1\"").arg(b->name))->rows;
        for (const auto &o : b->objects()) {
            if (!o->visible)
                continue;
            if (o->kind() == ObjectKind::Memo)
                compiled(static_cast<const ReportMemo *>(o.get()));
            else if (o->kind() == ObjectKind::Picture) {
                const auto *p = static_cast<const ReportPicture *>(o.get());
                if (!p->dataset.isEmpty())
                    column(dataset(p->dataset, p->name), p->field, QStringLiteral("picture \"%1\"").arg(p->name));
            }
        }
    }

    // Footers are built once with row -1 just to reserve their height; m_limit is where body bands
    // must end, e.g. printable bottom 287 with footers of 10 and 5 mm gives 272.
    double footers = 0;
    for (const ReportBand *b : m_footers)
        footers += build(*b, -1).rect.height();
    m_limit = m_out.page.printable().bottom() - footers;

    int done = 0;
    if (progress && !progress(0, total))
        return false;
    startPage(true);
    for (const ReportBand *b : m_body) {
        // A summary band is placed once, wherever the body has reached.
        if (b->type() == BandType::Summary) {
            flow(*b, -1);
            continue;
        }
        const DataSnapshot *d = dataset(b->dataset, b->name);
        for (int row = 0; row < d->rows; ++row) {
            flow(*b, row);
            // Progress is reported every 250 rows; a false reply abandons the layout, and
            // prepare() then discards the partial output.
            if (progress && ++done % 250 == 0 && !progress(done, total))
                return false;
        }
    }
    finishPage(true);

    if (m_usesTotalPages) {
        // Every text item's placeholder becomes the final count; text was measured with the
        // placeholder in it.
        const QString count = QString::number(m_out.pageCount());
        for (PreparedPage &pg : m_out.pages)
            for (PreparedBand &b : pg.bands)
                for (PreparedItem &it : b.items)
                    if (it.kind == PreparedItem::Text)
                        it.text.replace(kTotalPagesMark, count);
    }
    if (progress)
        progress(total, total);
    return true;
}

// Lays the report out into a fresh PreparedReport and replaces m_prepared only on success. After a
// cancel or a thrown ReportError, m_isPrepared is false and the previous prepared output is left
// as it was.
bool Report::prepare(const ReportProgress &progress)
{
    m_isPrepared = false;
    auto out = std::make_unique<PreparedReport>();
    ReportLayout layout(*this, *out);
    if (!layout.run(progress))
        return false;
    m_prepared = std::move(out);
    m_isPrepared = true;
    return true;
}
