/*
 * Converts plan pixels into real lengths from one calibration state, which is set either by two
 * measured runs or automatically from sheet size, scale and Dpi. It also builds the user-facing
 * texts and the ribbon indicator's look. For manual runs, calibrationRun reads a typed answer into
 * a proposed factor without changing anything, and confirmCalibrationRun commits it and moves on
 * to the other axis. Once both axes are confirmed, FUseCalibration makes the measured factors win
 * over FCalibrationFactorAuto. Choosing a size, a scale or a Dpi each ends by recomputing the
 * automatic factor. restorePlanSetting and storedPlanSetting carry the state to and from a stored
 * plan row.
 */
#include "Calibration.h"

#include "Measure.h"
#include "RoundToEven_p.h"

#include <cmath>

namespace
{

// Fixed and shortest forms carry no thousands separators.
QLocale plainLocale(const QLocale &locale)
{
    // The copy leaves the caller's locale untouched, and OR-ing in the option keeps every other
    // number option it had.
    QLocale l = locale;
    l.setNumberOptions(l.numberOptions() | QLocale::OmitGroupSeparator);
    return l;
}

QLocale groupedLocale(const QLocale &locale)
{
    QLocale l = locale;
    // Clearing the flag restores separators, so in an English locale a deviation of 1234.5 reads
    // "1,234.50".
    l.setNumberOptions(l.numberOptions() & ~QLocale::NumberOptions(QLocale::OmitGroupSeparator));
    return l;
}

} // namespace

QString CalibrationText::confirmation(bool axisX, double length, const QLocale &locale)
{
    // With axisX true and a length of 10.5, an English locale gives "Calibrated 'X' Scale result:
    // 10.500. Is this correct ?".
    return QStringLiteral("Calibrated '%1' Scale result: ").arg(axisX ? QLatin1Char('X') : QLatin1Char('Y')) +
           plainLocale(locale).toString(length, 'f', 3) + QStringLiteral(". Is this correct ?");
}

QString CalibrationText::differentialWarning(double differential, double tolerance, const QLocale &locale)
{
    const QLocale l = plainLocale(locale);
    // The differential always shows two decimals, while the tolerance uses its shortest form, so 2
    // reads "2" and 2.5 reads "2.5"; "\r\r" separates the paragraphs.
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
    // Unlike the two texts above, this one keeps thousands separators in the percentage.
    return QStringLiteral("The size of this drawing differs by up to ") +
           groupedLocale(locale).toString(deviation, 'f', 2) + QStringLiteral("% from the ") + letter +
           QStringLiteral(" size expected.") + QStringLiteral("\r\r") +
           QStringLiteral("If this percentage is significant, you should [Calibrate] the plan for measurement "
                          "accuracy.");
}

QString lengthUnitName(TLengthUnit unit)
{
    switch (unit) {
    case TLengthUnit::Metre:
        return QStringLiteral("metres");
    case TLengthUnit::Foot:
        return QStringLiteral("feet");
    case TLengthUnit::Unknown:
        break;
    }
    // Unknown gives an empty name, which errorText and indicatorLook take to mean there is no unit
    // to mention.
    return QString();
}

std::optional<TLengthUnit> lengthUnitOfWord(const QString &word)
{
    static const QStringList metres = {QStringLiteral("m"),      QStringLiteral("metre"), QStringLiteral("metres"),
                                       QStringLiteral("meter"),  QStringLiteral("meters"), QStringLiteral("mtr"),
                                       QStringLiteral("mtrs")};
    static const QStringList feet = {QStringLiteral("ft"), QStringLiteral("foot"), QStringLiteral("feet"),
                                     QStringLiteral("'"), QString(QChar(0x2032))};
    // Matching ignores case and surrounding spaces, and one trailing dot is dropped so "m." and
    // "Ft." are found. Empty text, or a lone ".", matches neither list.
    QString w = word.trimmed().toLower();
    if (w.endsWith(QLatin1Char('.')))
        w.chop(1);
    if (metres.contains(w))
        return TLengthUnit::Metre;
    if (feet.contains(w))
        return TLengthUnit::Foot;
    return std::nullopt;
}

