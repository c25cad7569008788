/*
 * Holds the fixed lists behind the plan's Size, Scale and unit boxes, and the reference sheet
 * dimensions. Size texts are "family letter" strings; sheetFamily and sheetLetter split them at
 * the first blank so that findPlanSize can look up the matching TPlanSize row. List positions map
 * to texts or denominators, with an empty text or 0 for any position outside the list.
 * circleSizeForImage picks the marker diameter from fixed thresholds on the image's longer side.
 */
#include "PlanScales.h"

const QStringList &drawingSizes()
{
    static const QStringList sizes = {
        QStringLiteral("ISO A0"), QStringLiteral("ISO A1"), QStringLiteral("ISO A2"), QStringLiteral("ISO A3"),
        QStringLiteral("ISO A4"), QStringLiteral("Arch A"), QStringLiteral("Arch B"), QStringLiteral("Arch C"),
        QStringLiteral("Arch D"), QStringLiteral("Arch E"), QStringLiteral("ANSI A"), QStringLiteral("ANSI B"),
        QStringLiteral("ANSI C"), QStringLiteral("ANSI D"), QStringLiteral("ANSI E"),
    };
    return sizes;
}

QString drawingSizeText(int index)
{
    const QStringList &sizes = drawingSizes();
    // An out-of-range position, including -1 for an empty box, yields an empty text rather than a
    // sheet.
    return index >= 0 && index < sizes.size() ? sizes.at(index) : QString();
}

QString sheetFamily(const QString &sizeText)
{
    // "ISO A1" has its blank at 3, giving family "ISO" and letter mid(4) = "A1"; a text with no
    // blank is all family.
    const qsizetype blank = sizeText.indexOf(QLatin1Char(' '));
    return blank < 0 ? sizeText : sizeText.left(blank);
}

QString sheetLetter(const QString &sizeText)
{
    const qsizetype blank = sizeText.indexOf(QLatin1Char(' '));
    return blank < 0 ? QString() : sizeText.mid(blank + 1);
}

std::optional<TPlanSize> findPlanSize(const QList<TPlanSize> &sheets, const QString &family, const QString &letter)
{
    for (const TPlanSize &s : sheets) {
        // The first row matching both family and letter is returned, so any later duplicate row is
        // never reached.
        if (s.Sheet.compare(family, Qt::CaseInsensitive) == 0 && s.Letter.compare(letter, Qt::CaseInsensitive) == 0)
            return s;
    }
    // An empty table, or one with no matching row, gives nothing.
    return std::nullopt;
}

QList<TPlanSize> defaultPlanSizes()
{
    // Inches to metres at 0.0254 m exactly; the ISO sides are whole millimetres.
    auto inch = [](const char *letter, double length, double width) {
        // Inch sheets keep their given inches and derive the metres, for example Arch D 36 x 24 in
        // becomes 0.9144 x 0.6096 m. Sheet is left empty here and filled in by the loops below.
        return TPlanSize{QString(), QString::fromLatin1(letter), length * 0.0254, width * 0.0254, length, width};
    };
    auto iso = [](const char *letter, double lengthMm, double widthMm, double lengthIn, double widthIn) {
        // ISO metres come from the millimetres, while the inch sides are given rounded values
        // rather than computed ones.
        return TPlanSize{
            QStringLiteral("ISO"), QString::fromLatin1(letter), lengthMm / 1000, widthMm / 1000, lengthIn, widthIn};
    };
    // Rows follow the same order as drawingSizes: ISO A0..A4, then Arch A..E, then ANSI A..E.
    QList<TPlanSize> rows = {
        iso("A0", 1189, 841, 46.81, 33.11), iso("A1", 841, 594, 33.11, 23.39), iso("A2", 594, 420, 23.39, 16.54),
        iso("A3", 420, 297, 16.54, 11.69),  iso("A4", 297, 210, 11.69, 8.27),
    };
    const QList<TPlanSize> arch = {inch("A", 12, 9), inch("B", 18, 12), inch("C", 24, 18), inch("D", 36, 24),
                                   inch("E", 48, 36)};
    const QList<TPlanSize> ansi = {inch("A", 11, 8.5), inch("B", 17, 11), inch("C", 22, 17), inch("D", 34, 22),
                                   inch("E", 44, 34)};
    // Each row is taken by value so that its family can be set before it is appended.
    for (TPlanSize s : arch) {
        s.Sheet = QStringLiteral("Arch");
        rows << s;
    }
    for (TPlanSize s : ansi) {
        s.Sheet = QStringLiteral("ANSI");
        rows << s;
    }
    return rows;
}

