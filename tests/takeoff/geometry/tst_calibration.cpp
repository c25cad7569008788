/*
 * Tests TPlanCalibration, which turns a run measured in view pixels into a length, together with
 * its text builders in CalibrationText, the sheet table from defaultPlanSizes and the calibration
 * indicator's look. A manual scale comes either from manual() or from the command flow, which the
 * tests call in order: startCalibration, StartCalibrationX or StartCalibrationY, calibrationRun,
 * then confirmCalibrationRun. An automatic scale comes from chooseDrawingSize and
 * chooseDrawingScale once a Dpi is set. Each data-driven slot gets its rows from the _data slot of
 * the same name. The zoom is 100 % unless a test sets it.
 */
#include "Calibration.h"

#include <Decimal.h>

#include <QTest>
#include <cmath>

// QFETCH and addColumn can only carry registered types, so the optional answer column in
// badEntries and the calibration column in runLength need these declarations.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(TPlanCalibration)

// A plan calibrated by hand, X and Y in image pixels per 100 units.
static TPlanCalibration manual(double x, double y, int zoom = 100)
{
    TPlanCalibration c;
    c.FCalibrationFactorX = x;
    c.FCalibrationFactorY = y;
    // The diagonal factor is set to the mean of the two axes, matching what a confirmed Y run
    // produces in calibrateBothAxes (2500 and 2400 give 2450).
    c.FCalibrationFactorXY = (x + y) / 2;
    // All three flags are set so the plan counts as fully calibrated; one axis alone does not
    // allow measuring (see canMeasureLines).
    c.FCalibratedX = c.FCalibratedY = c.FUseCalibration = true;
    c.indicator = TCalibrationIndicator::Calibrated;
    // The zoom is applied last; PixelsToLength scales view pixels back to image pixels by it.
    c.setZoom(zoom);
    return c;
}

// QTest runs each private slot as a test. An xxx_data slot fills the table that the slot xxx then
// reads row by row with QFETCH.
class TestCalibration : public QObject
{
    Q_OBJECT
private slots:
    void pixelsToLength_data();
    void pixelsToLength();
    void runLength_data();
    void runLength();
    void canMeasureLines_data();
    void canMeasureLines();
    void calibrateBothAxes();
    void calibrateYFirstArmsX();
    void refusedRunKeepsAxisArmed();
    void badEntries_data();
    void badEntries();
    void differential_data();
    void differential();
    void texts();
    void automaticFactor_data();
    void automaticFactor();
    void sizeCheck_data();
    void sizeCheck();
    void sizeCancelsManualScaleDoesNot();
    void restoreAndSave_data();
    void restoreAndSave();
    void initialise();
    void indicator();
    void sheetOfAPage_data();
    void sheetOfAPage();
    void indicatorReadable_data();
    void indicatorReadable();
};

void TestCalibration::pixelsToLength_data()
{
    QTest::addColumn<double>("angle");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<double>("expected");
    // X 100, Y 200, XY 150 image pixels per 100 units; a run of 300 view pixels.
    QTest::newRow("level uses X") << 0.0 << 100 << 300.0;
    // The band edges are inclusive: 23° still uses X and 67° already uses Y. Anything strictly
    // between them uses XY.
    QTest::newRow("exactly 23 uses X") << 23.0 << 100 << 300.0;
    QTest::newRow("23.5 uses XY") << 23.5 << 100 << 200.0;
    QTest::newRow("66.9 uses XY") << 66.9 << 100 << 200.0;
    QTest::newRow("exactly 67 uses Y") << 67.0 << 100 << 150.0;
    QTest::newRow("upright uses Y") << 90.0 << 100 << 150.0;
    // Angles outside 0 to 90 degrees fall in no band, so the length is 0 rather than a guess.
    QTest::newRow("beyond 90 gives nothing") << 90.5 << 100 << 0.0;
    QTest::newRow("negative gives nothing") << -1.0 << 100 << 0.0;
    // At 200 % the 300 view pixels are 150 image pixels, so 150 × 100 / 100 = 150.
    QTest::newRow("at 200 %") << 0.0 << 200 << 150.0;
    // At 50 % the 300 view pixels are 600 image pixels, and 67° uses Y: 600 × 100 / 200 = 300.
    QTest::newRow("at 50 %") << 67.0 << 50 << 300.0;
}

void TestCalibration::pixelsToLength()
{
    QFETCH(double, angle);
    QFETCH(int, zoom);
    QFETCH(double, expected);
    const TPlanCalibration c = manual(100, 200, zoom);
    QCOMPARE(c.PixelsToLength(300, angle), expected);
}

void TestCalibration::runLength_data()
{
    QTest::addColumn<TPlanCalibration>("calibration");
    QTest::addColumn<QPointF>("end"); // from (100, 100)
    QTest::addColumn<QString>("qty"); // as stored, 4 decimals
    // A default calibration with only an automatic factor, 0.01 units per image pixel; its copy
    // differs only in zoom.
    TPlanCalibration sheet;
    sheet.FCalibrationFactorAuto = 0.01;
    TPlanCalibration sheetZoomed = sheet;
    sheetZoomed.setZoom(200);
    // A segment snapped level is priced at its unsnapped 100.08 pixels, not at 100.
    QTest::newRow("X band, 2.3 deg") << manual(100, 200) << QPointF(200, 104) << "100.0800";
    // A diagonal of 150√2 ≈ 212.13 pixels at 45° uses XY: 212.13 × 100 / 150 ≈ 141.4214.
    QTest::newRow("XY band, 45 deg") << manual(100, 200) << QPointF(250, 250) << "141.4214";
    // 200 upright pixels use Y: 200 × 100 / 200 = 100.
    QTest::newRow("Y band, upright") << manual(100, 200) << QPointF(100, 300) << "100.0000";
    // The automatic factor ignores the angle: 100.08 × 0.01 = 1.0008, and at 200 % it is half of
    // that.
    QTest::newRow("automatic") << sheet << QPointF(200, 104) << "1.0008";
    QTest::newRow("automatic at 200 %") << sheetZoomed << QPointF(200, 104) << "0.5004";
    // A plan with neither a manual nor an automatic scale measures everything as zero.
    QTest::newRow("no scale") << TPlanCalibration() << QPointF(200, 104) << "0.0000";
}