TTypedLength readTypedLength(const QString &text, const QLocale &locale)
{
    TTypedLength r;
    // "1,5" must not quietly become 15 where the comma groups thousands.
    QLocale reader = locale;
    // Without this option, "1,5" in a locale whose comma groups thousands could read as 15.
    reader.setNumberOptions(reader.numberOptions() | QLocale::RejectGroupSeparator);
    const QString t = text.trimmed();
    // The number is the longest start of the text that reads as one; the rest is its unit.
    qsizetype split = t.size();
    // The prefix shrinks one character at a time from the whole text. For "10.5 m" the whole text
    // fails, and at split 5 "10.5" parses, so the value is 10.5 and "m" is left. A prefix that
    // parses but is infinite or NaN is passed over.
    while (split > 0) {
        bool ok = false;
        const double v = reader.toDouble(t.left(split).trimmed(), &ok);
        if (ok && std::isfinite(v)) {
            r.number = true;
            r.value = v;
            break;
        }
        --split;
    }
    // No prefix parsed, so the result reports no number and keeps its default value.
    if (!r.number)
        return r;
    r.unitWord = t.mid(split).trimmed();
    // Only a word may follow the number ("1,5" where the comma groups thousands is no number).
    if (!r.unitWord.isEmpty()) {
        const QChar first = r.unitWord.at(0);
        // For "1,5" in an English locale only "1" parses, leaving ",5", whose comma is refused
        // here. An apostrophe or U+2032 may lead because they are feet marks.
        if (!first.isLetter() && first != QLatin1Char('\'') && first != QChar(0x2032)) {
            r.number = false;
            return r;
        }
    }
    // An unrecognised word keeps its text but leaves the unit at its default; calibrationRun
    // decides whether to refuse it.
    if (const std::optional<TLengthUnit> unit = lengthUnitOfWord(r.unitWord))
        r.unit = *unit;
    return r;
}

int drawingSizeOfImage(QSize image, int dpi, const QList<TPlanSize> &sheets)
{
    // Returns -1 for a non-positive Dpi, an empty image, or when no listed sheet is within 1%.
    if (dpi <= 0 || image.isEmpty())
        return -1;
    const double longSide = qMax(image.width(), image.height());
    const double shortSide = qMin(image.width(), image.height());
    int best = -1;
    double bestDeviation = 1; // percent, as the size check allows
    for (int i = 0; i < drawingSizes().size(); ++i) {
        const QString text = drawingSizes().at(i);
        const std::optional<TPlanSize> sheet = findPlanSize(sheets, sheetFamily(text), sheetLetter(text));
        if (!sheet || sheet->I_Length <= 0 || sheet->I_Width <= 0)
            continue;
        const double el = sheet->I_Length * dpi, es = sheet->I_Width * dpi;
        // The long side is compared with the sheet length and the short side with its width, so
        // orientation does not matter. With a 16.54 × 11.69 sheet at 100 dpi (1654 × 1169) and a
        // 1660 × 1170 image, the deviations are 0.36% and 0.09%, so 0.36 is taken.
        const double deviation = qMax(std::fabs(el - longSide) * 100 / el, std::fabs(es - shortSide) * 100 / es);
        // Using <= means a later entry wins an exact tie.
        if (deviation <= bestDeviation) {
            bestDeviation = deviation;
            best = i;
        }
    }
    return best;
}

TIndicatorLook indicatorLook(TCalibrationIndicator state)
{
    switch (state) {
    case TCalibrationIndicator::Calibrating:
        // Yellow text cannot be read on the light ribbon: dark text on a yellow field instead.
        return {QStringLiteral("Calibrating..."), QColor(Qt::black), true, true, QColor(255, 214, 0), QString()};
    case TCalibrationIndicator::Calibrated:
        return {QStringLiteral("Calibrated"), QColor(0, 100, 0), false, false, QColor(), QString()}; // a green that reads on light grey
    case TCalibrationIndicator::UnCalibrated:
        break;
    }
    return {QStringLiteral("Un-Calibrated"), QColor(200, 0, 0), true, true, QColor(), QString()}; // a red that reads on light grey
}

