#include "Db.h"
#include "Measuring.h"
#include "PlanObjects.h"
#include "PlanView.h"
#include "Ribbon.h"
#include "SymbolSheet.h"
#include "TCountSimilar.h"
#include "TakeoffFixture.h"
#include "TakeoffUndo.h"
#include "TdmPlan.h"
#include "TfrmMain.h"
#include "VexaEditNum.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QStatusBar>
#include <QThread>
#include <QToolButton>
#include <QtTest>

using namespace SymbolSheet;

namespace
{

const QString kItem = QStringLiteral("Socket, one outlet");

struct Row {
    int shapeType = 0;
    QString qty, description;
    QPointF at;     // the press point: the marker's top-left corner, image pixels
    QPointF centre; // where the marker is drawn about
};

// The PlanItem rows with the group row of each, read back from the database.
QList<Row> storedItems()
{
    QList<Row> rows;
    QSqlQuery q = Db::exec(QStringLiteral(
        "Select i.ShapeType, g.Qty, g.Description, i.PositionX, i.PositionY, g.ShapeType, i.Qty, i.Description, "
        "i.Width, i.Height "
        "From PlanItem i Join PlanItemGroup g On g.ItemID = i.ID And g.Project = i.Project And g.PlanID = i.PlanID "
        "And g.SectionID = i.SectionID Order By i.ID"));
    while (q.next()) {
        Row r;
        r.shapeType = q.value(0).toInt();
        r.qty = Decimal::fromVariant(q.value(1)).toString(4);
        r.description = q.value(2).toString();
        r.at = QPointF(q.value(3).toDouble(), q.value(4).toDouble());
        r.centre = r.at + QPointF(q.value(8).toDouble(), q.value(9).toDouble()) / 2;
        // Item and group agree.
        if (q.value(5).toInt() != r.shapeType || Decimal::fromVariant(q.value(6)).toString(4) != r.qty ||
            q.value(7).toString() != r.description)
            r.description = QStringLiteral("item and group differ");
        rows << r;
    }
    return rows;
}

int countOf(const char *table)
{
    return Db::scalar(QStringLiteral("Select Count(*) From %1").arg(QLatin1String(table))).toInt();
}

} // namespace

// Count Similar in the main window on a real database: the command, the box dragged on the plan,
// the proposals, the threshold, a click leaving one out, Accept storing Count or Drop items of
// the current item in one action, Cancel storing nothing, symbols counted already.
class TestCountSimilar : public QObject, public TakeoffWindowTest
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void commandAvailable_data();
    void commandAvailable();
    void acceptStoresItems_data();
    void acceptStoresItems();
    void cancelStoresNothing_data();
    void cancelStoresNothing();
    void countedAlreadyNotProposed();
    void clickAndThreshold();
    void dropWithoutDepth();
    void acceptIsOneAction();
    void searchLeavesTheWindowFree();

private:
    // The window on project P1 with its plan showing the sheet; `whole`: all of it in view.
    void openWindow(bool whole = true);
    // Chooses a tool and the item by description.
    void chooseItem(QRadioButton *tool, const QString &description = kItem);
    QWidget *viewport() const { return m_w->pages().planView->viewport(); }
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
    {
        QMouseEvent e(type, at, viewport()->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &e);
    }
    // The box dragged with the mouse, in view pixels.
    void dragBox(const QRect &r)
    {
        mouse(QEvent::MouseButtonPress, r.topLeft(), Qt::LeftButton);
        mouse(QEvent::MouseMove, (r.topLeft() + r.bottomRight()) / 2, Qt::LeftButton);
        mouse(QEvent::MouseMove, r.bottomRight(), Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, r.bottomRight(), Qt::NoButton);
    }
    void clickAt(QPointF at)
    {
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
    }
    QPointF viewOf(QPointF image) const { return m_w->pages().planView->transform().imageToView(image); }
    // Starts the command and searches for the boxed socket, as the user does.
    void searchBoxedSymbol();
    QList<QPointF> targets() const
    {
        QList<QPointF> out;
        for (const Placed &p : m_sheet.placed)
            if (p.symbol == Symbol::SingleSocket)
                out << p.centre;
        return out;
    }
    // Each stored marker stands on one socket, and each socket in `expected` has one.
    // One marker on each socket: drawn about the socket's centre when Count Similar placed it,
    // pressed on it when placed by hand (`byHand`).
    void verifyOnePerSocket(const QList<Row> &rows, const QList<QPointF> &expected, const QList<QPointF> &byHand = {});

    Sheet m_sheet;
};

void TestCountSimilar::initTestCase()
{
    startDatabase();
}