void TestCalibration::runLength()
{
    QFETCH(TPlanCalibration, calibration);
    QFETCH(QPointF, end);
    QFETCH(QString, qty);
    // Decimal::fromDouble is compared as its string, so the check is on four stored decimals
    // rather than on exact floating-point equality.
    QCOMPARE(Decimal::fromDouble(calibration.runLength(QPointF(100, 100), end)).toString(), qty);
}

void TestCalibration::canMeasureLines_data()
{
    QTest::addColumn<double>("autoFactor");
    QTest::addColumn<bool>("calibratedX");
    QTest::addColumn<bool>("calibratedY");
    QTest::addColumn<bool>("armed");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<double>("length"); // of a level 1000-pixel run at 100 %
    QTest::newRow("no scale") << 0.0 << false << false << false << false << 0.0;
    QTest::newRow("one axis only") << 0.0 << true << false << false << false << 0.0;
    // The automatic factor alone allows measuring: 1000 × 0.004 = 4.
    QTest::newRow("automatic") << 0.004 << false << false << false << true << 4.0;
    // Both axes at 250 give 1000 × 100 / 250 = 400.
    QTest::newRow("both axes") << 0.0 << true << true << false << true << 400.0;
    // An awaited calibration run makes line tools allowed, so the run can be drawn, but it still
    // measures 0 because no axis is calibrated yet.
    QTest::newRow("calibration run awaited") << 0.0 << false << false << true << true << 0.0;
}

void TestCalibration::canMeasureLines()
{
    QFETCH(double, autoFactor);
    QFETCH(bool, calibratedX);
    QFETCH(bool, calibratedY);
    QFETCH(bool, armed);
    QFETCH(bool, allowed);
    QFETCH(double, length);
    TPlanCalibration c;
    c.FCalibrationFactorAuto = autoFactor;
    c.FCalibratedX = calibratedX;
    c.FCalibratedY = calibratedY;
    // FUseCalibration is tied to both axes here, as the command flow sets it, so the one-axis row
    // reaches canMeasureLines without it.
    c.FUseCalibration = calibratedX && calibratedY;
    c.FCalibrationFactorX = calibratedX ? 250 : 0;
    c.FCalibrationFactorY = calibratedY ? 250 : 0;
    // FCalibratingY stands for "a calibration run is awaited"; no factor is set by it.
    c.FCalibratingY = armed;
    QCOMPARE(c.canMeasureLines(), allowed);
    QCOMPARE(c.PixelsToLength(1000, 0), length);
}

void TestCalibration::calibrateBothAxes()
{
    const QLocale locale = QLocale::c();
    // A prior calibration at 1000 shows that startCalibration clears both factors and flags
    // instead of building on them.
    TPlanCalibration c = manual(1000, 1000); // an old calibration, replaced by the command
    c.FTolerance = 2;
    c.setZoom(200);
    // startCalibration only clears the old scale and shows Calibrating; an axis must still be
    // armed with StartCalibrationX or StartCalibrationY.
    c.startCalibration();
    QCOMPARE(c.indicator, TCalibrationIndicator::Calibrating);
    QVERIFY(!c.FCalibratedX && !c.FCalibratedY && c.FCalibrationFactorX == 0 && c.FCalibrationFactorY == 0);
    c.StartCalibrationX();
    QCOMPARE(c.calibrationInputTitle(), QString("Horizontal Calibration"));

    // 500 view pixels at 200 % entered as 10.
    const TCalibrationRun x = c.calibrationRun(500, QString("10"), locale);
    QCOMPARE(x.result, TCalibrationRun::Result::Confirm);
    QVERIFY(x.axisX);
    QCOMPARE(x.factor, 2500.0);
    QCOMPARE(x.length, 10.0);
    QCOMPARE(x.confirmationText(locale), QString("Calibrated 'X' Scale result: 10.000. Is this correct ?"));
    // Confirming an X run stores its factor, disarms X, arms Y and returns the Y start text as
    // information for the user.
    TCalibrationStep step = c.confirmCalibrationRun(x, locale);
    QCOMPARE(step.information, std::optional<QString>(CalibrationText::StartY));
    QVERIFY(!step.warning);
    QVERIFY(c.FCalibratedX && !c.FCalibratingX && c.FCalibratingY);
    QCOMPARE(c.FCalibrationFactorX, 2500.0);
    QCOMPARE(c.calibrationInputTitle(), QString("Vertical Calibration"));
    QCOMPARE(c.indicator, TCalibrationIndicator::Calibrating);

    // 480 view pixels at 200 % entered as 10: Y 2400, 4.17 % off X, over the tolerance of 2.
    const TCalibrationRun y = c.calibrationRun(480, QString("10"), locale);
    QVERIFY(!y.axisX);
    QCOMPARE(y.factor, 2400.0);
    QCOMPARE(y.confirmationText(locale), QString("Calibrated 'Y' Scale result: 10.000. Is this correct ?"));
    // Confirming the second axis completes the calibration even when it returns a warning; the
    // warning only informs.
    step = c.confirmCalibrationRun(y, locale);
    QVERIFY(!step.information);
    QCOMPARE(step.warning,
             std::optional<QString>(
                 "There is a differential of 4.17% between the X and Y scale results. This is greater than the 2% "
                 "Tolerance set in your Defaults.\r\rIf this differential is significant, then it would indicate "
                 "that the proportions of the plan may not be true  and you should be aware that diagonal "
                 "measurements taken may be less accurate than horizontal and vertical measurements."));
    // The calibration stands.
    QVERIFY(c.FUseCalibration && !c.isCalibrating());
    // XY is the mean of the two axes: (2500 + 2400) / 2.
    QCOMPARE(c.FCalibrationFactorXY, 2450.0);
    QCOMPARE(c.indicator, TCalibrationIndicator::Calibrated);
    QVERIFY(c.canMeasureLines());
}

