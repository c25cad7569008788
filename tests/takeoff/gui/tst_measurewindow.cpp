/*
 * Drives the main takeoff window through Qt Test the way a user works it, with clicks, drags, key
 * presses and commands, to cover its measuring tools, calibration and plan settings. Before each
 * case, init empties the takeoff tables, sets the plan defaults, adds project P1, deletes the
 * program settings file and installs fresh scripted prompts. Most cases then call openWindow.
 * Answers for the boxes a step will raise are queued on m_prompts before that step. Afterwards the
 * case compares the boxes shown, the window's fields and the stored rows. The helpers in the
 * anonymous namespace turn query results into fixed four-decimal strings and measure how far apart
 * two colours stand for text.
 */
#include "CatalogueItemPicker.h"
#include "ColourBox.h"
#include "Db.h"
#include "DbGrid.h"
#include "DbLookupCombo.h"
#include "IniFile.h"
#include "Measuring.h"
#include "PlanView.h"
#include "Ribbon.h"
#include "TAssemblyDatabasePage.h"
#include "TTakeoffCatalogue.h"
#include "TakeoffFixture.h"
#include "TdmPlan.h"
#include "TfrmMain.h"
#include "VexaEditNum.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QtTest>

namespace
{

// The advice is compared word for word against the box shown when Area is chosen or a cut-out
// starts. Any change to the window's wording must be matched here, or areaAdvice, cutAreaCommand
// and the Area rows elsewhere fail.
const QString kAreaAdvice = QStringLiteral(
    "When plotting the lines of an Area object, be sure the lines of that area object do not intersect. Non of the "
    "lines of an area object should cross over. For example, do not draw a figure eight type shape, instead make two "
    "separate area objects. If they do intersect then the calculation of the area could be inaccurate.\r\rDo you "
    "wish to receive this message in the future?");

// Turns a stored number into a four-decimal string, so database values compare as text whatever
// the column's numeric type. For example, 350 becomes "350.0000", as the expected lists below
// show.
QString dec(const QVariant &v)
{
    return Decimal::fromVariant(v).toString(4);
}

// How much two colours stand apart for the eye, from 1:1 to 21:1.
double contrast(const QColor &a, const QColor &b)
{
    // Relative luminance: each channel is first linearised, then weighted, with green counting
    // most and blue least.
    const auto luminance = [](const QColor &c) {
        // Channels at or below 0.03928 scale linearly by 1/12.92. Above that a 2.4 power curve
        // applies, so a mid grey of 0.5 gives about 0.214.
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The 0.05 offset keeps the ratio finite for black. White on black gives (1 + 0.05) / (0 +
    // 0.05) = 21, and two equal colours give 1. The cases below require at least 4.5.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Runs the query and returns its first column row by row, each value through dec, with SQL NULL
// written as "null". An empty result gives an empty list, so comparing with a one-item list also
// checks that exactly one row came back.
QStringList column(const QString &sql)
{
    QStringList out;
    QSqlQuery q = Db::exec(sql);
    while (q.next())
        out << (q.value(0).isNull() ? QStringLiteral("null") : dec(q.value(0)));
    return out;
}

} // namespace

// The main window's measuring and calibration as a user works them: the tool buttons and the
// Insert fields, the plan's mouse, the Calibrate command with its boxes, the plan settings and
// the catalogue item the measures take.
class TestMeasureWindow : public QObject, public TakeoffWindowTest
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    // Each _data slot feeds the slot of the same name. Qt Test runs init and cleanup around every
    // data row, so each row starts from the same tables and an empty prompt script.
    void toolButtons_data();
    void toolButtons();
    void insertFields();
    void calibrationFirstRun_data();
    void calibrationFirstRun();
    void calibrationRunIsDrawn();
    void calibrationOfBothAxes();
    void calibrationUnitOfTheSheet_data();
    void calibrationUnitOfTheSheet();
    void indicatorSaysHowThePlanIsCalibrated_data();
    void indicatorSaysHowThePlanIsCalibrated();
    void sizeWaitsForDpi();
    void planSettings_data();
    void planSettings();
    void zoom_data();
    void zoom();
    void areaAdvice_data();
    void areaAdvice();
    void snapBox_data();
    void snapBox();
    void measuringWithTheButtons();
    void kitItemStoresItsComponents();
    void cutAreaCommand();
    void pathInProgressEndsWithItsSection_data();
    void pathInProgressEndsWithItsSection();
    void noMeasureWithoutAnItem_data();
    void noMeasureWithoutAnItem();
    void commandsWithoutAProject_data();
    void commandsWithoutAProject();

private:
    // At 100 % zoom one view pixel is one image pixel. The default 2000 × 1500 image therefore
    // covers the viewport area the cases press in.
    void openWindow(QSize image = QSize(2000, 1500));
    // Press and release with no move event between them. Where a case needs the run drawn during
    // the drag, it sends its own MouseMove to the viewport.
    void drag(QPoint from, QPoint to) { press(from), release(to); }
    // Clicks inside the button near its top-left corner. The click goes through the button's own
    // mouse handling and takes the focus, unlike calling click() on it.
    void clickButton(QAbstractButton *b) { QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4)); }
    // What the next measures are of: Use db Item unticked and a description typed.
    void describeItem(const QString &text = QStringLiteral("Cable run"))
    {
        // Unticks Use db Item only when it is ticked. An unconditional click would tick an
        // unticked box again.
        if (m_w->controls().cbDbItem->isChecked())
            m_w->controls().cbDbItem->click();
        m_w->controls().edDbItem->setText(text);
    }
    // The settings file the window reads and writes, under the environment's documents folder.
    // init deletes it so that no saved choice, such as the area advice, carries over between
    // cases.
    QString programIni() const { return m_env->documents() + QStringLiteral("/Tavrino/iSettings.ini"); }
};

void TestMeasureWindow::initTestCase()
{
    // The database is started once for all cases and stopped again in cleanupTestCase.
    startDatabase();
}

void TestMeasureWindow::init()
{
    // Every case starts from empty takeoff tables, so row counts and first-column lists compare
    // exactly.
    TakeoffFixture::emptyTakeoffTables();
    // Snap within 5 degrees and a 2 % scale tolerance. insertFields expects Snap ticked, and
    // calibrationOfBothAxes expects the tolerance warning for a 4.17 % difference.
    Db::exec(QStringLiteral("Update Defaults_Plan Set SNAP = 5, TOLERANCE = 2"));
    TakeoffFixture::addProjectP1(4);
    // Without the file, the area advice setting reads as not stored, so the advice shows on the
    // first Area click of a case.
    QFile::remove(programIni());
    // A fresh prompt script for each case, so answers one case left unused cannot answer boxes in
    // the next.
    m_prompts = std::make_unique<ScriptedPrompts>();
}

void TestMeasureWindow::cleanup()
{
    endCase();
}

void TestMeasureWindow::cleanupTestCase()
{
    stopDatabase();
}

// The window on project P1 with its plan showing an image of the given size, at 100 %.
void TestMeasureWindow::openWindow(QSize image)
{
    // The plan itself: a blank drawing, the plan's object number as stored.
    openProjectP1([this, image](int) {
        // The blank drawing is set inside the callback openProjectP1 runs while the project opens,
        // before the case takes over.
        m_w->pages().planView->setImage(TakeoffFixture::blankDrawing(image));
        m_w->FMultiLineObjCount = 4;
    });
    // A failed QVERIFY only returns from the function it is in. A failure inside openProjectP1 is
    // therefore checked here before going on.
    if (QTest::currentTestFailed())
        return;
    // The measuring tools are on this tab.
    m_w->ribbon()->setCurrentIndex(TfrmMain::tabPlanTakeoff);
    // The cases press at fixed view points several hundred pixels in. These bounds make sure the
    // viewport reaches that far, so the points land on the plan.
    QVERIFY(m_w->pages().planView->viewport()->width() > 700);
    QVERIFY(m_w->pages().planView->viewport()->height() > 500);
}