// A small sheet that the plan view shows whole at 100 %: 25 sockets with one outlet, 15 with
// two, and some other symbols.
static Sheet smallSheet()
{
    Layout layout;
    layout.size = QSize(960, 600);
    layout.targets = 25;
    layout.lookAlikeCount = 15;
    layout.others = 10;
    layout.crossed = 0;
    layout.jpegQuality = 0;
    layout.seed = 11;
    return make(layout);
}

void TestCountSimilar::init()
{
    if (m_sheet.image.size() != QSize(960, 600))
        m_sheet = smallSheet();
    TakeoffFixture::emptyTakeoffTables();
    TakeoffFixture::addProjectP1(1);
    m_prompts = std::make_unique<ScriptedPrompts>();
}

void TestCountSimilar::cleanup()
{
    endCase();
}

void TestCountSimilar::cleanupTestCase()
{
    stopDatabase();
}

void TestCountSimilar::openWindow(bool whole)
{
    openProjectP1([this](int) { m_w->pages().planView->setImage(m_sheet.image); }, QSize(1500, 1000), false);
    if (QTest::currentTestFailed())
        return;
    m_w->ribbon()->setCurrentIndex(TfrmMain::tabPlanTakeoff);
    if (whole) {
        QVERIFY(m_w->pages().planView->viewport()->width() >= m_sheet.image.width());
        QVERIFY(m_w->pages().planView->viewport()->height() >= m_sheet.image.height());
    }
}

void TestCountSimilar::chooseItem(QRadioButton *tool, const QString &description)
{
    const TfrmMain::TControls &c = m_w->controls();
    c.cbDbItem->setChecked(false);
    c.edDbItem->setText(description);
    tool->click();
}

void TestCountSimilar::searchBoxedSymbol()
{
    m_w->runCommand(m_w->actions().acCountSimilar);
    TCountSimilar *cs = m_w->countSimilar();
    QCOMPARE(cs->state(), TCountSimilar::State::Box);
    QCOMPARE(m_w->statusBar()->currentMessage().left(60), TCountSimilar::kPromptText.left(60));
    const QRect box = m_sheet.templateBox;
    dragBox(QRect(viewOf(box.topLeft()).toPoint(), viewOf(box.bottomRight()).toPoint()));
    QVERIFY(cs->waitForSearch());
    QCOMPARE(cs->state(), TCountSimilar::State::Proposing);
}

void TestCountSimilar::verifyOnePerSocket(const QList<Row> &rows, const QList<QPointF> &expected,
                                          const QList<QPointF> &byHand)
{
    QCOMPARE(rows.size(), expected.size());
    QList<bool> taken(expected.size(), false);
    for (const Row &r : rows) {
        // The marker stands on the symbol's centre, to the pixel.
        int hit = -1;
        for (int i = 0; i < expected.size(); ++i) {
            const QPointF on = byHand.contains(expected[i]) ? r.at : r.centre;
            if (std::hypot(expected[i].x() - on.x(), expected[i].y() - on.y()) <= 2.5)
                hit = i;
        }
        QVERIFY2(hit >= 0, qPrintable(QStringLiteral("%1,%2 drawn about %3,%4")
                                          .arg(r.at.x())
                                          .arg(r.at.y())
                                          .arg(r.centre.x())
                                          .arg(r.centre.y())));
        QVERIFY(!taken[hit]);
        taken[hit] = true;
    }
}

// --- The command ----------------------------------------------------------------------------------

void TestCountSimilar::commandAvailable_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<bool>("useDbItem");
    QTest::addColumn<QString>("desc");
    QTest::addColumn<QString>("refusal"); // empty: the command starts
    QTest::newRow("Off") << "rbOff" << false << kItem << TCountSimilar::kToolText;
    QTest::newRow("Line") << "rblinear" << false << kItem << TCountSimilar::kToolText;
    QTest::newRow("Count, no database item picked")
        << "rbCount" << true << "No database item selected" << TCountSimilar::kItemText;
    QTest::newRow("Count, no description") << "rbCount" << false << "  " << TCountSimilar::kItemText;
    QTest::newRow("Count with an item") << "rbCount" << false << kItem << QString();
    QTest::newRow("Drop with an item") << "rbDrop" << false << kItem << QString();
}