void TestCalibration::calibrateYFirstArmsX()
{
    TPlanCalibration c;
    c.FTolerance = 5;
    c.startCalibration();
    c.StartCalibrationY();
    // With the zoom at 100 %, 240 pixels entered as 10 give a Y factor of 2400.
    const TCalibrationRun y = c.calibrationRun(240, QString("10"), QLocale::c());
    // Starting with Y arms X after the confirm. The scale is not in use until the second axis is
    // confirmed too.
    QCOMPARE(c.confirmCalibrationRun(y).information, std::optional<QString>(CalibrationText::StartX));
    QVERIFY(c.FCalibratingX && c.FCalibratedY && !c.FUseCalibration);
    // 250 pixels give an X factor of 2500, the same 4.17 % differential as above, but this time
    // within the tolerance of 5.
    const TCalibrationRun x = c.calibrationRun(250, QString("10"), QLocale::c());
    const TCalibrationStep step = c.confirmCalibrationRun(x);
    QVERIFY(!step.information && !step.warning); // 4.17 % is within 5
    QCOMPARE(c.FCalibrationFactorXY, 2450.0);
    QVERIFY(c.FUseCalibration);
}

void TestCalibration::refusedRunKeepsAxisArmed()
{
    TPlanCalibration c;
    c.startCalibration();
    c.StartCalibrationX();
    // The run is evaluated and answered Confirm, but confirmCalibrationRun is never called, as
    // when the user answers No.
    const TCalibrationRun run = c.calibrationRun(500, QString("10"), QLocale::c());
    QCOMPARE(run.result, TCalibrationRun::Result::Confirm);
    // Answered No: the window does not confirm; the same axis waits for another run.
    QVERIFY(c.FCalibratingX && !c.FCalibratedX && !c.FCalibratingY);
    QCOMPARE(c.FCalibrationFactorX, 0.0);
    // The same X axis takes the next run: 400 × 100 / 10 = 4000.
    QCOMPARE(c.calibrationRun(400, QString("10"), QLocale::c()).factor, 4000.0);
}

void TestCalibration::badEntries_data()
{
    QTest::addColumn<bool>("armed");
    QTest::addColumn<double>("pixels");
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("result");
    QTest::addColumn<double>("factor");
    using R = TCalibrationRun::Result;
    // A cancelled input dialog arrives as an empty optional and is treated like any other invalid
    // entry.
    QTest::newRow("cancelled") << true << 500.0 << std::optional<QString>() << "C" << int(R::InvalidEntry) << 0.0;
    QTest::newRow("empty") << true << 500.0 << std::optional<QString>("") << "C" << int(R::InvalidEntry) << 0.0;
    QTest::newRow("text") << true << 500.0 << std::optional<QString>("ten") << "C" << int(R::InvalidEntry) << 0.0;
    QTest::newRow("zero") << true << 500.0 << std::optional<QString>("0") << "C" << int(R::InvalidEntry) << 0.0;
    QTest::newRow("negative") << true << 500.0 << std::optional<QString>("-5") << "C" << int(R::InvalidEntry) << 0.0;
    // 1e400 overflows a double and is refused as an entry, not carried on as infinity.
    QTest::newRow("overflow") << true << 500.0 << std::optional<QString>("1e400") << "C" << int(R::InvalidEntry) << 0.0;
    // A comma where it groups thousands is refused rather than read as 15.
    QTest::newRow("grouped") << true << 500.0 << std::optional<QString>("1,5") << "en_GB" << int(R::InvalidEntry)
                             << 0.0;
    // The answer is parsed in the given locale: 12,5 in German is 12.5, and 500 × 100 / 12.5 =
    // 4000.
    QTest::newRow("decimal comma") << true << 500.0 << std::optional<QString>("12,5") << "de_DE" << int(R::Confirm)
                                   << 4000.0;
    QTest::newRow("blanks around") << true << 500.0 << std::optional<QString>(" 12.5 ") << "en_GB" << int(R::Confirm)
                                   << 4000.0;
    // With no run length the factor cannot be formed, which is reported separately from a bad
    // entry.
    QTest::newRow("no run") << true << 0.0 << std::optional<QString>("10") << "C" << int(R::UnableToFactor) << 0.0;
    // The length parses but is too small to give a usable factor, so it is reported as unable to
    // factor rather than as an invalid entry.
    QTest::newRow("tiny length") << true << 500.0 << std::optional<QString>("1e-320") << "C" << int(R::UnableToFactor)
                                 << 0.0;
    // Without an armed axis, calibrationRun refuses the run before reading the answer.
    QTest::newRow("not armed") << false << 500.0 << std::optional<QString>("10") << "C" << int(R::NotArmed) << 0.0;
    // A unit after the number is only a label of it.
    QTest::newRow("metres") << true << 500.0 << std::optional<QString>("10m") << "C" << int(R::Confirm) << 5000.0;
    QTest::newRow("decimal comma and feet")
        << true << 500.0 << std::optional<QString>("12,5 ft") << "de_DE" << int(R::Confirm) << 4000.0;
    QTest::newRow("exponent") << true << 500.0 << std::optional<QString>("1e1 m") << "C" << int(R::Confirm) << 5000.0;
    // Millimetres are refused rather than converted.
    QTest::newRow("millimetres") << true << 500.0 << std::optional<QString>("10 mm") << "C" << int(R::InvalidEntry)
                                 << 0.0;
    // Anything after the unit makes the whole entry invalid.
    QTest::newRow("two units") << true << 500.0 << std::optional<QString>("10 m 20") << "C" << int(R::InvalidEntry)
                               << 0.0;
    QTest::newRow("unit alone") << true << 500.0 << std::optional<QString>("m") << "C" << int(R::InvalidEntry) << 0.0;
}

