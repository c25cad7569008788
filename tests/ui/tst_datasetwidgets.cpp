/*
 * Checks the widgets bound to a Dataset over the test database's Plans table: RecordNavigator's
 * enabled buttons, DbGrid's selection and DbLookupCombo's chosen key. initTestCase connects once,
 * and init empties Plans before each test function and each data row, so a row sees only the plans
 * it adds itself. Every test opens the same query through openPlans, which sorts by Description,
 * so rows appear in name order rather than in the order they were added.
 */
#include "Db.h"
#include "DbGrid.h"
#include "DbLookupCombo.h"
#include "RecordNavigator.h"
#include "ScriptedPrompts.h"
#include "TestDatabase.h"
#include "TestEnv.h"

#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

// The widgets that show a dataset: the navigator's buttons follow the current row and state,
// the grid's selection and the dataset's current row move together, and the pick list keeps
// its key while the dataset is re-read.
class tst_DatasetWidgets : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void navigator_data();
    void navigator();
    void navigatorDeleteAsksFirst_data();
    void navigatorDeleteAsksFirst();
    void gridAndDatasetMoveTogether();
    void ctrlEndGoesToTheLastRow();
    void pickListKeepsItsKey();

private:
    int addPlan(const QString &name);
    void openPlans(Dataset &ds);
    static bool showGrid(DbGrid &grid, Dataset &ds);
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
};

using B = RecordNavigator::Button;

void tst_DatasetWidgets::initTestCase()
{
    m_env = std::make_unique<TestEnv>();
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->isValid(), qPrintable(m_db->errorString()));
    QVERIFY2(m_db->connect(), qPrintable(m_db->errorString()));
}

void tst_DatasetWidgets::init()
{
    // Runs before every test function and before every data row of the data-driven ones.
    Db::exec(QStringLiteral("Delete From Plans"));
}

void tst_DatasetWidgets::cleanupTestCase()
{
    // The database goes before the environment, which is destroyed with the test object.
    m_db.reset();
}

int tst_DatasetWidgets::addPlan(const QString &name)
{
    // Every plan gets project P and SectionID 0; only the description varies.
    Db::exec(QStringLiteral("Insert Into Plans (Project, Description, SectionID) Values ('P', :D, 0)"),
             {{QStringLiteral("D"), name}});
    // Returns the largest ID in the table after the insert, taken as the new plan's ID.
    return Db::scalar(QStringLiteral("Select Max(ID) From Plans")).toInt();
}

void tst_DatasetWidgets::openPlans(Dataset &ds)
{
    ds.setSql(QStringLiteral("Select ID, Description From Plans Order By Description"));
    // Names Plans as the table that the dataset's edits and deletes go to.
    ds.setUpdateTable(QStringLiteral("Plans"));
    ds.open();
}

bool tst_DatasetWidgets::showGrid(DbGrid &grid, Dataset &ds)
{
    grid.setDataset(&ds);
    grid.resize(300, 200);
    grid.show();
    // False when the window is never exposed; callers wrap the call in QVERIFY.
    return QTest::qWaitForWindowExposed(&grid);
}

void tst_DatasetWidgets::navigator_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("steps"); // "open", then buttons pressed: F P N L I E C
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("enabled");
    // Turns a Buttons flag set into the int the rows store, so expected sets can be OR-ed and
    // compared as plain numbers.
    const auto bits = [](RecordNavigator::Buttons b) { return int(b.toInt()); };
    const int moves = bits(RecordNavigator::Moves);
    // The buttons enabled on any browsed row; Post and Cancel only come on while editing.
    const int browse = bits(B::Insert | B::Delete | B::Edit | B::Refresh);
    // Never opened: there is no current row, counted as -1, and every button is off.
    QTest::newRow("closed") << 3 << "" << -1 << 0;
    QTest::newRow("empty") << 0 << "open" << -1 << bits(B::Insert | B::Refresh);
    // On the first of 3 rows only the forward moves are on, Next and Last, plus the browse set.
    QTest::newRow("first row") << 3 << "open" << 0 << (bits(B::Next | B::Last) | browse);
    QTest::newRow("next") << 3 << "open N" << 1 << (moves | browse);
    QTest::newRow("last") << 3 << "open L" << 2 << (bits(B::First | B::Prior) | browse);
    QTest::newRow("last then prior") << 3 << "open L P" << 1 << (moves | browse);
    QTest::newRow("last then first") << 3 << "open L F" << 0 << (bits(B::Next | B::Last) | browse);
    // A single row is both first and last, so no move button is on.
    QTest::newRow("single row") << 1 << "open" << 0 << browse;
    // While editing only Post and Cancel are on, and the moves are off as well.
    QTest::newRow("editing") << 3 << "open N E" << 1 << bits(B::Post | B::Cancel);
    QTest::newRow("edit cancelled") << 3 << "open N E C" << 1 << (moves | browse);
}