void TestCountSimilar::commandAvailable()
{
    QFETCH(QString, tool);
    QFETCH(bool, useDbItem);
    QFETCH(QString, desc);
    QFETCH(QString, refusal);
    openWindow();
    const TfrmMain::TControls &c = m_w->controls();
    QAction *command = m_w->actions().acCountSimilar;
    QCOMPARE(command->text(), QStringLiteral("Count &Similar"));
    QVERIFY(!command->isEnabled()); // Off when the plan opens
    c.cbDbItem->setChecked(useDbItem);
    c.edDbItem->setText(desc);
    m_w->findChild<QRadioButton *>(tool)->click();
    QCOMPARE(command->isEnabled(), refusal.isEmpty());
    m_w->runCommand(command);
    if (refusal.isEmpty()) {
        QCOMPARE(m_w->countSimilar()->state(), TCountSimilar::State::Box);
        QVERIFY(m_prompts->messages().isEmpty());
    } else {
        QCOMPARE(m_w->countSimilar()->state(), TCountSimilar::State::Idle);
        QCOMPARE(m_prompts->messages(), QStringList{refusal});
    }
}

// --- Accept and Cancel ----------------------------------------------------------------------------

void TestCountSimilar::acceptStoresItems_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("depth");
    QTest::addColumn<int>("shapeType");
    QTest::addColumn<QString>("qty");
    QTest::newRow("Count") << "rbCount"
                           << "1" << 3 << "1.0000";
    QTest::newRow("Drop") << "rbDrop"
                          << "2.5" << 4 << "2.5000";
}

void TestCountSimilar::acceptStoresItems()
{
    QFETCH(QString, tool);
    QFETCH(QString, depth);
    QFETCH(int, shapeType);
    QFETCH(QString, qty);
    openWindow();
    m_w->controls().edDrop->setText(depth);
    chooseItem(m_w->findChild<QRadioButton *>(tool));
    searchBoxedSymbol();
    TCountSimilar *cs = m_w->countSimilar();
    // Every socket with one outlet, the boxed one too, and none with two.
    QCOMPARE(cs->proposals().size(), targets().size());
    QVERIFY(m_w->statusBar()->currentMessage().startsWith(
        QStringLiteral("Count Similar: %1 proposals at 70 % similarity").arg(targets().size())));
    QCOMPARE(countOf("PlanItem"), 0); // proposals are not stored

    QTest::mouseClick(m_w->findChild<QPushButton *>(QStringLiteral("btnSimilarAccept")), Qt::LeftButton);
    QCOMPARE(cs->state(), TCountSimilar::State::Idle);
    const QList<Row> rows = storedItems();
    verifyOnePerSocket(rows, targets());
    for (const Row &r : rows) {
        QCOMPARE(r.shapeType, shapeType);
        QCOMPARE(r.qty, qty);
        QCOMPARE(r.description, kItem);
    }
    QCOMPARE(countOf("PlanItemGroup"), targets().size());
    // Drawn as ordinary markers, numbered on.
    QCOMPARE(m_w->pages().planView->objects().FCircles.Count(), targets().size());
    QCOMPARE(m_w->pages().planView->objects().FObjCount, targets().size());
    QCOMPARE(m_w->statusBar()->currentMessage(), QStringLiteral("Count Similar: %1 %2 items stored.")
                                                     .arg(targets().size())
                                                     .arg(shapeType == 3 ? "Count" : "Drop"));

    // The whole Accept is one undo step, and its redo puts back the very rows.
    TTakeoffUndo &undo = m_w->measuring()->undo();
    QCOMPARE(undo.stack().count(), 1);
    QCOMPARE(undo.stack().undoText(), QStringLiteral("Count Similar: %1 (%2)").arg(kItem).arg(targets().size()));
    QVERIFY(undo.undo());
    QCOMPARE(countOf("PlanItem"), 0);
    QCOMPARE(countOf("PlanItemGroup"), 0);
    QCOMPARE(m_w->pages().planView->objects().FCircles.Count(), 0);
    QVERIFY(undo.redo());
    const QList<Row> again = storedItems();
    QCOMPARE(again.size(), rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QCOMPARE(again[i].at, rows[i].at);
        QCOMPARE(again[i].qty, rows[i].qty);
        QCOMPARE(again[i].description, rows[i].description);
    }
    QCOMPARE(countOf("PlanItemGroup"), targets().size());
    QCOMPARE(m_w->pages().planView->objects().FCircles.Count(), targets().size());
    QVERIFY(m_prompts->shown.isEmpty());
}

void TestCountSimilar::cancelStoresNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel button") << "button";
    QTest::newRow("Esc key") << "escape";
    QTest::newRow("another tool") << "tool";
}