void TestCalibration::badEntries()
{
    QFETCH(bool, armed);
    QFETCH(double, pixels);
    QFETCH(std::optional<QString>, answer);
    QFETCH(QString, locale);
    QFETCH(int, result);
    QFETCH(double, factor);
    TPlanCalibration c;
    // Only X is armed, so every Confirm row must end with FCalibratedX set after the confirm
    // below.
    c.FCalibratingX = armed;
    const TCalibrationRun run = c.calibrationRun(pixels, answer, QLocale(locale));
    QCOMPARE(int(run.result), result);
    QCOMPARE(run.factor, factor);
    // The expected error text is rebuilt here. The unit hint is added to the invalid-entry text
    // only when the answer starts with a digit and contains an m, which covers "10 mm" and "10 m
    // 20" but not "m" alone.
    const QString error = result == int(TCalibrationRun::Result::InvalidEntry)
                              ? "Please ensure you enter a valid entry\r\rType the measured length as a number, e.g. 10.5" +
                                    QString(answer && answer->contains(QLatin1Char('m')) && answer->at(0).isDigit()
                                                ? "\rOnly m or ft may follow the number; lengths are never converted."
                                                : "")
                          : result == int(TCalibrationRun::Result::UnableToFactor)
                              ? "Unable to factor. Please check you entered a valid entry"
                              : QString();
    QCOMPARE(run.errorText(), error);
    // A failed run changes nothing, even when "confirmed".
    const TPlanCalibration before = c;
    c.confirmCalibrationRun(run);
    // A confirm of a failed run leaves FCalibratedX as it was; only a Confirm result sets it.
    QCOMPARE(c.FCalibratedX, before.FCalibratedX || run.result == TCalibrationRun::Result::Confirm);
}

void TestCalibration::differential_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("tolerance");
    QTest::addColumn<QString>("shown"); // the differential as the warning shows it, empty for none
    // The differential is the difference over the smaller factor: 100 / 2400 ≈ 4.17. Here X is
    // above Y, so the sign is positive.
    QTest::newRow("X above Y") << 2500.0 << 2400.0 << 2.0 << "4.17";
    // With X below Y the sign turns negative. The warning still fires, so the tolerance is
    // compared with the size of the differential.
    QTest::newRow("X below Y") << 2400.0 << 2500.0 << 2.0 << "-4.17";
    QTest::newRow("equal") << 2500.0 << 2500.0 << 0.0 << "";
    QTest::newRow("within tolerance") << 2500.0 << 2400.0 << 4.5 << "";
    // 500 / 2000 is exactly 25 %. A differential equal to the tolerance gives no warning; only one
    // above it does.
    QTest::newRow("exactly the tolerance") << 2500.0 << 2000.0 << 25.0 << "";
}

void TestCalibration::differential()
{
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, tolerance);
    QFETCH(QString, shown);
    TPlanCalibration c;
    c.FTolerance = tolerance;
    // startCalibration is not called, so nothing is cleared first; arming X is enough for the
    // first run to be accepted.
    c.StartCalibrationX();
    // A length of 100 at 100 % zoom makes each factor equal to its pixel count, so the x and y
    // columns are the factors themselves.
    c.confirmCalibrationRun(c.calibrationRun(x, QString("100"), QLocale::c()));
    const TCalibrationStep step = c.confirmCalibrationRun(c.calibrationRun(y, QString("100"), QLocale::c()));
    QCOMPARE(c.FCalibrationFactorXY, (x + y) / 2);
    QCOMPARE(step.warning.has_value(), !shown.isEmpty());
    if (step.warning)
        QVERIFY(step.warning->startsWith("There is a differential of " + shown + "% between"));
}