// --- Tools and fields ------------------------------------------------------------------------------

void TestMeasureWindow::toolButtons_data()
{
    // One row per tool button: its object name, caption and tooltip, each compared exactly.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    QTest::newRow("Line") << "rblinear"
                          << "Line"
                          << "Set measure to individual line. Left click, hold and drag cursor to end point, release "
                             "to finish.";
    QTest::newRow("Path") << "rbPath"
                          << "Path"
                          << "Set measure to a path of lines. Left click on each point - right click or Off to "
                             "finish measure";
    QTest::newRow("Count") << "rbCount"
                           << "Count"
                           << "Set measure to count items. Left click location of items";
    QTest::newRow("Drop") << "rbDrop"
                          << "Drop"
                          << "Set measure to count drops/rises. Left click location of items";
    QTest::newRow("Area") << "rbArea"
                          << "Area"
                          << "Set measure to a area. Left click on each point - right click or Off to finish "
                             "measure. DO NOT intersect lines on the same area";
    QTest::newRow("Off") << "rbOff"
                         << "Off"
                         << "End current measure and deselect measurement/takeoff";
}

void TestMeasureWindow::toolButtons()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, hint);
    openWindow();
    auto *b = m_w->findChild<QRadioButton *>(name);
    QVERIFY(b);
    QCOMPARE(b->text(), caption);
    QCOMPARE(b->toolTip(), hint);
    // Off at start and whenever a plan opens.
    QCOMPARE(b->isChecked(), name == QLatin1String("rbOff"));
    // Whichever button the row names, the measuring tool itself is Off after a plan opens.
    QCOMPARE(m_w->measuring()->tool(), TTool::Off);
}

void TestMeasureWindow::insertFields()
{
    // The Insert fields as they stand right after a plan opens: item, cost, fit, unit, drop, line
    // width, colour and snap.
    openWindow();
    const TfrmMain::TControls &c = m_w->controls();
    QCOMPARE(c.cbDbItem->text(), QStringLiteral("&Use db Item"));
    QVERIFY(c.cbDbItem->isChecked());
    QCOMPARE(c.cbDbItem->toolTip(), QStringLiteral("Pickup ''selected'' database item on entry"));
    QCOMPARE(c.edDbItem->text(), QStringLiteral("No database item selected"));
    QCOMPARE(c.edCost->Value(), 0.0);
    QCOMPARE(c.edCost->DecimalPlaces(), 4);
    QCOMPARE(c.edFit->Value(), 0.0);
    QCOMPARE(c.edFit->DecimalPlaces(), 4);
    QCOMPARE(c.edUOM->currentText(), QStringLiteral("Each"));
    QCOMPARE(c.edDrop->Value(), 1.0);
    QCOMPARE(c.edDrop->DecimalPlaces(), 3);
    QCOMPARE(c.edDrop->toolTip(), QStringLiteral("Set length of drop, depth/height for cubes"));
    QCOMPARE(c.edLineFill->Value(), 2.0);
    QCOMPARE(c.edLineFill->toolTip(), QStringLiteral("Set next line thickness"));
    QCOMPARE(c.cbColour->colour(), QColor(Qt::blue));
    QCOMPARE(c.cbColour->toolTip(), QStringLiteral("Set next object colour"));
    QCOMPARE(c.cbSnap->text(), QStringLiteral("S&nap"));
    QCOMPARE(c.cbSnap->toolTip(), QStringLiteral("Snap Horizontal and Vertical lines into place"));
    QVERIFY(c.cbSnap->isChecked()); // the defaults snap within 5 degrees
    // The stroke brush for the next object already carries the line fill width of 2 and the blue
    // of the colour box.
    QCOMPARE(m_w->FStrokeBrush.width(), 2);
    QCOMPARE(m_w->FStrokeBrush.color(), QColor(Qt::blue));
}

// --- Calibration -----------------------------------------------------------------------------------

void TestMeasureWindow::calibrationFirstRun_data()
{
    QTest::addColumn<QStringList>("typed"); // the answers to the length box in turn; "<cancel>" cancels it
    QTest::addColumn<int>("answer");        // -1: no question
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<double>("factorX");
    const QString confirm = QStringLiteral("Calibrated 'X' Scale result: 10.000. Is this correct ?");
    // A refused entry shows the invalid-entry text plus a line saying how to type it. The
    // millimetres row adds one more line to that.
    const QString refused = CalibrationText::InvalidEntry + QStringLiteral("\r\rType the measured length as a "
                                                                           "number, e.g. 10.5");
    // 500 view pixels at 200 % entered as 10: (500 x 100 / 10) / 2 = 2500.
    QTest::newRow("confirmed") << QStringList{"10"} << int(Prompts::Answer::Yes)
                               << QStringList{CalibrationText::StartX, confirm, CalibrationText::StartY} << 2500.0;
    // Answering No to the confirmation leaves the factor at 0. StartY never appears and X stays
    // the axis to measure.
    QTest::newRow("No keeps the axis armed")
        << QStringList{"10"} << int(Prompts::Answer::No) << QStringList{CalibrationText::StartX, confirm} << 0.0;
    // No sheet says which unit the plan measures in: metres or feet, named or not, are the number.
    QTest::newRow("a number and m") << QStringList{"10 m"} << int(Prompts::Answer::Yes)
                                    << QStringList{CalibrationText::StartX, confirm, CalibrationText::StartY} << 2500.0;
    QTest::newRow("a number and feet") << QStringList{" 10feet "} << int(Prompts::Answer::Yes)
                                       << QStringList{CalibrationText::StartX, confirm, CalibrationText::StartY}
                                       << 2500.0;
    // A refused entry does not end the run. The length box comes back for the same drag, so one
    // drag uses up several typed answers.
    QTest::newRow("not a number: typed again on the same run")
        << QStringList{"ten", "10"} << int(Prompts::Answer::Yes)
        << QStringList{CalibrationText::StartX, refused, confirm, CalibrationText::StartY} << 2500.0;
    QTest::newRow("no length: typed again") << QStringList{"0", "-3", "10"} << int(Prompts::Answer::Yes)
                                            << QStringList{CalibrationText::StartX, refused, refused, confirm,
                                                           CalibrationText::StartY}
                                            << 2500.0;
    // The millimetres refusal is followed by a cancel. No question is asked, so the answer is -1,
    // and the factor stays 0.
    QTest::newRow("millimetres are not taken as the number")
        << QStringList{"10 mm", "<cancel>"} << -1
        << QStringList{CalibrationText::StartX,
                       refused + "\rOnly m or ft may follow the number; lengths are never converted."}
        << 0.0;
    // Cancelling the first box leaves X uncalibrated and still armed for the next drag.
    QTest::newRow("cancelled: measured again") << QStringList{"<cancel>"} << -1
                                               << QStringList{CalibrationText::StartX} << 0.0;
}

