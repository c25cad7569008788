#include "CatalogueItemPicker.h"
#include "Db.h"
#include "Measuring.h"
#include "PlanView.h"
#include "Ribbon.h"
#include "TAssemblyDatabasePage.h"
#include "TTakeoffCatalogue.h"
#include "TakeoffFixture.h"
#include "TakeoffUndo.h"
#include "TdmPlan.h"
#include "TfrmDefault.h"
#include "TfrmMain.h"
#include "DbLookupCombo.h"
#include "IniFile.h"
#include "TPlanCommands.h"
#include "VexaEditNum.h"

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QSqlField>
#include <QSqlRecord>
#include <QStatusBar>
#include <QToolButton>
#include <QtTest>

namespace
{

// Every row of the section's take-off tables, every column, as text: two states are equal
// exactly when the database holds the same rows with the same values.
QStringList tableRows(const QString &table)
{
    QStringList out;
    QSqlQuery q = Db::exec(QStringLiteral("Select * From %1 Order By ID").arg(table));
    while (q.next()) {
        const QSqlRecord r = q.record();
        QStringList cells;
        for (int i = 0; i < r.count(); ++i) {
            const QVariant v = r.value(i);
            QString text = v.isNull() ? QStringLiteral("null")
                           : v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17)
                                                             : Decimal::plainText(v.toString());
            cells << r.fieldName(i) + QLatin1Char('=') + text;
        }
        out << table + QLatin1Char(':') + cells.join(QLatin1Char(','));
    }
    return out;
}

QStringList takeoffState()
{
    return tableRows(QStringLiteral("PlanItem")) + tableRows(QStringLiteral("PlanItemGroup")) +
           tableRows(QStringLiteral("PlanAss"));
}

// The same without the generated IDs, for a point stored again under a new ID (the default
// descriptions carry it too).
QStringList takeoffStateWithoutIds()
{
    QStringList out;
    static const QRegularExpression ids(QStringLiteral("(^|,|:)(ID|ITEMID|ITEMNO)=[^,]*"));
    static const QRegularExpression described(QStringLiteral("_Item_[0-9]+"));
    for (QString row : takeoffState())
        out << row.replace(ids, QStringLiteral("\\1")).replace(described, QStringLiteral("_Item_#"));
    return out;
}

QString groupQty(const QString &where = QStringLiteral("IsRemovedArea = 0"))
{
    return Decimal::fromVariant(Db::scalar(QStringLiteral("Select Max(Qty) From PlanItemGroup Where ") + where))
        .toString(4);
}

} // namespace

// Undo and redo, the keys while drawing, the preview with its running figure and the Fit
// zooms, driven through the real window and plan view with mouse events on a real database.
class TestTakeoffUndo : public QObject, public TakeoffWindowTest
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void fit_data();
    void fit();
    void ctrlWheel_data();
    void ctrlWheel();
    void previewFigureIsTheStoredQuantity_data();
    void previewFigureIsTheStoredQuantity();
    void previewSegmentIsTheStoredSegment();
    void previewSaysThePlansUnit_data();
    void previewSaysThePlansUnit();
    void previewTurnedOffInDefaultSettings();
    void undoRedoGiveBackTheRows_data();
    void undoRedoGiveBackTheRows();
    void undoOfACutOutGivesTheAreaBack();
    void kitRowsGoAndComeBackWithTheirItem_data();
    void kitRowsGoAndComeBackWithTheirItem();
    void backspaceTakesBackPoints_data();
    void backspaceTakesBackPoints();
    void escapeEndsTheObject();
    void stackBelongsToTheSection();
    void undoButtonsKeepTheirPlace();
    void otherSeatsWorkIsNeverUndone_data();
    void otherSeatsWorkIsNeverUndone();

private:
    void openWindow(QSize image = QSize(2000, 1500));
    void rightClick(QPoint at) { press(at, Qt::RightButton), release(at, Qt::RightButton); }
    void move(QPoint to, Qt::MouseButtons held = Qt::NoButton)
    {
        QMouseEvent e(QEvent::MouseMove, QPointF(to), viewport()->mapToGlobal(QPointF(to)), Qt::NoButton, held,
                      Qt::NoModifier);
        QApplication::sendEvent(viewport(), &e);
    }
    void clickButton(QAbstractButton *b) { QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4)); }
    void chooseTool(QRadioButton *b)
    {
        if (b == m_w->controls().rbArea)
            m_prompts->answer(Prompts::Answer::Yes);
        clickButton(b);
    }
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        m_w->pages().planView->setFocus();
        QTest::keyClick(m_w->pages().planView, Qt::Key(k), m);
    }
    void undo() { m_w->runCommand(m_w->actions().acUndo); }
    void redo() { m_w->runCommand(m_w->actions().acRedo); }
    int shapes() const
    {
        const TPlanObjects &o = m_w->pages().planView->objects();
        return o.FLines.Count() + o.FCircles.Count();
    }
};

