/*
 * Drives the Parts page of the Database window on a live test database. It covers the shared
 * search panel, the edit page and its record navigator, the new page's Post, the page keys, the
 * labour-time unit and the window rectangle kept in the program's ini file. init reseeds the data,
 * deletes the ini file and clears the four picker hooks, so each test starts from designed bounds
 * and no registered pickers. Most tests open a window through openWindow, act on its widgets, and
 * then read PART and DEFAULTS back with SQL. dec() turns each stored decimal into four-place text
 * such as "2.5000".
 */
#include "CatalogueDelegates.h"
#include "CataloguePickers.h"
#include "DbWindowFixture.h"
#include "IniFile.h"
#include "RecordNavigator.h"
#include "ScriptedPrompts.h"
#include "TDataModuleData.h"
#include "TfmDbSearch.h"
#include "VexaCurrEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>

using namespace DbWindowFixture;

static QString dec(const QVariant &v)
{
    // Decimal values are compared as text, so a mismatch shows the exact digits.
    return Decimal::fromVariant(v).toString();
}

// The Database window's "Parts" page on a real database: the search panel, the edit page and
// its navigator, the new page's Post, the window's keys and its saved rectangle.
class TestDatabaseParts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void opensOnEveryPartInCodeOrder();
    void emptyCatalogueRefusesEditPart_data();
    void emptyCatalogueRefusesEditPart();
    void codeTypedListsAfterEachKeystroke();
    void rangeChosenWithDescriptionWaitsForSearch();
    void panelRightClicksAndClear();
    void choosingAPartOpensEditPart();
    void newPartPosted_data();
    void newPartPosted();
    void newPartWithoutCodeRefused();
    void newPartFailureKeepsTheValues();
    void navigatorPostWritesTheRow_data();
    void navigatorPostWritesTheRow();
    void editedRowsWrittenAllOrNothing();
    void editRangePickLists();
    void leavingPartsWritesTheEdit();
    void searchAndAddButtons_data();
    void searchAndAddButtons();
    void keysChoosePages_data();
    void keysChoosePages();
    void timeHintsFollowTheSetting_data();
    void timeHintsFollowTheSetting();
    void savedRectangle_data();
    void savedRectangle();

private:
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
};

void TestDatabaseParts::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    m_env = std::make_unique<TestEnv>();
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->connect(), qPrintable(m_db->errorString()));
}

void TestDatabaseParts::cleanupTestCase()
{
    m_db.reset();
}

void TestDatabaseParts::init()
{
    seed();
    // Without the ini file, a rectangle saved by an earlier test cannot move or resize the window.
    QFile::remove(folders(*m_env).ProgramIni);
    // An empty picker counts as not registered. The search-and-add buttons then show a "not
    // available yet" message instead of a dialog.
    CataloguePickers::setSupplierPicker({});
    CataloguePickers::setRangePicker({});
    CataloguePickers::setMaterialMarkupPicker({});
    CataloguePickers::setLabourMarkupPicker({});
}

void TestDatabaseParts::opensOnEveryPartInCodeOrder()
{
    auto w = openWindow(*m_env);
    QCOMPARE(w->windowTitle(), QStringLiteral("Database"));
    // Group by group (100, 200, 9000), then by code.
    QCOMPARE(gridCodes(*w), (QStringList{"AB-1", "AB-2", "BX-1", "BX-20", "BXA", "B-X"}));
    DbGrid *grid = w->fmDbSearch->grdParts;
    QStringList titles;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        titles << grid->model()->headerData(c, Qt::Horizontal).toString();
    // The six grid columns, in order.
    QCOMPARE(titles, (QStringList{"Range", "Code", "Description", "Measure", "Cost", "Time"}));
    QCOMPARE(w->pcMain->currentIndex(), int(TfrmDatabase::pgParts));
    QCOMPARE(w->pcParts->currentIndex(), int(TfrmDatabase::pgBrowse));
    QCOMPARE(w->fmDbSearch->parentWidget(), w->tsBrowse);
}

void TestDatabaseParts::emptyCatalogueRefusesEditPart_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("byKey");
    // from is the page left before the attempt. byKey chooses between Ctrl+E and setting the tab
    // directly, and both must take the same refusal path.
    QTest::newRow("browse, tab") << int(TfrmDatabase::pgBrowse) << false;
    QTest::newRow("browse, Ctrl+E") << int(TfrmDatabase::pgBrowse) << true;
    QTest::newRow("new, tab") << int(TfrmDatabase::pgNew) << false;
    QTest::newRow("new, Ctrl+E") << int(TfrmDatabase::pgNew) << true;
}

// With nothing to edit the edit page refuses and the page that was left comes back.
void TestDatabaseParts::emptyCatalogueRefusesEditPart()
{
    QFETCH(int, from);
    QFETCH(bool, byKey);
    // With PART empty there is no current part to edit.
    Db::exec("DELETE FROM PART");
    auto w = openWindow(*m_env);
    QCOMPARE(gridCodes(*w), QStringList());
    w->pcParts->setCurrentIndex(from);
    ScriptedPrompts prompts;
    if (byKey)
        QTest::keyClick(w->fmDbSearch->edItemCode, Qt::Key_E, Qt::ControlModifier);
    else
        w->pcParts->setCurrentIndex(TfrmDatabase::pgEdit);
    QCOMPARE(prompts.messages(), QStringList{"No part selected for edit!"});
    QCOMPARE(prompts.shown.first().kind, Prompts::Kind::Information);
    // The refused switch puts back the page that was showing before.
    QCOMPARE(w->pcParts->currentIndex(), from);
    // Enter in the code box asks for the edit page even with no list.
    prompts.clear();
    w->pcParts->setCurrentIndex(TfrmDatabase::pgBrowse);
    // Enter in the code box asks for the edit page even when the list is empty.
    QTest::keyClick(w->fmDbSearch->edItemCode, Qt::Key_Return);
    QCOMPARE(prompts.messages(), QStringList{"No part selected for edit!"});
    QCOMPARE(w->pcParts->currentIndex(), int(TfrmDatabase::pgBrowse));
    // Enter in the grid with no list does nothing.
    prompts.clear();
    QTest::keyClick(w->fmDbSearch->grdParts, Qt::Key_Return);
    QVERIFY(prompts.shown.isEmpty());
}