void TestMeasureWindow::calibrationFirstRun()
{
    QFETCH(QStringList, typed);
    QFETCH(int, answer);
    QFETCH(QStringList, messages);
    QFETCH(double, factorX);
    openWindow();
    const TfrmMain::TControls &c = m_w->controls();
    // Zoom 200 %: the 500-pixel drag below covers 250 image pixels, which gives the 2500 in the
    // data rows.
    c.sbScale->setValue(200);
    // Calibrate switches to the Line tool and arms the X axis first.
    m_w->runCommand(m_w->actions().acCalibrate);
    QVERIFY(c.rblinear->isChecked());
    QCOMPARE(c.lblCalibration->text(), QStringLiteral("Calibrating...\nhorizontal run"));
    // Drawn on a field of its own, in a colour that reads on it.
    const QPalette look = c.lblCalibration->palette();
    QVERIFY(c.lblCalibration->autoFillBackground());
    // The pixel near the corner must be the label's own window colour. That shows the label paints
    // its own background rather than the parent's.
    QCOMPARE(c.lblCalibration->grab().toImage().pixelColor(3, 3), look.color(QPalette::Window));
    QVERIFY(contrast(look.color(QPalette::WindowText), look.color(QPalette::Window)) >= 4.5);
    QVERIFY(m_w->FCalibration.FCalibratingX);

    // All answers are queued before the drag, in the order the boxes will ask for them. "<cancel>"
    // becomes an empty optional, which the script treats as a cancelled box.
    for (const QString &t : typed)
        m_prompts->input(t == QLatin1String("<cancel>") ? std::optional<QString>() : std::optional<QString>(t));
    // Rows that expect no question leave the answer queue empty.
    if (answer >= 0)
        m_prompts->answer(Prompts::Answer(answer));
    // A level drag of 500 view pixels. Every box the row expects appears on its release.
    drag(QPoint(100, 200), QPoint(600, 200));
    QCOMPARE(m_prompts->messages(), messages);
    QStringList proposed; // what each length box offered: the refused entry, to be corrected
    for (const ScriptedPrompts::Shown &s : m_prompts->shown) {
        if (s.what != QLatin1String("input"))
            continue;
        // Every length box carries the X title and the same prompt, whether it is the first box or
        // a repeat after a refusal.
        QCOMPARE(s.caption, CalibrationText::TitleX);
        QCOMPARE(s.text, CalibrationText::InputPrompt);
        // The Shown record carries the text a length box proposed in file.fileName.
        proposed << s.file.fileName;
    }
    // The first box proposes nothing, and each later box proposes the entry just refused. For
    // "ten", "10" the proposals are therefore "" and "ten".
    QCOMPARE(proposed, QStringList{QString()} + QStringList(typed.mid(0, typed.size() - 1)));
    // Only a confirmed run stores its factor. No or a cancel leave it at 0, and FCalibratedX
    // follows whether the factor is set.
    QCOMPARE(m_w->FCalibration.FCalibrationFactorX, factorX);
    QCOMPARE(m_w->FCalibration.FCalibratedX, factorX > 0);
    // Unconfirmed, the same axis is measured again; confirmed, the other one is next.
    QCOMPARE(m_w->FCalibration.FCalibratingX, factorX == 0);
    QCOMPARE(m_w->FCalibration.FCalibratingY, factorX > 0);
    QCOMPARE(c.lblCalibration->text(), factorX > 0 ? QStringLiteral("Calibrating...\nvertical run")
                                                   : QStringLiteral("Calibrating...\nhorizontal run"));
    // The status bar says which run to measure next.
    QVERIFY2(m_w->statusBar()->currentMessage().startsWith(factorX > 0 ? QStringLiteral("Vertical calibration: ")
                                                                       : QStringLiteral("Horizontal calibration: ")),
             qPrintable(m_w->statusBar()->currentMessage()));
    // Calibration drags store no plan items, even when the Line tool is active.
    QCOMPARE(Db::scalar(QStringLiteral("Select Count(*) From PlanItem")).toInt(), 0);
}

