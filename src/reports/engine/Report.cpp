/*
 * Loads banded report templates and keeps the template's named lookups, variables and dataset
 * bindings. loadFromFile checks the file and hands its bytes to loadFromData, which clears the
 * Report, runs ReportTemplateReader over the XML and, if anything throws, clears again before
 * rethrowing, so a failed load leaves an empty template. The reader walks the children of <report>
 * in document order. A memo takes its font from defaultFont as it stands when the memo is read, so
 * a <font> element affects only the bands after it. Every bad value goes through fail, which
 * throws ReportError naming the origin and the current XML line.
 */
#include "Report.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

Report::Report()
{
    // clear also creates the empty PreparedReport that prepared() dereferences, so the object is
    // usable before any load.
    clear(); // an empty template, as after a failed load
}

Report::~Report() = default;

QString Report::templatePath(const QString &dir, const QString &stem)
{
    // QDir::filePath inserts the separator: dir "/r" and stem "qvxTakeoffCost" give
    // "/r/qvxTakeoffCost.qrt".
    return QDir(dir).filePath(stem + QLatin1String(kExtension));
}

void Report::clear()
{
    // m_datasets is deliberately left alone here; defaultFont falls back to Arial 9 pt unless a
    // template's <font> changes it.
    name.clear();
    page = ReportPageSetup();
    defaultFont = QFont(QStringLiteral("Arial"));
    defaultFont.setPointSizeF(9);
    m_fileName.clear();
    m_baseDir.clear();
    m_bands.clear();
    m_variables.clear();
    m_prepared = std::make_unique<PreparedReport>();
    m_isPrepared = false;
}

void Report::loadFromFile(const QString &path)
{
    clear(); // a failed load must not leave the last template to print
    QFile f(path);
    // Checking existence before opening gives a missing file its own message, distinct from an
    // unreadable one.
    if (!f.exists())
        throw ReportError(QStringLiteral("Report template \"%1\" not found.").arg(QDir::toNativeSeparators(path)));
    if (!f.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("Report template \"%1\" cannot be read: %2")
                              .arg(QDir::toNativeSeparators(path), f.errorString()));
    // Templates are resolved against the file's absolute directory; m_fileName is set only after
    // the read because loadFromData clears it.
    loadFromData(f.readAll(), QFileInfo(path).absolutePath(), path);
    m_fileName = path;
}

ReportBand *Report::addBand(BandType type, const QString &bandName)
{
    // Bands keep the order they are added in, which is file order when loading; the returned
    // pointer stays valid until clear.
    m_bands.push_back(std::make_unique<ReportBand>(type, bandName));
    return m_bands.back().get();
}

ReportObject *Report::findObject(const QString &objName) const
{
    // Bands and their objects are searched in order and the first case-insensitive match wins, so
    // with duplicate names the earliest object is found.
    for (const auto &b : m_bands)
        for (const auto &o : b->objects())
            if (o->name.compare(objName, Qt::CaseInsensitive) == 0)
                return o.get();
    return nullptr;
}

ReportMemo *Report::findMemo(const QString &objName) const
{
    auto *o = findObject(objName);
    // The kind is checked before the static_cast; if the first object with that name is of another
    // kind, the result is nullptr even when a later object of the right kind shares the name.
    return o && o->kind() == ObjectKind::Memo ? static_cast<ReportMemo *>(o) : nullptr;
}

ReportPicture *Report::findPicture(const QString &objName) const
{
    auto *o = findObject(objName);
    return o && o->kind() == ObjectKind::Picture ? static_cast<ReportPicture *>(o) : nullptr;
}

ReportLine *Report::findLine(const QString &objName) const
{
    auto *o = findObject(objName);
    return o && o->kind() == ObjectKind::Line ? static_cast<ReportLine *>(o) : nullptr;
}

ReportBand *Report::findBand(const QString &bandName) const
{
    for (const auto &b : m_bands)
        if (b->name.compare(bandName, Qt::CaseInsensitive) == 0)
            return b.get();
    return nullptr;
}