void TestCountSimilar::cancelStoresNothing()
{
    QFETCH(QString, how);
    openWindow();
    chooseItem(m_w->controls().rbCount);
    searchBoxedSymbol();
    TCountSimilar *cs = m_w->countSimilar();
    QVERIFY(!cs->proposals().isEmpty());
    if (how == QLatin1String("button"))
        QTest::mouseClick(m_w->findChild<QPushButton *>(QStringLiteral("btnSimilarCancel")), Qt::LeftButton);
    else if (how == QLatin1String("escape"))
        QTest::keyClick(m_w.get(), Qt::Key_Escape);
    else
        m_w->controls().rblinear->click();
    QCOMPARE(cs->state(), TCountSimilar::State::Idle);
    QVERIFY(cs->proposals().isEmpty());
    QVERIFY(!cs->panel()->isVisible());
    QCOMPARE(countOf("PlanItem"), 0);
    QCOMPARE(countOf("PlanItemGroup"), 0);
    QCOMPARE(m_w->pages().planView->objects().FCircles.Count(), 0);
    // The plan is the measuring's again: a click with Count places a marker.
    if (how != QLatin1String("tool")) {
        clickAt(viewOf(targets().first()));
        QCOMPARE(countOf("PlanItem"), 1);
    }
}

// Sockets counted already with the same item, by hand or by an earlier Accept, are not proposed
// again; markers of another item do not count.
void TestCountSimilar::countedAlreadyNotProposed()
{
    openWindow();
    const QList<QPointF> all = targets();
    chooseItem(m_w->controls().rbCount, QStringLiteral("Another item"));
    clickAt(viewOf(all[1]));
    chooseItem(m_w->controls().rbCount);
    clickAt(viewOf(all[2]));
    clickAt(viewOf(all[3]));
    QCOMPARE(countOf("PlanItem"), 3);

    searchBoxedSymbol();
    TCountSimilar *cs = m_w->countSimilar();
    QCOMPARE(cs->proposals().size(), all.size() - 2);
    for (const Similar::Match &m : cs->proposals()) {
        QVERIFY(!m.box.contains(all[2].toPoint()));
        QVERIFY(!m.box.contains(all[3].toPoint()));
    }
    // Part of them stored; the rest are proposed the next time, and only they.
    QVERIFY(cs->toggleAt(all[0]));
    QVERIFY(cs->toggleAt(all[4]));
    QCOMPARE(cs->accept(), all.size() - 4);
    searchBoxedSymbol();
    QCOMPARE(cs->proposals().size(), 2);
    QCOMPARE(cs->accept(), 2);

    // Each socket has one marker of the item; socket 1 also has the other item's.
    QList<Row> ours;
    for (const Row &r : storedItems())
        if (r.description == kItem)
            ours << r;
    verifyOnePerSocket(ours, all, {all[2], all[3]});
    QCOMPARE(countOf("PlanItem"), all.size() + 1);
}

// A click on a proposal leaves it out and a second takes it back; the threshold moves live and
// a stricter one proposes a part of what a looser one does.
void TestCountSimilar::clickAndThreshold()
{
    openWindow();
    chooseItem(m_w->controls().rbCount);
    searchBoxedSymbol();
    TCountSimilar *cs = m_w->countSimilar();
    const int n = int(cs->proposals().size());
    const QPointF socket = targets()[5];
    clickAt(viewOf(socket));
    QCOMPARE(cs->proposals().size(), n - 1);
    QVERIFY(m_w->statusBar()->currentMessage().contains(QStringLiteral(", 1 left out")));
    clickAt(viewOf(socket));
    QCOMPARE(cs->proposals().size(), n);
    clickAt(viewOf(socket));
    // A click on paper changes nothing.
    clickAt(QPointF(2, 2));
    QCOMPARE(cs->proposals().size(), n - 1);

    auto boxes = [cs] {
        QSet<QPair<int, int>> out;
        for (const Similar::Match &m : cs->proposals())
            out.insert({m.box.x(), m.box.y()});
        return out;
    };
    const auto atDefault = boxes();
    for (int i = 0; i < 20; ++i)
        m_w->findChild<QToolButton *>(QStringLiteral("btnSimilarLooser"))->click();
    QCOMPARE(cs->threshold(), 50);
    const auto loosest = boxes();
    // The sockets with two outlets come in only when very loose.
    QVERIFY(loosest.size() > atDefault.size());
    QVERIFY(loosest.contains(atDefault));
    for (int i = 0; i < 30; ++i)
        cs->stricter();
    QCOMPARE(cs->threshold(), 98);
    QVERIFY(atDefault.contains(boxes()));

    cs->setThreshold(70);
    QCOMPARE(cs->accept(), n - 1);
    QList<QPointF> rest = targets();
    rest.removeAll(socket);
    verifyOnePerSocket(storedItems(), rest);
}

