#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One row of the sheet table PlanSize: Length is the longer side.
struct TPlanSize {
    QString Sheet;                    // family: "ISO", "Arch", "ANSI"
    QString Letter;                   // "A0" ... "A4", "A" ... "E"
    double M_Length = 0, M_Width = 0; // metres
    double I_Length = 0, I_Width = 0; // inches
};

// The Size list, in order ("ISO A0" ... "ANSI E"); the text before the first blank is the family.
const QStringList &drawingSizes();
// The Size list's text at a position, empty for any other position.
QString drawingSizeText(int index);
// Family and letter of a Size text: "ISO A1" -> ("ISO", "A1"); a text without a blank has no letter.
QString sheetFamily(const QString &sizeText);
QString sheetLetter(const QString &sizeText);
// The sheet row of a family and letter, ignoring case.
std::optional<TPlanSize> findPlanSize(const QList<TPlanSize> &sheets, const QString &family, const QString &letter);
// The standard dimensions of every sheet of the Size list, the reference rows a new
// database is given.
QList<TPlanSize> defaultPlanSizes();

// The Scale list: text and the denominator that goes into FDrawingScale.
struct TDrawingScale {
    QString text;
    int denominator;
};
const QList<TDrawingScale> &drawingScales();
QStringList drawingScaleTexts();
// Denominator at a position of the Scale list; 0 for any other position.
int drawingScaleDenominator(int index);

// The unit-of-measure texts offered for take-off items, "Each" first.
const QStringList &unitsOfMeasure();

// Marker diameter in image pixels from the image's longer side, used when no sheet gives one.
int circleSizeForImage(int longSide);

// Zoom%: arrows step by 25, the wheel by 1 a notch, no upper bound, and a value of 0 or
// less becomes 1.
constexpr int kZoomStep = 25;
constexpr int kDefaultZoom = 100;
constexpr int normalisedZoom(int percent)
{
    return percent <= 0 ? 1 : percent;
}
// One wheel notch away from the zoom; notches > 0 up, < 0 down.
constexpr int wheelZoom(int percent, int notches)
{
    const long long z = (long long)percent + notches;
    return z > 2147483647LL ? 2147483647 : normalisedZoom(int(z));
}

// Dpi box: 0 to 1000, arrows step 25.
constexpr int kDpiMinimum = 0;
constexpr int kDpiMaximum = 1000;
constexpr int kDpiStep = 25;