const QList<TDrawingScale> &drawingScales()
{
    // 3/32 and 3/16 are written with the typographic double prime (and 3/16 with the prime);
    // the others with the plain double quote and apostrophe.
    static const QList<TDrawingScale> scales = {
        {QStringLiteral("1:5"), 5},         {QStringLiteral("1:10"), 10},
        {QStringLiteral("1:20"), 20},       {QStringLiteral("1:40"), 40},
        {QStringLiteral("1:50"), 50},       {QStringLiteral("1:80"), 80},
        {QStringLiteral("1:100"), 100},     {QStringLiteral("1:200"), 200},
        {QStringLiteral("1:500"), 500},     {QStringLiteral("1:1000"), 1000},
        {QStringLiteral("1:1250"), 1250},   {QStringLiteral("1:2500"), 2500},
        {QStringLiteral("1:1"), 1},         {QString::fromUtf8("3/32\u2033=1"), 128},
        {QStringLiteral("1/8\"=1'"), 96},   {QString::fromUtf8("3/16\u2033=1\u2032"), 64},
        {QStringLiteral("1/4\"=1'"), 48},   {QStringLiteral("3/8\"=1'"), 32},
        {QStringLiteral("1/2\"=1'"), 24},   {QStringLiteral("3/4\"=1'"), 16},
        {QStringLiteral("1\"=1'"), 12},     {QStringLiteral("1\"=10'"), 120},
        {QStringLiteral("1\"=20'"), 240},   {QStringLiteral("1\"=30'"), 360},
        {QStringLiteral("1\"=40'"), 480},   {QStringLiteral("1\"=50'"), 600},
        {QStringLiteral("1\"=60'"), 720},   {QStringLiteral("1\"=70'"), 840},
        {QStringLiteral("1\"=80'"), 960},   {QStringLiteral("1\"=90'"), 1080},
        {QStringLiteral("1\"=100'"), 1200},
    };
    return scales;
}

QStringList drawingScaleTexts()
{
    QStringList texts;
    for (const TDrawingScale &s : drawingScales())
        texts << s.text;
    return texts;
}

int drawingScaleDenominator(int index)
{
    const QList<TDrawingScale> &scales = drawingScales();
    // A denominator is real length over drawn length, so 1/8"=1' gives 12 / (1/8) = 96; 0 means no
    // scale.
    return index >= 0 && index < scales.size() ? scales.at(index).denominator : 0;
}

const QStringList &unitsOfMeasure()
{
    static const QStringList units = {
        QStringLiteral("Each"), QStringLiteral("Metre"),  QStringLiteral("Yard"),
        QStringLiteral("Feet"), QStringLiteral("Length"), QStringLiteral("Sq"),
        QStringLiteral("Cu"),   QStringLiteral("Pack"),   QStringLiteral("Reel"),
    };
    return units;
}

int circleSizeForImage(int longSide)
{
    // The bounds are inclusive: a longer side of 4000 gives 10, 5000 gives 15, and anything above
    // 12000 gives 35.
    if (longSide <= 4000)
        return 10;
    if (longSide <= 6500)
        return 15;
    if (longSide <= 9000)
        return 20;
    if (longSide <= 12000)
        return 25;
    return 35;
}