// A Drop takes its quantity from Depth: with Depth 0 Accept refuses as a Drop placed by hand
// does, stores nothing and keeps the proposals.
void TestCountSimilar::dropWithoutDepth()
{
    openWindow();
    m_w->controls().edDrop->setText(QStringLiteral("0"));
    chooseItem(m_w->controls().rbDrop);
    searchBoxedSymbol();
    TCountSimilar *cs = m_w->countSimilar();
    QCOMPARE(cs->accept(), 0);
    QCOMPARE(m_prompts->messages(), QStringList{kDropWithoutDepthText});
    QCOMPARE(countOf("PlanItem"), 0);
    QCOMPARE(cs->state(), TCountSimilar::State::Proposing);
    m_w->controls().edDrop->setText(QStringLiteral("3"));
    QCOMPARE(cs->accept(), targets().size());
    QCOMPARE(Db::scalar(QStringLiteral("Select Sum(Qty) From PlanItemGroup")).toInt(), 3 * targets().size());
}

// Accept writes all its markers in one action: when the database refuses one of them, none
// is stored and none is drawn, and the proposals stay for another try.
void TestCountSimilar::acceptIsOneAction()
{
    Db::writeStep([] { Db::exec(QStringLiteral("Create Exception Similar_Test_Full 'No more items'")); });
    Db::writeStep([] {
        Db::exec(QStringLiteral("Create Trigger Similar_Test_Limit For PlanItem Before Insert As Begin If ((Select "
                                "Count(*) From PlanItem) >= 5) Then Exception Similar_Test_Full; End"));
    });
    const auto dropTrigger = qScopeGuard([] {
        Db::writeStep([] { Db::exec(QStringLiteral("Drop Trigger Similar_Test_Limit")); });
        Db::writeStep([] { Db::exec(QStringLiteral("Drop Exception Similar_Test_Full")); });
    });
    openWindow();
    chooseItem(m_w->controls().rbCount);
    searchBoxedSymbol();
    TCountSimilar *cs = m_w->countSimilar();
    const int n = int(cs->proposals().size());
    QVERIFY(n > 5);
    QCOMPARE(cs->accept(), 0);
    QCOMPARE(m_prompts->shown.size(), 1);
    QCOMPARE(m_prompts->shown.first().kind, Prompts::Kind::Error);
    QVERIFY2(m_prompts->messages().first().contains(QStringLiteral("No more items")),
             qPrintable(m_prompts->messages().first()));
    QCOMPARE(countOf("PlanItem"), 0);
    QCOMPARE(countOf("PlanItemGroup"), 0);
    QCOMPARE(m_w->pages().planView->objects().FCircles.Count(), 0);
    QCOMPARE(m_w->pages().planView->objects().FObjCount, 0);
    QCOMPARE(cs->state(), TCountSimilar::State::Proposing);
    QCOMPARE(cs->proposals().size(), n);
    // Nothing stored, nothing to undo.
    QCOMPARE(m_w->measuring()->undo().stack().count(), 0);

    // With room for them all, the same Accept stores them all.
    Db::writeStep([] { Db::exec(QStringLiteral("Alter Trigger Similar_Test_Limit Inactive")); });
    QCOMPARE(cs->accept(), n);
    QCOMPARE(countOf("PlanItem"), n);
    QCOMPARE(countOf("PlanItemGroup"), n);
    QCOMPARE(m_w->measuring()->undo().stack().count(), 1);
}

// The search runs on its own thread: the window goes on handling events meanwhile, and Esc
// stops the search at once, storing nothing.
void TestCountSimilar::searchLeavesTheWindowFree()
{
    // A sheet big enough for the search to take a while.
    Layout layout;
    layout.size = QSize(7000, 5000);
    layout.targets = 800;
    layout.jpegQuality = 0;
    m_sheet = make(layout);
    openWindow(false);
    chooseItem(m_w->controls().rbCount);
    TCountSimilar *cs = m_w->countSimilar();
    m_w->runCommand(m_w->actions().acCountSimilar);
    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(1);
    cs->search(m_sheet.templateBox);
    QCOMPARE(cs->state(), TCountSimilar::State::Searching);
    QTRY_VERIFY(ticks > 3);
    QCOMPARE(cs->state(), TCountSimilar::State::Searching);
    QTest::keyClick(m_w.get(), Qt::Key_Escape);
    QCOMPARE(cs->state(), TCountSimilar::State::Idle);
    QVERIFY(cs->waitForSearch(1000));
    QCOMPARE(countOf("PlanItem"), 0);
}

QTEST_MAIN(TestCountSimilar)
#include "tst_countsimilar.moc"
