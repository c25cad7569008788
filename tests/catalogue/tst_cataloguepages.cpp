/*
 * Drives the take-off window's catalogue pages through TTakeoffCatalogue against a test database
 * that initTestCase seeds once with two manufacturer groups, four parts and two assemblies. Before
 * each test, init builds a plain window holding the Insert fields (use-item check box, item text,
 * cost, time, unit and two save actions) and hands them, with both pages and an ini file choosing
 * hours or minutes, to a new TTakeoffCatalogue. Tests type, click, right-click and send focus
 * events, then read back the parts grid's codes, the fields and the messages caught by
 * ScriptedPrompts. Data-driven tests call build again to get the minutes setting, and cleanup
 * always destroys the catalogue before its window.
 */
#include "CatalogueDelegates.h"
#include "CatalogueItemPicker.h"
#include "DataModuleConnection.h"
#include "Db.h"
#include "DbGrid.h"
#include "DbLookupCombo.h"
#include "IniFile.h"
#include "ScriptedPrompts.h"
#include "TAssemblyDatabasePage.h"
#include "TDataModuleData.h"
#include "TPartsDatabasePage.h"
#include "TTakeoffCatalogue.h"
#include "TestDatabase.h"
#include "TestEnv.h"
#include "VexaEditNum.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

// The take-off window's catalogue pages as a user works them: searching, the pickers, right
// clicks, picking a part or an assembly into the Insert fields, and the assembly lines edited
// in the grid.
class TestCataloguePages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void itemCodeSearchesAsTyped();
    void rangeAndSubRange();
    void rightClicksAndClear();
    void orderByChoosesHidePoa();
    void pickingAPartFillsTheFields();
    void pickingAnAssemblyLocksTheFields();
    void descBeforeAPickIsPutBack();
    void useDbItemClicked();
    void lineEditedInMinutesCountsButIsNotWritten_data();
    void lineEditedInMinutesCountsButIsNotWritten();
    void timeColumnFollowsTheSetting_data();
    void timeColumnFollowsTheSetting();

private:
    void build(bool hours);
    QStringList gridCodes();
    static void rightClick(QWidget *w)
    {
        QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(2, 2), w->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(w, &e);
    }
    static void focusIn(QWidget *w)
    {
        QFocusEvent e(QEvent::FocusIn, Qt::MouseFocusReason);
        QCoreApplication::sendEvent(w, &e);
    }
    // Unlike a plain setCurrentIndex, this also emits activated, which is what a user's choice
    // sends; a missing entry fails the test through QVERIFY instead of choosing nothing.
    static void choose(DbLookupCombo *combo, const QString &text)
    {
        const int i = combo->findText(text);
        QVERIFY(i >= 0);
        combo->setCurrentIndex(i);
        emit combo->activated(i);
    }

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TDataModuleConnection> m_conn;

    std::unique_ptr<QWidget> m_window;
    QWidget *m_partsBox = nullptr;
    QWidget *m_assBox = nullptr;
    QCheckBox *m_cbDbItem = nullptr;
    QLineEdit *m_edDbItem = nullptr;
    TVexaEditNum *m_edCost = nullptr;
    TVexaEditNum *m_edFit = nullptr;
    QComboBox *m_edUOM = nullptr;
    QAction *m_acSaveCost = nullptr;
    QAction *m_acSaveTime = nullptr;
    std::unique_ptr<TTakeoffCatalogue> m_cat;
    // Counts the catalogue's requests to show the plan page; build resets it to 0, and each pick
    // is expected to raise it by one.
    int m_planShown = 0;
    // ID of the "Fixing kit" assembly, read back after insertion because the insert leaves ID to
    // the database.
    int m_kit = 0;
};

