#include "Db.h"
#include "PlanView.h"
#include "Ribbon.h"
#include "TPlanCommands.h"
#include "TakeoffFixture.h"
#include "TdmPlan.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QStatusBar>
#include <QToolButton>
#include <QtTest>

// Cut Area as a user works it in the window: the status bar says what to do while the cut-out
// is drawn, and a cut-out is drawn hatched (on screen, in the plan export, and when its section
// is drawn again from the stored rows) while the area it is cut from stays an outline.
class TestCutOutWindow : public QObject, public TakeoffWindowTest
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void statusTextWhileCutting_data();
    void statusTextWhileCutting();
    void cutOutsAreHatched();

private:
    void openWindow();
    // The pointer goes there first: the running figure follows it.
    void click(QPoint at, Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mouseMove(viewport(), at);
        press(at, b);
        release(at, b);
    }
    // Clicks the corners of an outline and finishes it with a right click on empty plan.
    void outline(const QList<QPoint> &corners, QPoint finishAt)
    {
        for (const QPoint &p : corners)
            click(p);
        click(finishAt, Qt::RightButton);
    }
    // The area drawn first, current in the item grid, and Cut Area pressed on the ribbon.
    void startCutOut();
    // Share of the pixels of `r` (view or image pixels) in the item's colour.
    static double inkShare(const QImage &img, const QRect &r, QColor ink);
    QImage screen() const;
};

const QString kCutOutHint = QStringLiteral("Click the corners of the part to cut out; right-click to finish");
// The area and the cut-out inside it, image pixels.
const QList<QPoint> kArea{{100, 100}, {500, 100}, {500, 400}, {100, 400}};
const QList<QPoint> kCutOut{{200, 180}, {320, 180}, {320, 300}, {200, 300}};

void TestCutOutWindow::initTestCase()
{
    startDatabase();
}

void TestCutOutWindow::init()
{
    TakeoffFixture::emptyTakeoffTables();
    Db::exec(QStringLiteral("Update Defaults_Plan Set SNAP = 0, TOLERANCE = 2"));
    TakeoffFixture::addProjectP1();
    m_prompts = std::make_unique<ScriptedPrompts>();
}

void TestCutOutWindow::cleanup()
{
    endCase();
}

void TestCutOutWindow::cleanupTestCase()
{
    stopDatabase();
}

void TestCutOutWindow::openWindow()
{
    // The plan as stored, on a blank drawing the size of a sheet.
    openProjectP1([this](int planId) {
        m_w->planCommands()->OpenPlan(planId);
        m_w->pages().planView->setImage(TakeoffFixture::blankDrawing(QSize(1600, 1200)));
    });
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(m_w->pages().planView->zoomPercent(), 100);
    // Measures of a typed description, in a colour the drawing does not have.
    QCheckBox *useDb = m_w->controls().cbDbItem;
    if (useDb->isChecked())
        useDb->click();
    m_w->controls().edDbItem->setText(QStringLiteral("Brickwork"));
}