void TestTakeoffUndo::initTestCase()
{
    startDatabase();
}

void TestTakeoffUndo::init()
{
    TakeoffFixture::emptyTakeoffTables();
    Db::exec(QStringLiteral("Update Defaults_Plan Set SNAP = 5, TOLERANCE = 2"));
    TakeoffFixture::addProjectP1(4);
    m_prompts = std::make_unique<ScriptedPrompts>();
}

void TestTakeoffUndo::cleanup()
{
    endCase();
}

void TestTakeoffUndo::cleanupTestCase()
{
    stopDatabase();
}

// The window on P1 with a blank plan of the given size at 100 %, calibrated at one unit per
// image pixel, measuring with the default descriptions.
void TestTakeoffUndo::openWindow(QSize image)
{
    openProjectP1([this, image](int) { m_w->pages().planView->setImage(TakeoffFixture::blankDrawing(image)); });
    if (QTest::currentTestFailed())
        return;
    m_w->ribbon()->setCurrentIndex(TfrmMain::tabPlanTakeoff);
    TPlanCalibration &cal = m_w->FCalibration;
    cal.FCalibrationFactorX = cal.FCalibrationFactorY = cal.FCalibrationFactorXY = 100;
    cal.FCalibratedX = cal.FCalibratedY = cal.FUseCalibration = true;
    // No catalogue item: the default descriptions ("Path_Item_" and the ID).
    m_w->controls().cbDbItem->click();
    QVERIFY(!m_w->controls().cbDbItem->isChecked());
    QVERIFY(m_w->pages().planView->viewport()->width() > 700);
}

// --- Fit --------------------------------------------------------------------------------------------

void TestTakeoffUndo::fit_data()
{
    QTest::addColumn<QSize>("image");
    QTest::newRow("large drawing") << QSize(6000, 4000);
    QTest::newRow("long strip") << QSize(9000, 700);
    QTest::newRow("tall sheet") << QSize(900, 5000);
    QTest::newRow("small sketch") << QSize(300, 200);
}

void TestTakeoffUndo::fit()
{
    QFETCH(QSize, image);
    openWindow(image);
    PlanView *view = m_w->pages().planView;
    view->setZoomPercent(37);
    view->setScrollPosition(QPoint(50, 40));

    // Fit (Ctrl+0): the whole plan, at the largest whole percent that shows it whole.
    key(Qt::Key_0, Qt::ControlModifier);
    QApplication::processEvents();
    const int fit = view->zoomPercent();
    const QSize room = view->viewport()->size();
    QVERIFY2(view->contentSize().width() <= room.width() && view->contentSize().height() <= room.height(),
             qPrintable(QStringLiteral("%1 %: %2x%3 in %4x%5").arg(fit).arg(view->contentSize().width())
                            .arg(view->contentSize().height()).arg(room.width()).arg(room.height())));
    QVERIFY((qint64(image.width()) * (fit + 1) + 99) / 100 > room.width() ||
            (qint64(image.height()) * (fit + 1) + 99) / 100 > room.height());
    QCOMPARE(view->scrollPosition(), QPoint(0, 0));
    QCOMPARE(m_w->controls().sbScale->value(), fit);
    QCOMPARE(m_w->FCalibration.zoomPercent, fit);

    // Fit width (the ribbon's command): the plan's width, no more; one percent more would need
    // more width than the view has, with or without its vertical scroll bar.
    m_w->runCommand(m_w->actions().acFitWidth);
    QApplication::processEvents();
    const int width = view->zoomPercent();
    QVERIFY(view->contentSize().width() <= view->viewport()->width());
    const QSize whole = view->contentsRect().size();
    const int bar = view->verticalScrollBar()->sizeHint().width();
    const qint64 w1 = (qint64(image.width()) * (width + 1) + 99) / 100;
    const qint64 h1 = (qint64(image.height()) * (width + 1) + 99) / 100;
    QVERIFY(!(w1 <= whole.width() && h1 <= whole.height()));
    QVERIFY(!(w1 <= whole.width() - bar));
    QVERIFY(width >= fit);
    QCOMPARE(view->horizontalScrollBar()->value(), 0);
    QCOMPARE(m_w->controls().sbScale->value(), width);
}

void TestTakeoffUndo::ctrlWheel_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("expected");
    QTest::newRow("one notch in") << 100 << 120 << 119;
    QTest::newRow("one notch out") << 100 << -120 << 84;
    QTest::newRow("four notches double") << 100 << 480 << 200;
    QTest::newRow("four notches halve") << 200 << -480 << 100;
    QTest::newRow("fine wheel, an eighth") << 400 << 15 << 409;
    QTest::newRow("low zoom still moves") << 2 << 120 << 3;
    QTest::newRow("never below 1 %") << 1 << -120 << 1;
}