void TestCataloguePages::initTestCase()
{
    // A fixed default locale keeps the number text compared below ("0.500", "2.7500") the same on
    // every machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    m_env = std::make_unique<TestEnv>();
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->connect(), qPrintable(m_db->errorString()));
    m_conn = std::make_unique<TDataModuleConnection>(false);
    // Codes are chosen so a starts-with search for "AB" finds AB-1, AB-2 and AB-9 (B1 under Bolt
    // Works) but not AC-3, and A3 has NET2 0 so Hide POA can leave it out.
    Db::exec("INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC) VALUES (100, 'Acme Fixings', 'ACME')");
    Db::exec("INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC) VALUES (200, 'Bolt Works', 'BOLT')");
    Db::exec("INSERT INTO MANSUB (CODE, SUBCODE, DESCRIPTION, SHORTDESC) VALUES (100, 1, 'Anchors', 'A')");
    Db::exec("INSERT INTO MANSUB (CODE, SUBCODE, DESCRIPTION, SHORTDESC) VALUES (100, 2, 'Plugs', 'P')");
    // Text columns are given as strings, and the two decimal columns go through Db::decimalParam
    // from their text.
    struct P {
        const char *un, *cat, *man, *desc, *net2, *fit1, *tom;
        int manCode, range;
    };
    for (const P &p : {P{"A1", "AB-1", "ACME", "Wall anchor", "3.10", "0.5", "Each", 100, 1},
                       P{"A2", "AB-2", "ACME", "Wall plug", "9", "1", "Pack", 100, 2},
                       P{"A3", "AC-3", "ACME", "Frame anchor", "0", "0.25", "Each", 100, 1},
                       P{"B1", "AB-9", "BOLT", "Hex bolt", "0.2", "0.05", "Box", 200, 0}})
        Db::exec("INSERT INTO PART (UN, CATALOGUE, MANDESC, DESCRIPTION, NET2, FIT1, TOM, MANUFACTURER, RANGE, "
                 "MAINTAINED) VALUES (:UN, :CAT, :MAN, :D, :NET2, :FIT1, :TOM, :MC, :R, 0)",
                 {{"UN", p.un},
                  {"CAT", p.cat},
                  {"MAN", p.man},
                  {"D", p.desc},
                  {"NET2", Db::decimalParam(p.net2)},
                  {"FIT1", Db::decimalParam(p.fit1)},
                  {"TOM", p.tom},
                  {"MC", p.manCode},
                  {"R", p.range}});
    // Fixing kit has 2 × A1 with fit 0.5 and 0 × A2 with fit 9, so picking it gives time 2 × 0.5 +
    // 0 × 9 = 1.0 and cost 2 × 3.10 + 0 × 9 = 6.2.
    Db::exec("INSERT INTO ASS (NAME, UOM) VALUES ('Fixing kit', 'Metre')");
    m_kit = Db::scalar("SELECT ID FROM ASS WHERE NAME = 'Fixing kit'").toInt();
    Db::exec("INSERT INTO ASSDETAIL (ASSID, UN, QTY, FIT, COM, MAINT, AVAILABLE) VALUES (:A, 'A1', 2, 0.5, 0, 0, 1)",
             {{"A", m_kit}});
    Db::exec("INSERT INTO ASSDETAIL (ASSID, UN, QTY, FIT, COM, MAINT, AVAILABLE) VALUES (:A, 'A2', 0, 9, 0, 0, 1)",
             {{"A", m_kit}});
    // Other kit has no lines; it makes "fix" narrow two assemblies to one and gives Clear two to
    // list.
    Db::exec("INSERT INTO ASS (NAME, UOM) VALUES ('Other kit', 'Each')");
}

void TestCataloguePages::cleanupTestCase()
{
    // The connection is released before the database it works over.
    m_conn.reset();
    m_db.reset();
}