// The run being measured is drawn from its first point to the cursor, stays drawn while its
// length is asked (also when it is asked again), and goes once it is answered.
void TestMeasureWindow::calibrationRunIsDrawn()
{
    openWindow();
    PlanView *view = m_w->pages().planView;
    m_w->runCommand(m_w->actions().acCalibrate);
    // Looks for the run's stroke: a pixel with red above 150, green below 80 and blue between 60
    // and 180. It checks the row through p and the rows one pixel above and below, so a line drawn
    // a pixel off still counts.
    const auto runAt = [view](QPoint p) {
        const QImage shot = view->viewport()->grab().toImage();
        for (int dy = -1; dy <= 1; ++dy) {
            const QColor c = shot.pixelColor(p + QPoint(0, dy));
            if (c.red() > 150 && c.green() < 80 && c.blue() > 60 && c.blue() < 180)
                return true;
        }
        return false;
    };
    // Before any press, nothing in that colour range is at x 250 on the blank drawing.
    QVERIFY(!runAt(QPoint(250, 200)));
    press(QPoint(100, 200));
    // A move with the left button held, sent straight to the viewport, draws the run from the
    // press point to x 400. The point at x 550 lies beyond its end.
    QMouseEvent move(QEvent::MouseMove, QPointF(400, 200), view->viewport()->mapToGlobal(QPointF(400, 200)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &move);
    QVERIFY(runAt(QPoint(250, 200)));
    QVERIFY(!runAt(QPoint(550, 200)));

    QStringList seen; // what was on the plan behind each box
    // As each box appears, records whether the run still shows at x 550, a point the release at x
    // 600 covers.
    m_prompts->onShow = [&](const ScriptedPrompts::Shown &s) {
        seen << s.what + (runAt(QPoint(550, 200)) ? QStringLiteral(": run shown") : QStringLiteral(": no run"));
    };
    // The first entry is refused and the second is taken with its metres unit, then confirmed.
    // That gives four boxes, followed by the vertical instruction.
    m_prompts->input(QStringLiteral("ten")).input(QStringLiteral("10 m")).answer(Prompts::Answer::Yes);
    release(QPoint(600, 200));
    m_prompts->onShow = nullptr;
    QCOMPARE(seen, (QStringList{"input: run shown", "message: run shown", "input: run shown", "message: run shown",
                                "message: no run"})); // the last is the vertical axis's instruction
    QVERIFY(!runAt(QPoint(250, 200)));
    // At 100 % zoom, the 500-pixel run entered as 10 gives 500 × 100 / 10 = 5000.
    QCOMPARE(m_w->FCalibration.FCalibrationFactorX, 5000.0);
    QVERIFY(m_w->FCalibration.FCalibratingY);
}

void TestMeasureWindow::calibrationOfBothAxes()
{
    openWindow();
    describeItem();
    const TfrmMain::TControls &c = m_w->controls();
    // Without any scale the Line tool does not measure.
    clickButton(c.rblinear);
    drag(QPoint(100, 200), QPoint(600, 200));
    // Only the refusal box appears. It is cleared so the later comparison starts with the
    // calibration boxes.
    QCOMPARE(m_prompts->messages(), QStringList{CalibrationText::LineRefused});
    m_prompts->clear();

    // Zoom 200 %, so view lengths are twice the image lengths used in the factors below.
    c.sbScale->setValue(200);
    m_w->runCommand(m_w->actions().acCalibrate);
    // Queued for the horizontal X run that follows.
    m_prompts->input(QStringLiteral("10")).answer(Prompts::Answer::Yes);
    drag(QPoint(100, 200), QPoint(600, 200));
    // Queued for the vertical Y run, which the press and release at x 700 measure.
    m_prompts->input(QStringLiteral("10")).answer(Prompts::Answer::Yes);
    // Once answered, the run is not shown as a line being measured behind the boxes that follow.
    QStringList previewBehind;
    m_prompts->onShow = [&](const ScriptedPrompts::Shown &s) {
        previewBehind << s.what + (m_w->measuring()->preview().visible ? QStringLiteral(": preview")
                                                                       : QStringLiteral(": none"));
    };
    // A vertical run from y 50 to y 530. The move in between would leave a preview if one were
    // kept behind the boxes.
    press(QPoint(700, 50));
    QMouseEvent move(QEvent::MouseMove, QPointF(700, 530), m_w->pages().planView->viewport()->mapToGlobal(QPointF(700, 530)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_w->pages().planView->viewport(), &move);
    release(QPoint(700, 530)); // 480 view pixels: Y = 2400
    m_prompts->onShow = nullptr;
    // Three boxes appear after the release, none with a preview: the Y length box, the Y
    // confirmation and the tolerance warning.
    QCOMPARE(previewBehind, (QStringList{"input: none", "message: none", "message: none"}));
    // (2500 − 2400) / 2400 = 4.17 %, above the tolerance of 2 set in init. The warning therefore
    // follows the Y confirmation.
    const QString warning = QStringLiteral(
        "There is a differential of 4.17% between the X and Y scale results. This is greater than the 2% Tolerance "
        "set in your Defaults.\r\rIf this differential is significant, then it would indicate that the proportions "
        "of the plan may not be true  and you should be aware that diagonal measurements taken may be less accurate "
        "than horizontal and vertical measurements.");
    QCOMPARE(m_prompts->messages(),
             (QStringList{CalibrationText::StartX, "Calibrated 'X' Scale result: 10.000. Is this correct ?",
                          CalibrationText::StartY, "Calibrated 'Y' Scale result: 10.000. Is this correct ?", warning}));
    // Shown counts input boxes too: StartX, the X input, the X confirmation and StartY come first,
    // so index 4 is the Y length box.
    QCOMPARE(m_prompts->shown.at(4).caption, CalibrationText::TitleY);
    QCOMPARE(m_prompts->shown.last().kind, Prompts::Kind::Warning);
    const TPlanCalibration &cal = m_w->FCalibration;
    QCOMPARE(cal.FCalibrationFactorX, 2500.0);
    QCOMPARE(cal.FCalibrationFactorY, 2400.0);
    // XY is the mean of the two axes: (2500 + 2400) / 2 = 2450.
    QCOMPARE(cal.FCalibrationFactorXY, 2450.0);
    QVERIFY(cal.FUseCalibration);
    // It says so, and stays.
    QCOMPARE(c.lblCalibration->text(), QStringLiteral("Calibrated\nby measured runs"));
    QVERIFY(!c.lblCalibration->isHidden());

    // The Line tool now measures in the typed unit: 500 view pixels at 200 % are 10.
    m_prompts->clear();
    drag(QPoint(100, 300), QPoint(600, 300));
    QVERIFY(m_prompts->messages().isEmpty());
    // 250 image pixels × 100 / 2500 = 10, stored with four decimals.
    QCOMPARE(column(QStringLiteral("Select Qty From PlanItemGroup")), QStringList{"10.0000"});
    Dataset &groups = m_w->dmPlan()->qryItemGroup;
    QVERIFY(groups.first());
    // The dataset shows the same quantity with three decimals.
    QCOMPARE(groups.displayText(QStringLiteral("QTY")), QStringLiteral("10.000"));

    // An area goes by the diagonal factor, XY = (2500 + 2400) / 2 = 2450: 490 x 250 view pixels at
    // 200 % are 245 x 125 = 30625 image pixels, and 30625 / 2450^2 x 100^2 = 51.0204..., kept to
    // three decimals: 51.020 square units (by X alone it would be 49.000, by Y alone 53.168).
    m_prompts->answer(Prompts::Answer::Yes);
    clickButton(c.rbArea);
    for (const QPoint &p : {QPoint(100, 100), QPoint(590, 100), QPoint(590, 350), QPoint(100, 350)})
        click(p);
    m_prompts->answer(Prompts::Answer::Yes);
    press(QPoint(650, 450), Qt::RightButton);
    release(QPoint(650, 450), Qt::RightButton);
    clickButton(c.rbOff);
    // ShapeType 2 marks areas. 51.0204 kept to three decimals reads 51.0200 with four.
    QCOMPARE(column(QStringLiteral("Select Qty From PlanItemGroup Where ShapeType = 2")), QStringList{"51.0200"});
}

void TestMeasureWindow::calibrationUnitOfTheSheet_data()
{
    QTest::addColumn<int>("size");        // position in the Size list, -1 for none
    QTest::addColumn<QString>("typedX");  // the X run's length, confirmed first ("" for none)
    QTest::addColumn<QString>("typed");   // the length typed for the next run
    QTest::addColumn<QString>("note");    // "" when taken, else the refusal's last line
    const QString metres = QStringLiteral("This plan measures in metres: \"10.5 m\" is taken as 10.5.");
    const QString feet = QStringLiteral("This plan measures in feet: \"10.5 ft\" is taken as 10.5.");
    // Size positions used here: 1 is the ISO A1 entry and 8 an Arch entry, as the other cases'
    // comments and texts give. 13 is the ANSI entry the row names.
    QTest::newRow("ISO sheet, metres") << 1 << "" << "10 m" << "";
    QTest::newRow("ISO sheet, Metres.") << 1 << "" << "10 Metres." << "";
    QTest::newRow("ISO sheet, feet refused") << 1 << "" << "10 ft" << metres;
    QTest::newRow("ISO sheet, millimetres refused") << 1 << "" << "10000 mm" << metres;
    QTest::newRow("Arch sheet, foot mark") << 8 << "" << "10'" << "";
    QTest::newRow("ANSI sheet, metres refused") << 13 << "" << "10 m" << feet;
    // Without a sheet, the first run's accepted unit becomes the plan's unit. A later bare number
    // is still taken as it is.
    QTest::newRow("no sheet: the second run in the first's unit") << -1 << "10 m" << "10 m" << "";
    QTest::newRow("no sheet: not in the other run's unit") << -1 << "10 m" << "10 ft" << metres;
    QTest::newRow("no sheet: a bare number after a unit") << -1 << "10 ft" << "10" << "";
}

// A unit after the number is taken only when it is the plan's own: lengths are never converted.
void TestMeasureWindow::calibrationUnitOfTheSheet()
{
    QFETCH(int, size);
    QFETCH(QString, typedX);
    QFETCH(QString, typed);
    QFETCH(QString, note);
    openWindow();
    const TfrmMain::TControls &c = m_w->controls();
    if (size >= 0) {
        // The Dpi is set first, so choosing a Size does not raise the Set Dpi box.
        c.sbDpi->setValue(300);
        c.edDrawingSize->setCurrentIndex(size);
        QCOMPARE(c.edDrawingSize->currentIndex(), size);
    }
    m_w->runCommand(m_w->actions().acCalibrate);
    if (!typedX.isEmpty()) {
        m_prompts->input(typedX).answer(Prompts::Answer::Yes);
        drag(QPoint(100, 200), QPoint(600, 200));
        QVERIFY(m_w->FCalibration.FCalibratedX);
    }
    // Drops the X run's boxes and any size box, so only the boxes of the next run are counted.
    m_prompts->clear();
    m_prompts->input(typed);
    // An accepted entry is answered No, so exactly one box shows: the confirmation. A refused
    // entry is followed by a cancel, so exactly one box shows: the refusal.
    if (note.isEmpty())
        m_prompts->answer(Prompts::Answer::No);
    else
        m_prompts->input(std::nullopt);
    // Once X is confirmed, Y is the armed axis, so the second run is vertical.
    if (typedX.isEmpty())
        drag(QPoint(100, 200), QPoint(600, 200));
    else
        drag(QPoint(700, 50), QPoint(700, 550));
    const QStringList shown = m_prompts->messages();
    QCOMPARE(shown.size(), 1);
    if (note.isEmpty()) {
        QVERIFY2(shown.first().endsWith(QStringLiteral("Scale result: 10.000. Is this correct ?")),
                 qPrintable(shown.first()));
    } else {
        QCOMPARE(shown.first(), CalibrationText::InvalidEntry +
                                    QStringLiteral("\r\rType the measured length as a number, e.g. 10.5\r") + note);
    }
}

// --- Size, Scale, Dpi, Zoom% -----------------------------------------------------------------------

void TestMeasureWindow::indicatorSaysHowThePlanIsCalibrated_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QString>("text");
    // Dpi 0 with neither Size nor Scale chosen.
    QTest::newRow("nothing chosen") << 0 << -1 << -1 << "Un-Calibrated";
    QTest::newRow("sheet size and scale") << 300 << 1 << 4 << "Calibrated\nISO A1 at 1:50";
    QTest::newRow("imperial sheet and scale") << 200 << 8 << 16 << "Calibrated\nArch D at 1/4\"=1'";
    // Sheet and scale without a Dpi: the indicator names the sheet and says what is still missing.
    QTest::newRow("size and scale without Dpi") << 0 << 1 << 4 << "Set Dpi\nISO A1 at 1:50";
    QTest::newRow("size without scale") << 300 << 1 << -1 << "Un-Calibrated\nchoose a Scale";
    QTest::newRow("scale without size") << 300 << -1 << 4 << "Un-Calibrated\nchoose a Size";
}

// The indicator says how the plan measures, or what it still needs, and stays shown.
void TestMeasureWindow::indicatorSaysHowThePlanIsCalibrated()
{
    QFETCH(int, dpi);
    QFETCH(int, size);
    QFETCH(int, scale);
    QFETCH(QString, text);
    openWindow(QSize(9933, 7017)); // ISO A1 at 300 dpi: no size warning
    // The Dpi, Size and Scale boxes are set with the Plan tab current.
    m_w->ribbon()->setCurrentIndex(TfrmMain::tabPlan);
    const TfrmMain::TControls &c = m_w->controls();
    c.sbDpi->setValue(dpi);
    if (size >= 0)
        c.edDrawingSize->setCurrentIndex(size);
    if (scale >= 0)
        c.edDrawingScale->setCurrentIndex(scale);
    m_prompts->clear();
    QCOMPARE(c.lblCalibration->text(), text);
    QVERIFY(c.lblCalibration->isVisible());
    QVERIFY(!c.lblCalibration->toolTip().isEmpty());
    const QPalette look = c.lblCalibration->palette();
    // Contrast is measured against the label's own background when it fills one, otherwise against
    // its parent's.
    const QColor background = c.lblCalibration->autoFillBackground() ? look.color(QPalette::Window)
                                                                     : c.lblCalibration->parentWidget()->palette().color(QPalette::Window);
    QVERIFY(contrast(look.color(QPalette::WindowText), background) >= 4.5);
    // Calibrated shows in green.
    const QColor ink = look.color(QPalette::WindowText);
    // Calibrated texts are drawn with more green than red. Every other text has at least as much
    // red as green.
    QCOMPARE(text.startsWith(QLatin1String("Calibrated")), ink.green() > ink.red());
}


void TestMeasureWindow::planSettings_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("size");  // position in the Size list
    QTest::addColumn<int>("scale"); // position in the Scale list
    QTest::addColumn<QSize>("image");
    QTest::addColumn<bool>("sizeMessage");
    QTest::addColumn<int>("sizeShown"); // the Size box afterwards
    QTest::addColumn<double>("factor");
    QTest::addColumn<int>("marker");
    QTest::addColumn<QString>("run"); // a level run of 500 image pixels
    // The run is 500 × factor: 500 × 0.841 × 50 / (33.11 × 300) = 2.1167. The 1000 × 700 image
    // differs from the sheet, so a size box shows.
    QTest::newRow("ISO A1 at 300 dpi, 1:50")
        << 300 << 1 << 4 << QSize(1000, 700) << true << 1 << 0.841 / (33.11 * 300) * 50 << 25 << "2.1167";
    // At 30 dpi the expected width is 33.11 × 30 = 993.3 pixels, which the 993-pixel image
    // matches, so no box. The run is ten times the 300 dpi run: 21.1668.
    QTest::newRow("ISO A1 at 30 dpi fits the sheet")
        << 30 << 1 << 4 << QSize(993, 702) << false << 1 << 0.841 / (33.11 * 30) * 50 << 2 << "21.1668";
    // A factor of 0.02 per image pixel: 500 × 0.02 = 10.0000.
    QTest::newRow("Arch D at 200 dpi, 1/4\"=1'")
        << 200 << 8 << 16 << QSize(720, 480) << true << 8 << 0.02 << 18 << "10.0000";
}