TIndicatorLook indicatorLook(const TPlanCalibration &cal)
{
    const QColor amber(255, 214, 0);
    // This starts from the look of the stored state and then refines it in order: measuring,
    // measured runs, automatic factor, missing Dpi, then hints.
    TIndicatorLook look = indicatorLook(cal.indicator);
    look.visible = true; // it says how the plan stands, whatever that is
    const QString size = drawingSizeText(cal.drawingSizeIndex);
    const QString scale = cal.drawingScaleIndex >= 0 && cal.drawingScaleIndex < drawingScales().size()
                              ? drawingScales().at(cal.drawingScaleIndex).text
                              : QString();
    const QString unit = lengthUnitName(cal.planUnit());
    // If neither axis flag is set while calibrating, only the base "Calibrating..." look is
    // returned.
    if (cal.indicator == TCalibrationIndicator::Calibrating) {
        if (cal.FCalibratingX) {
            look.text += QStringLiteral("\nhorizontal run");
            look.toolTip = QStringLiteral("Measure a horizontal run of known length on the plan");
        } else if (cal.FCalibratingY) {
            look.text += QStringLiteral("\nvertical run");
            look.toolTip = QStringLiteral("Measure a vertical run of known length on the plan");
        }
        return look;
    }
    if (cal.FUseCalibration) {
        // The look is rebuilt as Calibrated whatever cal.indicator says, so visible has to be
        // forced again on the replaced value.
        look = indicatorLook(TCalibrationIndicator::Calibrated);
        look.visible = true;
        look.text += QStringLiteral("\nby measured runs");
        look.toolTip = QStringLiteral("Calibrated by a measured horizontal and vertical run") +
                       (cal.FCalibrationUnit != TLengthUnit::Unknown
                            ? QStringLiteral(", lengths in ") + lengthUnitName(cal.FCalibrationUnit)
                            : QString());
        return look;
    }
    if (cal.FCalibrationFactorAuto != 0) {
        look = indicatorLook(TCalibrationIndicator::Calibrated);
        look.visible = true;
        look.text += QStringLiteral("\n") + size + QStringLiteral(" at ") + scale;
        look.toolTip = QStringLiteral("Calibrated by sheet size %1, scale %2 and %3 dpi")
                           .arg(size, scale)
                           .arg(cal.FDpi) +
                       (unit.isEmpty() ? QString() : QStringLiteral(", lengths in ") + unit);
        return look;
    }
    // A size and scale are chosen but the factor is 0 only for want of a Dpi, so an amber field
    // asks for that number.
    if (!size.isEmpty() && !scale.isEmpty() && cal.FDpi <= 0) {
        // Not Un-Calibrated: one number is missing, and the user is told which.
        look.text = QStringLiteral("Set Dpi\n") + size + QStringLiteral(" at ") + scale;
        look.colour = QColor(Qt::black);
        look.bold = true;
        look.background = amber;
        look.toolTip = QStringLiteral("Set the plan's Dpi to measure by sheet size and scale");
        return look;
    }
    // A resized plan is never asked for a Size, since its tooltip sends the user to measuring
    // instead.
    if (!size.isEmpty() && scale.isEmpty())
        look.text += QStringLiteral("\nchoose a Scale");
    else if (size.isEmpty() && !scale.isEmpty() && !cal.FResized)
        look.text += QStringLiteral("\nchoose a Size");
    look.toolTip = cal.FResized ? QStringLiteral("Calibrate the plan by measuring: it was reduced at import")
                                : QStringLiteral("Calibrate the plan, or choose its Size and Scale");
    return look;
}

double calibrationDifferential(double x, double y)
{
    // The result is the signed percentage by which the larger factor exceeds the smaller. x = 110
    // and y = 100 give 10, x = 100 and y = 110 give -10, and equal factors give 0.
    if (x > y)
        return x * 100 / y - 100;
    if (x < y)
        return 100 - y * 100 / x;
    return 0;
}

