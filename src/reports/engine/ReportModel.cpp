/*
 * Parses memo text into typed parts, attaches objects to bands, works out page geometry, and reads
 * texts and page ranges back from a prepared report. parseReportText scans the text once, keeping
 * literal runs and passing each bracketed reference to parseReference. parseReference tries a
 * function call, a dataset field, a built-in name and a variable name, in that order.
 * ReportMemo::setText parses before it stores, so a text that throws ReportError leaves the memo's
 * previous text and parts in place.
 */
#include "PreparedReport.h"
#include "ReportModel.h"

#include <QPageSize>
#include <QRegularExpression>

QString bandTypeName(BandType type)
{
    switch (type) {
    case BandType::ReportTitle: return QStringLiteral("ReportTitle");
    case BandType::PageHeader: return QStringLiteral("PageHeader");
    case BandType::MasterData: return QStringLiteral("MasterData");
    case BandType::Summary: return QStringLiteral("Summary");
    case BandType::PageFooter: return QStringLiteral("PageFooter");
    case BandType::Overlay: return QStringLiteral("Overlay");
    }
    return QString();
}

namespace {

// Splits "a, b" on commas outside double quotes.
QStringList splitArgs(const QString &s)
{
    // Quote marks stay in the pieces for parseFieldRef. An empty input gives one empty piece,
    // which no reference form accepts.
    QStringList out;
    QString cur;
    bool quoted = false;
    for (QChar c : s) {
        if (c == u'"')
            quoted = !quoted;
        if (c == u',' && !quoted) {
            out << cur.trimmed();
            cur.clear();
        } else {
            cur += c;
        }
    }
    out << cur.trimmed();
    return out;
}

// Accepts ds.FIELD or ds."Field name", with spaces allowed around the dot; only the quoted form
// lets the field hold non-word characters. On failure *part is left untouched.
bool parseFieldRef(const QString &s, TextPart *part)
{
    static const QRegularExpression re(QStringLiteral(R"re(^(\w+)\s*\.\s*(?:"([^"]+)"|(\w+))$)re"));
    const auto m = re.match(s);
    if (!m.hasMatch())
        return false;
    part->dataset = m.captured(1);
    part->field = m.captured(2).isEmpty() ? m.captured(3) : m.captured(2);
    return true;
}

TextPart parseReference(const QString &inner)
{
    const QString s = inner.trimmed();
    const auto bad = [&] { return ReportError(QStringLiteral("Cannot read the reference [%1].").arg(inner)); };
    TextPart part;
    static const QRegularExpression func(QStringLiteral(R"(^(\w+)\s*\((.*)\)$)"));
    if (const auto m = func.match(s); m.hasMatch()) {
        const QString fn = m.captured(1).toUpper();
        const QStringList args = splitArgs(m.captured(2));
        // The function name is upper-cased first, so sum(ds.Q) works. A known name with the wrong
        // arguments throws instead of falling back to a variable.
        if (fn == u"SUM" && args.size() == 1 && parseFieldRef(args[0], &part)) {
            part.kind = TextPart::Sum;
            return part;
        }
        if (fn == u"SUMPRODUCT" && args.size() == 2 && parseFieldRef(args[0], &part)) {
            TextPart second;
            if (!parseFieldRef(args[1], &second))
                throw bad();
            // Datasets compare without case, so ds.A with DS.B passes, and the part keeps the
            // first argument's spelling.
            if (second.dataset.compare(part.dataset, Qt::CaseInsensitive) != 0)
                throw ReportError(
                    QStringLiteral("Both factors of [%1] must come from the same dataset.").arg(inner));
            part.kind = TextPart::SumProduct;
            part.field2 = second.field;
            return part;
        }
        static const QRegularExpression ident(QStringLiteral(R"(^\w+$)"));
        if (fn == u"COUNT" && args.size() == 1 && ident.match(args[0]).hasMatch()) {
            part.kind = TextPart::Count;
            part.dataset = args[0];
            return part;
        }
        throw bad();
    }
    if (parseFieldRef(s, &part)) {
        part.kind = TextPart::Field;
        return part;
    }
    static const struct {
        const char16_t *name;
        TextPart::Kind kind;
    } builtins[] = {{u"Page", TextPart::Page},     {u"TotalPages", TextPart::TotalPages}, {u"Line", TextPart::Line},
                    {u"Date", TextPart::Date},     {u"Time", TextPart::Time}};
    for (const auto &b : builtins) {
        // Built-ins match without case and before the variable rule, so a variable named Page or
        // date can never be reached.
        if (s.compare(QStringView(b.name), Qt::CaseInsensitive) == 0) {
            part.kind = b.kind;
            return part;
        }
    }
    static const QRegularExpression varName(QStringLiteral(R"(^\w[\w ]*$)"));
    if (!varName.match(s).hasMatch())
        throw bad();
    part.kind = TextPart::Variable;
    part.text = s;
    return part;
}

} // namespace

// A '[' opens a reference that ends at the first ']' outside double quotes, so [ds."a]b"] keeps
// the field a]b; a stray ']' stays literal. Example: "Qty [[x] [ds.Q]" gives the literal "Qty [x]
// " and then a Field part for ds and Q.
std::vector<TextPart> parseReportText(const QString &text)
{
    std::vector<TextPart> parts;
    QString literal;
    const auto flush = [&] {
        if (!literal.isEmpty()) {
            parts.push_back(TextPart{TextPart::Literal, literal, {}, {}, {}});
            literal.clear();
        }
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'[') {
            literal += c;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == u'[') {
            literal += u'[';
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        bool quoted = false;
        while (j < text.size() && (quoted || text[j] != u']')) {
            if (text[j] == u'"')
                quoted = !quoted;
            ++j;
        }
        if (j >= text.size())
            throw ReportError(QStringLiteral("A '[' has no closing ']' in \"%1\".").arg(text));
        flush();
        parts.push_back(parseReference(text.mid(i + 1, j - i - 1)));
        i = j;
    }
    flush();
    return parts;
}

ReportObject::~ReportObject() = default;

void ReportMemo::setText(const QString &text)
{
    m_parts = parseReportText(text);
    m_text = text;
}

// Takes ownership and points the object back at this band. The returned pointer stays valid while
// the band keeps the object, since the vector holds unique_ptrs.
ReportObject *ReportBand::add(std::unique_ptr<ReportObject> object)
{
    object->m_band = this;
    m_objects.push_back(std::move(object));
    return m_objects.back().get();
}

// Each size id up to LastPageSize is compared by key and by display name, ignoring case, and the
// first match wins. Landscape swaps the sides, so A4 landscape is stored as 297 × 210. An unknown
// name changes nothing.
bool ReportPageSetup::setPaper(const QString &name, QPageLayout::Orientation o)
{
    for (int id = 0; id <= int(QPageSize::LastPageSize); ++id) {
        const auto pid = QPageSize::PageSizeId(id);
        if (QPageSize::key(pid).compare(name, Qt::CaseInsensitive) != 0 &&
            QPageSize::name(pid).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const QSizeF s = QPageSize::size(pid, QPageSize::Millimeter);
        orientation = o;
        size = o == QPageLayout::Landscape ? QSizeF(s.height(), s.width()) : s;
        return true;
    }
    return false;
}

QRectF ReportPageSetup::printable() const
{
    return QRectF(QPointF(0, 0), size).marginsRemoved(margins);
}

// size is already turned, so landscape turns it back to portrait, and QPageLayout applies the
// orientation itself.
QPageLayout ReportPageSetup::pageLayout() const
{
    const QSizeF portrait = orientation == QPageLayout::Landscape ? QSizeF(size.height(), size.width()) : size;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter), orientation, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

// Collects non-empty text items band by band. Each band is sorted top to bottom and, for tops
// within 0.01 of each other, left to right; stable_sort keeps the stored order for ties. An index
// out of range gives an empty list.
QStringList PreparedReport::pageTexts(int pageIndex) const
{
    QStringList out;
    if (pageIndex < 0 || pageIndex >= pageCount())
        return out;
    for (const PreparedBand &b : pages[pageIndex].bands) {
        std::vector<const PreparedItem *> texts;
        for (const PreparedItem &it : b.items)
            if (it.kind == PreparedItem::Text && !it.text.isEmpty())
                texts.push_back(&it);
        std::stable_sort(texts.begin(), texts.end(), [](auto *a, auto *b) {
            return a->rect.top() < b->rect.top() - 0.01 ||
                   (qAbs(a->rect.top() - b->rect.top()) <= 0.01 && a->rect.left() < b->rect.left());
        });
        for (auto *t : texts)
            out << t->text;
    }
    return out;
}

// Maps 1-based from/to to 0-based indices. A from below 1 means the first page, a to of zero or
// less means the last, and to is capped at pageCount. With 5 pages, from 2 and to 0 give {1, 4},
// while from 9 gives a first of 8, past the last.
std::pair<int, int> PageRange::resolve(int pageCount) const
{
    const int first = std::max(from, 1) - 1;
    const int last = (to <= 0 ? pageCount : std::min(to, pageCount)) - 1;
    return {first, last};
}