void TestCalibration::texts()
{
    const QLocale german(QLocale::German, QLocale::Germany);
    // The confirmation shows three decimals with the locale's decimal separator.
    QCOMPARE(CalibrationText::confirmation(true, 1234.5, german),
             QString("Calibrated 'X' Scale result: 1234,500. Is this correct ?"));
    QCOMPARE(CalibrationText::confirmation(false, 1234.5, QLocale(QLocale::English, QLocale::UnitedKingdom)),
             QString("Calibrated 'Y' Scale result: 1234.500. Is this correct ?"));
    // The differential is shown with two decimals, while the tolerance is shown as it is set: 2.5
    // and 0,25 keep their own digits.
    QVERIFY(CalibrationText::differentialWarning(4.1666, 2.5, QLocale::c()).contains("than the 2.5% Tolerance"));
    QVERIFY(CalibrationText::differentialWarning(4.1666, 0.25, german).contains("4,17% between"));
    QVERIFY(CalibrationText::differentialWarning(4.1666, 0.25, german).contains("than the 0,25% Tolerance"));
    // The size message groups thousands.
    QCOMPARE(CalibrationText::sizeDeviation(5602.87995, "A4", QLocale::c()),
             QString("The size of this drawing differs by up to 5,602.88% from the A4 size expected.\r\r"
                     "If this percentage is significant, you should [Calibrate] the plan for measurement accuracy."));
    QVERIFY(CalibrationText::sizeDeviation(5602.87995, "A4", german).contains("up to 5.602,88% from"));
    // The prompt texts are compared exactly, as they stand.
    QCOMPARE(CalibrationText::StartX, QString("Horizontal Calibration: \rMeasure between 2 horizontal points of a "
                                              "know measurement on the drawing"));
    QCOMPARE(CalibrationText::StartY, QString("Vetical Calibration: \rMeasure between 2 vertical points of a know "
                                              "measurement on the drawing"));
    QCOMPARE(CalibrationText::InputPrompt, QString("Length of run in required unit of measure. (eg. Metres/Feet) ?"));
}

void TestCalibration::automaticFactor_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<double>("factor");
    QTest::addColumn<int>("circle");
    QTest::addColumn<QString>("run"); // a level 1000-pixel run at 100 %, 4 decimals
    // The factor is the sheet's length, 0.841, over its length in pixels, 33.11 × 300, times the
    // scale denominator 50. A level 1000-pixel run then measures 4.2334.
    QTest::newRow("ISO A1 1:50 300 dpi") << 1 << 4 << 300 << 0.841 / (33.11 * 300) * 50 << 25 << "4.2334";
    // For this scale the factor comes out in feet: 1/4 inch to the foot at 200 dpi gives 48 / 200
    // inch, 0.02 ft, per pixel.
    QTest::newRow("Arch D 1/4\"=1' 200 dpi") << 8 << 16 << 200 << 0.02 << 18 << "20.0000";
    QTest::newRow("ANSI B 1\"=10' 100 dpi") << 11 << 21 << 100 << 0.1 << 4 << "100.0000";
    QTest::newRow("ISO A4 1:1 72 dpi") << 4 << 12 << 72 << 0.297 / (11.69 * 72) << 2 << "0.3529";
    // An unchosen or unlisted scale gives no automatic factor, and both leave the scale index at
    // -1.
    QTest::newRow("no scale chosen") << 1 << -1 << 300 << 0.0 << 25 << "0.0000";
    QTest::newRow("unlisted scale") << 1 << 31 << 300 << 0.0 << 25 << "0.0000";
    // Without a resolution no factor is formed, even though both the size and the scale are
    // chosen.
    QTest::newRow("no resolution") << 1 << 4 << 0 << 0.0 << 25 << "0.0000";
    // With no size chosen the marker stays at its default of 10.
    QTest::newRow("no size") << -1 << 4 << 300 << 0.0 << 10 << "0.0000";
}

void TestCalibration::automaticFactor()
{
    QFETCH(int, size);
    QFETCH(int, scale);
    QFETCH(int, dpi);
    QFETCH(double, factor);
    QFETCH(int, circle);
    QFETCH(QString, run);
    // defaultPlanSizes is indexed by the same position that chooseDrawingSize takes, so each size
    // column names a row of it.
    const QList<TPlanSize> sheets = defaultPlanSizes();
    TPlanCalibration c;
    c.FDpi = dpi;
    // The image has the sheet's size at the resolution (or is 5000 pixels long with none).
    const auto sheet = findPlanSize(sheets, sheetFamily(drawingSizeText(size)), sheetLetter(drawingSizeText(size)));
    const QSize image =
        sheet && dpi ? QSize(qRound(sheet->I_Length * dpi), qRound(sheet->I_Width * dpi)) : QSize(5000, 3000);
    // The image is made to match the sheet, so the size check must return no message.
    QVERIFY(!c.chooseDrawingSize(size, image, sheets, QLocale::c()));
    // The scale is chosen after the size; the automatic factor needs both, plus the Dpi.
    c.chooseDrawingScale(scale, sheets);
    QCOMPARE(c.FCalibrationFactorAuto, factor);
    // The marker size follows the image. It is 10 with no size chosen, and 15 for the 5000 × 3000
    // image built when there is no resolution.
    QCOMPARE(c.FCircleSize, size < 0 ? 10 : dpi ? circle : 15);
    QCOMPARE(QString::number(c.PixelsToLength(1000, 0), 'f', 4), run);
    QCOMPARE(c.drawingScaleIndex, drawingScaleDenominator(scale) ? scale : -1);
    QCOMPARE(c.FDrawingScale, drawingScaleDenominator(scale));
}

