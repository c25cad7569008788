#pragma once

#include "PlanScales.h"

#include <QColor>
#include <QLocale>
#include <QPointF>
#include <QSize>
#include <QString>
#include <optional>

// Texts of the calibration boxes, exactly as the user sees them ("\r" is a line break).
namespace CalibrationText
{
inline const QString StartX = QStringLiteral(
    "Horizontal Calibration: \rMeasure between 2 horizontal points of a know measurement on the drawing");
inline const QString StartY =
    QStringLiteral("Vetical Calibration: \rMeasure between 2 vertical points of a know measurement on the drawing");
inline const QString TitleX = QStringLiteral("Horizontal Calibration");
inline const QString TitleY = QStringLiteral("Vertical Calibration");
inline const QString InputPrompt = QStringLiteral("Length of run in required unit of measure. (eg. Metres/Feet) ?");
inline const QString InvalidEntry = QStringLiteral("Please ensure you enter a valid entry");
inline const QString LengthHint = QStringLiteral("Type the measured length as a number, e.g. 10.5");
inline const QString UnableToFactor = QStringLiteral("Unable to factor. Please check you entered a valid entry");
inline const QString LineRefused =
    QStringLiteral("Before taking linear measurements, you either need to set the X,Y Calibration using "
                   "[Calibrate],\ror set the Plan [Size] and [Scale] if you are using a suitable scaled drawing.");

// "Calibrated 'X' Scale result: 10.000. Is this correct ?"
QString confirmation(bool axisX, double length, const QLocale &locale = QLocale());
// The warning when the X and Y factors differ by more than the tolerance.
QString differentialWarning(double differential, double tolerance, const QLocale &locale = QLocale());
// The information when the image's size is off the chosen sheet's by more than 1 %.
QString sizeDeviation(double deviation, const QString &letter, const QLocale &locale = QLocale());
} // namespace CalibrationText

// The unit lengths come out in: metres for ISO sheets, feet for Arch and ANSI sheets, and for
// measured runs the unit the runs were typed in (Unknown until one is named).
enum class TLengthUnit { Unknown, Metre, Foot };
// "metres", "feet"; empty for Unknown.
QString lengthUnitName(TLengthUnit unit);
// The unit a word after a typed length names ("m", "metres", "ft", "feet", "'"...), ignoring
// case; nothing for any other word.
std::optional<TLengthUnit> lengthUnitOfWord(const QString &word);

// A typed calibration length: a number in `locale`, optionally followed by a unit word.
struct TTypedLength {
    bool number = false;     // a finite number was found
    double value = 0;
    QString unitWord;        // what followed the number, trimmed ("" for nothing)
    TLengthUnit unit = TLengthUnit::Unknown; // what the word names (Unknown for none or an unknown word)
};
TTypedLength readTypedLength(const QString &text, const QLocale &locale = QLocale());

// The Size list position of the sheet an image of `image` pixels at `dpi` fills, as a PDF page
// rendered from its page box does: the sheet whose sides both lie within 1 % (the size check's
// own margin), the closest when several do; -1 for none or no Dpi.
int drawingSizeOfImage(QSize image, int dpi, const QList<TPlanSize> &sheets);

// The calibration indicator of the ribbon.
enum class TCalibrationIndicator { UnCalibrated, Calibrating, Calibrated };
struct TIndicatorLook {
    QString text;
    QColor colour;
    bool bold;
    bool visible;
    QColor background = QColor(); // invalid: the ribbon's own
    QString toolTip;
};
TIndicatorLook indicatorLook(TCalibrationIndicator state);
struct TPlanCalibration;
// The indicator as the plan's state shows it: how the plan is calibrated (by measured runs, or
// by sheet size and scale), the axis being measured, or what is still missing.
TIndicatorLook indicatorLook(const TPlanCalibration &calibration);

// Difference between the X and Y factors in percent, signed: X > Y gives X*100/Y - 100,
// X < Y gives 100 - Y*100/X.
double calibrationDifferential(double x, double y);

// One measured calibration run with the length typed for it, before the user confirms.
struct TCalibrationRun {
    enum class Result { Confirm, InvalidEntry, UnableToFactor, NotArmed };
    Result result = Result::NotArmed;
    bool axisX = true; // horizontal axis (else vertical)
    double factor = 0; // F: image pixels per 100 units of length
    double length = 0; // V: the length the new factor gives this run (0 unless Confirm)
    TLengthUnit unit = TLengthUnit::Unknown;     // the unit typed after the number, if any
    TLengthUnit planUnit = TLengthUnit::Unknown; // the unit the plan measures in, if known
    QString refusedWord; // a word after the number that is not the plan's unit

    // The error box text for InvalidEntry and UnableToFactor (what to type); empty otherwise.
    QString errorText() const;
    QString confirmationText(const QLocale &locale = QLocale()) const;
};

// What the window shows after a confirmed run: the next axis's instruction (information),
// and, when both axes are done and differ too much, the differential warning.
struct TCalibrationStep {
    std::optional<QString> information;
    std::optional<QString> warning;
};

// The plan's calibration values as the plan record keeps them.
struct TStoredPlanSetting {
    double ScreenScale = 100;
    int Calibrated = 0;
    // Written only when both axes are calibrated.
    std::optional<double> CalibrationFactorX, CalibrationFactorY, CalibrationFactorXY;
    int DrawingScale = -1; // list positions, -1 for none
    int DrawingSize = -1;
    int Dpi = 0;
    int Resized = 0;
};