void TestTakeoffUndo::ctrlWheel()
{
    QFETCH(int, percent);
    QFETCH(int, delta);
    QFETCH(int, expected);
    QCOMPARE(PlanView::ctrlWheelPercent(percent, delta), expected);

    // On the view: about the cursor, and the plain wheel keeps its 1 % a notch.
    openWindow(QSize(3000, 3000));
    PlanView *view = m_w->pages().planView;
    view->setZoomPercent(percent);
    const QPoint at(300, 200);
    const QPointF under = view->viewToImage(at);
    QWheelEvent ctrl(QPointF(at), viewport()->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                     Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport(), &ctrl);
    QCOMPARE(view->zoomPercent(), expected);
    QCOMPARE(m_w->controls().sbScale->value(), expected);
    if (view->contentSize().width() > view->viewport()->width() && view->scrollPosition().x() > 0)
        QVERIFY(QLineF(view->imageToView(under), QPointF(at)).length() < 1.0);
    QWheelEvent plain(QPointF(at), viewport()->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport(), &plain);
    QCOMPARE(view->zoomPercent(), expected + 1);
}

// --- Preview ----------------------------------------------------------------------------------------

void TestTakeoffUndo::previewFigureIsTheStoredQuantity_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<int>("zoom");
    for (const char *tool : {"Line", "Path", "Area"})
        for (const int zoom : {50, 100, 250})
            QTest::addRow("%s at %d %%", tool, zoom) << QString::fromLatin1(tool) << zoom;
}

void TestTakeoffUndo::previewFigureIsTheStoredQuantity()
{
    QFETCH(QString, tool);
    QFETCH(int, zoom);
    openWindow();
    m_w->controls().sbScale->setValue(zoom);
    QCOMPARE(m_w->pages().planView->zoomPercent(), zoom);
    m_w->controls().edDrop->setText(QStringLiteral("1.5")); // an area's depth
    const TfrmMain::TControls &c = m_w->controls();
    TMeasuring *m = m_w->measuring();
    // Runs more than the 5 degrees of snap off level and upright, so each next run starts at
    // the point clicked.
    const QList<QPoint> points{QPoint(110, 120), QPoint(433, 161), QPoint(471, 402), QPoint(150, 330)};

    if (tool == QLatin1String("Line")) {
        chooseTool(c.rblinear);
        press(points[0]);
        move(points[1], Qt::LeftButton);
        const TMeasurePreview pv = m->preview();
        QVERIFY(pv.visible);
        QCOMPARE(m_w->statusBar()->currentMessage(), pv.text());
        release(points[1]);
        QCOMPARE(groupQty(), pv.objectQty.toString(4));
        QVERIFY(!m->preview().visible);
        return;
    }

    chooseTool(tool == QLatin1String("Path") ? c.rbPath : c.rbArea);
    click(points[0]);
    Decimal shown;
    for (int i = 1; i < points.size(); ++i) {
        // Before the click: the figure the click will store.
        move(points[i]);
        const TMeasurePreview pv = m->preview();
        QVERIFY(pv.visible);
        QVERIFY(pv.hasSegment);
        QVERIFY(m_w->statusBar()->currentMessage().contains(pv.objectQty.toString(3)));
        click(points[i]);
        if (tool == QLatin1String("Path"))
            QCOMPARE(groupQty(), pv.objectQty.toString(4));
        shown = pv.objectQty;
    }
    // Resting on the last corner, then finished with a right press: the same figure.
    move(points.last());
    QCOMPARE(m->preview().objectQty, shown);
    if (tool == QLatin1String("Area"))
        m_prompts->answer(Prompts::Answer::Yes);
    rightClick(QPoint(700, 600));
    QCOMPARE(groupQty(), shown.toString(4));
    QVERIFY(!shown.isZero());
}

void TestTakeoffUndo::previewSegmentIsTheStoredSegment()
{
    openWindow();
    const TfrmMain::TControls &c = m_w->controls();
    c.edLineFill->setText(QStringLiteral("3"));
    QVERIFY(c.cbSnap->isChecked());
    chooseTool(c.rbPath);
    click(QPoint(100, 100));
    // Within the 5 degrees of snap: drawn level, as it will be stored.
    move(QPoint(300, 106));
    const TMeasurePreview pv = m_w->measuring()->preview();
    QCOMPARE(pv.segment.p1().y(), pv.segment.p2().y());
    QCOMPARE(pv.pen.width(), 3);
    click(QPoint(300, 106));
    const TVexaLine *stored = m_w->pages().planView->objects().FLines.Last();
    QVERIFY(stored);
    QCOMPARE(QLineF(stored->StartView(), stored->EndView()), pv.segment);
    // The next run starts at the snapped end.
    move(QPoint(300, 300));
    QCOMPARE(m_w->measuring()->preview().segment.p1(), pv.segment.p2());

    // Turned off in the settings: nothing is previewed, nothing in the status bar.
    m_w->FShowMeasurePreview = false;
    m_w->refreshPreview();
    QVERIFY(m_w->statusBar()->currentMessage().isEmpty());
}