void TestDatabaseParts::codeTypedListsAfterEachKeystroke()
{
    auto w = openWindow(*m_env);
    QLineEdit *code = w->fmDbSearch->edItemCode;
    code->setFocus();
    // Typed in lower case, searched in capitals, keystroke by keystroke.
    QTest::keyClick(code, Qt::Key_B);
    QCOMPARE(code->text(), QStringLiteral("B"));
    // "B" matches the start of a code, so AB-1 and AB-2 drop out while B-X stays.
    QCOMPARE(gridCodes(*w), (QStringList{"BX-1", "BX-20", "BXA", "B-X"}));
    QTest::keyClicks(code, "x");
    QCOMPARE(code->text(), QStringLiteral("BX"));
    QCOMPARE(gridCodes(*w), (QStringList{"BX-1", "BX-20", "BXA"}));
    QTest::keyClicks(code, "-2");
    QCOMPARE(gridCodes(*w), (QStringList{"BX-20"}));
    QTest::keyClick(code, Qt::Key_Backspace);
    // After Backspace the text is "BX-", which matches only BX-1 and BX-20.
    QCOMPARE(gridCodes(*w), (QStringList{"BX-1", "BX-20"}));
    // "Contains" finds the text anywhere.
    w->fmDbSearch->rbContains->setChecked(true);
    code->setText("X");
    // "X" anywhere matches all four codes that hold it. AB-1 and AB-2 have none.
    QCOMPARE(gridCodes(*w), (QStringList{"BX-1", "BX-20", "BXA", "B-X"}));
}

void TestDatabaseParts::rangeChosenWithDescriptionWaitsForSearch()
{
    ScriptedPrompts prompts;
    auto w = openWindow(*m_env);
    TfmDbSearch *p = w->fmDbSearch;
    p->edDescHas->setText("bolt");
    QVERIFY(choose(p->dbluRange, "Acme Fixings"));
    QCOMPARE(gridCodes(*w).size(), 6); // nothing searched yet
    QTest::mouseClick(p->btnSearch, Qt::LeftButton);
    // Acme Fixings holds only AB-1 and AB-2, and neither description holds "bolt".
    QCOMPARE(gridCodes(*w), QStringList());
    QVERIFY(choose(p->dbluRange, "Bolt Works"));
    QCOMPARE(gridCodes(*w), QStringList());
    QTest::mouseClick(p->btnSearch, Qt::LeftButton);
    // All three Bolt Works parts are found, including "Bolt box", so the description match ignores
    // case.
    QCOMPARE(gridCodes(*w), (QStringList{"BX-1", "BX-20", "BXA"}));
    // An OR text holds it back too, and so does "Contains".
    p->edDescHas->clear();
    p->edOr->setText("anchor");
    QVERIFY(choose(p->dbluRange, "Acme Fixings"));
    // The list is still the earlier Bolt Works result, which shows the Acme choice started no
    // search.
    QCOMPARE(gridCodes(*w), (QStringList{"BX-1", "BX-20", "BXA"}));
    p->edOr->clear();
    p->rbContains->setChecked(true);
    QVERIFY(choose(p->dbluRange, "Acme Fixings"));
    QCOMPARE(gridCodes(*w), (QStringList{"BX-1", "BX-20", "BXA"}));
    // With nothing else typed the choice searches at once, down to the sub-range.
    p->rbStartsWith->setChecked(true);
    QVERIFY(choose(p->dbluRange, "Acme Fixings"));
    QCOMPARE(gridCodes(*w), (QStringList{"AB-1", "AB-2"}));
    // Focus goes to the sub-range first, as a user's would. With a group chosen this raises no
    // prompt, as the final check shows.
    focusIn(p->dbluSubRange);
    QVERIFY(choose(p->dbluSubRange, "Plugs"));
    QCOMPARE(gridCodes(*w), (QStringList{"AB-2"}));
    QVERIFY(prompts.shown.isEmpty());
}

void TestDatabaseParts::panelRightClicksAndClear()
{
    ScriptedPrompts prompts;
    auto w = openWindow(*m_env);
    TfmDbSearch *p = w->fmDbSearch;
    // A sub-range before its group.
    focusIn(p->dbluSubRange);
    QCOMPARE(prompts.messages(), QStringList{"Select Manufacturer Group First"});
    // The prompt sends focus back to Range through the event loop, so QTRY_VERIFY waits for it.
    QTRY_VERIFY(p->dbluRange->hasFocus());
    QVERIFY(choose(p->dbluRange, "Acme Fixings"));
    focusIn(p->dbluSubRange);
    QVERIFY(choose(p->dbluSubRange, "Anchors"));
    QCOMPARE(gridCodes(*w), (QStringList{"AB-1"}));
    rightClick(p->dbluSubRange);
    // Clearing the sub-range widens the list back to the whole group.
    QCOMPARE(p->dbluSubRange->currentIndex(), -1);
    QCOMPARE(gridCodes(*w), (QStringList{"AB-1", "AB-2"}));
    // Right-clicking Range lists every part again.
    rightClick(p->dbluRange);
    QCOMPARE(p->dbluRange->currentIndex(), -1);
    QCOMPARE(gridCodes(*w).size(), 6);
    // A right click empties a text box and does not search.
    p->edItemCode->setText("BXA");
    QCOMPARE(gridCodes(*w), (QStringList{"BXA"}));
    rightClick(p->edItemCode);
    QCOMPARE(p->edItemCode->text(), QString());
    for (QLineEdit *e : {p->edDescHas, p->edOr}) {
        e->setText("x");
        rightClick(e);
        QCOMPARE(e->text(), QString());
    }
    // The text boxes were emptied, but the list is still the one searched for "BXA".
    QCOMPARE(gridCodes(*w), (QStringList{"BXA"}));
    // Clear empties everything without searching.
    p->edItemCode->setText("AB");
    p->edDescHas->setText("wall");
    p->edOr->setText("plug");
    QVERIFY(choose(p->dbluRange, "Acme Fixings"));
    // The list before Clear, to show that Clear starts no search.
    const QStringList before = gridCodes(*w);
    QTest::mouseClick(p->btnClear, Qt::LeftButton);
    for (QLineEdit *e : {p->edItemCode, p->edDescHas, p->edOr})
        QCOMPARE(e->text(), QString());
    QCOMPARE(p->dbluRange->currentIndex(), -1);
    QCOMPARE(gridCodes(*w), before);
    // The hidden options keep their defaults.
    for (QWidget *o : std::initializer_list<QWidget *>{p->cbFavorites, p->cbAgreedOnly, p->cbUseAgreedPrice,
                                                        p->rbOrderCost, p->rbOrderRange})
        QVERIFY(!o->isVisible() && !o->isEnabled());
    QVERIFY(p->rbOrderRange->isChecked());
    // Only the sub-range prompt at the start was shown during the whole test.
    QCOMPARE(prompts.messages().size(), 1);
}