void TestMeasureWindow::planSettings()
{
    QFETCH(int, dpi);
    QFETCH(int, size);
    QFETCH(int, scale);
    QFETCH(QSize, image);
    QFETCH(bool, sizeMessage);
    QFETCH(int, sizeShown);
    QFETCH(double, factor);
    QFETCH(int, marker);
    QFETCH(QString, run);
    openWindow(image);
    m_w->ribbon()->setCurrentIndex(TfrmMain::tabPlan);
    const TfrmMain::TControls &c = m_w->controls();
    c.sbDpi->setValue(dpi);
    // The Dpi reaches the calibration as soon as the box changes.
    QCOMPARE(m_w->FCalibration.FDpi, dpi);
    c.edDrawingSize->setCurrentIndex(size);
    c.edDrawingScale->setCurrentIndex(scale);
    // A Size whose sheet differs from the image raises one box. The Size stays chosen either way.
    const QStringList shown = m_prompts->messages();
    QCOMPARE(shown.size(), sizeMessage ? 1 : 0);
    if (sizeMessage)
        QVERIFY2(shown.first().startsWith(QStringLiteral("The size of this drawing differs by up to ")),
                 qPrintable(shown.first()));
    QCOMPARE(c.edDrawingSize->currentIndex(), sizeShown);
    QCOMPARE(c.edDrawingScale->currentIndex(), scale);
    // The factor is compared to 1e-12 because it is a product of several divisions.
    QVERIFY(qAbs(m_w->FCalibration.FCalibrationFactorAuto - factor) < 1e-12);
    QCOMPARE(m_w->FCalibration.FCircleSize, marker);
    // After the Scale is chosen, the focus is in the zoom box sbScale.
    QCOMPARE(c.sbScale->hasFocus(), true);
    m_w->ribbon()->setCurrentIndex(TfrmMain::tabPlanTakeoff);

    // A count marker takes the size; a line the scale.
    clickButton(c.rbCount);
    // The stored width of the Count marker is the marker size these settings gave.
    click(QPoint(40, 40));
    QCOMPARE(Db::scalar(QStringLiteral("Select Width From PlanItem")).toInt(), marker);
    if (!run.isEmpty()) {
        describeItem();
        clickButton(c.rblinear);
        // A level 500-pixel line at 100 % zoom, stored as 500 × factor with four decimals.
        drag(QPoint(10, 100), QPoint(510, 100));
        QCOMPARE(column(QStringLiteral("Select Qty From PlanItem Where ShapeType = 0")), QStringList{run});
    }
}