void tst_DatasetWidgets::navigator()
{
    QFETCH(int, rows);
    QFETCH(QString, steps);
    QFETCH(int, row);
    QFETCH(int, enabled);
    // The rows are added before the dataset opens.
    for (int i = 0; i < rows; ++i)
        addPlan(QStringLiteral("Plan %1").arg(i));
    Dataset ds(QStringLiteral("qryPlan"));
    RecordNavigator nav;
    // Bound while the dataset is still closed, so the "closed" row checks a navigator that has
    // never seen it open.
    nav.setDataset(&ds);
    const QHash<QString, B> keys{{"F", B::First},  {"P", B::Prior}, {"N", B::Next},  {"L", B::Last},
                                 {"I", B::Insert}, {"E", B::Edit},  {"C", B::Cancel}};
    // Delete, Post and Refresh have no letter, so a step string cannot press them.
    for (const QString &step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (step == QLatin1String("open"))
            openPlans(ds);
        else
            nav.click(keys.value(step));
    }
    // The -1 for a closed dataset matches the "closed" row; for the open "empty" row, recNo itself
    // must give -1.
    QCOMPARE(ds.isOpen() ? ds.recNo() : -1, row);
    int shown = 0;
    for (B b : {B::First, B::Prior, B::Next, B::Last, B::Insert, B::Delete, B::Edit, B::Post, B::Cancel, B::Refresh})
        shown |= nav.button(b)->isEnabled() ? int(b) : 0;
    QCOMPARE(shown, enabled);
}

void tst_DatasetWidgets::navigatorDeleteAsksFirst_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes deletes") << true;
    QTest::newRow("no keeps") << false;
}

void tst_DatasetWidgets::navigatorDeleteAsksFirst()
{
    QFETCH(bool, yes);
    addPlan(QStringLiteral("A"));
    addPlan(QStringLiteral("B"));
    ScriptedPrompts prompts;
    // The scripted answer to the confirmation that Delete must ask first.
    prompts.answer(yes ? Prompts::Answer::Yes : Prompts::Answer::No);
    Dataset ds(QStringLiteral("qryPlan"));
    openPlans(ds);
    RecordNavigator nav;
    nav.setDataset(&ds);
    // The current row is the first in name order, "A"; it goes only on Yes.
    nav.click(B::Delete);
    QCOMPARE(prompts.messages(), QStringList{QStringLiteral("Delete record?")});
    QCOMPARE(ds.recordCount(), yes ? 1 : 2);
    // After a delete the dataset stands on the next row, "B"; after No it stays on "A".
    QCOMPARE(ds.asString(QStringLiteral("DESCRIPTION")), yes ? QStringLiteral("B") : QStringLiteral("A"));
}

void tst_DatasetWidgets::gridAndDatasetMoveTogether()
{
    for (const char *n : {"A", "B", "C"})
        addPlan(QString::fromLatin1(n));
    Dataset ds(QStringLiteral("qryPlan"));
    openPlans(ds);
    DbGrid grid;
    QVERIFY(showGrid(grid, ds));
    // The grid starts on the dataset's current row, the first.
    QCOMPARE(grid.currentIndex().row(), 0);

    // A click moves the dataset.
    QSignalSpy released(&grid, &DbGrid::rowReleased);
    // Row 2 is "C" because the query sorts by description; column 1 is the description.
    const QRect cell = grid.visualRect(ds.index(2, 1));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(ds.recNo(), 2);
    QCOMPARE(ds.asString(QStringLiteral("DESCRIPTION")), QStringLiteral("C"));
    QCOMPARE(released.count(), 1);
    // rowReleased carries the clicked row as its first argument.
    QCOMPARE(released.at(0).at(0).toInt(), 2);

    // Moving the dataset moves the selection, also across a re-read.
    ds.prior();
    QCOMPARE(grid.currentIndex().row(), 1);
    // refresh re-reads the rows, and the selection must follow whatever row the dataset stands on
    // afterwards.
    ds.refresh();
    QCOMPARE(grid.currentIndex().row(), ds.recNo());
    ds.locate(QStringLiteral("DESCRIPTION"), QStringLiteral("A"));
    QCOMPARE(grid.currentIndex().row(), 0);
    // Only one row stays selected, so the earlier selection is not kept beside the new one.
    QCOMPARE(grid.selectionModel()->selectedRows().size(), 1);
}