void TestDatabaseParts::choosingAPartOpensEditPart()
{
    ScriptedPrompts prompts;
    auto w = openWindow(*m_env);
    TfmDbSearch *p = w->fmDbSearch;
    p->edItemCode->setText("BX");
    // "BX" lists three parts, and row 1 is BX-20, "Coach bolt".
    p->grdParts->selectRow(1);
    // Enter in Desc Has opens the part instead of searching.
    p->edDescHas->setText("anchor");
    QTest::keyClick(p->edDescHas, Qt::Key_Return);
    QCOMPARE(w->pcParts->currentIndex(), int(TfrmDatabase::pgEdit));
    // "anchor" was never searched, so the list is unchanged.
    QCOMPARE(gridCodes(*w), (QStringList{"BX-1", "BX-20", "BXA"}));
    QCOMPARE(w->edCode->text(), QStringLiteral("BX-20"));
    QCOMPARE(w->edDescription->text(), QStringLiteral("Coach bolt"));
    QCOMPARE(w->dbluRange->currentText(), QStringLiteral("Bolt Works"));
    // The edit page opens with focus on the time field.
    QVERIFY(w->edTime->hasFocus());
    // Back to the list; a double-click opens the part under it.
    w->pcParts->setCurrentIndex(TfrmDatabase::pgBrowse);
    const QModelIndex third = p->grdParts->model()->index(2, 1);
    p->grdParts->selectRow(2);
    emit p->grdParts->doubleClicked(third);
    QCOMPARE(w->pcParts->currentIndex(), int(TfrmDatabase::pgEdit));
    QCOMPARE(w->edCode->text(), QStringLiteral("BXA"));
    // The grid's Enter does the same; F2 reaches the grid and then the navigator.
    QTest::keyClick(w->pcMain, Qt::Key_B, Qt::ControlModifier);
    QTest::keyClick(p->edItemCode, Qt::Key_F2);
    QVERIFY(p->grdParts->hasFocus());
    p->grdParts->selectRow(0);
    QTest::keyClick(p->grdParts, Qt::Key_Return);
    QCOMPARE(w->edCode->text(), QStringLiteral("BX-1"));
    QTest::keyClick(w->edTime, Qt::Key_F2);
    // Focus lands on a button inside the navigator, so ancestry is checked rather than the
    // navigator itself.
    QVERIFY(w->navPart->isAncestorOf(QApplication::focusWidget()));
    QVERIFY(prompts.shown.isEmpty());
}

void TestDatabaseParts::newPartPosted_data()
{
    QTest::addColumn<bool>("hours");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("description");
    // An empty range means the range is cleared with a right click.
    QTest::addColumn<QString>("range");    // chosen from the list; empty: right-clicked away
    QTest::addColumn<QString>("subRange");
    QTest::addColumn<QString>("cost");
    QTest::addColumn<QString>("time");
    QTest::addColumn<int>("itemType");
    QTest::addColumn<bool>("reset");
    // Stored:
    QTest::addColumn<QString>("storedDescription");
    QTest::addColumn<int>("manufacturer");
    QTest::addColumn<QString>("manDesc");
    QTest::addColumn<int>("subCode");
    QTest::addColumn<QString>("net2");
    QTest::addColumn<QString>("fit1");
    QTest::addColumn<QString>("storedType");

    // A code typed in lower case is stored in capitals, and an empty description is stored as the
    // code. "Specials" stores group 9000 with RANGE 0. Item type index 0 stores blank, 1 stores
    // "S" and 2 stores "I".
    QTest::newRow("only a code") << true << "np-1" << "" << "Specials" << "" << "" << "" << 0 << true << "NP-1" << 9000
                                 << "Specials" << 0 << "0.0000" << "0.0000" << "";
    // In minutes, 30 is stored as 30/60 = 0.5000 h. Acme Fixings stores 100 and "ACME", and the
    // sub-range Plugs stores 2.
    QTest::newRow("minutes: 30 is half an hour") << false << "NP-2" << "Nail plate" << "Acme Fixings" << "Plugs"
                                                 << "2.5" << "30" << 1 << false << "Nail plate" << 100 << "ACME" << 2
                                                 << "2.5000" << "0.5000" << "S";
    // 20 minutes is 20/60 = 0.3333 h to four places.
    QTest::newRow("minutes: 20 to four places") << false << "NP-3" << "" << "Bolt Works" << "" << "0" << "20" << 2
                                                << true << "NP-3" << 200 << "BOLT" << 0 << "0.0000" << "0.3333"
                                                << "I";
    // A minus can only replace the whole text here. Both fields end as 0.0000.
    QTest::newRow("minus over the whole text") << true << "NP-5" << "" << "Specials" << "" << "-3" << "-0.5" << 0
                                               << true << "NP-5" << 9000 << "Specials" << 0 << "0.0000" << "0.0000"
                                               << "";
    // With the range cleared, the part is still stored under 9000 "Specials". "1,250.75" in the UK
    // locale is read as 1250.75, and hours are stored as typed.
    QTest::newRow("hours as typed") << true << "NP-4" << "Tie" << "" << "" << "1,250.75" << "1.25" << 0 << true
                                    << "Tie" << 9000 << "Specials" << 0 << "1250.7500" << "1.2500" << "";
}