// A Size chosen before the Dpi stays chosen and says what is missing; the Dpi completes it.
void TestMeasureWindow::sizeWaitsForDpi()
{
    // An image 5000 pixels wide with no Dpi set yet.
    openWindow(QSize(5000, 200));
    m_w->ribbon()->setCurrentIndex(TfrmMain::tabPlan);
    const TfrmMain::TControls &c = m_w->controls();
    c.edDrawingSize->setCurrentIndex(1); // ISO A1
    QCOMPARE(m_prompts->messages(),
             QStringList{"Set the plan's Dpi first: the Size is measured on the image in dots per inch, and the plan "
                         "has none.\r\rThe Size stays chosen, and the plan is calibrated by sheet size and scale as "
                         "soon as its Dpi and Scale are set."});
    QCOMPARE(c.edDrawingSize->currentIndex(), 1);
    QVERIFY(c.sbDpi->hasFocus());
    // Meanwhile the markers go by the image: 5000 pixels give 15.
    QCOMPARE(m_w->FCalibration.FCircleSize, 15);
    c.edDrawingScale->setCurrentIndex(4); // 1:50
    QCOMPARE(c.lblCalibration->text(), QStringLiteral("Set Dpi\nISO A1 at 1:50"));
    // No factor comes from the sheet until a Dpi is set.
    QCOMPARE(m_w->FCalibration.FCalibrationFactorAuto, 0.0);

    // Ctrl+A selects the box's text so the typed 300 replaces it.
    QTest::keyClick(c.sbDpi, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(c.sbDpi, QStringLiteral("300"));
    QCOMPARE(c.sbDpi->value(), 300);
    QCOMPARE(c.lblCalibration->text(), QStringLiteral("Calibrated\nISO A1 at 1:50"));
    // The same factor as the first planSettings row, now reached by setting the Dpi last.
    QVERIFY(qAbs(m_w->FCalibration.FCalibrationFactorAuto - 0.841 / (33.11 * 300) * 50) < 1e-12);
    QCOMPARE(m_w->FCalibration.FCircleSize, 25);
    // Setting the Dpi raises no further box; only the first one has shown.
    QCOMPARE(m_prompts->messages().size(), 1);

    m_w->ribbon()->setCurrentIndex(TfrmMain::tabPlanTakeoff);
    describeItem();
    clickButton(c.rblinear);
    drag(QPoint(10, 100), QPoint(510, 100));
    // The same 2.1167 as the first planSettings row: settings completed late measure the same as
    // settings made in order.
    QCOMPARE(column(QStringLiteral("Select Qty From PlanItem Where ShapeType = 0")), QStringList{"2.1167"});
}

void TestMeasureWindow::zoom_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("marker"); // a marker of 10 image pixels across, in view pixels
    // A typed zoom below 1 is raised to 1, and the 10-pixel marker shrinks to 1 view pixel.
    QTest::newRow("typed 0 becomes 1") << "box" << 0 << 1 << 1;
    QTest::newRow("typed negative becomes 1") << "box" << -5 << 1 << 1;
    QTest::newRow("typed 250") << "box" << 250 << 250 << 25;
    // The arrows step the zoom box by 25 from 100, giving 125 and 75. The markers are 12.5 and 7.5
    // rounded half to even: 12 and 8.
    QTest::newRow("arrow up steps 25") << "arrow" << 1 << 125 << 12;
    QTest::newRow("arrow down steps 25") << "arrow" << -1 << 75 << 8;
    // Each wheel notch of 120 changes the zoom by 1 %: 120 gives 101 and −240 gives 98. The
    // markers, 10.1 and 9.8, both round to 10.
    QTest::newRow("wheel up 1") << "wheel" << 120 << 101 << 10;
    QTest::newRow("wheel down 2") << "wheel" << -240 << 98 << 10;
}

void TestMeasureWindow::zoom()
{
    QFETCH(QString, how);
    QFETCH(int, value);
    QFETCH(int, zoom);
    QFETCH(int, marker);
    openWindow();
    const TfrmMain::TControls &c = m_w->controls();
    PlanView *view = m_w->pages().planView;
    clickButton(c.rbCount);
    click(QPoint(50, 50)); // a marker to follow the zoom
    if (how == QLatin1String("box")) {
        c.sbScale->setValue(value);
    } else if (how == QLatin1String("arrow")) {
        // stepBy moves the box as its arrow buttons do, with value as the number of steps.
        c.sbScale->stepBy(value);
    } else {
        const QPoint at(200, 200);
        // A vertical wheel event sent straight to the viewport at (200, 200), with no button or
        // modifier held.
        QWheelEvent e(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, value), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view->viewport(), &e);
    }
    // Whichever of the three ways changed it, the zoom box, the view, the calibration and the
    // screen scale must all agree.
    QCOMPARE(c.sbScale->value(), zoom);
    QCOMPARE(view->zoomPercent(), zoom);
    QCOMPARE(m_w->FCalibration.zoomPercent, zoom);
    QCOMPARE(int(m_w->FScreen.Scale), zoom);
    QVERIFY(view->objects().FCircles.Last());
    QCOMPARE(view->objects().FCircles.Last()->Width(), marker);
}

// --- Choosing tools --------------------------------------------------------------------------------

void TestMeasureWindow::areaAdvice_data()
{
    QTest::addColumn<bool>("again");
    QTest::newRow("Yes keeps the advice") << true;
    QTest::newRow("No ends it") << false;
}

void TestMeasureWindow::areaAdvice()
{
    QFETCH(bool, again);
    openWindow();
    describeItem();
    const TfrmMain::TControls &c = m_w->controls();
    // Queued before the click, because the advice shows as soon as Area is chosen.
    m_prompts->answer(again ? Prompts::Answer::Yes : Prompts::Answer::No);
    clickButton(c.rbArea);
    QCOMPARE(m_prompts->messages(), QStringList{kAreaAdvice});
    QCOMPARE(m_prompts->shown.last().kind, Prompts::Kind::Information);
    QCOMPARE(m_prompts->shown.last().buttons, Prompts::Buttons::YesNo);
    QCOMPARE(m_w->FShowAreaInformation, again);
    // Yes leaves the setting unwritten, so the reader's fallback "missing" comes back. No writes
    // False under Default.
    QCOMPARE(
        IniFile(programIni())
            .readString(QStringLiteral("Default"), QStringLiteral("ShowAreaInformation"), QStringLiteral("missing")),
        again ? QStringLiteral("missing") : QStringLiteral("False"));
    // Not again in this run, whether the area is finished or Area chosen anew.
    for (int i = 0; i < 2; ++i) {
        for (const QPoint &p : {QPoint(100, 100), QPoint(200, 100), QPoint(200, 200)})
            click(p);
        clickButton(c.rbOff);
        clickButton(c.rbArea);
    }
    QCOMPARE(m_prompts->messages(), QStringList{kAreaAdvice});
    // A new window (the next run) reads the setting back, and gives the advice once more after Yes.
    m_w.reset();
    m_prompts->clear();
    openWindow();
    QCOMPARE(m_w->FShowAreaInformation, again);
    // After Yes the advice shows again and needs another answer. After No nothing is asked.
    if (again)
        m_prompts->answer(Prompts::Answer::Yes);
    clickButton(m_w->controls().rbArea);
    QCOMPARE(m_prompts->messages(), again ? QStringList{kAreaAdvice} : QStringList());
}

void TestMeasureWindow::snapBox_data()
{
    QTest::addColumn<int>("snap");
    QTest::addColumn<bool>("message");
    QTest::newRow("no snap angle set") << 0 << true;
    QTest::newRow("snap angle set") << 5 << false;
}

void TestMeasureWindow::snapBox()
{
    QFETCH(int, snap);
    QFETCH(bool, message);
    // Overrides the SNAP of 5 set in init for this row.
    Db::exec(QStringLiteral("Update Defaults_Plan Set SNAP = :S"), {{QStringLiteral("S"), snap}});
    openWindow();
    QCheckBox *box = m_w->controls().cbSnap;
    const bool before = box->isChecked();
    QCOMPARE(before, snap > 0);
    clickButton(box);
    QCOMPARE(m_prompts->messages(),
             message ? QStringList{QStringLiteral("To use this option, you need to set the angle to snap within on "
                                                  "the defaults form - which has not been set as yet")}
                     : QStringList());
    QCOMPARE(box->isChecked(), !before); // the box keeps the click
    // Line, Count, Drop and Off tick it again when snapping was on at the start.
    clickButton(m_w->controls().rbCount);
    QCOMPARE(box->isChecked(), snap > 0 ? true : !before);
}

// The tools as the user works them: buttons clicked (taking the focus), the plan clicked.
void TestMeasureWindow::pathInProgressEndsWithItsSection_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("another section") << "section";
    QTest::newRow("project closed") << "close";
}