void TestTakeoffUndo::previewSaysThePlansUnit_data()
{
    QTest::addColumn<int>("unit"); // TLengthUnit
    QTest::addColumn<bool>("area");
    QTest::addColumn<QString>("depth");
    QTest::addColumn<QString>("pattern"); // the status bar's text, figures as #
    QTest::newRow("path in metres") << int(TLengthUnit::Metre) << false << "1"
                                    << "Segment # m  Path # m";
    QTest::newRow("path in feet") << int(TLengthUnit::Foot) << false << "1"
                                  << "Segment # ft  Path # ft";
    QTest::newRow("area in metres") << int(TLengthUnit::Metre) << true << "1"
                                    << "Segment # m  Area # m\u00B2";
    QTest::newRow("area with a depth") << int(TLengthUnit::Metre) << true << "1.5"
                                       << "Segment # m  Area # (# m\u00B2 \u00D7 1.500)";
    QTest::newRow("unit not known: the item's") << int(TLengthUnit::Unknown) << true << "1"
                                                << "Segment #  Area # Each";
}

// The running figures say the plan's unit of length (the area its square, and the surface
// beside the quantity when a depth multiplies it); the figure is the one stored.
void TestTakeoffUndo::previewSaysThePlansUnit()
{
    QFETCH(int, unit);
    QFETCH(bool, area);
    QFETCH(QString, depth);
    QFETCH(QString, pattern);
    openWindow();
    m_w->FCalibration.FCalibrationUnit = TLengthUnit(unit);
    const TfrmMain::TControls &c = m_w->controls();
    c.edDrop->setText(depth);
    chooseTool(area ? c.rbArea : c.rbPath);
    const QList<QPoint> points{QPoint(110, 120), QPoint(433, 161), QPoint(471, 402)};
    for (const QPoint &p : points)
        click(p);
    move(QPoint(150, 330));
    const QString shown = m_w->statusBar()->currentMessage();
    QString figures = shown;
    figures.replace(QRegularExpression(QStringLiteral("[0-9]+\\.[0-9]{3}(?=[^0-9]|$)")), QStringLiteral("#"));
    // The depth's own figure stays as typed.
    figures.replace(QStringLiteral("\u00D7 #"), QStringLiteral("\u00D7 1.500"));
    QCOMPARE(figures, pattern);
    click(QPoint(150, 330));
    if (area)
        m_prompts->answer(Prompts::Answer::Yes);
    rightClick(QPoint(700, 600));
    QVERIFY2(shown.contains(QLatin1Char(' ') + Decimal::fromString(groupQty()).toString(3) + QLatin1Char(' ')),
             qPrintable(shown));
}

// The Default Settings window turns the preview off and on again for the window measuring,
// at once and for the next start.
void TestTakeoffUndo::previewTurnedOffInDefaultSettings()
{
    IniFile(GetFolders().ProgramIni).eraseSection(QStringLiteral("Default"));
    openWindow();
    m_w->defaultsDialog = [](QWidget *parent) {
        TfrmDefault dlg(parent);
        dlg.show();
        QTest::mouseClick(dlg.cbShowMeasurePreview, Qt::LeftButton, Qt::NoModifier, QPoint(6, 6));
        dlg.btnOK->click();
    };
    const TfrmMain::TControls &c = m_w->controls();
    c.edLineFill->setText(QStringLiteral("5"));
    chooseTool(c.rbPath);
    click(QPoint(100, 100));
    // Along the segment to the cursor, half way: the item's colour while previewed, the plan's
    // white without.
    const QPoint cursor(400, 300), halfway(250, 200);
    const auto drawnHalfway = [&] {
        move(cursor);
        QApplication::processEvents();
        return viewport()->grab().toImage().pixelColor(halfway) != QColor(Qt::white);
    };
    QVERIFY(drawnHalfway());
    QVERIFY(!m_w->statusBar()->currentMessage().isEmpty());

    m_w->runCommand(m_w->actions().acDefaultSettings);
    QCOMPARE(IniFile(GetFolders().ProgramIni).readString(QStringLiteral("Default"), QStringLiteral("ShowMeasurePreview")),
             QStringLiteral("False"));
    QVERIFY(!drawnHalfway());
    QVERIFY(m_w->statusBar()->currentMessage().isEmpty());
    // The path itself goes on as before.
    click(cursor);
    QCOMPARE(Db::scalar(QStringLiteral("Select Count(*) From PlanItem")).toInt(), 1);
    // A window started now has it off too.
    m_w.reset();
    openWindow();
    chooseTool(m_w->controls().rbPath);
    click(QPoint(100, 100));
    QVERIFY(!drawnHalfway());

    m_w->defaultsDialog = [](QWidget *parent) {
        TfrmDefault dlg(parent);
        dlg.show();
        QTest::mouseClick(dlg.cbShowMeasurePreview, Qt::LeftButton, Qt::NoModifier, QPoint(6, 6));
        dlg.btnOK->click();
    };
    m_w->runCommand(m_w->actions().acDefaultSettings);
    QVERIFY(drawnHalfway());
    IniFile(GetFolders().ProgramIni).eraseSection(QStringLiteral("Default"));
}