void TestCutOutWindow::startCutOut()
{
    m_prompts->answer(Prompts::Answer::Yes); // the area advice, once a run
    QTest::mouseClick(m_w->controls().rbArea, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    QVERIFY(m_w->controls().rbArea->isChecked());
    outline(kArea, QPoint(900, 700));
    TdmPlan &dm = *m_w->dmPlan();
    QVERIFY(dm.qryItemGroup.first());
    QCOMPARE(dm.qryItemGroup.asInt(QStringLiteral("SHAPETYPE")), 2);
    m_w->ribbon()->setCurrentIndex(TfrmMain::tabPlanTakeoff);
    QToolButton *cut = ribbonButton(m_w->actions().acCutArea);
    QVERIFY(cut);
    QVERIFY(cut->isEnabled());
    QCOMPARE(m_w->statusBar()->currentMessage(), QString());
    QTest::mouseClick(cut, Qt::LeftButton);
    QCOMPARE(m_w->FRemoveArea, 1);
}

double TestCutOutWindow::inkShare(const QImage &img, const QRect &r, QColor ink)
{
    int inked = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            inked += QColor(img.pixel(x, y)).rgb() == ink.rgb();
    return double(inked) / (r.width() * r.height());
}

QImage TestCutOutWindow::screen() const
{
    QWidget *vp = m_w->pages().planView->viewport();
    QImage img(vp->size(), QImage::Format_RGB32);
    QPainter p(&img);
    m_w->pages().planView->paintView(p, img.rect());
    return img;
}

void TestCutOutWindow::statusTextWhileCutting_data()
{
    QTest::addColumn<QString>("ending");
    QTest::newRow("right click") << "right";
    QTest::newRow("Esc") << "esc";
    QTest::newRow("another tool") << "tool";
}

// Cut Area says what to do and keeps saying it (beside the running figure) until the cut-out
// ends, however it ends; an area that is not a cut-out says nothing of the kind.
void TestCutOutWindow::statusTextWhileCutting()
{
    QFETCH(QString, ending);
    openWindow();
    startCutOut();
    QStatusBar *bar = m_w->statusBar();
    QCOMPARE(bar->currentMessage(), kCutOutHint);
    click(kCutOut[0]);
    click(kCutOut[1]);
    QTest::mouseMove(m_w->pages().planView->viewport(), kCutOut[2]);
    QVERIFY2(bar->currentMessage().startsWith(kCutOutHint), qPrintable(bar->currentMessage()));
    QVERIFY2(bar->currentMessage().size() > kCutOutHint.size(), "the running figure beside it");
    click(kCutOut[2]);
    if (ending == QLatin1String("right")) {
        click(QPoint(900, 700), Qt::RightButton);
    } else if (ending == QLatin1String("esc")) {
        QTest::keyClick(m_w->pages().planView->viewport(), Qt::Key_Escape);
    } else {
        QTest::mouseClick(m_w->controls().rbOff, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
        QVERIFY(m_w->controls().rbOff->isChecked());
    }
    QCOMPARE(m_w->FRemoveArea, 0);
    QVERIFY2(!bar->currentMessage().contains(kCutOutHint), qPrintable(bar->currentMessage()));
    // The cut-out was stored as one.
    QCOMPARE(Db::scalar(QStringLiteral("Select Count(*) From PlanItemGroup Where IsRemovedArea = 1")).toInt(), 1);

    // A plain area drawn next says nothing of cutting.
    if (!m_w->controls().rbArea->isChecked())
        QTest::mouseClick(m_w->controls().rbArea, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    click(QPoint(700, 100));
    QTest::mouseMove(m_w->pages().planView->viewport(), QPoint(800, 150));
    QVERIFY(!bar->currentMessage().contains(kCutOutHint));
}

// The cut-out is hatched in the item's colour and the area around it is not, on screen, in the
// export at the image's resolution and when the section is drawn again from its rows.
void TestCutOutWindow::cutOutsAreHatched()
{
    openWindow();
    const QColor ink = m_w->FStrokeBrush.color();
    startCutOut();
    outline(kCutOut, QPoint(900, 700));
    QCOMPARE(m_w->FRemoveArea, 0);
    QCOMPARE(Db::scalar(QStringLiteral("Select Count(*) From PlanItem Where IsRemovedArea = 1")).toInt(), 4);

    // Inside the cut-out, clear of its edges; and inside the area, clear of the cut-out.
    const QRect inCut = QRect(kCutOut[0], kCutOut[2]).adjusted(6, 6, -6, -6);
    const QRect inArea = QRect(QPoint(110, 110), QPoint(190, 390));
    const auto check = [&](const QImage &img, const char *where) {
        const double cut = inkShare(img, inCut, ink);
        QVERIFY2(cut > 0.05 && cut < 0.5, qPrintable(QStringLiteral("%1: hatch %2").arg(where).arg(cut)));
        QVERIFY2(inkShare(img, inArea, ink) == 0, where);
        // Lines, not a fill: pixels of the drawing show between them.
        QVERIFY2(inkShare(img, inCut, Qt::white) > 0.5, where);
    };
    check(screen(), "screen");
    check(m_w->pages().planView->renderExport(false, 0), "export");

    // The section drawn again from what is stored.
    m_w->planCommands()->dbluSectionCloseUp();
    QCOMPARE(m_w->pages().planView->objects().FLines.Count(), 8);
    check(screen(), "section reopened");

    // Deleting the cut-out takes its hatch with it.
    QTest::mouseClick(m_w->controls().rbOff, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    m_prompts->answer(Prompts::Answer::Yes);
    click(QPoint(260, 180), Qt::RightButton);
    QCOMPARE(Db::scalar(QStringLiteral("Select Count(*) From PlanItem Where IsRemovedArea = 1")).toInt(), 0);
    QCOMPARE(inkShare(screen(), inCut, ink), 0.0);
}

QTEST_MAIN(TestCutOutWindow)
#include "tst_cutoutwindow.moc"