void TestCalibration::sizeCheck_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QString>("message"); // empty for none
    QTest::addColumn<QString>("letter");
    QTest::addColumn<int>("sizeIndex");
    QTest::addColumn<int>("circle");
    const QString tail =
        "\r\rIf this percentage is significant, you should [Calibrate] the plan for measurement accuracy.";
    // A1 at 300 dpi is 9933 × 7017 pixels. The check accepts the image in either orientation.
    QTest::newRow("fits") << 1 << 300 << QSize(9933, 7017) << ""
                          << "A1" << 1 << 25;
    QTest::newRow("fits on its side") << 1 << 300 << QSize(7017, 9933) << ""
                                      << "A1" << 1 << 25;
    // 3278 against 3311 is about 1.0 % short and is still accepted.
    QTest::newRow("1 % is accepted") << 1 << 100 << QSize(3311 - 33, 2339) << ""
                                     << "A1" << 1 << 8;
    // 9000 against 9933 is (9933 − 9000) / 9933 ≈ 9.39 % short, so a message is returned; the size
    // is still chosen.
    QTest::newRow("short") << 1 << 300 << QSize(9000, 7017)
                           << "The size of this drawing differs by up to 9.39% from the A1 size expected." + tail
                           << "A1" << 1 << 25;
    // A4 at 300 dpi is 3507 long, and (200000 − 3507) / 3507 ≈ 5602.88 %.
    QTest::newRow("far too long") << 4 << 300 << QSize(200000, 2481)
                                  << "The size of this drawing differs by up to 5,602.88% from the A4 size expected." +
                                         tail
                                  << "A4" << 4 << 9;
    // Without a resolution the size stays chosen, unchecked, until a Dpi measures it, and the
    // markers follow the image meanwhile.
    QTest::newRow("no dpi") << 1 << 0 << QSize(3000, 5000) << ""
                            << "A1" << 1 << 15;
    QTest::newRow("no dpi, big image") << 1 << 0 << QSize(13000, 9000) << ""
                                       << "A1" << 1 << 35;
    // A negative index chooses no size: the letter stays empty, the index -1 and the marker 10,
    // whatever the image.
    QTest::newRow("empty box keeps the marker size") << -1 << 300 << QSize(20000, 9000) << ""
                                                     << "" << -1 << 10;
}

void TestCalibration::sizeCheck()
{
    QFETCH(int, size);
    QFETCH(int, dpi);
    QFETCH(QSize, image);
    QFETCH(QString, message);
    QFETCH(QString, letter);
    QFETCH(int, sizeIndex);
    QFETCH(int, circle);
    TPlanCalibration c;
    c.FDpi = dpi;
    const std::optional<QString> shown = c.chooseDrawingSize(size, image, defaultPlanSizes(), QLocale::c());
    // chooseDrawingSize returns the deviation message or nothing; the size is stored either way.
    QCOMPARE(shown.value_or(QString()), message);
    QCOMPARE(c.FDrawingSize, letter);
    QCOMPARE(c.drawingSizeIndex, sizeIndex);
    QCOMPARE(c.FCircleSize, circle);
}

void TestCalibration::sizeCancelsManualScaleDoesNot()
{
    const QList<TPlanSize> sheets = defaultPlanSizes();
    TPlanCalibration c = manual(2500, 2400);
    c.FDpi = 300;
    // Choosing a scale leaves a manual calibration in place.
    c.chooseDrawingScale(4, sheets);
    QVERIFY(c.FUseCalibration && c.FCalibratedX && c.FCalibratedY);
    QCOMPARE(c.FCalibrationFactorXY, 2450.0);

    // An armed axis is set as well, to show that choosing a size disarms the calibration as well
    // as clearing it.
    c.FCalibratingY = true;
    // Choosing a size drops the manual scale entirely: its factors, its flags and the indicator
    // state.
    c.chooseDrawingSize(1, QSize(9933, 7017), sheets, QLocale::c());
    QVERIFY(!c.FUseCalibration && !c.FCalibratedX && !c.FCalibratedY && !c.FCalibratingX && !c.FCalibratingY);
    QCOMPARE(c.FCalibrationFactorX + c.FCalibrationFactorY + c.FCalibrationFactorXY, 0.0);
    QCOMPARE(c.indicator, TCalibrationIndicator::UnCalibrated);
    // The size and the scale still chosen give the automatic factor.
    QCOMPARE(c.FCalibrationFactorAuto, 0.841 / (33.11 * 300) * 50);
    // With no manual scale, even a 45° run is priced by the automatic factor, not by the XY band.
    QCOMPARE(c.PixelsToLength(100, 45), 100 * c.FCalibrationFactorAuto);
}

void TestCalibration::restoreAndSave_data()
{
    QTest::addColumn<double>("screenScale");
    QTest::addColumn<int>("calibrated");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<int>("resized");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<bool>("useCalibration");
    QTest::addColumn<double>("autoFactor");
    QTest::addColumn<int>("circle");
    // The automatic factor expected for A1 at 1:50 and 300 dpi, as in automaticFactor.
    const double a1 = 0.841 / (33.11 * 300) * 50;
    // A stored ScreenScale of 150 becomes the zoom, and both stored axes make the scale usable
    // again.
    QTest::newRow("calibrated") << 150.0 << 1 << 2500.0 << 2400.0 << 0 << 300 << 150 << true << a1 << 25;
    // 99.5 rounds to a zoom of 100.
    QTest::newRow("sized only") << 99.5 << 0 << 0.0 << 0.0 << 0 << 300 << 100 << false << a1 << 25;
    // One stored axis marks X as calibrated, but without Y the scale is not used.
    QTest::newRow("one axis stored") << 100.0 << 1 << 2500.0 << 0.0 << 0 << 300 << 100 << false << a1 << 25;
    // A resized plan restores no size or scale, so there is no automatic factor and the marker
    // stays at 10.
    QTest::newRow("resized") << 100.0 << 1 << 2500.0 << 2400.0 << 1 << 300 << 100 << true << 0.0 << 10;
    QTest::newRow("no zoom stored") << 0.0 << 0 << 0.0 << 0.0 << 0 << 300 << 100 << false << a1 << 25;
    // 0.4 rounds to 0, which is treated like no stored zoom and restored as 100.
    QTest::newRow("zoom rounding to 0") << 0.4 << 0 << 0.0 << 0.0 << 0 << 300 << 100 << false << a1 << 25;
    // A negative Dpi is restored as 0, which leaves no automatic factor; the marker still follows
    // the image.
    QTest::newRow("negative dpi") << 100.0 << 0 << 0.0 << 0.0 << 0 << -3 << 100 << false << 0.0 << 25;
}