// A list longer than the first fetch: Ctrl+End reaches its real last row, not the last one
// fetched so far, and the dataset moves with it.
void tst_DatasetWidgets::ctrlEndGoesToTheLastRow()
{
    const int rows = 300;
    // Zero-padded numbers such as "Plan 0042" make name order match insertion order, so the last
    // row is "Plan 0299".
    Db::writeStep([&] {
        for (int i = 0; i < rows; ++i)
            addPlan(QStringLiteral("Plan %1").arg(i, 4, 10, QLatin1Char('0')));
    });
    Dataset ds(QStringLiteral("qryPlan"));
    openPlans(ds);
    DbGrid grid;
    QVERIFY(showGrid(grid, ds));
    grid.setFocus();
    // The grid has fetched only part of the rows so far; if all 300 were already there the test
    // would prove nothing.
    QVERIFY(ds.rowCount() < rows);

    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    // Ctrl+End must fetch the rest, so rowCount reaches all 300.
    QCOMPARE(ds.rowCount(), rows);
    QCOMPARE(grid.currentIndex().row(), rows - 1);
    QCOMPARE(ds.recNo(), rows - 1);
    QCOMPARE(ds.asString(QStringLiteral("DESCRIPTION")), QStringLiteral("Plan 0299"));
    // The last row must also be scrolled into view.
    QVERIFY(grid.viewport()->rect().intersects(grid.visualRect(grid.currentIndex())));

    QTest::keyClick(&grid, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(grid.currentIndex().row(), 0);
    QCOMPARE(ds.asString(QStringLiteral("DESCRIPTION")), QStringLiteral("Plan 0000"));
}

void tst_DatasetWidgets::pickListKeepsItsKey()
{
    // Added out of name order, so "A plan" at index 0 shows that the combo follows the query's
    // sort.
    const int c = addPlan(QStringLiteral("C plan"));
    const int a = addPlan(QStringLiteral("A plan"));
    const int b = addPlan(QStringLiteral("B plan"));
    Dataset ds(QStringLiteral("qryPlan"));
    DbLookupCombo combo;
    combo.setSource(&ds, QStringLiteral("ID"), QStringLiteral("DESCRIPTION"));
    // The list fills only when the dataset opens.
    QCOMPARE(combo.count(), 0);
    openPlans(ds);
    QCOMPARE(combo.count(), 3);
    QCOMPARE(combo.itemText(0), QStringLiteral("A plan"));
    // Opening the dataset fills the list but chooses no entry.
    QCOMPARE(combo.currentIndex(), -1); // nothing chosen until told

    combo.setKeyValue(b);
    QCOMPARE(combo.currentText(), QStringLiteral("B plan"));
    QCOMPARE(combo.keyValue().toInt(), b);

    // A new row and a re-read keep the chosen entry.
    addPlan(QStringLiteral("0 first"));
    // "0 first" sorts before the rest and moves "B plan" down one place, yet the key still picks
    // it.
    ds.refresh();
    QCOMPARE(combo.count(), 4);
    QCOMPARE(combo.keyValue().toInt(), b);
    QCOMPARE(combo.currentText(), QStringLiteral("B plan"));

    // The chosen row gone: nothing is shown rather than a neighbour.
    Db::exec(QStringLiteral("Delete From Plans Where ID = :ID"), {{QStringLiteral("ID"), b}});
    ds.refresh();
    // Once its row is deleted, no entry is chosen rather than whatever row took its place.
    QCOMPARE(combo.currentIndex(), -1);
    QVERIFY(!combo.keyValue().isValid());

    QSignalSpy closeUp(&combo, &DbLookupCombo::closeUp);
    const int row = combo.findText(QStringLiteral("C plan"));
    combo.setCurrentIndex(row);
    // activated is emitted by hand because setCurrentIndex alone does not emit it; the combo
    // answers with closeUp and takes that row's key.
    emit combo.activated(row);
    QCOMPARE(closeUp.count(), 1);
    QCOMPARE(combo.keyValue().toInt(), c);
    // An invalid key clears the choice.
    combo.setKeyValue(QVariant());
    QCOMPARE(combo.currentIndex(), -1);
    combo.setKeyValue(a);

    ds.close();
    // Closing the dataset empties the list and drops the key chosen just before.
    QCOMPARE(combo.count(), 0);
    QVERIFY(!combo.keyValue().isValid());
}

QTEST_MAIN(tst_DatasetWidgets)
#include "tst_datasetwidgets.moc"
