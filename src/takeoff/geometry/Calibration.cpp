#include "Calibration.h"

#include "Measure.h"
#include "RoundToEven_p.h"

#include <cmath>

namespace
{

// Fixed and shortest forms carry no thousands separators.
QLocale plainLocale(const QLocale &locale)
{
    QLocale l = locale;
    l.setNumberOptions(l.numberOptions() | QLocale::OmitGroupSeparator);
    return l;
}

QLocale groupedLocale(const QLocale &locale)
{
    QLocale l = locale;
    l.setNumberOptions(l.numberOptions() & ~QLocale::NumberOptions(QLocale::OmitGroupSeparator));
    return l;
}

} // namespace

QString CalibrationText::confirmation(bool axisX, double length, const QLocale &locale)
{
    return QStringLiteral("Calibrated '%1' Scale result: ").arg(axisX ? QLatin1Char('X') : QLatin1Char('Y')) +
           plainLocale(locale).toString(length, 'f', 3) + QStringLiteral(". Is this correct ?");
}

QString CalibrationText::differentialWarning(double differential, double tolerance, const QLocale &locale)
{
    const QLocale l = plainLocale(locale);
    return QStringLiteral("There is a differential of ") + l.toString(differential, 'f', 2) +
           QStringLiteral("% between the X and Y scale results. ") + QStringLiteral("This is greater than the ") +
           l.toString(tolerance, 'g', QLocale::FloatingPointShortest) +
           QStringLiteral("% Tolerance set in your Defaults.") + QStringLiteral("\r\r") +
           QStringLiteral("If this differential is significant, then it would indicate that the proportions of the "
                          "plan may not be true ") +
           QStringLiteral(" and you should be aware that diagonal measurements taken may be less accurate than "
                          "horizontal and vertical measurements.");
}

QString CalibrationText::sizeDeviation(double deviation, const QString &letter, const QLocale &locale)
{
    return QStringLiteral("The size of this drawing differs by up to ") +
           groupedLocale(locale).toString(deviation, 'f', 2) + QStringLiteral("% from the ") + letter +
           QStringLiteral(" size expected.") + QStringLiteral("\r\r") +
           QStringLiteral("If this percentage is significant, you should [Calibrate] the plan for measurement "
                          "accuracy.");
}

TIndicatorLook indicatorLook(TCalibrationIndicator state)
{
    switch (state) {
    case TCalibrationIndicator::Calibrating:
        // Yellow text cannot be read on the light ribbon: dark text on a yellow field instead.
        return {QStringLiteral("Calibrating..."), QColor(Qt::black), true, true, QColor(255, 214, 0)};
    case TCalibrationIndicator::Calibrated:
        return {QStringLiteral("Calibrated"), QColor(0, 128, 0), false, false};
    case TCalibrationIndicator::UnCalibrated:
        break;
    }
    return {QStringLiteral("Un-Calibrated"), QColor(200, 0, 0), true, true}; // a red that reads on light grey
}

double calibrationDifferential(double x, double y)
{
    if (x > y)
        return x * 100 / y - 100;
    if (x < y)
        return 100 - y * 100 / x;
    return 0;
}

QString TCalibrationRun::errorText() const
{
    switch (result) {
    case Result::InvalidEntry:
        return CalibrationText::InvalidEntry;
    case Result::UnableToFactor:
        return CalibrationText::UnableToFactor;
    case Result::Confirm:
    case Result::NotArmed:
        break;
    }
    return QString();
}

QString TCalibrationRun::confirmationText(const QLocale &locale) const
{
    return CalibrationText::confirmation(axisX, length, locale);
}

void TPlanCalibration::InitialisePlanSetting()
{
    const double tolerance = FTolerance;
    *this = TPlanCalibration();
    FTolerance = tolerance;
}

double TPlanCalibration::PixelsToLength(double pixels, double angle) const
{
    // A factor of 0 means that axis has no scale: no length rather than an infinite one.
    auto perHundred = [pixels](double factor) { return factor == 0 ? 0.0 : pixels / factor * 100; };
    double length = 0;
    if (FUseCalibration) {
        if (angle >= 0 && angle <= 23)
            length = perHundred(FCalibrationFactorX);
        else if (angle >= 67 && angle <= 90)
            length = perHundred(FCalibrationFactorY);
        else if (angle > 23 && angle < 67)
            length = perHundred(FCalibrationFactorXY);
    } else {
        length = pixels * FCalibrationFactorAuto;
    }
    return length / zoomFactor();
}