void TestCataloguePages::build(bool hours)
{
    // Clearing first lets a data-driven test replace the window init already built.
    cleanup();
    const QString ini = m_env->path(hours ? "hours.ini" : "minutes.ini");
    // One file per mode, so the hours and minutes settings never overwrite each other.
    IniFile(ini).writeString("Default", "DecimalFitTimes", hours ? "True" : "False");
    m_window = std::make_unique<QWidget>();
    m_partsBox = new QWidget(m_window.get());
    m_assBox = new QWidget(m_window.get());
    m_cbDbItem = new QCheckBox(m_window.get());
    m_cbDbItem->setChecked(true);
    // Starts with the no-item text that descBeforeAPickIsPutBack and useDbItemClicked expect back.
    m_edDbItem = new QLineEdit(CatalogueItemPicker::kNoItemSelected, m_window.get());
    m_edCost = new TVexaEditNum(m_window.get());
    m_edFit = new TVexaEditNum(m_window.get());
    m_edUOM = new QComboBox(m_window.get());
    // "Box", B1's unit, is left out so pickingAPartFillsTheFields can check that a unit missing
    // from the list is still shown.
    m_edUOM->addItems({"Each", "Metre", "Yard", "Feet", "Length", "Sq", "Cu", "Pack", "Reel"});
    m_acSaveCost = new QAction("Save Cost", m_window.get());
    m_acSaveTime = new QAction("Save Time", m_window.get());
    TTakeoffCatalogue::Controls c;
    c.partsPage = m_partsBox;
    c.assemblyPage = m_assBox;
    c.fields = {m_cbDbItem, m_edDbItem, m_edCost, m_edFit, m_edUOM, m_acSaveCost, m_acSaveTime};
    m_cat = std::make_unique<TTakeoffCatalogue>(ini, c);
    m_planShown = 0;
    m_cat->showPlanPage = [this] { ++m_planShown; };
    // Project commands always count as enabled, so any disabled field or action comes from the
    // catalogue itself.
    m_cat->setCommandsEnabled([] { return true; });
    auto *layout = new QVBoxLayout(m_window.get());
    for (QWidget *w :
         std::initializer_list<QWidget *>{m_cbDbItem, m_edDbItem, m_edCost, m_edFit, m_edUOM, m_partsBox, m_assBox})
        layout->addWidget(w);
    // The window must be shown and active for key clicks and focus changes to reach its widgets.
    m_window->resize(1200, 900);
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TestCataloguePages::init()
{
    build(true);
}

void TestCataloguePages::cleanup()
{
    // The catalogue holds raw pointers to widgets the window owns, so it goes first, while they
    // still exist.
    m_cat.reset();
    m_window.reset();
}

QStringList TestCataloguePages::gridCodes()
{
    QStringList codes;
    DbGrid *grid = m_cat->partsPage()->grid();
    const int col = m_cat->dmData().qryPart.columnOfField("CATALOGUE");
    // The model may load rows lazily; fetching until nothing is left makes rowCount cover every
    // row found.
    while (grid->model()->canFetchMore(QModelIndex()))
        grid->model()->fetchMore(QModelIndex());
    // Reads the column at CATALOGUE's position in qryPart, which relies on the grid's columns
    // following the dataset's.
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        codes << grid->model()->index(r, col).data().toString();
    return codes;
}

void TestCataloguePages::itemCodeSearchesAsTyped()
{
    TPartsDatabasePage *page = m_cat->partsPage();
    QTest::keyClicks(page->edItemCode(), "AB");
    QCOMPARE(gridCodes(), (QStringList{"AB-1", "AB-2", "AB-9"}));
    QCOMPARE(page->grid()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Code"));
    // Switching to Contains and adding "-" makes the text "AB-", which still matches all three
    // codes.
    page->rbContains()->setChecked(true);
    QTest::keyClicks(page->edItemCode(), "-");
    QCOMPARE(gridCodes(), (QStringList{"AB-1", "AB-2", "AB-9"}));
    // A description waits for Search.
    QTest::keyClicks(page->edDescHas(), "anchor, wall");
    // Typing a description alone does not requery, so the three codes stay.
    QCOMPARE(gridCodes().size(), 3);
    page->edItemCode()->clear();
    QTest::mouseClick(page->btnSearch(), Qt::LeftButton);
    // "anchor, wall" finds nothing, while "anchor,wall" below finds Wall anchor; the test pins
    // that difference.
    QCOMPARE(gridCodes(), (QStringList{}));
    page->edDescHas()->setText("anchor,wall");
    QTest::mouseClick(page->btnSearch(), Qt::LeftButton);
    QCOMPARE(gridCodes(), (QStringList{"AB-1"}));
    // Without automatic searches typing a code does nothing by itself.
    m_cat->setAutoSearch(false);
    page->edDescHas()->clear();
    QTest::keyClicks(page->edItemCode(), "AC");
    QCOMPARE(gridCodes(), (QStringList{"AB-1"}));
}

void TestCataloguePages::rangeAndSubRange()
{
    ScriptedPrompts prompts;
    TPartsDatabasePage *page = m_cat->partsPage();
    // Sub ranges before a range.
    focusIn(page->dbluSubRange());
    QCOMPARE(prompts.messages(), QStringList{"Select Manufacturer Group First"});
    // QTRY_VERIFY polls, so focus may move after the focus event has returned.
    QTRY_VERIFY(page->dbluRange()->hasFocus());
    choose(page->dbluRange(), "Acme Fixings");
    // Acme's three parts, in code order; Anchors (sub-range 1) then keeps A1 and A3.
    QCOMPARE(gridCodes(), (QStringList{"AB-1", "AB-2", "AC-3"}));
    focusIn(page->dbluSubRange());
    QCOMPARE(page->dbluSubRange()->count(), 2);
    choose(page->dbluSubRange(), "Anchors");
    QCOMPARE(gridCodes(), (QStringList{"AB-1", "AC-3"}));
    // With a description typed, choosing waits for Search.
    page->edDescHas()->setText("frame");
    choose(page->dbluSubRange(), "Plugs");
    QCOMPARE(gridCodes(), (QStringList{"AB-1", "AC-3"}));
    QTest::mouseClick(page->btnSearch(), Qt::LeftButton);
    // No Acme plug has "frame" in its description, while Anchors with "frame" leaves only Frame
    // anchor.
    QCOMPARE(gridCodes(), (QStringList{}));
    choose(page->dbluSubRange(), "Anchors");
    QTest::mouseClick(page->btnSearch(), Qt::LeftButton);
    QCOMPARE(gridCodes(), (QStringList{"AC-3"}));
    // Entering the range list clears the sub range.
    focusIn(page->dbluRange());
    QCOMPARE(page->dbluSubRange()->currentIndex(), -1);
    page->edDescHas()->clear();
    choose(page->dbluRange(), "Bolt Works");
    QCOMPARE(gridCodes(), (QStringList{"AB-9"}));
    // Only the first focus, without a range, raised a message over the whole test.
    QCOMPARE(prompts.messages().size(), 1);
}

void TestCataloguePages::rightClicksAndClear()
{
    TPartsDatabasePage *page = m_cat->partsPage();
    choose(page->dbluRange(), "Acme Fixings");
    focusIn(page->dbluSubRange());
    choose(page->dbluSubRange(), "Plugs");
    QCOMPARE(gridCodes(), (QStringList{"AB-2"}));
    // A right click empties the sub range and widens the grid to every Acme part.
    rightClick(page->dbluSubRange());
    QCOMPARE(page->dbluSubRange()->currentText(), QString());
    QCOMPARE(gridCodes(), (QStringList{"AB-1", "AB-2", "AC-3"}));
    focusIn(page->dbluSubRange());
    choose(page->dbluSubRange(), "Plugs");
    // Right-clicking the range clears the sub range with it.
    rightClick(page->dbluRange());
    QCOMPARE(page->dbluRange()->currentIndex(), -1);
    QCOMPARE(page->dbluSubRange()->currentIndex(), -1);
    QCOMPARE(gridCodes().size(), 4); // nothing asked: every part
    for (QLineEdit *e : {page->edItemCode(), page->edDescHas(), page->edOr()}) {
        e->setText("x");
        rightClick(e);
        QCOMPARE(e->text(), QString());
    }
    page->edItemCode()->setText("AB");
    page->edDescHas()->setText("a");
    page->edOr()->setText("b");
    choose(page->dbluRange(), "Bolt Works");
    QTest::mouseClick(page->btnClear(), Qt::LeftButton);
    for (QLineEdit *e : {page->edItemCode(), page->edDescHas(), page->edOr()})
        QCOMPARE(e->text(), QString());
    QCOMPARE(page->dbluRange()->currentIndex(), -1);
    QSignalSpy help(page, &TPartsDatabasePage::helpRequested);
    QTest::mouseClick(page->btnHelp(), Qt::LeftButton);
    QCOMPARE(help.count(), 1);
    // Help sends one number with its request; the test pins its value.
    QCOMPARE(help.first().first().toInt(), 813);
}

void TestCataloguePages::orderByChoosesHidePoa()
{
    TPartsDatabasePage *page = m_cat->partsPage();
    QVERIFY(page->rbOrderMan()->isChecked());
    QVERIFY(page->rbStartsWith()->isChecked());
    // Ordering by cost unchecks Hide POA, and ordering by manufacturer restores the earlier
    // choice.
    page->cbHidePOA()->setChecked(true);
    page->rbOrderCost()->click();
    QVERIFY(!page->cbHidePOA()->isChecked());
    page->rbOrderMan()->click();
    QVERIFY(page->cbHidePOA()->isChecked());
    page->edItemCode()->setText("A");
    QCOMPARE(gridCodes(), (QStringList{"AB-1", "AB-2", "AB-9"})); // AC-3 has no price
    page->rbOrderCost()->click();
    QVERIFY(!page->cbHidePOA()->isChecked());
}

void TestCataloguePages::pickingAPartFillsTheFields()
{
    TPartsDatabasePage *page = m_cat->partsPage();
    page->edItemCode()->setText("AB-2");
    // Return in the grid picks its current row: the item text is MANDESC, CATALOGUE and
    // DESCRIPTION, cost is NET2 (9), time FIT1 (1) and unit TOM (Pack).
    QTest::keyClick(page->grid(), Qt::Key_Return);
    QCOMPARE(m_planShown, 1);
    QCOMPARE(m_edDbItem->text(), QStringLiteral("ACME AB-2 Wall plug"));
    QCOMPARE(m_edCost->Value(), 9.0);
    QCOMPARE(m_edFit->Value(), 1.0);
    QCOMPARE(m_edUOM->currentText(), QStringLiteral("Pack"));
    QVERIFY(m_edFit->isEnabled() && m_edCost->isEnabled() && m_edUOM->isEnabled());
    QVERIFY(m_acSaveCost->isEnabled());
    // Enter in a search field picks as well; a unit the list lacks is offered.
    page->edItemCode()->setText("AB-9");
    QTest::keyClick(page->edItemCode(), Qt::Key_Return);
    QCOMPARE(m_planShown, 2);
    QCOMPARE(m_edUOM->currentText(), QStringLiteral("Box"));
    // What the user types is what the next item takes.
    m_edCost->setText("2.75");
    // The typed text is read back as a decimal with four places, 2.75 giving "2.7500".
    QCOMPARE(m_cat->picker().cost().toString(), QStringLiteral("2.7500"));
    // Emptying first means the keys typed afterwards make up the whole description the picker
    // takes.
    m_edDbItem->setText("");
    QTest::keyClicks(m_edDbItem, "My bolt");
    QCOMPARE(m_cat->picker().desc(), QStringLiteral("My bolt"));
}

void TestCataloguePages::pickingAnAssemblyLocksTheFields()
{
    TAssemblyDatabasePage *page = m_cat->assemblyPage();
    // The search is typed in lower case yet finds "Fixing kit", and its two lines fill the detail
    // grid.
    QTest::keyClicks(page->edAssembly(), "fix");
    QCOMPARE(m_cat->dmData().qryAss.recordCount(), 1);
    QCOMPARE(page->gridDetail()->model()->rowCount(), 2);
    QCOMPARE(page->gridDetail()->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Time"));
    // A double click picks the assembly: time 1.0 and cost 6.2 from its lines as seeded, and unit
    // Metre.
    emit page->gridAssemblies()->doubleClicked(page->gridAssemblies()->model()->index(0, 0));
    QCOMPARE(m_planShown, 1);
    QCOMPARE(m_edDbItem->text(), QStringLiteral("Fixing kit"));
    QCOMPARE(m_edFit->Value(), 1.0);
    QCOMPARE(m_edCost->Value(), 6.2);
    QCOMPARE(m_edUOM->currentText(), QStringLiteral("Metre"));
    // A picked assembly's figures come from its lines, so time, cost, unit and Save Cost are all
    // locked.
    QVERIFY(!m_edFit->isEnabled() && !m_edCost->isEnabled() && !m_edUOM->isEnabled());
    QVERIFY(!m_acSaveCost->isEnabled());
    // The window enabling its project commands does not make Save Cost available again.
    m_acSaveCost->setEnabled(true);
    QVERIFY(!m_acSaveCost->isEnabled());
    // Clear empties the text, lists every assembly and puts the focus there.
    QTest::mouseClick(page->btnClear(), Qt::LeftButton);
    QCOMPARE(page->edAssembly()->text(), QString());
    QCOMPARE(m_cat->dmData().qryAss.recordCount(), 2);
    QSignalSpy help(page, &TAssemblyDatabasePage::helpKeywordRequested);
    QTest::mouseClick(page->btnHelp(), Qt::LeftButton);
    QCOMPARE(help.first().first().toString(), QStringLiteral("Assembly"));
}

void TestCataloguePages::descBeforeAPickIsPutBack()
{
    ScriptedPrompts prompts;
    // With nothing picked, each edit is refused and the text restored: one Backspace plus five
    // letters of "Brick" make six messages.
    m_edDbItem->setFocus();
    m_edDbItem->end(false);
    QTest::keyClick(m_edDbItem, Qt::Key_Backspace);
    QCOMPARE(m_edDbItem->text(), CatalogueItemPicker::kNoItemSelected);
    QTest::keyClicks(m_edDbItem, "Brick");
    QCOMPARE(m_edDbItem->text(), CatalogueItemPicker::kNoItemSelected);
    QCOMPARE(prompts.messages().size(), 6);
    QCOMPARE(prompts.messages().first(),
             QStringLiteral("Unable to edit a database item that has not been selected yet!"));
}

void TestCataloguePages::useDbItemClicked()
{
    // Search loads the assemblies so pickAssembly has a current one and locks the fields.
    m_cat->assemblyPage()->Search();
    QVERIFY(m_cat->picker().pickAssembly());
    // Unchecking empties and unlocks every field; checking again restores the no-item text.
    m_cbDbItem->click();
    QVERIFY(!m_cbDbItem->isChecked());
    QCOMPARE(m_edDbItem->text(), QString());
    QCOMPARE(m_edCost->Value(), 0.0);
    QCOMPARE(m_edFit->Value(), 0.0);
    QVERIFY(m_edFit->isEnabled() && m_edCost->isEnabled() && m_edUOM->isEnabled());
    QVERIFY(m_acSaveCost->isEnabled());
    m_cbDbItem->click();
    QVERIFY(m_cbDbItem->isChecked());
    QCOMPARE(m_edDbItem->text(), CatalogueItemPicker::kNoItemSelected);
}

void TestCataloguePages::lineEditedInMinutesCountsButIsNotWritten_data()
{
    QTest::addColumn<bool>("hours");
    QTest::addColumn<QString>("typedTime");
    // 45 minutes is 0.75 h; with quantity 3 the assembly time is 3 × 0.75 = 2.25 in both rows.
    QTest::addColumn<double>("time"); // 3 x FIT
    QTest::newRow("minutes") << false << "45" << 2.25;
    QTest::newRow("hours") << true << "0.75" << 2.25;
}

void TestCataloguePages::lineEditedInMinutesCountsButIsNotWritten()
{
    QFETCH(bool, hours);
    QFETCH(QString, typedTime);
    QFETCH(double, time);
    // Rebuilt so the grid and the Time field follow this row's setting.
    build(hours);
    TAssemblyDatabasePage *page = m_cat->assemblyPage();
    page->edAssembly()->setText("Fix");
    QAbstractItemModel *model = page->gridDetail()->model();
    const Dataset &d = m_cat->dmData().qryAssDetail;
    // Row 0 is A1, Wall anchor, stored with fit 0.5 h, which shows as 30.000 in minutes.
    const int row = 0;
    QCOMPARE(model->index(row, d.columnOfField("DESCRIPTION")).data().toString(), QStringLiteral("Wall anchor"));
    auto *fit = qobject_cast<FitTimeDelegate *>(page->gridDetail()->itemDelegateForColumn(d.columnOfField("FIT")));
    QVERIFY(fit);
    QCOMPARE(fit->textOf(model->index(row, d.columnOfField("FIT"))), hours ? "0.500" : "30.000");
    auto *qtyDelegate = page->gridDetail()->itemDelegateForColumn(d.columnOfField("QTY"));
    QVERIFY(qtyDelegate);
    // Typed through the grid's editors.
    const auto type = [&](QAbstractItemDelegate *delegate, const QString &field, const QString &text) {
        const QModelIndex index = model->index(row, d.columnOfField(field));
        QLineEdit editor;
        delegate->setEditorData(&editor, index);
        editor.setText(text);
        delegate->setModelData(&editor, model, index);
    };
    type(qtyDelegate, "QTY", "3");
    type(fit, "FIT", typedTime);
    type(qtyDelegate, "QTY", "lots"); // no number: unchanged
    // Whichever unit was typed, the dataset holds the time in hours.
    QCOMPARE(m_cat->dmData().qryAssDetail.asDecimal("FIT").toString(), QStringLiteral("0.7500"));
    QCOMPARE(model->index(row, d.columnOfField("QTY")).data().toString(), QStringLiteral("3.000"));
    emit page->gridAssemblies()->doubleClicked(page->gridAssemblies()->model()->index(0, 0));
    // The edited line counts at once: cost 3 × 3.10 + 0 × 9 = 9.3.
    QCOMPARE(m_edFit->Value(), time);
    QCOMPARE(m_edCost->Value(), 9.3);
    // No stored line has the edited quantity or time, so the edits stayed in the dataset and never
    // reached the table.
    QCOMPARE(Db::scalar("SELECT COUNT(*) FROM ASSDETAIL WHERE QTY = 3 OR FIT = 0.75").toInt(), 0);
    // Another assembly and back: the stored line again.
    page->edAssembly()->setText("Other");
    page->edAssembly()->setText("Fix");
    QCOMPARE(model->index(row, d.columnOfField("QTY")).data().toString(), QStringLiteral("2.000"));
    QCOMPARE(fit->textOf(model->index(row, d.columnOfField("FIT"))), hours ? "0.500" : "30.000");
}

void TestCataloguePages::timeColumnFollowsTheSetting_data()
{
    QTest::addColumn<bool>("hours");
    QTest::addColumn<QString>("shown");
    QTest::newRow("hours") << true << "0.250";
    // AC-3 is stored with 0.25 h, which shows as 0.25 × 60 = 15 minutes.
    QTest::newRow("minutes") << false << "15.000";
}

void TestCataloguePages::timeColumnFollowsTheSetting()
{
    QFETCH(bool, hours);
    QFETCH(QString, shown);
    build(hours);
    TPartsDatabasePage *page = m_cat->partsPage();
    page->edItemCode()->setText("AC-3");
    const int col = m_cat->dmData().qryPart.columnOfField("FIT1");
    auto *fit = qobject_cast<FitTimeDelegate *>(page->grid()->itemDelegateForColumn(col));
    QVERIFY(fit);
    QCOMPARE(fit->textOf(page->grid()->model()->index(0, col)), shown);
    // The Time field takes the stored hours whatever the grid shows.
    QTest::keyClick(page->grid(), Qt::Key_Enter);
    QCOMPARE(m_edFit->Value(), 0.25);
}

QTEST_MAIN(TestCataloguePages)
#include "tst_cataloguepages.moc"