const Report::Variable *Report::findVariable(const QString &varName) const
{
    for (const auto &v : m_variables)
        if (v.name.compare(varName, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

void Report::setVariable(const QString &varName, const QVariant &value)
{
    // The const_cast is sound because findVariable returns into m_variables, which this non-const
    // method may change; a case-insensitive match keeps the stored spelling, so "headertext"
    // updates an existing "HeaderText".
    if (auto *v = const_cast<Variable *>(findVariable(varName)))
        v->value = value;
    else
        m_variables.push_back({varName, value});
}

bool Report::hasVariable(const QString &varName) const
{
    return findVariable(varName) != nullptr;
}

QVariant Report::variable(const QString &varName) const
{
    const Variable *v = findVariable(varName);
    // An unknown name gives an invalid QVariant rather than throwing.
    return v ? v->value : QVariant();
}

QStringList Report::variableNames() const
{
    QStringList out;
    // Names come out in the order they were first set, with their first spelling.
    for (const auto &v : m_variables)
        out << v.name;
    return out;
}

const Report::DatasetBinding *Report::findDataset(const QString &dsName) const
{
    for (const auto &d : m_datasets)
        if (d.name.compare(dsName, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

void Report::setDataset(const QString &dsName, QAbstractItemModel *model, int currentRow)
{
    // Removing first keeps one binding per name, the last call winning; the rebound entry moves to
    // the end of the list.
    removeDataset(dsName);
    m_datasets.push_back({dsName, model, currentRow});
}

void Report::removeDataset(const QString &dsName)
{
    // Every binding whose name matches case-insensitively is erased; the model itself is not
    // deleted.
    std::erase_if(m_datasets, [&](const DatasetBinding &d) { return d.name.compare(dsName, Qt::CaseInsensitive) == 0; });
}

bool Report::hasDataset(const QString &dsName) const
{
    return findDataset(dsName) != nullptr;
}

// --- Template reader ---------------------------------------------------------------------------

class ReportTemplateReader
{
public:
    // The reader writes straight into the Report it is given and parses the byte array through a
    // QXmlStreamReader.
    ReportTemplateReader(Report &r, const QByteArray &xml, QString origin) : m_r(r), m_xml(xml), m_origin(std::move(origin)) {}

    void read()
    {
        // readNextStartElement returns false both on a parse error and on input with no element,
        // and hasError tells the two apart.
        if (!m_xml.readNextStartElement())
            fail(m_xml.hasError() ? m_xml.errorString() : QStringLiteral("the file is empty"));
        if (m_xml.name() != u"report")
            fail(QStringLiteral("the root element must be <report>, not <%1>").arg(m_xml.name()));
        m_r.name = attr(QStringLiteral("name"));
        checkAttrs({u"name", u"version"});
        // Each branch must consume its element up to the end tag before the next loop turn: pages
        // and fonts skip, variables read their text, and bands loop over their children.
        while (m_xml.readNextStartElement()) {
            const auto n = m_xml.name();
            if (n == u"page")
                readPage();
            else if (n == u"font") {
                checkAttrs({u"family", u"size", u"bold", u"italic", u"underline"});
                m_r.defaultFont = readFont(m_r.defaultFont);
                m_xml.skipCurrentElement();
            } else if (n == u"variable") {
                checkAttrs({u"name"});
                const QString varName = attr(QStringLiteral("name"));
                if (varName.isEmpty())
                    fail(QStringLiteral("a variable needs a name"));
                // The value is the element's text kept as a string; a repeated name replaces the
                // earlier value.
                m_r.setVariable(varName, m_xml.readElementText());
            } else if (n == u"band")
                readBand();
            else
                fail(QStringLiteral("unknown element <%1>").arg(n));
        }
        // The loop also ends on a parse error, which would otherwise pass silently as the end of
        // the document.
        if (m_xml.hasError())
            fail(m_xml.errorString());
    }

private:
    [[noreturn]] void fail(const QString &what)
    {
        throw ReportError(QStringLiteral("Report template \"%1\" is not valid (line %2): %3")
                              .arg(QDir::toNativeSeparators(m_origin))
                              .arg(m_xml.lineNumber())
                              .arg(what));
    }

    QString attr(const QString &n) const { return m_xml.attributes().value(n).toString(); }
    bool has(const QString &n) const { return m_xml.attributes().hasAttribute(n); }

    // A whitelist: any attribute not named in the list fails the load, so a new attribute must be
    // added here as well as read.
    void checkAttrs(std::initializer_list<QStringView> allowed)
    {
        for (const auto &a : m_xml.attributes()) {
            if (std::find(allowed.begin(), allowed.end(), a.name()) == allowed.end())
                fail(QStringLiteral("unknown attribute \"%1\" on <%2>").arg(a.name(), m_xml.name()));
        }
    }

    // An absent attribute gives the default. A present one must parse completely: width="12.5"
    // gives 12.5, while "12mm", "12,5" or "" fail.
    double num(const QString &n, double def)
    {
        if (!has(n))
            return def;
        bool ok = false;
        const double v = attr(n).toDouble(&ok);
        if (!ok)
            fail(QStringLiteral("\"%1\" is not a number in %2").arg(attr(n), n));
        return v;
    }

    // The match ignores case, so "Yes" is true; any other word, such as "on", fails.
    bool flag(const QString &n, bool def)
    {
        if (!has(n))
            return def;
        const QString v = attr(n).toLower();
        if (v == u"true" || v == u"yes" || v == u"1")
            return true;
        if (v == u"false" || v == u"no" || v == u"0")
            return false;
        fail(QStringLiteral("\"%1\" is not true or false in %2").arg(attr(n), n));
    }

    // A present attribute that is empty or "none" yields an invalid QColor, meaning no colour;
    // otherwise QColor::fromString accepts names such as "red" or forms such as "#ff0000".
    QColor colour(const QString &n, const QColor &def)
    {
        if (!has(n))
            return def;
        if (attr(n).isEmpty() || attr(n).compare(u"none", Qt::CaseInsensitive) == 0)
            return QColor();
        const QColor c = QColor::fromString(attr(n));
        if (!c.isValid())
            fail(QStringLiteral("\"%1\" is not a colour in %2").arg(attr(n), n));
        return c;
    }

    // Starting from the passed font means every attribute left out is inherited; the 9 passed to
    // num is never used, because has() was checked first.
    QFont readFont(QFont f)
    {
        if (has(QStringLiteral("family")))
            f.setFamily(attr(QStringLiteral("family")));
        if (has(QStringLiteral("size"))) {
            const double s = num(QStringLiteral("size"), 9);
            if (s <= 0)
                fail(QStringLiteral("font size must be above 0"));
            f.setPointSizeF(s);
        }
        f.setBold(flag(QStringLiteral("bold"), f.bold()));
        f.setItalic(flag(QStringLiteral("italic"), f.italic()));
        f.setUnderline(flag(QStringLiteral("underline"), f.underline()));
        return f;
    }

    // Orientation is read first because setPaper needs it; explicit width and height are applied
    // after the paper and override it, so paper="A4" width="200" changes only the width.
    void readPage()
    {
        checkAttrs({u"paper", u"orientation", u"width", u"height", u"left", u"top", u"right", u"bottom"});
        const QString o = attr(QStringLiteral("orientation")).toLower();
        if (!o.isEmpty() && o != u"portrait" && o != u"landscape")
            fail(QStringLiteral("orientation must be portrait or landscape"));
        // An absent orientation means portrait.
        const auto orientation = o == u"landscape" ? QPageLayout::Landscape : QPageLayout::Portrait;
        ReportPageSetup &p = m_r.page;
        if (has(QStringLiteral("paper"))) {
            if (!p.setPaper(attr(QStringLiteral("paper")), orientation))
                fail(QStringLiteral("unknown paper \"%1\"").arg(attr(QStringLiteral("paper"))));
        } else {
            p.orientation = orientation;
        }
        p.size = QSizeF(num(QStringLiteral("width"), p.size.width()), num(QStringLiteral("height"), p.size.height()));
        p.margins = QMarginsF(num(QStringLiteral("left"), p.margins.left()), num(QStringLiteral("top"), p.margins.top()),
                              num(QStringLiteral("right"), p.margins.right()),
                              num(QStringLiteral("bottom"), p.margins.bottom()));
        // This rejects a non-positive paper size and a printable rectangle with no width or
        // height, for example margins wider than the page.
        if (p.size.width() <= 0 || p.size.height() <= 0 || p.printable().width() <= 0 || p.printable().height() <= 0)
            fail(QStringLiteral("the page leaves no room inside its margins"));
        m_xml.skipCurrentElement();
    }

    // The type is matched case-insensitively against the names of the six accepted band types.
    void readBand()
    {
        checkAttrs({u"type", u"name", u"height", u"visible", u"dataset", u"printOnFirstPage", u"printOnLastPage"});
        static const BandType types[] = {BandType::ReportTitle, BandType::PageHeader, BandType::MasterData,
                                         BandType::Summary,     BandType::PageFooter, BandType::Overlay};
        const QString t = attr(QStringLiteral("type"));
        const BandType *type = nullptr;
        for (const BandType &bt : types)
            if (bandTypeName(bt).compare(t, Qt::CaseInsensitive) == 0)
                type = &bt;
        if (!type)
            fail(QStringLiteral("unknown band type \"%1\"").arg(t));
        // The band is added before its children are read so that objects attach to it in file
        // order; if a later check fails, loadFromData clears the partly built band.
        ReportBand *b = m_r.addBand(*type, attr(QStringLiteral("name")));
        b->height = num(QStringLiteral("height"), 0);
        b->visible = flag(QStringLiteral("visible"), true);
        b->dataset = attr(QStringLiteral("dataset"));
        b->printOnFirstPage = flag(QStringLiteral("printOnFirstPage"), true);
        b->printOnLastPage = flag(QStringLiteral("printOnLastPage"), true);
        if (*type == BandType::MasterData && b->dataset.isEmpty())
            fail(QStringLiteral("a MasterData band needs a dataset"));
        while (m_xml.readNextStartElement()) {
            const auto n = m_xml.name();
            if (n == u"memo")
                b->add(readMemo());
            else if (n == u"picture")
                b->add(readPicture());
            else if (n == u"line")
                b->add(readLine());
            else
                fail(QStringLiteral("unknown element <%1> in a band").arg(n));
        }
    }

    // Geometry defaults to a zero rectangle at 0,0; only a negative width or height is rejected.
    void readBox(ReportObject &o)
    {
        o.name = attr(QStringLiteral("name"));
        o.visible = flag(QStringLiteral("visible"), true);
        o.geometry = QRectF(num(QStringLiteral("x"), 0), num(QStringLiteral("y"), 0), num(QStringLiteral("width"), 0),
                            num(QStringLiteral("height"), 0));
        if (o.geometry.width() < 0 || o.geometry.height() < 0)
            fail(QStringLiteral("negative width or height"));
    }

    // Sides are a comma list, case- and space-insensitive: "left, bottom" gives Left|Bottom, and
    // "none" adds nothing. Width and colour keep ReportFrame's defaults when absent.
    ReportFrame readFrame()
    {
        ReportFrame f;
        const QString sides = attr(QStringLiteral("frame")).toLower();
        for (const QString &s : sides.split(u',', Qt::SkipEmptyParts)) {
            const QString side = s.trimmed();
            if (side == u"all")
                f.sides |= ReportFrame::All;
            else if (side == u"left")
                f.sides |= ReportFrame::Left;
            else if (side == u"top")
                f.sides |= ReportFrame::Top;
            else if (side == u"right")
                f.sides |= ReportFrame::Right;
            else if (side == u"bottom")
                f.sides |= ReportFrame::Bottom;
            else if (side != u"none")
                fail(QStringLiteral("unknown frame side \"%1\"").arg(side));
        }
        f.width = num(QStringLiteral("frameWidth"), f.width);
        f.color = colour(QStringLiteral("frameColor"), f.color);
        return f;
    }

    std::unique_ptr<ReportObject> readMemo()
    {
        checkAttrs({u"name", u"x", u"y", u"width", u"height", u"visible", u"family", u"size", u"bold", u"italic",
                    u"underline", u"align", u"valign", u"wordWrap", u"stretch", u"shrink", u"format", u"exportFormat",
                    u"dateFormat", u"color", u"fill", u"frame", u"frameWidth", u"frameColor", u"padding"});
        auto m = std::make_unique<ReportMemo>();
        readBox(*m);
        m->font = readFont(m_r.defaultFont);
        const QString a = attr(QStringLiteral("align")).toLower();
        const QString va = attr(QStringLiteral("valign")).toLower();
        // With no alignment attributes the text is top-left; align="right" valign="center" gives
        // AlignRight|AlignVCenter.
        Qt::Alignment h = Qt::AlignLeft, v = Qt::AlignTop;
        if (a == u"center")
            h = Qt::AlignHCenter;
        else if (a == u"right")
            h = Qt::AlignRight;
        else if (a == u"justify")
            h = Qt::AlignJustify;
        else if (!a.isEmpty() && a != u"left")
            fail(QStringLiteral("align must be left, center, right or justify"));
        if (va == u"center")
            v = Qt::AlignVCenter;
        else if (va == u"bottom")
            v = Qt::AlignBottom;
        else if (!va.isEmpty() && va != u"top")
            fail(QStringLiteral("valign must be top, center or bottom"));
        m->alignment = h | v;
        m->wordWrap = flag(QStringLiteral("wordWrap"), true);
        m->stretch = flag(QStringLiteral("stretch"), false);
        m->shrink = flag(QStringLiteral("shrink"), false);
        m->format = attr(QStringLiteral("format"));
        m->exportFormat = attr(QStringLiteral("exportFormat"));
        m->dateFormat = attr(QStringLiteral("dateFormat"));
        // The text colour defaults to black and the fill to an invalid colour, meaning no fill.
        m->color = colour(QStringLiteral("color"), Qt::black);
        m->fill = colour(QStringLiteral("fill"), QColor());
        m->frame = readFrame();
        m->padding = num(QStringLiteral("padding"), m->padding);
        // readElementText moves past the start tag, so every attribute must be read before this
        // call.
        const QString text = m_xml.readElementText();
        // Errors raised by setText are rethrown through fail so that they carry the memo's name
        // and the XML line.
        try {
            m->setText(text);
        } catch (const ReportError &e) {
            fail(QStringLiteral("memo \"%1\": %2").arg(m->name, e.message()));
        }
        return m;
    }

    std::unique_ptr<ReportObject> readPicture()
    {
        checkAttrs({u"name", u"x", u"y", u"width", u"height", u"visible", u"file", u"field", u"stretch", u"keepAspect",
                    u"center", u"frame", u"frameWidth", u"frameColor"});
        auto p = std::make_unique<ReportPicture>();
        readBox(*p);
        p->file = attr(QStringLiteral("file"));
        if (has(QStringLiteral("field"))) {
            // The field is wrapped in brackets and parsed like memo text, so field=`ds."PIC"` must
            // yield exactly one field part, naming the dataset and the field.
            const auto parts = parseReportText(QLatin1Char('[') + attr(QStringLiteral("field")) + QLatin1Char(']'));
            if (parts.size() != 1 || parts[0].kind != TextPart::Field)
                fail(QStringLiteral("picture \"%1\": field must read dataset.\"FIELD\"").arg(p->name));
            p->dataset = parts[0].dataset;
            p->field = parts[0].field;
        }
        // stretch, keepAspect and center all default to true for pictures.
        p->stretch = flag(QStringLiteral("stretch"), true);
        p->keepAspect = flag(QStringLiteral("keepAspect"), true);
        p->center = flag(QStringLiteral("center"), true);
        p->frame = readFrame();
        m_xml.skipCurrentElement();
        return p;
    }

    std::unique_ptr<ReportObject> readLine()
    {
        checkAttrs({u"name", u"x1", u"y1", u"x2", u"y2", u"visible", u"width", u"color", u"style"});
        auto l = std::make_unique<ReportLine>();
        l->name = attr(QStringLiteral("name"));
        l->visible = flag(QStringLiteral("visible"), true);
        // The two points become a rectangle as given, with no negative-size check, so a line may
        // run in any direction.
        l->geometry = QRectF(QPointF(num(QStringLiteral("x1"), 0), num(QStringLiteral("y1"), 0)),
                             QPointF(num(QStringLiteral("x2"), 0), num(QStringLiteral("y2"), 0)));
        l->width = num(QStringLiteral("width"), l->width);
        l->color = colour(QStringLiteral("color"), Qt::black);
        // An empty style or "solid" leaves the style at ReportLine's own default.
        const QString s = attr(QStringLiteral("style")).toLower();
        if (s == u"dash")
            l->style = Qt::DashLine;
        else if (s == u"dot")
            l->style = Qt::DotLine;
        else if (!s.isEmpty() && s != u"solid")
            fail(QStringLiteral("line style must be solid, dash or dot"));
        m_xml.skipCurrentElement();
        return l;
    }

    Report &m_r;
    QXmlStreamReader m_xml;
    QString m_origin;
};

// Clearing first also resets m_baseDir, so the base directory is set after it; an empty origin is
// reported as "(memory)".
void Report::loadFromData(const QByteArray &xml, const QString &baseDir, const QString &origin)
{
    clear();
    m_baseDir = baseDir;
    try {
        // Any exception, not only ReportError, clears the partly read template before being
        // rethrown to the caller.
        ReportTemplateReader(*this, xml, origin.isEmpty() ? QStringLiteral("(memory)") : origin).read();
    } catch (...) {
        clear();
        throw;
    }
}