// "Post" stores the part with a new SP number in one step, then resets the page when asked.
void TestDatabaseParts::newPartPosted()
{
    QFETCH(bool, hours);
    QFETCH(QString, code);
    QFETCH(QString, description);
    QFETCH(QString, range);
    QFETCH(QString, subRange);
    QFETCH(QString, cost);
    QFETCH(QString, time);
    QFETCH(int, itemType);
    QFETCH(bool, reset);
    QFETCH(QString, storedDescription);
    QFETCH(int, manufacturer);
    QFETCH(QString, manDesc);
    QFETCH(int, subCode);
    QFETCH(QString, net2);
    QFETCH(QString, fit1);
    QFETCH(QString, storedType);

    ScriptedPrompts prompts;
    Db::exec("INSERT INTO PART (UN, CATALOGUE, MANDESC, DESCRIPTION, MAINTAINED) VALUES ('SP1', 'X', 'S', 'taken', 0)");
    auto w = openWindow(*m_env, hours);
    // Ctrl+N opens the new page from the code box.
    QTest::keyClick(w->fmDbSearch->edItemCode, Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(w->pcParts->currentIndex(), int(TfrmDatabase::pgNew));
    // The starting values.
    QCOMPARE(w->dbluNewRange->currentText(), QStringLiteral("Specials"));
    QCOMPARE(w->dbluNewSubRange->currentIndex(), -1);
    QCOMPARE(w->dbluNewSupplier->currentText(), QStringLiteral("Unspecified"));
    QCOMPARE(w->cbNewMeasure->currentText(), QStringLiteral("Each"));
    QCOMPARE(w->edNewFix->text(), QStringLiteral("1"));
    QCOMPARE(w->edNewCost->text(), QStringLiteral("0"));
    QCOMPARE(w->edNewTime->text(), QStringLiteral("0"));
    QCOMPARE(w->cbNewItemType->currentText(), QStringLiteral("Material and Labour"));
    // Both markup lists start on key 1, which is stored as MATTYPE and LABTYPE 1.
    QCOMPARE(w->dbluNewMarkup->keyValue().toInt(), 1);
    QCOMPARE(w->dbluNewRateMarkup->keyValue().toInt(), 1);
    QVERIFY(w->cbResetValues->isChecked());

    QTest::keyClicks(w->edNewCode, code);
    QTest::keyClicks(w->edNewDescription, description);
    if (range.isEmpty()) {
        rightClick(w->dbluNewRange);
        QCOMPARE(w->dbluNewRange->currentIndex(), -1);
    } else {
        focusIn(w->dbluNewRange);
        QVERIFY(choose(w->dbluNewRange, range));
    }
    if (!subRange.isEmpty()) {
        focusIn(w->dbluNewSubRange);
        QVERIFY(choose(w->dbluNewSubRange, subRange));
    }
    if (!cost.isEmpty()) {
        w->edNewCost->clear();
        QTest::keyClicks(w->edNewCost, cost);
    }
    if (!time.isEmpty()) {
        w->edNewTime->clear();
        QTest::keyClicks(w->edNewTime, time);
    }
    w->cbNewItemType->setCurrentIndex(itemType);
    w->cbResetValues->setChecked(reset);
    // Alt+P posts the part from inside the description box.
    QTest::keyClick(w->edNewDescription, Qt::Key_P, Qt::AltModifier);
    QCOMPARE(prompts.messages(), QStringList());

    // SP1 was taken: the part is SP2, and the counter moves past it.
    QCOMPARE(sql("SELECT COUNT(*) FROM PART WHERE UN STARTING WITH 'SP'").toInt(), 2);
    QCOMPARE(sql("SELECT UN FROM PART WHERE CATALOGUE = :C", {{"C", code.toUpper()}}).toString(),
             QStringLiteral("SP2"));
    // The counter started at 1. SP1 was taken, so SP2 was used and the next number is 3.
    QCOMPARE(sql("SELECT UN FROM DEFAULTS").toInt(), 3);
    // Reads one column of the new SP2 row.
    const auto col = [&](const char *c) {
        return sql(QStringLiteral("SELECT %1 FROM PART WHERE UN = 'SP2'").arg(QLatin1String(c)));
    };
    QCOMPARE(col("DESCRIPTION").toString(), storedDescription);
    QCOMPARE(col("MANUFACTURER").toInt(), manufacturer);
    QCOMPARE(col("MANDESC").toString(), manDesc);
    QCOMPARE(col("RANGE").toInt(), subCode);
    QCOMPARE(dec(col("NET2")), net2);
    QCOMPARE(dec(col("FIT1")), fit1);
    // TRIM removes any padding from the stored item type before the comparison.
    QCOMPARE(col("TRIM(ITEM_TYPE)").toString(), storedType);
    QCOMPARE(col("TOM").toString(), QStringLiteral("Each"));
    QCOMPARE(col("TRIM(FIX)").toString(), QStringLiteral("1"));
    QCOMPARE(col("MATTYPE").toInt(), 1);
    QCOMPARE(col("LABTYPE").toInt(), 1);
    QCOMPARE(col("PREFSUP").toInt(), 1);
    QCOMPARE(col("DATED").toDate(), QDate::currentDate());
    QCOMPARE(col("MAINTAINED").toInt(), 0);
    QVERIFY(col("COMTIME").isNull());
    QVERIFY(col("PKQTY").isNull());

    // After Post, focus returns to the code box for the next part, whether or not the fields were
    // reset.
    QVERIFY(w->edNewCode->hasFocus());
    if (reset) {
        QCOMPARE(w->edNewCode->text(), QString());
        QCOMPARE(w->dbluNewRange->currentText(), QStringLiteral("Specials"));
    } else {
        QCOMPARE(w->edNewCode->text(), code.toUpper());
        // Without reset, the page keeps the code, now in capitals, and the chosen sub-range.
        QCOMPARE(w->dbluNewSubRange->currentText(), subRange);
    }
}

void TestDatabaseParts::newPartWithoutCodeRefused()
{
    ScriptedPrompts prompts;
    auto w = openWindow(*m_env);
    w->pcParts->setCurrentIndex(TfrmDatabase::pgNew);
    w->edNewDescription->setText("No code");
    QTest::mouseClick(w->btnPost, Qt::LeftButton);
    QCOMPARE(prompts.messages(), QStringList{"Catalogue Code required"});
    QCOMPARE(prompts.shown.first().kind, Prompts::Kind::Error);
    // The six seeded parts are unchanged and the counter stays at 1.
    QCOMPARE(sql("SELECT COUNT(*) FROM PART").toInt(), 6);
    QCOMPARE(sql("SELECT UN FROM DEFAULTS").toInt(), 1);
    QCOMPARE(w->edNewDescription->text(), QStringLiteral("No code"));
}

// A refused insert leaves no part, no counter moved, and the page as typed.
void TestDatabaseParts::newPartFailureKeepsTheValues()
{
    ScriptedPrompts prompts;
    // A trigger that raises an exception makes every insert into PART fail, so the failure path
    // can be reached.
    Db::exec("CREATE EXCEPTION EX_TEST_NO_PARTS 'No new parts today'");
    Db::exec("CREATE TRIGGER TEST_PART_BI FOR PART BEFORE INSERT AS BEGIN EXCEPTION EX_TEST_NO_PARTS; END");
    // The trigger and exception are dropped even when a check fails, so later tests can still
    // insert parts.
    auto dropTrigger = qScopeGuard([] {
        Db::exec("DROP TRIGGER TEST_PART_BI");
        Db::exec("DROP EXCEPTION EX_TEST_NO_PARTS");
    });
    auto w = openWindow(*m_env);
    w->pcParts->setCurrentIndex(TfrmDatabase::pgNew);
    QTest::keyClicks(w->edNewCode, "KEEP-1");
    // btnPostClick returns false when the insert fails.
    QVERIFY(!w->btnPostClick());
    QCOMPARE(prompts.messages().size(), 1);
    QVERIFY2(prompts.messages().first().contains("No new parts today"), qPrintable(prompts.messages().first()));
    QCOMPARE(w->edNewCode->text(), QStringLiteral("KEEP-1"));
    QCOMPARE(sql("SELECT COUNT(*) FROM PART").toInt(), 6);
    // The counter did not move and no transaction is left open, so the numbering was undone along
    // with the failed insert.
    QCOMPARE(sql("SELECT UN FROM DEFAULTS").toInt(), 1);
    QVERIFY(!Db::inTransaction());
}

void TestDatabaseParts::navigatorPostWritesTheRow_data()
{
    QTest::addColumn<bool>("hours");
    QTest::addColumn<QString>("cost");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("net2");
    QTest::addColumn<QString>("fit1");
    QTest::addColumn<QString>("shownTime");
    // Negatives are stored as 0. The time is shown to three places in the chosen unit, and minutes
    // are stored as hours: 45 minutes becomes 0.7500. Text that is not a number stores 0 and
    // raises one message.
    QTest::newRow("negative cost and time") << true << "-5" << "-2" << "0.0000" << "0.0000" << "0.000";
    QTest::newRow("hours") << true << "12.5" << "0.75" << "12.5000" << "0.7500" << "0.750";
    QTest::newRow("minutes") << false << "7" << "45" << "7.0000" << "0.7500" << "45.000";
    QTest::newRow("negative minutes") << false << "-0.01" << "-30" << "0.0000" << "0.0000" << "0.000";
    QTest::newRow("minutes, no number") << false << "1" << "abc" << "1.0000" << "0.0000" << "0.000";
}

// The edit page's fields reach the row; the navigator's Post puts negatives to 0 and writes.
void TestDatabaseParts::navigatorPostWritesTheRow()
{
    QFETCH(bool, hours);
    QFETCH(QString, cost);
    QFETCH(QString, time);
    QFETCH(QString, net2);
    QFETCH(QString, fit1);
    QFETCH(QString, shownTime);

    ScriptedPrompts prompts;
    auto w = openWindow(*m_env, hours);
    w->fmDbSearch->edItemCode->setText("AB-2");
    // "AB-2" leaves only part A2, which OpenEditPart opens directly.
    w->OpenEditPart();
    // A2's seeded time is one hour, shown as "60.000" in minutes.
    QCOMPARE(w->edTime->text(), hours ? QStringLiteral("1.000") : QStringLiteral("60.000"));
    w->edCost->selectAll();
    QTest::keyClicks(w->edCost, cost);
    w->edTime->selectAll();
    QTest::keyClicks(w->edTime, time);
    w->edDescription->selectAll();
    QTest::keyClicks(w->edDescription, "Wall plug, grey");
    w->edCode->selectAll();
    // The code is stored in capitals ("AB-2G"), and "s" becomes "S" below.
    QTest::keyClicks(w->edCode, "ab-2g");
    w->edItemType->selectAll();
    QTest::keyClicks(w->edItemType, "s");
    w->cbMeasure->setCurrentText("Box");
    // Typing put the row into Edit. The Post below must return it to Browse with nothing left
    // cached.
    QCOMPARE(w->dmData().qryPart.state(), Dataset::State::Edit);
    QTest::mouseClick(w->navPart->button(RecordNavigator::Post), Qt::LeftButton);
    QCOMPARE(w->dmData().qryPart.state(), Dataset::State::Browse);
    QVERIFY(!w->dmData().qryPart.hasCachedChanges());
    const auto col = [](const char *c) {
        return sql(QStringLiteral("SELECT %1 FROM PART WHERE UN = 'A2'").arg(QLatin1String(c)));
    };
    QCOMPARE(dec(col("NET2")), net2);
    QCOMPARE(dec(col("FIT1")), fit1);
    QCOMPARE(col("DESCRIPTION").toString(), QStringLiteral("Wall plug, grey"));
    QCOMPARE(col("CATALOGUE").toString(), QStringLiteral("AB-2G"));
    QCOMPARE(col("TRIM(ITEM_TYPE)").toString(), QStringLiteral("S"));
    QCOMPARE(col("TOM").toString(), QStringLiteral("Box"));
    // The group and sub-range are untouched by these edits.
    QCOMPARE(col("MANUFACTURER").toInt(), 100);
    QCOMPARE(col("RANGE").toInt(), 2);
    QCOMPARE(w->edTime->text(), shownTime);
    const QStringList expected =
        time == "abc" ? QStringList{"Invalid entry. Value set to Zero"} : QStringList();
    QCOMPARE(prompts.messages(), expected);
}

// Rows posted by moving through the list stay cached; the next navigator step writes them
// together, and when the database refuses one, none is written and the edits stay.
void TestDatabaseParts::editedRowsWrittenAllOrNothing()
{
    ScriptedPrompts prompts;
    auto w = openWindow(*m_env);
    Dataset &parts = w->dmData().qryPart;
    // "BX" lists B1, B2 and B3, and editing starts on B1, "Hex bolt".
    w->fmDbSearch->edItemCode->setText("BX");
    w->OpenEditPart();
    w->edDescription->setText(QString());
    QTest::keyClicks(w->edDescription, "Hex bolt M8");
    // Moving on through the grid posts into the cache.
    w->fmDbSearch->grdParts->selectRow(1);
    QVERIFY(parts.hasCachedChanges());
    w->edDescription->selectAll();
    QTest::keyClicks(w->edDescription, "Coach bolt M10");
    // Another seat deletes the second part meanwhile.
    Db::exec("DELETE FROM PART WHERE UN = 'B2'");
    // Post tries both cached rows at once. B2 is gone, so neither row is written and both edits
    // stay cached.
    QTest::mouseClick(w->navPart->button(RecordNavigator::Post), Qt::LeftButton);
    QCOMPARE(prompts.messages().size(), 1);
    QVERIFY2(prompts.messages().first().contains("Record not found"), qPrintable(prompts.messages().first()));
    QCOMPARE(sql("SELECT DESCRIPTION FROM PART WHERE UN = 'B1'").toString(), QStringLiteral("Hex bolt"));
    QVERIFY(parts.hasCachedChanges());
    QVERIFY(!Db::inTransaction());
    // Put back, the same edits land on the next step.
    Db::exec("INSERT INTO PART (UN, CATALOGUE, MANDESC, DESCRIPTION, MAINTAINED) "
             "VALUES ('B2', 'BX-20', 'BOLT', 'Coach bolt', 0)");
    prompts.clear();
    // Refresh is the next navigator step and writes both cached rows now that B2 exists again.
    QTest::mouseClick(w->navPart->button(RecordNavigator::Refresh), Qt::LeftButton);
    QVERIFY(prompts.shown.isEmpty());
    QCOMPARE(sql("SELECT DESCRIPTION FROM PART WHERE UN = 'B1'").toString(), QStringLiteral("Hex bolt M8"));
    QCOMPARE(sql("SELECT DESCRIPTION FROM PART WHERE UN = 'B2'").toString(), QStringLiteral("Coach bolt M10"));
    QVERIFY(!parts.hasCachedChanges());
}

void TestDatabaseParts::editRangePickLists()
{
    ScriptedPrompts prompts;
    auto w = openWindow(*m_env);
    w->fmDbSearch->edItemCode->setText("AB-1");
    w->OpenEditPart();
    QCOMPARE(w->dbluSubRange->currentText(), QStringLiteral("Anchors"));
    // Acme Fixings has two sub-ranges, Anchors and Plugs.
    QCOMPARE(w->dbluSubRange->count(), 2);
    // Another group: its short name, no sub-range, and its own sub-range list.
    QVERIFY(choose(w->dbluRange, "Bolt Works"));
    QCOMPARE(w->dbluSubRange->count(), 0);
    QCOMPARE(w->dbluSubRange->currentIndex(), -1);
    // Each of these choices stores key 2, as the checks below show.
    QVERIFY(choose(w->dbluSupplier, "Wholesale Ltd"));
    QVERIFY(choose(w->dbluMarkup, "Trade"));
    QVERIFY(choose(w->dbluRateMarkup, "Senior"));
    w->edUpdated->setDate(QDate(2024, 2, 29));
    QTest::mouseClick(w->navPart->button(RecordNavigator::Post), Qt::LeftButton);
    const auto col = [](const char *c) {
        return sql(QStringLiteral("SELECT %1 FROM PART WHERE UN = 'A1'").arg(QLatin1String(c)));
    };
    QCOMPARE(col("MANUFACTURER").toInt(), 200);
    QCOMPARE(col("MANDESC").toString(), QStringLiteral("BOLT"));
    // With no sub-range, the edit page stores a null RANGE, unlike the new page, which stores 0.
    QVERIFY(col("RANGE").isNull());
    QCOMPARE(col("PREFSUP").toInt(), 2);
    QCOMPARE(col("MATTYPE").toInt(), 2);
    QCOMPARE(col("LABTYPE").toInt(), 2);
    QCOMPARE(col("DATED").toDate(), QDate(2024, 2, 29));
    // Right-clicking Range clears both lists; the part counts as "Specials".
    rightClick(w->dbluRange);
    QCOMPARE(w->dbluRange->currentIndex(), -1);
    focusIn(w->dbluSubRange);
    QCOMPARE(prompts.messages(), QStringList{"Select Manufacturer Group First"});
    QTRY_VERIFY(w->dbluRange->hasFocus());
    QTest::mouseClick(w->navPart->button(RecordNavigator::Post), Qt::LeftButton);
    // With no group, MANUFACTURER is stored as null and MANDESC as "Specials".
    QVERIFY(col("MANUFACTURER").isNull());
    QCOMPARE(col("MANDESC").toString(), QStringLiteral("Specials"));
    // Next moves on and the sub-range list follows the next part's group.
    w->fmDbSearch->edItemCode->setText("AB");
    w->OpenEditPart();
    QTest::mouseClick(w->navPart->button(RecordNavigator::Next), Qt::LeftButton);
    QCOMPARE(w->edCode->text(), QStringLiteral("AB-2"));
    QCOMPARE(w->dbluSubRange->currentText(), QStringLiteral("Plugs"));
    QCOMPARE(w->dbluSubRange->count(), 2);
    rightClick(w->dbluSubRange);
    // Prior posts A2 with its sub-range cleared, so its RANGE becomes null.
    QTest::mouseClick(w->navPart->button(RecordNavigator::Prior), Qt::LeftButton);
    QVERIFY(sql("SELECT RANGE FROM PART WHERE UN = 'A2'").isNull());
    QCOMPARE(w->edCode->text(), QStringLiteral("AB-1"));
}

void TestDatabaseParts::leavingPartsWritesTheEdit()
{
    ScriptedPrompts prompts;
    {
        auto w = openWindow(*m_env);
        // "BXA" is part B3, "Bolt box".
        w->fmDbSearch->edItemCode->setText("BXA");
        w->OpenEditPart();
        QTest::keyClicks(w->edDescription, " (50)");
        // Ctrl+K from the description box moves to Kits, and leaving Parts writes the edit at
        // once.
        QTest::keyClick(w->edDescription, Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(w->pcMain->currentIndex(), int(TfrmDatabase::pgKits));
        QCOMPARE(sql("SELECT DESCRIPTION FROM PART WHERE UN = 'B3'").toString(), QStringLiteral("Bolt box (50)"));
        // Closing the window on the Parts page writes too.
        QTest::keyClick(w->fmDbSearch->edItemCode, Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(w->pcParts->currentIndex(), int(TfrmDatabase::pgEdit));
        w->edCost->selectAll();
        QTest::keyClicks(w->edCost, "13");
        // Closing writes the cost edit, and the block then destroys the window before the SQL
        // check.
        w->close();
    }
    QCOMPARE(dec(sql("SELECT NET2 FROM PART WHERE UN = 'B3'")), QStringLiteral("13.0000"));
    QVERIFY(prompts.shown.isEmpty());
}

void TestDatabaseParts::searchAndAddButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("registered");
    QTest::addColumn<QString>("message");
    for (const char *b : {"Supplier", "Range", "Markup", "RateMarkup"}) {
        // One row per button with its picker registered, then one per button with no picker, which
        // shows the expected message.
        QTest::addRow("%s, registered", b) << b << true << "";
    }
    QTest::newRow("Supplier, missing") << "Supplier" << false << "The Suppliers window is not available yet.";
    QTest::newRow("Range, missing") << "Range" << false << "The Product Ranges window is not available yet.";
    QTest::newRow("Markup, missing") << "Markup" << false
                                     << "The Material Markup Groups window is not available yet.";
    QTest::newRow("RateMarkup, missing") << "RateMarkup" << false
                                         << "The Labour Rate and Markup Groups window is not available yet.";
}

// Each search-and-add button puts what its dialog returns in its field on both pages.
void TestDatabaseParts::searchAndAddButtons()
{
    QFETCH(QString, button);
    QFETCH(bool, registered);
    QFETCH(QString, message);
    ScriptedPrompts prompts;
    if (registered) {
        // The supplier picker adds supplier 7 itself, as a search-and-add dialog would, then
        // returns its id. UPDATE OR INSERT lets it run twice in one row, once for each page.
        CataloguePickers::setSupplierPicker([](QWidget *) {
            Db::exec("UPDATE OR INSERT INTO SUPPLIER (ID, NAME, SHORTDESC) VALUES (7, 'Added now', 'ADD') "
                     "MATCHING (ID)");
            return 7;
        });
        // Returns group 100 with sub-range 1, stored as "100/1/ACME".
        CataloguePickers::setRangePicker([](QWidget *) { return CataloguePickers::TRangeChoice{100, 1}; });
        CataloguePickers::setMaterialMarkupPicker(
            [](QWidget *) { return CataloguePickers::TGroupChoice{2, QStringLiteral("Trade")}; });
        CataloguePickers::setLabourMarkupPicker(
            [](QWidget *) { return CataloguePickers::TGroupChoice{2, QStringLiteral("Senior")}; });
    }
    auto w = openWindow(*m_env);
    // "B-X" is part C1, a "Specials" part, which gives the default expected values below.
    w->fmDbSearch->edItemCode->setText("B-X");
    w->OpenEditPart();
    const QHash<QString, QToolButton *> editButtons{{"Supplier", w->btnSupplier},
                                                    {"Range", w->btnRange},
                                                    {"Markup", w->btnMarkup},
                                                    {"RateMarkup", w->btnRateMarkup}};
    const QHash<QString, QToolButton *> newButtons{{"Supplier", w->btnNewSupplier},
                                                   {"Range", w->btnNewRange},
                                                   {"Markup", w->btnNewMarkup},
                                                   {"RateMarkup", w->btnNewRateMarkup}};
    QTest::mouseClick(editButtons.value(button), Qt::LeftButton);
    QTest::mouseClick(w->navPart->button(RecordNavigator::Post), Qt::LeftButton);
    const auto col = [](const char *c) {
        return sql(QStringLiteral("SELECT %1 FROM PART WHERE UN = 'C1'").arg(QLatin1String(c))).toString();
    };
    // COALESCE shows a null RANGE as "-", so a null would not match the expected "0".
    const QString fields = col("PREFSUP || '/' || MANUFACTURER || '/' || COALESCE(RANGE, '-') || '/' || MANDESC || "
                               "'/' || MATTYPE || '/' || LABTYPE");
    // What C1 keeps when no picker changes anything.
    QString expected = QStringLiteral("1/9000/0/Specials/1/1");
    if (registered) {
        if (button == "Supplier")
            expected = "7/9000/0/Specials/1/1";
        else if (button == "Range")
            expected = "1/100/1/ACME/1/1";
        else if (button == "Markup")
            expected = "1/9000/0/Specials/2/1";
        else
            expected = "1/9000/0/Specials/1/2";
    }
    QCOMPARE(fields, expected);

    w->pcParts->setCurrentIndex(TfrmDatabase::pgNew);
    QTest::keyClicks(w->edNewCode, "PICKED");
    QTest::mouseClick(newButtons.value(button), Qt::LeftButton);
    QVERIFY(w->btnPostClick());
    const QString stored =
        sql("SELECT PREFSUP || '/' || MANUFACTURER || '/' || RANGE || '/' || MANDESC || '/' || MATTYPE || '/' || "
            "LABTYPE FROM PART WHERE CATALOGUE = 'PICKED'")
            .toString();
    QCOMPARE(stored, expected);
    // Without pickers, the message appears twice, once for each page's button.
    const QStringList shown = registered ? QStringList() : QStringList{message, message};
    QCOMPARE(prompts.messages(), shown);
    // Cleared here as well as in init, so the pickers set above do not outlast the row.
    CataloguePickers::setSupplierPicker({});
    CataloguePickers::setRangePicker({});
    CataloguePickers::setMaterialMarkupPicker({});
    CataloguePickers::setLabourMarkupPicker({});
}

void TestDatabaseParts::keysChoosePages_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("main");
    QTest::addColumn<int>("parts");
    QTest::newRow("Ctrl+B") << int(Qt::Key_B) << int(TfrmDatabase::pgParts) << int(TfrmDatabase::pgBrowse);
    QTest::newRow("Ctrl+E") << int(Qt::Key_E) << int(TfrmDatabase::pgParts) << int(TfrmDatabase::pgEdit);
    // Ctrl+K and Ctrl+R change only the main page, so pcParts stays on pgNew.
    QTest::newRow("Ctrl+K") << int(Qt::Key_K) << int(TfrmDatabase::pgKits) << int(TfrmDatabase::pgNew);
    QTest::newRow("Ctrl+N") << int(Qt::Key_N) << int(TfrmDatabase::pgParts) << int(TfrmDatabase::pgNew);
    // Ctrl+P returns to the Parts page and keeps its inner page.
    QTest::newRow("Ctrl+P") << int(Qt::Key_P) << int(TfrmDatabase::pgParts) << int(TfrmDatabase::pgNew);
    QTest::newRow("Ctrl+R") << int(Qt::Key_R) << int(TfrmDatabase::pgReports) << int(TfrmDatabase::pgNew);
}

// The window takes its keys before the focused control (a code box would take Ctrl+K itself).
void TestDatabaseParts::keysChoosePages()
{
    QFETCH(int, key);
    QFETCH(int, main);
    QFETCH(int, parts);
    auto w = openWindow(*m_env);
    w->pcParts->setCurrentIndex(TfrmDatabase::pgNew);
    w->edNewCode->setText("ABC");
    w->edNewCode->setFocus();
    // The cursor sits after "A", so a key that reached the box would change the text.
    w->edNewCode->setCursorPosition(1);
    QTest::keyClick(w->edNewCode, Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(w->pcMain->currentIndex(), main);
    QCOMPARE(w->pcParts->currentIndex(), parts);
    // The key never reached the box (a line edit deletes to the end of the line on Ctrl+K).
    QCOMPARE(w->edNewCode->text(), QStringLiteral("ABC"));
}

void TestDatabaseParts::timeHintsFollowTheSetting_data()
{
    QTest::addColumn<bool>("hours");
    QTest::addColumn<QString>("editHint");
    QTest::addColumn<QString>("newHint");
    QTest::addColumn<QString>("gridTime");
    QTest::newRow("hours") << true << "Default Fit Time Input value is currently displaying as decimal hours"
                           << "Default Fit Time Input value is currently displaying as decimal hours" << "0.250";
    // In minutes, the new page's hint reads "Default Fit Input" without "Time". The grid shows
    // B3's 0.25 h as "0.250" or "15.000".
    QTest::newRow("minutes") << false << "Default Fit Time Input value is currently displaying as analogue mins"
                             << "Default Fit Input value is currently displaying as analogue mins" << "15.000";
}

void TestDatabaseParts::timeHintsFollowTheSetting()
{
    QFETCH(bool, hours);
    QFETCH(QString, editHint);
    QFETCH(QString, newHint);
    QFETCH(QString, gridTime);
    auto w = openWindow(*m_env, hours);
    // FDecimalFitTimes follows the hours argument given to openWindow.
    QCOMPARE(w->FDecimalFitTimes, hours);
    QCOMPARE(w->edTime->toolTip(), editHint);
    QCOMPARE(w->edNewTime->toolTip(), newHint);
    w->fmDbSearch->edItemCode->setText("BXA");
    DbGrid *grid = w->fmDbSearch->grdParts;
    const int fit = w->dmData().qryPart.columnOfField("FIT1");
    // The FIT1 column must use a FitTimeDelegate. textOf gives the text the grid shows for that
    // cell.
    auto *delegate = qobject_cast<FitTimeDelegate *>(grid->itemDelegateForColumn(fit));
    QVERIFY(delegate);
    QCOMPARE(delegate->textOf(grid->model()->index(0, fit)), gridTime);
    w->OpenEditPart();
    QCOMPARE(w->edTime->text(), gridTime);
}

void TestDatabaseParts::savedRectangle_data()
{
    QTest::addColumn<QStringList>("stored"); // Top, Left, Right, Bottom; empty entries not stored
    QTest::addColumn<QRect>("expected");     // null: the designed bounds
    // The primary screen's available area, used to build and check the clipped case.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QTest::newRow("nothing stored") << QStringList{"", "", "", ""} << QRect();
    // Top 20, Left 30, Right 750, Bottom 520 gives width 750 - 30 = 720 and height 520 - 20 = 500.
    QTest::newRow("inside") << QStringList{"20", "30", "750", "520"} << QRect(30, 20, 720, 500);
    // Values beyond every edge are clipped to exactly the work area.
    QTest::newRow("larger than the work area")
        << QStringList{"-40", "-100", QString::number(area.right() + 500), QString::number(area.bottom() + 300)}
        << area;
    // A lone Top leaves the bounds unchecked; only the values saved on close are tested.
    QTest::newRow("only the top") << QStringList{"10", "", "", ""} << QRect();
}

// A stored rectangle is applied as the window comes up, clipped to the work area; closing
// stores where it is.
void TestDatabaseParts::savedRectangle()
{
    QFETCH(QStringList, stored);
    QFETCH(QRect, expected);
    const TFolders f = folders(*m_env);
    IniFile ini(f.ProgramIni);
    const char *keys[] = {"frmDatabaseTop", "frmDatabaseLeft", "frmDatabaseRight", "frmDatabaseBottom"};
    // Empty entries are not written, so they stay absent from the file.
    for (int i = 0; i < 4; ++i)
        if (!stored.at(i).isEmpty())
            ini.writeString("FormSize", keys[i], stored.at(i));
    // The window is built directly from the folders, so the rectangle it applies comes only from
    // the ini written above.
    auto w = std::make_unique<TfrmDatabase>(f);
    // The designed size is taken before show applies any stored rectangle.
    const QSize designed = w->size();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    if (expected.isNull()) {
        // The designed size is checked only when nothing at all was stored.
        if (stored.first().isEmpty())
            QCOMPARE(w->size(), designed);
    } else {
        QCOMPARE(QRect(w->pos(), w->size()), expected);
    }
    // Closing stores the edges as position plus size: right = 11 + 740 = 751 and bottom = 12 + 530
    // = 542.
    w->move(11, 12);
    w->resize(740, 530);
    w->close();
    QCOMPARE(ini.readInteger("FormSize", "frmDatabaseTop", -1), 12);
    QCOMPARE(ini.readInteger("FormSize", "frmDatabaseLeft", -1), 11);
    QCOMPARE(ini.readInteger("FormSize", "frmDatabaseRight", -1), 751);
    QCOMPARE(ini.readInteger("FormSize", "frmDatabaseBottom", -1), 542);
}

QTEST_MAIN(TestDatabaseParts)
#include "tst_databaseparts.moc"