void TestMeasureWindow::pathInProgressEndsWithItsSection()
{
    QFETCH(QString, change);
    // Adds a second section, Walls, to the latest plan. It differs from the section the window
    // opens on.
    Db::exec(QStringLiteral("Insert Into PlanSection (Project, PlanID, Description) Select 'P1', Max(ID), 'Walls' "
                            "From Plans"));
    const int walls = Db::scalar(QStringLiteral("Select ID From PlanSection Where Description = 'Walls'")).toInt();
    openWindow();
    const TfrmMain::TControls &c = m_w->controls();
    TPlanCalibration &cal = m_w->FCalibration;
    // Factors of 100 give one unit per image pixel at 100 % zoom.
    cal.FCalibrationFactorX = cal.FCalibrationFactorY = cal.FCalibrationFactorXY = 100;
    cal.FCalibratedX = cal.FCalibratedY = cal.FUseCalibration = true;
    const int first = m_w->dmPlan()->FPlanSectionID;
    QVERIFY(first != walls);
    describeItem();
    // Three points give 200 + 150 = 350 units, and the path is left open.
    clickButton(c.rbPath);
    click(QPoint(100, 100));
    click(QPoint(300, 100));
    click(QPoint(300, 250));
    // The path is still being drawn when its section goes away.
    if (change == QLatin1String("section")) {
        // Sets the key and emits closeUp, as picking a section from the list does.
        c.dbluSection->setKeyValue(walls);
        emit c.dbluSection->closeUp();
        QCOMPARE(m_w->dmPlan()->FPlanSectionID, walls);
    } else {
        m_w->CloseAllFiles();
    }
    // The open path is stored under the section it was drawn in, with its 350 units, and nothing
    // goes to Walls.
    QCOMPARE(column(QStringLiteral("Select Qty From PlanItemGroup Where SectionID = %1").arg(first)),
             QStringList{"350.0000"});
    QCOMPARE(Db::scalar(QStringLiteral("Select Count(*) From PlanItemGroup Where SectionID = %1").arg(walls)).toInt(),
             0);
}

void TestMeasureWindow::measuringWithTheButtons()
{
    openWindow();
    const TfrmMain::TControls &c = m_w->controls();
    // Calibrated by hand: one unit per image pixel.
    TPlanCalibration &cal = m_w->FCalibration;
    cal.FCalibrationFactorX = cal.FCalibrationFactorY = cal.FCalibrationFactorXY = 100;
    cal.FCalibratedX = cal.FCalibratedY = cal.FUseCalibration = true;
    c.cbDbItem->click(); // no catalogue item: the default descriptions
    QVERIFY(!c.cbDbItem->isChecked());
    // Line width 5 for the next objects; checked later as StrokeBrushThickness.
    c.edLineFill->setText(QStringLiteral("5"));
    c.cbColour->setColour(Qt::red);
    // Emitted as when the user picks a colour, so the window takes red for the next objects.
    emit c.cbColour->colourChosen(QColor(Qt::red));

    clickButton(c.rbPath);
    QCOMPARE(m_w->FMultiLineObjCount, 0); // numbered by the database with its first segment
    click(QPoint(100, 100));
    click(QPoint(300, 100));
    click(QPoint(300, 250));
    const int path = m_w->FMultiLineObjCount;
    QVERIFY(path > 0);
    // The next segment starts from the last click.
    QCOMPARE(m_w->FStartPoint, QPointF(300, 250));
    // Moving to the Area button ends the path and starts an area.
    m_prompts->answer(Prompts::Answer::Yes);
    clickButton(c.rbArea);
    QCOMPARE(m_w->measuring()->tool(), TTool::Area);
    QCOMPARE(m_w->FMultiLineObjCount, 0);
    // Leaving the path for Area stores it: 200 + 150 = 350.
    QCOMPARE(column(QStringLiteral("Select Qty From PlanItemGroup Order By ID")), QStringList{"350.0000"});
    // A 100 × 100 square: 10000 square units.
    for (const QPoint &p : {QPoint(400, 100), QPoint(500, 100), QPoint(500, 200), QPoint(400, 200)})
        click(p);
    // A click on the selected Area button ends this area and starts another.
    m_prompts->answer(Prompts::Answer::Yes);
    const int area = m_w->FMultiLineObjCount;
    QVERIFY(area > path);
    clickButton(c.rbArea);
    QCOMPARE(m_w->FMultiLineObjCount, 0);
    QCOMPARE(m_w->measuring()->areaPoints().count(), 0);
    // A triangle with base 100 and height 50: 2500 square units.
    for (const QPoint &p : {QPoint(600, 100), QPoint(700, 100), QPoint(700, 150)})
        click(p);
    QVERIFY(m_w->FMultiLineObjCount > area);
    // A right press on the plan ends it and starts the next.
    m_prompts->answer(Prompts::Answer::Yes);
    press(QPoint(650, 450), Qt::RightButton);
    release(QPoint(650, 450), Qt::RightButton);
    QCOMPARE(m_w->FMultiLineObjCount, 0);
    QVERIFY(c.rbArea->isChecked());
    clickButton(c.rbOff);
    // Off ends the open area; the three objects are stored in the order drawn.
    QCOMPARE(column(QStringLiteral("Select Qty From PlanItemGroup Order By ID")),
             (QStringList{"350.0000", "10000.0000", "2500.0000"}));
    // Rows per object: 2 path segments, 4 square sides, 3 triangle sides.
    QCOMPARE(column(QStringLiteral("Select Count(*) From PlanItem Group By MultiLineID Order By MultiLineID")),
             (QStringList{"2.0000", "4.0000", "3.0000"}));
    QCOMPARE(column(QStringLiteral("Select Distinct StrokeBrushThickness From PlanItem")), QStringList{"5.0000"});
    // Red is stored with its red in the lowest byte, 0x0000FF.
    QCOMPARE(Db::scalar(QStringLiteral("Select Max(StrokeBrushColor) From PlanItem")).toInt(), 0x0000FF);
    // Without a catalogue item, descriptions are numbered by kind. Min picks Area_Item_ over
    // Path_Item_ alphabetically.
    QCOMPARE(Db::scalar(QStringLiteral("Select Min(Description) From PlanItemGroup")).toString().left(10),
             QStringLiteral("Area_Item_"));

    // The item grid shows the quantities with three decimals.
    Dataset &groups = m_w->dmPlan()->qryItemGroup;
    QStringList shown;
    for (bool ok = groups.first(); ok; ok = groups.next())
        shown << groups.displayText(QStringLiteral("QTY"));
    QCOMPARE(shown, (QStringList{"350.000", "10000.000", "2500.000"}));

    // Off: a press on a path segment selects the path's row; a right press deletes the path.
    groups.last();
    // (200, 100) lies on the path's first segment, from (100, 100) to (300, 100).
    press(QPoint(200, 100));
    release(QPoint(200, 100));
    QCOMPARE(groups.asDecimal(QStringLiteral("QTY")).toString(3), QStringLiteral("350.000"));
    m_prompts->answer(Prompts::Answer::Yes);
    // (300, 180) lies on the path's second segment, from (300, 100) to (300, 250). The queued Yes
    // confirms the delete.
    press(QPoint(300, 180), Qt::RightButton);
    release(QPoint(300, 180), Qt::RightButton);
    QCOMPARE(m_prompts->messages().last().left(17), QStringLiteral("Delete Path_Item_"));
    QCOMPARE(column(QStringLiteral("Select Qty From PlanItemGroup Order By ID")),
             (QStringList{"10000.0000", "2500.0000"}));
    // The dataset follows the delete: two rows are left.
    QCOMPARE(groups.recordCount(), 2);
}

void TestMeasureWindow::noMeasureWithoutAnItem_data()
{
    QTest::addColumn<bool>("useDbItem");
    QTest::addColumn<QString>("desc"); // what Desc holds
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("stored"); // the item's description; "" = refused
    const QString none = QStringLiteral("No database item selected");
    // With Use db Item ticked and nothing picked, Desc shows the placeholder and every line or
    // area click is refused.
    QTest::newRow("Use db Item, nothing picked: line") << true << none << "rbPath" << "";
    QTest::newRow("Use db Item, nothing picked: area") << true << none << "rbArea" << "";
    QTest::newRow("unticked, the placeholder left in Desc") << false << none << "rbPath" << "";
    QTest::newRow("unticked, a description typed") << false << "Conduit 20mm" << "rbPath" << "Conduit 20mm";
    // A marker never takes the placeholder: it is numbered.
    QTest::newRow("Use db Item, nothing picked: count") << true << none << "rbCount" << "Count_Item_";
}