// --- Undo and redo ----------------------------------------------------------------------------------

void TestTakeoffUndo::undoRedoGiveBackTheRows_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("caption");
    QTest::newRow("line") << "line"
                          << "Undo Line: Line_Item_";
    QTest::newRow("count") << "count"
                           << "Undo Count: Count_Item_";
    QTest::newRow("drop") << "drop"
                          << "Undo Drop: Drop_Item_";
    QTest::newRow("path") << "path"
                          << "Undo Path: Path_Item_";
    QTest::newRow("area") << "area"
                          << "Undo Area: Area_Item_";
    QTest::newRow("delete on the plan") << "delete on the plan"
                                        << "Undo Delete Path: Path_Item_";
    QTest::newRow("delete from the grid") << "delete from the grid"
                                          << "Undo Delete Area: Area_Item_";
}

void TestTakeoffUndo::undoRedoGiveBackTheRows()
{
    QFETCH(QString, action);
    QFETCH(QString, caption);
    openWindow();
    const TfrmMain::TControls &c = m_w->controls();
    c.edDrop->setText(QStringLiteral("2.75"));
    c.edCost->setText(QStringLiteral("12.3456"));

    // Something there before, which no undo may touch.
    chooseTool(c.rbCount);
    click(QPoint(600, 500));
    if (action.startsWith(QLatin1String("delete"))) {
        chooseTool(c.rbPath);
        for (const QPoint &p : {QPoint(100, 100), QPoint(307, 131), QPoint(330, 290)})
            click(p);
        chooseTool(c.rbArea);
        for (const QPoint &p : {QPoint(400, 100), QPoint(517, 103), QPoint(530, 230), QPoint(410, 220)})
            click(p);
        chooseTool(c.rbOff);
    }
    const QStringList before = takeoffState();
    const int shapesBefore = shapes();

    if (action == QLatin1String("line")) {
        chooseTool(c.rblinear);
        press(QPoint(100, 300));
        release(QPoint(377, 420));
    } else if (action == QLatin1String("count") || action == QLatin1String("drop")) {
        chooseTool(action == QLatin1String("count") ? c.rbCount : c.rbDrop);
        click(QPoint(200, 200));
    } else if (action == QLatin1String("path") || action == QLatin1String("area")) {
        chooseTool(action == QLatin1String("path") ? c.rbPath : c.rbArea);
        for (const QPoint &p : {QPoint(100, 100), QPoint(307, 131), QPoint(330, 290), QPoint(120, 280)})
            click(p);
        chooseTool(c.rbOff);
    } else if (action == QLatin1String("delete on the plan")) {
        m_prompts->answer(Prompts::Answer::Yes);
        rightClick(QPoint(200, 115));
    } else {
        Dataset &groups = m_w->dmPlan()->qryItemGroup;
        QVERIFY(groups.locate(QStringLiteral("SHAPETYPE"), 2));
        m_w->runCommand(m_w->actions().miDeleteItem); // its box has only OK
    }
    const QStringList after = takeoffState();
    const int shapesAfter = shapes();
    QVERIFY(after != before);
    QVERIFY2(m_w->actions().acUndo->text().startsWith(caption), qPrintable(m_w->actions().acUndo->text()));
    QVERIFY(m_w->actions().acUndo->isEnabled());

    // Twice round: undo gives back exactly the rows before, redo exactly those after.
    for (int round = 0; round < 2; ++round) {
        undo();
        QCOMPARE(takeoffState(), before);
        QCOMPARE(shapes(), shapesBefore);
        QCOMPARE(m_w->dmPlan()->qryItemGroup.recordCount(), int(tableRows(QStringLiteral("PlanItemGroup")).size()));
        QVERIFY2(m_w->actions().acRedo->text().startsWith(QStringLiteral("Redo ") + caption.mid(5)),
                 qPrintable(m_w->actions().acRedo->text()));
        redo();
        QCOMPARE(takeoffState(), after);
        QCOMPARE(shapes(), shapesAfter);
    }
    // The keys do the same.
    key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(takeoffState(), before);
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(takeoffState(), after);
    key(Qt::Key_Z, Qt::ControlModifier);
    key(Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(takeoffState(), after);
    QVERIFY(m_prompts->unexpected.isEmpty());
}

void TestTakeoffUndo::undoOfACutOutGivesTheAreaBack()
{
    openWindow();
    const TfrmMain::TControls &c = m_w->controls();
    c.edDrop->setText(QStringLiteral("1.333"));
    chooseTool(c.rbArea);
    for (const QPoint &p : {QPoint(100, 100), QPoint(401, 103), QPoint(397, 352), QPoint(103, 349)})
        click(p);
    chooseTool(c.rbOff);
    const QString whole = groupQty();
    QVERIFY(whole != QLatin1String("0.0000"));
    const QStringList before = takeoffState();

    Dataset &groups = m_w->dmPlan()->qryItemGroup;
    QVERIFY(groups.locate(QStringLiteral("SHAPETYPE"), 2));
    m_prompts->answer(Prompts::Answer::Yes);
    m_w->runCommand(m_w->actions().acCutArea);
    for (const QPoint &p : {QPoint(150, 150), QPoint(253, 151), QPoint(251, 247), QPoint(152, 249)})
        click(p);
    chooseTool(c.rbOff);
    const Decimal cut = Decimal::fromVariant(Db::scalar(QStringLiteral("Select Qty From PlanItemGroup Where "
                                                                       "IsRemovedArea = 1")));
    QVERIFY(!cut.isZero());
    QCOMPARE(groupQty(), (Decimal::fromString(whole) - cut).toString(4));
    const QStringList after = takeoffState();
    QVERIFY2(m_w->actions().acUndo->text().startsWith(QStringLiteral("Undo Cut-out: Area_Item_")),
             qPrintable(m_w->actions().acUndo->text()));

    undo();
    QCOMPARE(groupQty(), whole);
    QCOMPARE(takeoffState(), before);
    redo();
    QCOMPARE(takeoffState(), after);
    // Undoing the area's own drawing later still finds it whole with its cut-out undone first.
    undo();
    undo();
    QCOMPARE(tableRows(QStringLiteral("PlanItemGroup")), QStringList());
    redo();
    QCOMPARE(takeoffState(), before);
}

void TestTakeoffUndo::kitRowsGoAndComeBackWithTheirItem_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("drop") << "drop";
    QTest::newRow("path") << "path";
    QTest::newRow("area") << "area";
    QTest::newRow("delete of a path from the grid") << "delete";
}