void TestCalibration::restoreAndSave()
{
    QFETCH(double, screenScale);
    QFETCH(int, calibrated);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(int, resized);
    QFETCH(int, dpi);
    QFETCH(int, zoom);
    QFETCH(bool, useCalibration);
    QFETCH(double, autoFactor);
    QFETCH(int, circle);
    TStoredPlanSetting stored;
    stored.ScreenScale = screenScale;
    stored.Calibrated = calibrated;
    stored.CalibrationFactorX = x;
    stored.CalibrationFactorY = y;
    stored.CalibrationFactorXY = (x + y) / 2;
    stored.DrawingSize = 1;  // ISO A1
    stored.DrawingScale = 4; // 1:50
    stored.Dpi = dpi;
    stored.Resized = resized;

    TPlanCalibration c;
    // InitialisePlanSetting is called first, since restorePlanSetting is tested on a plan starting
    // from its defaults.
    c.InitialisePlanSetting();
    // The image matches A1 at 300 dpi, so no size message is expected in any row.
    const auto message = c.restorePlanSetting(stored, QSize(9933, 7017), defaultPlanSizes(), QLocale::c());
    QVERIFY(!message);
    QCOMPARE(c.zoomPercent, zoom);
    QCOMPARE(c.FDpi, qMax(dpi, 0));
    QCOMPARE(c.FUseCalibration, useCalibration);
    QCOMPARE(c.indicator, useCalibration ? TCalibrationIndicator::Calibrated : TCalibrationIndicator::UnCalibrated);
    QCOMPARE(c.FCalibratedX, calibrated && x != 0);
    QCOMPARE(c.FCalibrationFactorAuto, autoFactor);
    QCOMPARE(c.FCircleSize, circle);
    // Size and scale can be changed only on a plan that is not resized.
    QCOMPARE(c.sizeAndScaleEnabled(), resized == 0);
    // A size stored without a Dpi stays, waiting for one.
    QCOMPARE(c.drawingSizeIndex, resized ? -1 : 1);
    // sizeAwaitsDpi is true exactly when a size is kept without a usable Dpi.
    QCOMPARE(c.sizeAwaitsDpi(), !resized && dpi <= 0);
    QCOMPARE(c.drawingScaleIndex, resized ? -1 : 4);

    // Saved again: the factors only when both axes are calibrated.
    const TStoredPlanSetting saved = c.storedPlanSetting();
    QCOMPARE(saved.ScreenScale, double(zoom));
    QCOMPARE(saved.Calibrated, useCalibration ? 1 : 0);
    QCOMPARE(saved.CalibrationFactorX.has_value(), useCalibration);
    if (useCalibration) {
        QCOMPARE(*saved.CalibrationFactorX, x);
        QCOMPARE(*saved.CalibrationFactorY, y);
        QCOMPARE(*saved.CalibrationFactorXY, (x + y) / 2);
    }
    // The indices are written back as restored, including -1 for a resized plan.
    QCOMPARE(saved.DrawingSize, c.drawingSizeIndex);
    QCOMPARE(saved.DrawingScale, c.drawingScaleIndex);
    QCOMPARE(saved.Dpi, c.FDpi);
    QCOMPARE(saved.Resized, resized);
}

void TestCalibration::initialise()
{
    TPlanCalibration c = manual(2500, 2400, 300);
    c.FTolerance = 2.5;
    c.FCalibrationFactorAuto = 0.1;
    c.FDrawingScale = 50;
    c.FDrawingSize = "A1";
    c.FDpi = 300;
    c.FResized = true;
    c.FCircleSize = 35;
    c.drawingSizeIndex = 1;
    c.drawingScaleIndex = 4;
    c.FCalibratingX = true;
    // Every plan setting returns to its default; the tolerance is the only field set above that is
    // kept.
    c.InitialisePlanSetting();
    QCOMPARE(c.zoomPercent, 100);
    QCOMPARE(c.FCircleSize, 10);
    QCOMPARE(c.drawingSizeIndex, -1);
    QCOMPARE(c.drawingScaleIndex, -1);
    QCOMPARE(c.FDrawingScale, 0);
    QVERIFY(c.FDrawingSize.isEmpty());
    QVERIFY(!c.FResized);
    QCOMPARE(c.FDpi, 0);
    QVERIFY(!c.FCalibratedX && !c.FCalibratedY && !c.FCalibratingX && !c.FCalibratingY && !c.FUseCalibration);
    QCOMPARE(c.FCalibrationFactorX + c.FCalibrationFactorY + c.FCalibrationFactorXY + c.FCalibrationFactorAuto, 0.0);
    QCOMPARE(c.indicator, TCalibrationIndicator::UnCalibrated);
    QCOMPARE(c.FTolerance, 2.5); // a plan default, not a plan setting

    // setZoom clamps the zoom to at least 1 %.
    c.setZoom(0);
    QCOMPARE(c.zoomPercent, 1);
    c.zoomPercent = 0; // set behind the box's back: still no division by zero
    c.FCalibrationFactorAuto = 0.5;
    // Even with zoomPercent at 0, PixelsToLength treats the zoom as 1 %: 10 view pixels are 1000
    // image pixels, and 1000 × 0.5 = 500.
    QCOMPARE(c.PixelsToLength(10, 0), 500.0);
}