// A measure that would be stored as "No database item selected", costing nothing, is refused
// with a box that says what to do; nothing is drawn or stored.
void TestMeasureWindow::noMeasureWithoutAnItem()
{
    QFETCH(bool, useDbItem);
    QFETCH(QString, desc);
    QFETCH(QString, tool);
    QFETCH(QString, stored);
    openWindow();
    const TfrmMain::TControls &c = m_w->controls();
    // Clicks only when the box differs from the row, so the click always lands on the wanted
    // state.
    if (c.cbDbItem->isChecked() != useDbItem)
        c.cbDbItem->click();
    c.edDbItem->setText(desc);
    // Yes answers the area advice, which comes before any refusal.
    if (tool == QLatin1String("rbArea"))
        m_prompts->answer(Prompts::Answer::Yes); // the area advice
    clickButton(m_w->findChild<QRadioButton *>(tool));
    // Cleared so that only boxes raised by the plan clicks are counted.
    m_prompts->clear();
    for (const QPoint &p : {QPoint(100, 100), QPoint(300, 100), QPoint(300, 250)})
        click(p);
    const int items = Db::scalar(QStringLiteral("Select Count(*) From PlanItem")).toInt();
    // Lines and circles in the view together: nothing may be drawn when the measure is refused.
    const int drawn = m_w->pages().planView->objects().FLines.Count() + m_w->pages().planView->objects().FCircles.Count();
    if (stored.isEmpty()) {
        // One refusal per click: three clicks give three boxes.
        QCOMPARE(m_prompts->messages().size(), 3);
        QCOMPARE(m_prompts->messages().first(),
                 QStringLiteral("Choose what you are measuring first: pick an item on the Parts or Assemblies page, or "
                                "untick Use db Item and type a description in Desc."));
        QCOMPARE(items, 0);
        QCOMPARE(drawn, 0);
    } else {
        QCOMPARE(m_prompts->messages(), QStringList());
        QVERIFY(items > 0);
        QVERIFY(drawn > 0);
        QVERIFY2(Db::scalar(QStringLiteral("Select Min(Description) From PlanItem")).toString().startsWith(stored),
                 qPrintable(stored));
    }
}

void TestMeasureWindow::kitItemStoresItsComponents()
{
    // Adds an assembly called Socket kit with two components and returns its ID.
    const int kit = TakeoffFixture::addSocketKit({2, 3, 0});
    openWindow();
    m_w->catalogue()->assemblyPage()->Search();
    // Picks the assembly as the selected item, the same way the picker does on the Assemblies
    // page.
    QVERIFY(m_w->catalogue()->picker().pickAssembly());
    QCOMPARE(m_w->FSelectedGrid, TSelectedGrid::Assembly);
    const TfrmMain::TControls &c = m_w->controls();
    // The drop length 2.5 becomes the PlanQty of each component row.
    c.edDrop->setText(QStringLiteral("2.5"));
    clickButton(c.rbDrop);
    // One Drop click stores one plan item for the kit.
    click(QPoint(80, 80));

    QCOMPARE(Db::scalar(QStringLiteral("Select Description From PlanItem")).toString(), QStringLiteral("Socket kit"));
    QCOMPARE(Db::scalar(QStringLiteral("Select Kit From PlanItem")).toInt(), 1);
    QCOMPARE(Db::scalar(QStringLiteral("Select KitID From PlanItemGroup")).toInt(), kit);
    const int item = Db::scalar(QStringLiteral("Select ID From PlanItem")).toInt();
    // Every component row is checked for the kit, the plan item and an object ID of 0.
    QSqlQuery q = Db::exec(QStringLiteral("Select UN, Qty, Fit, UOM, PlanQty, KitID, ItemID, ObjID From PlanAss "
                                          "Order By UN"));
    QStringList got;
    while (q.next()) {
        got << QStringLiteral("%1 %2 %3 %4 %5")
                   .arg(q.value(0).toString(), dec(q.value(1)), dec(q.value(2)), q.value(3).toString(),
                        dec(q.value(4)));
        QCOMPARE(q.value(5).toInt(), kit);
        QCOMPARE(q.value(6).toInt(), item);
        QCOMPARE(q.value(7).toInt(), 0);
    }
    // Quantities 2 and 3 come from the kit's components, ordered by UN. PlanQty is the typed drop,
    // 2.5.
    QCOMPARE(got, (QStringList{"K1 2.0000 0.2500 Each 2.5000", "K2 3.0000 0.2500 Metre 2.5000"}));
}

void TestMeasureWindow::cutAreaCommand()
{
    openWindow();
    const TfrmMain::TControls &c = m_w->controls();
    clickButton(c.rbCount);
    // A count marker, which is not an area.
    click(QPoint(80, 80));
    QVERIFY(m_w->dmPlan()->qryItemGroup.first());
    // Remove Area on a count refuses with the not-an-area text and leaves FRemoveArea at 0.
    m_w->runCommand(m_w->actions().miRemoveArea);
    QCOMPARE(m_prompts->messages(), QStringList{kNotAnAreaText});
    QCOMPARE(m_w->FRemoveArea, 0);

    // Turns the stored count into an area of 10.5 directly, then refreshes so the window's dataset
    // sees the change.
    Db::exec(QStringLiteral("Update PlanItemGroup Set ShapeType = 2, Qty = 10.5"));
    m_w->dmPlan()->qryItemGroup.refresh();
    m_prompts->clear();
    m_prompts->answer(Prompts::Answer::Yes);
    // Cut Area shows the area advice, arms the Area tool and keeps the parent's ID and quantity
    // for the cut-out.
    m_w->runCommand(m_w->actions().acCutArea);
    QCOMPARE(m_prompts->messages(), QStringList{kAreaAdvice});
    QVERIFY(c.rbArea->isChecked());
    QCOMPARE(m_w->FRemoveArea, 1);
    QCOMPARE(m_w->FRemoveArea_ParentID, m_w->dmPlan()->qryItemGroup.asInt(QStringLiteral("ID")));
    QCOMPARE(m_w->FRemoveArea_ParentQty.toString(4), QStringLiteral("10.5000"));
    // Another tool ends the cut-out.
    clickButton(c.rbCount);
    QCOMPARE(m_w->FRemoveArea, 0);
}

void TestMeasureWindow::commandsWithoutAProject_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("guarded");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("caption");
    QTest::newRow("Calibrate Plan") << "acCalibrate" << true << "[Open] or start a [New] project first"
                                    << "Calibrate Plan";
    QTest::newRow("Cut Area") << "acCutArea" << false << kNotAnAreaText << "&Cut Area";
    QTest::newRow("Remove Area within Selected Object")
        << "miRemoveArea" << false << kNotAnAreaText << "Remove Area within Selected Object";
}

void TestMeasureWindow::commandsWithoutAProject()
{
    QFETCH(QString, action);
    QFETCH(bool, guarded);
    QFETCH(QString, message);
    QFETCH(QString, caption);
    // A window with no project open, built outside openWindow.
    m_w = std::make_unique<TfrmMain>();
    auto *a = m_w->findChild<QAction *>(action);
    QVERIFY(a);
    QCOMPARE(a->text(), caption);
    // Only Calibrate is guarded. The two Area commands run and fall back to the not-an-area box.
    QCOMPARE(m_w->isGuarded(a), guarded);
    m_w->runCommand(a);
    QCOMPARE(m_prompts->messages(), QStringList{message});
    QCOMPARE(m_prompts->shown.last().kind, Prompts::Kind::Information);
    // Without a project, no command changes the calibration indicator or arms a cut-out.
    QCOMPARE(m_w->FCalibration.indicator, TCalibrationIndicator::UnCalibrated);
    QCOMPARE(m_w->FRemoveArea, 0);
}

// Creates the application and runs every private slot in order of declaration.
QTEST_MAIN(TestMeasureWindow)
#include "tst_measurewindow.moc"