// A measurement tied to an assembly: its undo takes away exactly its item, group and kit rows
// and its redo writes back those very rows, while another kit item stays as it was.
void TestTakeoffUndo::kitRowsGoAndComeBackWithTheirItem()
{
    QFETCH(QString, action);
    TakeoffFixture::addSocketKit({QStringLiteral("2"), QStringLiteral("3.125"), QStringLiteral("1")});
    openWindow();
    m_w->controls().cbDbItem->click(); // the assembly's name and kit rows
    QVERIFY(m_w->controls().cbDbItem->isChecked());
    m_w->catalogue()->assemblyPage()->Search();
    QVERIFY(m_w->catalogue()->picker().pickAssembly());
    const TfrmMain::TControls &c = m_w->controls();
    c.edDrop->setText(QStringLiteral("1.75"));

    // A kit drop measured before, which no undo may touch.
    chooseTool(c.rbDrop);
    click(QPoint(600, 500));
    const QList<QPoint> corners{QPoint(100, 100), QPoint(307, 131), QPoint(330, 290), QPoint(120, 280)};
    if (action == QLatin1String("delete")) {
        chooseTool(c.rbPath);
        for (const QPoint &p : corners)
            click(p);
        chooseTool(c.rbOff);
    }
    const QStringList before = takeoffState();
    const QStringList kitsBefore = tableRows(QStringLiteral("PlanAss"));
    QVERIFY(!kitsBefore.isEmpty());

    if (action == QLatin1String("drop")) {
        click(QPoint(200, 200));
    } else if (action == QLatin1String("path") || action == QLatin1String("area")) {
        chooseTool(action == QLatin1String("path") ? c.rbPath : c.rbArea);
        for (const QPoint &p : corners)
            click(p);
        chooseTool(c.rbOff);
    } else {
        QVERIFY(m_w->dmPlan()->qryItemGroup.locate(QStringLiteral("SHAPETYPE"), 1));
        m_w->runCommand(m_w->actions().miDeleteItem);
    }
    const QStringList after = takeoffState();
    const QStringList kitsAfter = tableRows(QStringLiteral("PlanAss"));
    QVERIFY(kitsAfter != kitsBefore);
    // Every segment of a path or area carries the kit's components (K1, K2 and K3 each).
    const int segments = action == QLatin1String("drop") ? 1 : action == QLatin1String("path") ? 3 : 4;
    QCOMPARE(std::abs(kitsAfter.size() - kitsBefore.size()), 3 * (action == QLatin1String("delete") ? 3 : segments));
    QVERIFY2(m_w->actions().acUndo->text().contains(QStringLiteral("Socket kit")),
             qPrintable(m_w->actions().acUndo->text()));

    for (int round = 0; round < 2; ++round) {
        undo();
        QCOMPARE(tableRows(QStringLiteral("PlanAss")), kitsBefore);
        QCOMPARE(takeoffState(), before);
        QCOMPARE(m_w->dmPlan()->qryDetailAss.recordCount(), int(kitsBefore.size()));
        redo();
        QCOMPARE(tableRows(QStringLiteral("PlanAss")), kitsAfter);
        QCOMPARE(takeoffState(), after);
        QCOMPARE(m_w->dmPlan()->qryDetailAss.recordCount(), int(kitsAfter.size()));
    }
}