// Scale, calibration and resolution of the open plan: the manual X, Y and XY factors (image
// pixels per 100 units), the automatic factor (units per image pixel) from sheet size, drawing
// scale and Dpi, the zoom, and the marker size. Plain computations; the window shows the boxes.
struct TPlanCalibration {
    double FCalibrationFactorX = 0;
    double FCalibrationFactorY = 0;
    double FCalibrationFactorXY = 0;
    bool FCalibratedX = false;
    bool FCalibratedY = false;
    bool FCalibratingX = false;
    bool FCalibratingY = false;
    bool FUseCalibration = false;
    double FCalibrationFactorAuto = 0;
    int FDrawingScale = 0; // denominator, 0 = none
    QString FDrawingSize;  // letter of the sheet, empty = none
    int FDpi = 0;
    bool FResized = false;
    int FCircleSize = 10;
    double FTolerance = 0; // from the plan defaults; not reset with the plan
    int zoomPercent = kDefaultZoom;
    int drawingSizeIndex = -1;  // position in the Size list, -1 = empty box
    int drawingScaleIndex = -1; // position in the Scale list, -1 = empty box
    TCalibrationIndicator indicator = TCalibrationIndicator::UnCalibrated;
    TLengthUnit FCalibrationUnit = TLengthUnit::Unknown; // the unit the confirmed runs were typed in

    // Everything back to a plan without settings: zoom 100, marker size 10, no size or scale,
    // Dpi 0, no calibration.
    void InitialisePlanSetting();

    // Zoom factor of the lengths: zoom percentage x 0.01.
    double zoomFactor() const { return normalisedZoom(zoomPercent) * 0.01; }
    void setZoom(int percent) { zoomPercent = normalisedZoom(percent); }

    // A run of `pixels` view pixels in direction `angle` (0..90 degrees) as a length in the
    // user's unit: with manual calibration X up to 23 degrees, Y from 67, XY between; else the
    // automatic factor; then divided by the zoom. 0 without any scale.
    double PixelsToLength(double pixels, double angle) const;
    // The quantity of a segment: the run from `start` to `end` as pressed and released, before
    // any snapping, through PixelsToLength.
    double runLength(QPointF start, QPointF end) const;

    // The Line tool measures only with a scale or while a calibration run is awaited.
    bool canMeasureLines() const;

    // The Calibrate command (after its open-project check): forget both axes, indicator
    // Calibrating. The window then selects the Line tool and starts the X axis.
    void startCalibration();
    // Arm an axis; the window shows CalibrationText::StartX / StartY.
    void StartCalibrationX() { FCalibratingX = true; }
    void StartCalibrationY() { FCalibratingY = true; }
    bool isCalibrating() const { return FCalibratingX || FCalibratingY; }
    // Title of the length input box for the armed axis.
    QString calibrationInputTitle() const;
    // The unit lengths of this plan are in: the sheet family's, else that of a run typed with one.
    TLengthUnit planUnit() const;
    // A measured run of `pixels` view pixels with the input box's answer (nothing when cancelled),
    // read as a number in `locale`, which may be followed by the plan's unit ("10 m"; with no
    // unit known yet, metres or feet). Changes nothing.
    TCalibrationRun calibrationRun(double pixels, const std::optional<QString> &answer,
                                   const QLocale &locale = QLocale()) const;
    // The user confirmed the run: store its factor, arm the other axis if it still needs one,
    // and when both are done use them (XY their mean) and check the differential.
    TCalibrationStep confirmCalibrationRun(const TCalibrationRun &run, const QLocale &locale = QLocale());

    // Recomputes the automatic factor from the Size box, FDrawingScale and FDpi.
    void SetCalibrationFactorAuto(const QList<TPlanSize> &sheets);
    // A position chosen in the Scale list (-1 or unknown empties the box). Manual calibration stays.
    void chooseDrawingScale(int index, const QList<TPlanSize> &sheets);
    // A position chosen in the Size list: cancels manual calibration, checks the image against
    // the sheet and sets the marker size. Returns the size message when the image is more than
    // 1 % off the sheet. `imageSize` is the plan image in pixels.
    std::optional<QString> chooseDrawingSize(int index, QSize imageSize, const QList<TPlanSize> &sheets,
                                             const QLocale &locale = QLocale());

    // Opening a plan (after InitialisePlanSetting): zoom, Dpi, size and scale as stored, then the
    // stored manual factors. Returns the size message if the size check gives one.
    std::optional<QString> restorePlanSetting(const TStoredPlanSetting &stored, QSize imageSize,
                                              const QList<TPlanSize> &sheets, const QLocale &locale = QLocale());
    // The values the plan record receives when the plan is saved.
    TStoredPlanSetting storedPlanSetting() const;

    // Size and Scale boxes are usable unless the image was reduced at import.
    bool sizeAndScaleEnabled() const { return !FResized; }
    // A Size is chosen but there is no Dpi to measure it with.
    bool sizeAwaitsDpi() const { return drawingSizeIndex >= 0 && FDpi <= 0; }
    // The Dpi box changed: the automatic factor follows at once (the sheet check waits for the
    // next choice of size or the next opening).
    void setDpi(int dpi, const QList<TPlanSize> &sheets);

private:
    void cancelManualCalibration();
};