double TPlanCalibration::runLength(QPointF start, QPointF end) const
{
    return PixelsToLength(GetLengthFromCoOrdinates(start, end), GetAngleFromCoOrdinates(start, end));
}

bool TPlanCalibration::canMeasureLines() const
{
    return FCalibrationFactorAuto != 0 || isCalibrating() || (FCalibratedX && FCalibratedY);
}

void TPlanCalibration::startCalibration()
{
    FCalibratingX = FCalibratedX = false;
    FCalibratingY = FCalibratedY = false;
    FCalibrationFactorX = FCalibrationFactorY = 0;
    indicator = TCalibrationIndicator::Calibrating;
}

QString TPlanCalibration::calibrationInputTitle() const
{
    return FCalibratingX ? CalibrationText::TitleX : CalibrationText::TitleY;
}

TCalibrationRun TPlanCalibration::calibrationRun(double pixels, const std::optional<QString> &answer,
                                                 const QLocale &locale) const
{
    TCalibrationRun run;
    run.axisX = FCalibratingX;
    if (!isCalibrating())
        return run;
    // "1,5" must not quietly become 15 where the comma groups thousands.
    QLocale reader = locale;
    reader.setNumberOptions(reader.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double typed = answer ? reader.toDouble(answer->trimmed(), &ok) : 0;
    if (!ok || !std::isfinite(typed) || typed <= 0) {
        run.result = TCalibrationRun::Result::InvalidEntry;
        return run;
    }
    const double z = zoomFactor();
    const double factor = (pixels * 100 / typed) / z;
    if (!(factor > 0) || !std::isfinite(factor)) {
        run.result = TCalibrationRun::Result::UnableToFactor;
        return run;
    }
    run.result = TCalibrationRun::Result::Confirm;
    run.factor = factor;
    run.length = (pixels / factor * 100) / z;
    return run;
}

TCalibrationStep TPlanCalibration::confirmCalibrationRun(const TCalibrationRun &run, const QLocale &locale)
{
    TCalibrationStep step;
    if (run.result != TCalibrationRun::Result::Confirm)
        return step;
    if (run.axisX) {
        FCalibratingX = false;
        FCalibratedX = true;
        FCalibrationFactorX = run.factor;
        if (!FCalibratedY) {
            StartCalibrationY();
            step.information = CalibrationText::StartY;
        }
    } else {
        FCalibratingY = false;
        FCalibratedY = true;
        FCalibrationFactorY = run.factor;
        if (!FCalibratedX) {
            StartCalibrationX();
            step.information = CalibrationText::StartX;
        }
    }
    if (FCalibratedX && FCalibratedY) {
        FUseCalibration = true;
        indicator = TCalibrationIndicator::Calibrated;
        FCalibrationFactorXY = (FCalibrationFactorX + FCalibrationFactorY) / 2;
        const double d = calibrationDifferential(FCalibrationFactorX, FCalibrationFactorY);
        if (std::fabs(d) > FTolerance)
            step.warning = CalibrationText::differentialWarning(d, FTolerance, locale);
    }
    return step;
}

void TPlanCalibration::SetCalibrationFactorAuto(const QList<TPlanSize> &sheets)
{
    const QString text = drawingSizeText(drawingSizeIndex);
    if (text.isEmpty()) {
        FCalibrationFactorAuto = 0;
        return;
    }
    const QString family = sheetFamily(text);
    const std::optional<TPlanSize> sheet = findPlanSize(sheets, family, sheetLetter(text));
    if (!sheet) {
        FCalibrationFactorAuto = 0;
        return;
    }
    const double dots = sheet->I_Length * FDpi;
    double factor = 0;
    if (family == QLatin1String("ISO")) {
        // metres of the real object per image pixel
        factor = dots == 0 ? 0 : sheet->M_Length / dots * FDrawingScale;
    } else if (family == QLatin1String("Arch") || family == QLatin1String("ANSI")) {
        // (I_Length / 12) / (I_Length x Dpi) x scale, feet per image pixel, in its exact short form
        factor = dots == 0 ? 0 : double(FDrawingScale) / (12.0 * FDpi);
    } else {
        return;
    }
    FCalibrationFactorAuto = std::isfinite(factor) ? factor : 0;
}

void TPlanCalibration::chooseDrawingScale(int index, const QList<TPlanSize> &sheets)
{
    FDrawingScale = drawingScaleDenominator(index);
    drawingScaleIndex = FDrawingScale == 0 ? -1 : index;
    SetCalibrationFactorAuto(sheets);
}

void TPlanCalibration::cancelManualCalibration()
{
    FCalibratingX = FCalibratedX = FCalibratingY = FCalibratedY = false;
    FUseCalibration = false;
    FCalibrationFactorX = FCalibrationFactorY = FCalibrationFactorXY = 0;
    FCalibrationFactorAuto = 0;
    indicator = TCalibrationIndicator::UnCalibrated;
}

std::optional<QString> TPlanCalibration::chooseDrawingSize(int index, QSize imageSize, const QList<TPlanSize> &sheets,
                                                           const QLocale &locale)
{
    cancelManualCalibration();
    const QString text = drawingSizeText(index);
    drawingSizeIndex = text.isEmpty() ? -1 : index;
    const int longSide = qMax(imageSize.width(), imageSize.height());
    const int shortSide = qMin(imageSize.width(), imageSize.height());
    double deviation = 0;
    if (text.isEmpty()) {
        FDrawingSize.clear();
    } else {
        const std::optional<TPlanSize> sheet = findPlanSize(sheets, sheetFamily(text), sheetLetter(text));
        const double expectedLong = sheet ? sheet->I_Length * FDpi : 0;
        const double expectedShort = sheet ? sheet->I_Width * FDpi : 0;
        if (!sheet || expectedLong == 0 || expectedShort == 0) {
            // No sheet or no resolution: forget the size, size the markers by the image.
            FDrawingSize.clear();
            drawingSizeIndex = -1;
            FCircleSize = circleSizeForImage(longSide);
        } else {
            FDrawingSize = sheet->Letter;
            const double dW = std::fabs(expectedLong - longSide) * 100 / expectedLong;
            const double dH = std::fabs(expectedShort - shortSide) * 100 / expectedShort;
            deviation = qMax(dW, dH);
            // a quarter of a percent of the sheet's long side
            FCircleSize = qvxgeo::roundToEven(sheet->I_Length * FDpi * 0.25 / 100);
        }
    }
    std::optional<QString> message;
    if (deviation > 1)
        message = CalibrationText::sizeDeviation(deviation, FDrawingSize, locale);
    SetCalibrationFactorAuto(sheets);
    return message;
}

std::optional<QString> TPlanCalibration::restorePlanSetting(const TStoredPlanSetting &stored, QSize imageSize,
                                                            const QList<TPlanSize> &sheets, const QLocale &locale)
{
    const int zoom = qvxgeo::roundToEven(stored.ScreenScale);
    setZoom(zoom > 0 ? zoom : kDefaultZoom);
    FDpi = stored.Dpi < 1 ? 0 : stored.Dpi;
    FResized = stored.Resized != 0;
    std::optional<QString> message;
    if (FResized) {
        drawingSizeIndex = -1;
        drawingScaleIndex = -1;
    } else {
        message = chooseDrawingSize(stored.DrawingSize, imageSize, sheets, locale);
        chooseDrawingScale(stored.DrawingScale, sheets);
    }
    // After the size, whose choice cancels any calibration.
    if (stored.Calibrated != 0) {
        FCalibrationFactorX = stored.CalibrationFactorX.value_or(0);
        FCalibrationFactorY = stored.CalibrationFactorY.value_or(0);
        FCalibrationFactorXY = stored.CalibrationFactorXY.value_or(0);
        FCalibratedX = FCalibrationFactorX != 0;
        FCalibratedY = FCalibrationFactorY != 0;
        if (FCalibratedX && FCalibratedY) {
            FUseCalibration = true;
            indicator = TCalibrationIndicator::Calibrated;
        }
    }
    return message;
}

TStoredPlanSetting TPlanCalibration::storedPlanSetting() const
{
    TStoredPlanSetting s;
    s.ScreenScale = zoomPercent;
    const bool both = FCalibratedX && FCalibratedY;
    s.Calibrated = both ? 1 : 0;
    if (both) {
        s.CalibrationFactorX = FCalibrationFactorX;
        s.CalibrationFactorY = FCalibrationFactorY;
        s.CalibrationFactorXY = FCalibrationFactorXY;
    }
    s.DrawingScale = drawingScaleIndex;
    s.DrawingSize = drawingSizeIndex;
    s.Dpi = FDpi;
    s.Resized = FResized ? 1 : 0;
    return s;
}