// --- Keys while drawing -----------------------------------------------------------------------------

void TestTakeoffUndo::backspaceTakesBackPoints_data()
{
    QTest::addColumn<bool>("area");
    QTest::addColumn<bool>("cutOut");
    QTest::newRow("path") << false << false;
    QTest::newRow("area") << true << false;
    QTest::newRow("cut-out") << true << true;
}

void TestTakeoffUndo::backspaceTakesBackPoints()
{
    QFETCH(bool, area);
    QFETCH(bool, cutOut);
    openWindow();
    const TfrmMain::TControls &c = m_w->controls();
    if (cutOut) {
        chooseTool(c.rbArea);
        for (const QPoint &p : {QPoint(50, 50), QPoint(650, 50), QPoint(650, 550), QPoint(50, 550)})
            click(p);
        chooseTool(c.rbOff);
        QVERIFY(m_w->dmPlan()->qryItemGroup.locate(QStringLiteral("SHAPETYPE"), 2));
        m_prompts->answer(Prompts::Answer::Yes);
        m_w->runCommand(m_w->actions().acCutArea);
    } else {
        chooseTool(area ? c.rbArea : c.rbPath);
    }
    const QString parentBefore = groupQty();
    QList<QStringList> states{takeoffStateWithoutIds()};
    const QList<QPoint> points{QPoint(100, 100), QPoint(311, 112), QPoint(330, 290), QPoint(130, 310)};
    for (const QPoint &p : points) {
        click(p);
        states << takeoffStateWithoutIds();
    }
    QVERIFY2(m_w->actions().acUndo->text().startsWith(QStringLiteral("Undo Point of ") +
                                                      (area ? QStringLiteral("Area: Area_Item_")
                                                            : QStringLiteral("Path: Path_Item_"))),
             qPrintable(m_w->actions().acUndo->text()));
    // Backspace takes the points back one by one, each with its segment and the quantity so far.
    for (int i = points.size() - 1; i >= 0; --i) {
        key(Qt::Key_Backspace);
        QCOMPARE(takeoffStateWithoutIds(), states[i]);
    }
    QCOMPARE(groupQty(), parentBefore);
    QVERIFY(!m_w->measuring()->canTakeBackPoint());
    // Redo puts them back where they were clicked, and the drawing goes on from there.
    for (int i = 1; i <= 3; ++i) {
        redo();
        QCOMPARE(takeoffStateWithoutIds(), states[i]);
    }
    // Undo and redo while drawing are Backspace and its redo.
    undo();
    QCOMPARE(takeoffStateWithoutIds(), states[2]);
    redo();
    QCOMPARE(takeoffStateWithoutIds(), states[3]);
    QVERIFY(m_w->actions().acRedo->isEnabled()); // the last point is still there to put back
    click(points[3]);
    QCOMPARE(takeoffStateWithoutIds(), states[4]);
    // A new click leaves nothing to redo.
    QVERIFY(!m_w->actions().acRedo->isEnabled());
}

void TestTakeoffUndo::escapeEndsTheObject()
{
    openWindow();
    const TfrmMain::TControls &c = m_w->controls();
    chooseTool(c.rbPath);
    for (const QPoint &p : {QPoint(100, 100), QPoint(300, 150), QPoint(350, 300)})
        click(p);
    // A run held down is dropped by Esc; then Esc ends the path as a right press does.
    press(QPoint(500, 500));
    key(Qt::Key_Escape);
    release(QPoint(500, 500));
    QCOMPARE(Db::scalar(QStringLiteral("Select Count(*) From PlanItem")).toInt(), 2);
    const QString sum = Decimal::fromVariant(Db::scalar(QStringLiteral("Select Sum(Qty) From PlanItem"))).toString(4);
    key(Qt::Key_Escape);
    QCOMPARE(groupQty(), sum);
    QVERIFY(c.rbPath->isChecked());
    QVERIFY(!m_w->measuring()->canTakeBackPoint());
    // The whole path is one undo.
    QVERIFY(m_w->actions().acUndo->text().startsWith(QStringLiteral("Undo Path: ")));
    undo();
    QCOMPARE(takeoffState(), QStringList());
    // A new path starts afresh.
    click(QPoint(400, 400));
    click(QPoint(500, 430));
    QCOMPARE(Db::scalar(QStringLiteral("Select Count(*) From PlanItem")).toInt(), 1);
}

void TestTakeoffUndo::stackBelongsToTheSection()
{
    openWindow();
    const TfrmMain::TControls &c = m_w->controls();
    chooseTool(c.rbCount);
    click(QPoint(100, 100));
    click(QPoint(200, 100));
    QVERIFY(m_w->actions().acUndo->isEnabled());
    const QStringList first = takeoffState();
    m_w->planCommands()->AddNewSection(QStringLiteral("Upper floor"));
    QVERIFY(!m_w->actions().acUndo->isEnabled());
    QVERIFY(!m_w->actions().acRedo->isEnabled());
    undo();
    QCOMPARE(takeoffState(), first);
    // Measured in the new section, undone there only.
    click(QPoint(300, 300));
    undo();
    QCOMPARE(takeoffState(), first);
    QVERIFY(!m_w->actions().acUndo->isEnabled());
    // Closing the project empties it too.
    click(QPoint(300, 300));
    m_w->CloseAllFiles();
    QVERIFY(!m_w->actions().acUndo->isEnabled());
}