QString TCalibrationRun::errorText() const
{
    switch (result) {
    case Result::InvalidEntry: {
        QString text = CalibrationText::InvalidEntry + QStringLiteral("\r\r") + CalibrationText::LengthHint;
        const QString unit = lengthUnitName(planUnit);
        // When the plan's unit is known the hint names it, for example metres with "10.5 m".
        // Otherwise, a refused word earns the note that only m or ft may follow.
        if (!unit.isEmpty())
            text += QStringLiteral("\rThis plan measures in %1: \"10.5 %2\" is taken as 10.5.")
                        .arg(unit, planUnit == TLengthUnit::Metre ? QStringLiteral("m") : QStringLiteral("ft"));
        else if (!refusedWord.isEmpty())
            text += QStringLiteral("\rOnly m or ft may follow the number; lengths are never converted.");
        return text;
    }
    case Result::UnableToFactor:
        return CalibrationText::UnableToFactor;
    // Confirm and NotArmed have no error, so both give an empty string.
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
    // Every setting returns to its default except the tolerance, which is carried across the
    // reset.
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
        // Angles from 0 to 23 use X and from 67 to 90 use Y, with both ends inclusive; between
        // them the mean XY factor is used. Any angle outside 0..90 leaves the length 0.
        if (angle >= 0 && angle <= 23)
            length = perHundred(FCalibrationFactorX);
        else if (angle >= 67 && angle <= 90)
            length = perHundred(FCalibrationFactorY);
        else if (angle > 23 && angle < 67)
            length = perHundred(FCalibrationFactorXY);
    } else {
        // Without manual calibration the automatic factor multiplies the pixels directly; with a
        // factor of 0 the length is 0.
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
    // Lines can be drawn while calibrating, so the runs themselves can be measured before any
    // factor exists.
    return FCalibrationFactorAuto != 0 || isCalibrating() || (FCalibratedX && FCalibratedY);
}

TLengthUnit TPlanCalibration::planUnit() const
{
    // The sheet family takes precedence: ISO means metres and Arch or ANSI mean feet. Any other
    // size falls back to the unit typed during calibration.
    const QString family = sheetFamily(drawingSizeText(drawingSizeIndex));
    if (family == QLatin1String("ISO"))
        return TLengthUnit::Metre;
    if (family == QLatin1String("Arch") || family == QLatin1String("ANSI"))
        return TLengthUnit::Foot;
    return FCalibrationUnit;
}

void TPlanCalibration::startCalibration()
{
    // Both measuring flags are left false here; which axis is measured is set apart from this,
    // through StartCalibrationX or StartCalibrationY.
    FCalibrationUnit = TLengthUnit::Unknown;
    FCalibratingX = FCalibratedX = false;
    FCalibratingY = FCalibratedY = false;
    FCalibrationFactorX = FCalibrationFactorY = 0;
    indicator = TCalibrationIndicator::Calibrating;
}

QString TPlanCalibration::calibrationInputTitle() const
{
    // Any state without FCalibratingX is given the Y title.
    return FCalibratingX ? CalibrationText::TitleX : CalibrationText::TitleY;
}

TCalibrationRun TPlanCalibration::calibrationRun(double pixels, const std::optional<QString> &answer,
                                                 const QLocale &locale) const
{
    TCalibrationRun run;
    run.axisX = FCalibratingX;
    // Outside calibration, only axisX is filled and the result keeps its default.
    if (!isCalibrating())
        return run;
    run.planUnit = planUnit();
    // A missing answer reads as no number and so becomes InvalidEntry, as does zero or a negative
    // length.
    const TTypedLength read = answer ? readTypedLength(*answer, locale) : TTypedLength();
    const double typed = read.value;
    if (!read.number || typed <= 0) {
        run.result = TCalibrationRun::Result::InvalidEntry;
        return run;
    }
    // A unit is only a label: one that is not the plan's cannot be taken as the number typed.
    if (!read.unitWord.isEmpty() &&
        (read.unit == TLengthUnit::Unknown || (run.planUnit != TLengthUnit::Unknown && read.unit != run.planUnit))) {
        run.result = TCalibrationRun::Result::InvalidEntry;
        run.refusedWord = read.unitWord;
        return run;
    }
    run.unit = read.unit;
    const double z = zoomFactor();
    // With 200 pixels at zoomFactor 2 and a typed 10, the factor is (200 × 100 / 10) / 2 = 1000.
    // Zero pixels or a zero zoom would make it 0 or infinite, which gives UnableToFactor.
    const double factor = (pixels * 100 / typed) / z;
    if (!(factor > 0) || !std::isfinite(factor)) {
        run.result = TCalibrationRun::Result::UnableToFactor;
        return run;
    }
    run.result = TCalibrationRun::Result::Confirm;
    run.factor = factor;
    // Using the same arithmetic as PixelsToLength, the length converts back to the typed value (10
    // in the example), which is shown for confirmation.
    run.length = (pixels / factor * 100) / z;
    return run;
}

TCalibrationStep TPlanCalibration::confirmCalibrationRun(const TCalibrationRun &run, const QLocale &locale)
{
    TCalibrationStep step;
    // Any run that is not ready to confirm changes nothing and yields an empty step.
    if (run.result != TCalibrationRun::Result::Confirm)
        return step;
    // An unlabelled run keeps the unit taken from an earlier run.
    if (run.unit != TLengthUnit::Unknown)
        FCalibrationUnit = run.unit;
    if (run.axisX) {
        FCalibratingX = false;
        FCalibratedX = true;
        FCalibrationFactorX = run.factor;
        // Either axis may come first; when the other is not yet done, it is started next and the
        // user is told.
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
        // X 1000 and Y 980 give XY 990 and a differential of 1000 × 100 / 980 - 100 ≈ 2.04%, which
        // warns only above FTolerance.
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
        // A missing size or sheet clears the factor, but an unknown family returns below and
        // leaves the previous factor as it was.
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
    // A non-finite result is stored as 0, which means no scale.
    FCalibrationFactorAuto = std::isfinite(factor) ? factor : 0;
}

void TPlanCalibration::setDpi(int dpi, const QList<TPlanSize> &sheets)
{
    FDpi = dpi;
    const QString text = drawingSizeText(drawingSizeIndex);
    if (!text.isEmpty() && dpi > 0) {
        if (const std::optional<TPlanSize> sheet = findPlanSize(sheets, sheetFamily(text), sheetLetter(text)))
            FCircleSize = qvxgeo::roundToEven(sheet->I_Length * FDpi * 0.25 / 100);
    }
    SetCalibrationFactorAuto(sheets);
}

void TPlanCalibration::chooseDrawingScale(int index, const QList<TPlanSize> &sheets)
{
    FDrawingScale = drawingScaleDenominator(index);
    // A denominator of 0 marks an invalid choice; the index becomes -1 and the automatic factor
    // then works out as 0.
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
    // Choosing a size always drops measured runs and the automatic factor before recomputing the
    // latter at the end.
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
        if (sheet && FDpi <= 0) {
            // The size stays chosen until a Dpi measures it; the markers go by the image meanwhile.
            FDrawingSize = sheet->Letter;
            FCircleSize = circleSizeForImage(longSide);
        } else if (!sheet || expectedLong == 0 || expectedShort == 0) {
            // No sheet: forget the size, size the markers by the image.
            FDrawingSize.clear();
            drawingSizeIndex = -1;
            FCircleSize = circleSizeForImage(longSide);
        } else {
            FDrawingSize = sheet->Letter;
            const double dW = std::fabs(expectedLong - longSide) * 100 / expectedLong;
            const double dH = std::fabs(expectedShort - shortSide) * 100 / expectedShort;
            // With an expected 1654 × 1169 and a 1700 × 1169 image, dW = 46 × 100 / 1654 ≈ 2.78,
            // so the message is produced. The deviation stays 0 while the Dpi is unknown.
            deviation = qMax(dW, dH);
            // a quarter of a percent of the sheet's long side
            FCircleSize = qvxgeo::roundToEven(sheet->I_Length * FDpi * 0.25 / 100);
        }
    }
    std::optional<QString> message;
    // A message is produced only above 1%; anything smaller is silent.
    if (deviation > 1)
        message = CalibrationText::sizeDeviation(deviation, FDrawingSize, locale);
    SetCalibrationFactorAuto(sheets);
    return message;
}

std::optional<QString> TPlanCalibration::restorePlanSetting(const TStoredPlanSetting &stored, QSize imageSize,
                                                            const QList<TPlanSize> &sheets, const QLocale &locale)
{
    // The stored zoom is rounded to even and replaced by the default when it is not positive; a
    // Dpi below 1 becomes 0.
    const int zoom = qvxgeo::roundToEven(stored.ScreenScale);
    setZoom(zoom > 0 ? zoom : kDefaultZoom);
    FDpi = stored.Dpi < 1 ? 0 : stored.Dpi;
    FResized = stored.Resized != 0;
    std::optional<QString> message;
    // A resized plan keeps no size or scale, and skips chooseDrawingSize, so it gets neither a
    // deviation message nor a recomputed automatic factor.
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
        // When one stored factor is missing or 0, the factors are still loaded but manual
        // calibration is not switched on.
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
    // The factors are written only when both axes are calibrated; otherwise the stored values keep
    // their defaults.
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