void TestCalibration::indicator()
{
    const TIndicatorLook un = indicatorLook(TCalibrationIndicator::UnCalibrated);
    QCOMPARE(un.text, QString("Un-Calibrated"));
    QVERIFY(un.bold && un.visible);
    // Fully saturated red; the hue is 0.
    QCOMPARE(un.colour.hue(), 0); // red
    QCOMPARE(un.colour.saturation(), 255);
    const TIndicatorLook ing = indicatorLook(TCalibrationIndicator::Calibrating);
    QCOMPARE(ing.text, QString("Calibrating..."));
    QVERIFY(ing.bold && ing.visible);
    const TIndicatorLook done = indicatorLook(TCalibrationIndicator::Calibrated);
    QCOMPARE(done.text, QString("Calibrated"));
    // Once calibrated, the indicator is hidden and not bold.
    QVERIFY(!done.bold && !done.visible);
}

void TestCalibration::sheetOfAPage_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("size"); // position in the Size list
    // A PDF page of 2384 x 1684 points (841 x 594 mm) rendered at 300 dpi, rounded up.
    QTest::newRow("ISO A1 at 300 dpi") << QSize(9934, 7017) << 300 << 1;
    QTest::newRow("ISO A1 upright") << QSize(7017, 9934) << 300 << 1;
    QTest::newRow("ISO A0 at 150 dpi") << QSize(7022, 4967) << 150 << 0;
    QTest::newRow("ISO A4 at 200 dpi") << QSize(2339, 1654) << 200 << 4;
    QTest::newRow("Arch D at 100 dpi") << QSize(3600, 2400) << 100 << 8;
    QTest::newRow("ANSI A (letter) at 150 dpi") << QSize(1650, 1275) << 150 << 10;
    QTest::newRow("ANSI D at 200 dpi") << QSize(6800, 4400) << 200 << 13;
    // Both sides within 1 % of A1 still match.
    QTest::newRow("within 1 %") << QSize(9934 - 99, 7017 + 70) << 300 << 1;
    // 10133 against 9933 is about 2.0 % off, so no sheet matches.
    QTest::newRow("2 % off no sheet") << QSize(9934 + 199, 7017) << 300 << -1;
    QTest::newRow("square page") << QSize(3000, 3000) << 300 << -1;
    // With no resolution or an empty image no sheet can be matched, and -1 is returned.
    QTest::newRow("no resolution") << QSize(9934, 7017) << 0 << -1;
    QTest::newRow("empty image") << QSize() << 300 << -1;
}

// The sheet of a page rendered from its page box: both sides within the size check's 1 %.
void TestCalibration::sheetOfAPage()
{
    QFETCH(QSize, image);
    QFETCH(int, dpi);
    QFETCH(int, size);
    // drawingSizeOfImage returns a position in the list passed to it, or -1 when no sheet matches.
    QCOMPARE(drawingSizeOfImage(image, dpi, defaultPlanSizes()), size);
    if (size < 0)
        return;
    // Choosing it gives no size warning.
    TPlanCalibration c;
    c.FDpi = dpi;
    // A matched sheet must also pass chooseDrawingSize's own check, since both use the same 1 %
    // limit.
    QVERIFY(!c.chooseDrawingSize(size, image, defaultPlanSizes(), QLocale::c()));
    QCOMPARE(c.drawingSizeIndex, size);
}

void TestCalibration::indicatorReadable_data()
{
    QTest::addColumn<int>("state");
    // Only the visible states are listed; the Calibrated indicator is hidden.
    QTest::newRow("Un-Calibrated") << int(TCalibrationIndicator::UnCalibrated);
    QTest::newRow("Calibrating") << int(TCalibrationIndicator::Calibrating);
}

// A shown indicator can be read: its text stands out from what it is drawn on (its own field,
// else the light grey of the ribbon) by at least the 4.5:1 contrast asked of body text.
void TestCalibration::indicatorReadable()
{
    QFETCH(int, state);
    const TIndicatorLook look = indicatorLook(TCalibrationIndicator(state));
    QVERIFY(look.visible);
    // The sRGB relative luminance, built from the linearised red, green and blue channels with
    // their standard weights.
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    // An invalid background means the indicator draws no field of its own, so the ribbon's light
    // grey is used.
    const QColor field = look.background.isValid() ? look.background : QColor(0xef, 0xef, 0xef);
    const double a = luminance(look.colour), b = luminance(field);
    // The contrast ratio is the lighter luminance plus 0.05 over the darker plus 0.05, so it is at
    // least 1 whichever colour is darker.
    const double contrast = (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
    QVERIFY2(contrast >= 4.5, qPrintable(QString::number(contrast)));
}

// The tests need no windows, so a core application is enough to run them.
QTEST_GUILESS_MAIN(TestCalibration)
#include "tst_calibration.moc"