// The ribbon does not move under the mouse as the captions change, and a long description is
// cut to what the button shows while its tip has it whole.
void TestTakeoffUndo::undoButtonsKeepTheirPlace()
{
    openWindow();
    QList<QToolButton *> buttons;
    for (QToolButton *b : m_w->ribbon()->findChildren<QToolButton *>())
        if (b->defaultAction() == m_w->actions().acUndo || b->defaultAction() == m_w->actions().acRedo)
            buttons << b;
    QCOMPARE(buttons.size(), 2);
    const auto places = [&] {
        QApplication::processEvents();
        QList<QRect> out;
        for (QToolButton *b : buttons)
            out << QRect(b->mapTo(m_w.get(), QPoint()), b->size());
        return out;
    };
    const QList<QRect> empty = places();
    const TfrmMain::TControls &c = m_w->controls();
    const QString longest = QStringLiteral("Cable tray, perforated, hot-dip galvanised, 300 mm wide with 50 mm side");
    c.edDbItem->setText(longest);
    chooseTool(c.rbPath);
    click(QPoint(100, 100));
    click(QPoint(300, 140));
    QCOMPARE(places(), empty);
    chooseTool(c.rbOff);
    undo();
    QCOMPARE(places(), empty);
    const QAction *redoAction = m_w->actions().acRedo;
    QVERIFY2(redoAction->text().endsWith(QStringLiteral(" ...")), qPrintable(redoAction->text()));
    QCOMPARE(redoAction->toolTip(), QStringLiteral("Redo Path: ") + longest);
    // Each line of the caption as the button wraps it fits the button.
    QToolButton *redoButton = buttons.last()->defaultAction() == redoAction ? buttons.last() : buttons.first();
    for (const QString &line : redoButton->text().split(QLatin1Char('\n')))
        QVERIFY2(redoButton->fontMetrics().horizontalAdvance(line) <= redoButton->width(), qPrintable(line));
}

void TestTakeoffUndo::otherSeatsWorkIsNeverUndone_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("a segment under the same number") << "segment";
    QTest::newRow("the object deleted") << "deleted";
    QTest::newRow("a kit row added") << "kit";
}

void TestTakeoffUndo::otherSeatsWorkIsNeverUndone()
{
    QFETCH(QString, meanwhile);
    openWindow();
    const TfrmMain::TControls &c = m_w->controls();
    chooseTool(c.rbPath);
    for (const QPoint &p : {QPoint(100, 100), QPoint(300, 150), QPoint(350, 300)})
        click(p);
    chooseTool(c.rbOff);
    const int objId = Db::scalar(QStringLiteral("Select Max(ObjID) From PlanItemGroup")).toInt();
    const QVariantMap key{{QStringLiteral("Obj"), objId}};
    // What another seat wrote to the same section meanwhile, as its own rows.
    if (meanwhile == QLatin1String("segment")) {
        Db::exec(QStringLiteral("Insert Into PlanItem (ID, Project, PlanID, SectionID, ItemNo, MultilineID, "
                                "ShapeType, Qty) Select Next Value For PlanItem_NO_GEN, Project, PlanID, SectionID, "
                                "99, MultilineID, 1, 5 From PlanItem Where MultilineID = :Obj Rows 1"),
                 key);
    } else if (meanwhile == QLatin1String("deleted")) {
        Db::exec(QStringLiteral("Delete From PlanItem Where MultilineID = :Obj"), key);
        Db::exec(QStringLiteral("Delete From PlanItemGroup Where ObjID = :Obj"), key);
    } else {
        Db::exec(QStringLiteral("Insert Into PlanAss (Project, PlanID, SectionID, ItemID, ObjID, KitID, UN, Qty) "
                                "Select Project, PlanID, SectionID, ItemID, ObjID, 1, 'X', 1 From PlanItemGroup "
                                "Where ObjID = :Obj"),
                 key);
    }
    const QStringList theirs = takeoffState();
    const QString caption = m_w->actions().acUndo->text().mid(5);
    QVERIFY(caption.startsWith(QStringLiteral("Path: ")));
    undo();
    QCOMPARE(m_prompts->messages().last(), TTakeoffUndo::changedElsewhereText(caption));
    QCOMPARE(takeoffState(), theirs);
    // The command is gone: nothing left to undo or redo.
    QVERIFY(!m_w->actions().acUndo->isEnabled());
    QVERIFY(!m_w->actions().acRedo->isEnabled());
}

QTEST_MAIN(TestTakeoffUndo)
#include "tst_takeoffundo.moc"
