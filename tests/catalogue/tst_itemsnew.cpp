/*
 * Exercises the New Database Part dialog together with the main window, whose catalogue supplies
 * the dialog's data module and part picker. initTestCase connects once and seeds project P1, a
 * supplier, two manufacturers with sub-ranges, and one material and one labour markup group. It
 * also adds a trigger that raises an exception for codes starting BAD and renames codes starting
 * LOST. init resets PART to one existing part, sets the next unique number to 40 and makes fresh
 * prompts and a new main window; cleanup clears the picker hooks so that one test's replacements
 * do not reach the next. Tests fill the dialog, press Insert and read the stored row back with
 * lastPart.
 */
#include "CatalogueItemPicker.h"
#include "CataloguePickers.h"
#include "DataModuleConnection.h"
#include "Db.h"
#include "DbLookupCombo.h"
#include "DiscountCommands.h"
#include "ScriptedPrompts.h"
#include "TDataModuleData.h"
#include "TTakeoffCatalogue.h"
#include "TestDatabase.h"
#include "TestEnv.h"
#include "Ribbon.h"
#include "TfrmDiscount.h"
#include "TfrmItemsNew.h"
#include "TfrmMain.h"
#include "VexaCurrEdit.h"
#include "VexaEditNum.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QSqlRecord>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

// "New Database Part" on a real database with the take-off window it belongs to: the part it
// stores, the codes it refuses, the times and costs it writes, the take-off item it leaves
// behind, and what happens when the database refuses or the part cannot be found again.
class TestItemsNew : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void opensWithItsDefaults();
    void onlyACode();
    void duplicateCodes_data();
    void duplicateCodes();
    void costAndTime_data();
    void costAndTime();
    void chosenFieldsAreStored_data();
    void chosenFieldsAreStored();
    void takeOffTakesOverTheNewPart();
    void newDbItemCommandOpensTheDialog();
    void discountsCommandOpensTheAdministrator();
    void emptyCodeKeepsTheDialogOpen();
    void refusedInsertStoresNothingAndStays();
    void partNotFoundAgainIsReported();
    void searchAndAddButtons();
    void leftoverTransactionIsRolledBackOnClose();

private:
    // The part row stored last, every column as text.
    static QMap<QString, QString> lastPart();
    // Used to show that a refused or failed insert adds no row.
    static int partCount() { return Db::scalar("SELECT COUNT(*) FROM PART").toInt(); }
    std::unique_ptr<TfrmItemsNew> dialog();

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TDataModuleConnection> m_conn;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    // Made anew in init so that the take-off state of one test never carries into another.
    std::unique_ptr<TfrmMain> m_w;
    // Generated ids of the Trade and Install markup groups, filled in initTestCase and used to
    // choose those groups by key.
    int m_trade = 0;
    int m_install = 0;
};

void TestItemsNew::initTestCase()
{
    m_env = std::make_unique<TestEnv>();
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->connect(), qPrintable(m_db->errorString()));
    m_conn = std::make_unique<TDataModuleConnection>(false);
    // The seed rows go in as one write step, and the two RETURNING ids are kept in the members.
    Db::writeStep([this] {
        Db::exec("INSERT INTO PlanHeader (Project, Client) VALUES ('P1', 'Client')");
        Db::exec("INSERT INTO SUPPLIER (ID, NAME) VALUES (2, 'Wholesale A')");
        Db::exec("INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC) VALUES (10, 'Alpha Lighting', 'ALP')");
        Db::exec("INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC) VALUES (20, 'Beta Cables', 'BET')");
        Db::exec("INSERT INTO MANSUB (CODE, SUBCODE, DESCRIPTION, SHORTDESC) VALUES (10, 1, 'Downlights', 'DL')");
        Db::exec("INSERT INTO MANSUB (CODE, SUBCODE, DESCRIPTION, SHORTDESC) VALUES (10, 2, 'Emergency', 'EM')");
        m_trade = Db::scalar("INSERT INTO DEFAULT_MARKUP_MAT (DESCRIPTION, UPLIFT) VALUES ('Trade', 10) RETURNING ID")
                      .toInt();
        m_install = Db::scalar("INSERT INTO DEFAULT_MARKUP_LAB (DESCRIPTION, UPLIFT, RATE) VALUES ('Install', 5, 30) "
                               "RETURNING ID")
                        .toInt();
    });
    // Lets tests make the insert fail (codes starting BAD) or store a code different from the one
    // typed (LOST… gains "-RENAMED"), so that the dialog cannot find the part again.
    Db::exec("CREATE EXCEPTION E_BAD_PART 'This part is refused'");
    Db::exec("CREATE TRIGGER PART_CHECKS FOR PART BEFORE INSERT AS BEGIN "
             "IF (NEW.CATALOGUE STARTING WITH 'BAD') THEN EXCEPTION E_BAD_PART; "
             "IF (NEW.CATALOGUE STARTING WITH 'LOST') THEN NEW.CATALOGUE = NEW.CATALOGUE || '-RENAMED'; END");
}

void TestItemsNew::cleanupTestCase()
{
    m_conn.reset();
    m_db.reset();
}

void TestItemsNew::init()
{
    // Every test starts with only X1, an AB-1 part in Alpha Lighting, code 10.
    Db::exec("DELETE FROM PART");
    Db::exec("INSERT INTO PART (UN, CATALOGUE, MANDESC, DESCRIPTION, MANUFACTURER, MAINTAINED) "
             "VALUES ('X1', 'AB-1', 'ALP', 'Existing downlight', 10, 0)");
    // The next unique number: the first part a test inserts gets UN SP40, and the counter moves to
    // 41.
    Db::exec("UPDATE DEFAULTS SET UN = 40");
    m_prompts = std::make_unique<ScriptedPrompts>();
    m_w = std::make_unique<TfrmMain>();
    QVERIFY(m_w->catalogue());
}

void TestItemsNew::cleanup()
{
    m_w.reset();
    // Hooks installed by a test are cleared after the main window goes; otherwise the next test
    // would meet pickers instead of the "not available" messages.
    CataloguePickers::setRangePicker(nullptr);
    CataloguePickers::setSupplierPicker(nullptr);
    CataloguePickers::setLabourMarkupPicker(nullptr);
    CataloguePickers::setMaterialMarkupPicker(nullptr);
    if (m_prompts)
        QVERIFY2(m_prompts->unexpected.isEmpty(), qPrintable(m_prompts->unexpected.join('|')));
    m_prompts.reset();
}

// Built over the main window's catalogue data module and picker, with the main window as parent,
// so that an insert can hand the part to the take-off.
std::unique_ptr<TfrmItemsNew> TestItemsNew::dialog()
{
    return std::make_unique<TfrmItemsNew>(m_w->catalogue()->dmData(), m_w->catalogue()->picker(), m_w.get());
}

// Takes the part with the highest UN starting with SP, which the fixture's X1 and X2 never match.
// Values are trimmed, a null becomes "<null>", and an empty map is returned when no such part
// exists.
QMap<QString, QString> TestItemsNew::lastPart()
{
    QMap<QString, QString> row;
    QSqlQuery q = Db::exec("SELECT FIRST 1 * FROM PART WHERE UN STARTING WITH 'SP' ORDER BY UN DESC");
    if (!q.next())
        return row;
    const QSqlRecord r = q.record();
    for (int i = 0; i < r.count(); ++i)
        row.insert(r.fieldName(i).toUpper(), q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString().trimmed());
    return row;
}

// On opening: range 9000 "Specials", no sub-range or supplier, unit Each out of nine, fix 1 and
// both markups on group 1, with material and labour chosen and Insert as the default button.
void TestItemsNew::opensWithItsDefaults()
{
    auto f = dialog();
    QCOMPARE(f->windowTitle(), QStringLiteral("New Database Part"));
    QCOMPARE(f->dbluRange->keyValue().toInt(), 9000);
    QCOMPARE(f->dbluRange->currentText(), QStringLiteral("Specials"));
    QCOMPARE(f->dbluRange->maxVisibleItems(), 30);
    QCOMPARE(f->dbluSubRange->currentIndex(), -1);
    QCOMPARE(f->dbluSupplier->currentIndex(), -1);
    QCOMPARE(f->dbluSupplier->count(), 2);
    QCOMPARE(f->cbMeasure->currentText(), QStringLiteral("Each"));
    QCOMPARE(f->cbMeasure->count(), 9);
    QCOMPARE(f->cbFix->currentText(), QStringLiteral("1"));
    QCOMPARE(f->dbluMarkup->keyValue().toInt(), 1);
    QCOMPARE(f->dbluLabourMarkup->keyValue().toInt(), 1);
    QVERIFY(f->rbMaterialAndLabour->isChecked());
    QVERIFY(f->btnInsert->isDefault());
    QCOMPARE(f->edCode->toolTip(), QStringLiteral("Unique code to identify item"));
    QCOMPARE(f->edCost->toolTip(), QStringLiteral("Item cost"));
    QCOMPARE(f->edTime->toolTip(), QStringLiteral("Input value is currently displaying as decimal hours"));
    QCOMPARE(f->btnSearchRange->toolTip(), QStringLiteral("Search/Add Range"));
    QCOMPARE(f->btnSearchLabourMarkup->toolTip(), QStringLiteral("Search/Add Labour rates and markup types"));
    QVERIFY(m_prompts->shown.isEmpty());
}

void TestItemsNew::onlyACode()
{
    auto f = dialog();
    QTest::keyClicks(f->edCode, "zx-9");
    // Typed text is turned to capitals as it is entered.
    QCOMPARE(f->edCode->text(), QStringLiteral("ZX-9"));
    f->btnInsert->click();
    QVERIFY(m_prompts->shown.isEmpty());
    QCOMPARE(f->result(), int(QDialog::Accepted));
    const QMap<QString, QString> p = lastPart();
    QCOMPARE(p["UN"], QStringLiteral("SP40"));
    QCOMPARE(f->insertedUN(), QStringLiteral("SP40"));
    // With only a code, the part takes Specials (9000) as its range, the code as its description,
    // supplier and both markup groups 1 and item type N. The discount and NET1 are left null.
    const QMap<QString, QString> want{
        {"CATALOGUE", "ZX-9"}, {"DESCRIPTION", "ZX-9"}, {"MANUFACTURER", "9000"}, {"MANDESC", "Specials"},
        {"RANGE", "0"},        {"COMMODITY", "0"},      {"FIX", "1"},             {"MATTYPE", "1"},
        {"LABTYPE", "1"},      {"TOM", "Each"},         {"PREFSUP", "1"},         {"MAINTAINED", "0"},
        {"ITEM_TYPE", "N"},    {"PDISC", "<null>"},     {"NET1", "<null>"},       {"DISCOUNTBAND", "<null>"},
        {"FAVORITE", "0"}}; // the column's default
    for (auto it = want.cbegin(); it != want.cend(); ++it)
        QCOMPARE(p.value(it.key()), it.value());
    QCOMPARE(p["NET2"].toDouble(), 0.0);
    QCOMPARE(p["FIT1"].toDouble(), 0.0);
    QCOMPARE(p["PKQTY"].toDouble(), 1.0);
    QCOMPARE(p["DATED"], QDate::currentDate().toString(Qt::ISODate));
    // The unique number counter advanced by one with the insert.
    QCOMPARE(Db::scalar("SELECT UN FROM DEFAULTS").toInt(), 41);
}

// A code is refused only when the same catalogue code exists in the same range, and only on an
// exact match, so AB-1X passes. With no range chosen the check runs against Specials, where X2
// holds SPC-1.
void TestItemsNew::duplicateCodes_data()
{
    QTest::addColumn<QVariant>("range"); // invalid: none chosen
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("refused");
    QTest::newRow("same group") << QVariant(10) << "AB-1" << true;
    QTest::newRow("another group") << QVariant(20) << "AB-1" << false;
    QTest::newRow("Specials") << QVariant(9000) << "AB-1" << false;
    QTest::newRow("a code that only starts the same") << QVariant(10) << "AB-1X" << false;
    QTest::newRow("no group: checked against Specials") << QVariant() << "SPC-1" << true;
}

void TestItemsNew::duplicateCodes()
{
    QFETCH(QVariant, range);
    QFETCH(QString, code);
    QFETCH(bool, refused);
    Db::exec("INSERT INTO PART (UN, CATALOGUE, MANDESC, DESCRIPTION, MANUFACTURER, MAINTAINED) "
             "VALUES ('X2', 'SPC-1', 'Specials', 'Special one', 9000, 0)");
    const int before = partCount();
    auto f = dialog();
    // An invalid QVariant leaves the range unchosen.
    f->setRange(range);
    f->edCode->setText(code);
    f->btnInsert->click();
    // A refusal shows one message, adds no row and leaves the result at 0 with no UN.
    if (refused) {
        QCOMPARE(m_prompts->messages(), QStringList{"Unable to use Duplicate Catalogue Code. Enter a new Code"});
        QCOMPARE(partCount(), before);
        QCOMPARE(f->result(), 0);
        QVERIFY(f->insertedUN().isEmpty());
    } else {
        QVERIFY(m_prompts->shown.isEmpty());
        QCOMPARE(partCount(), before + 1);
        QCOMPARE(lastPart()["CATALOGUE"], code);
        // The part is stored under the chosen range, or under 9000 when none was chosen.
        QCOMPARE(lastPart()["MANUFACTURER"], range.isValid() ? range.toString() : QStringLiteral("9000"));
    }
}

// Cost is stored as typed, and time is converted to hours: 15 minutes is 0.2500, 90 is 1.5000, and
// 10 is 10/60 rounded to 0.167 and stored as 0.1670. A negative cost or time is stored as 0.
void TestItemsNew::costAndTime_data()
{
    QTest::addColumn<bool>("hours"); // the take-off shows decimal hours
    QTest::addColumn<QString>("cost");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("net2");
    QTest::addColumn<QString>("fit1");
    QTest::newRow("hours") << true << "12.5" << "1.5" << "12.5000" << "1.5000";
    QTest::newRow("negative cost and time") << true << "-3" << "-2" << "0.0000" << "0.0000";
    QTest::newRow("minutes: 15 is a quarter hour") << false << "4" << "15" << "4.0000" << "0.2500";
    QTest::newRow("minutes: 90") << false << "4" << "90" << "4.0000" << "1.5000";
    QTest::newRow("minutes: 10 to three decimals") << false << "4" << "10" << "4.0000" << "0.1670";
    QTest::newRow("minutes: negative") << false << "4" << "-5" << "4.0000" << "0.0000";
}

void TestItemsNew::costAndTime()
{
    QFETCH(bool, hours);
    QFETCH(QString, cost);
    QFETCH(QString, time);
    QFETCH(QString, net2);
    QFETCH(QString, fit1);
    // The mode is set on the data module the dialog reads, not through the ini file, and the time
    // field's tooltip follows it.
    m_w->catalogue()->dmData().FDecimalFitTimes = hours;
    auto f = dialog();
    QCOMPARE(f->edTime->toolTip(), hours ? QStringLiteral("Input value is currently displaying as decimal hours")
                                         : QStringLiteral("Input value is currently displaying as analogue mins"));
    f->edCode->setText("T-1");
    QTest::keyClicks(f->edCost, cost);
    QTest::keyClicks(f->edTime, time);
    f->btnInsert->click();
    QVERIFY(m_prompts->shown.isEmpty());
    // Both sides are brought to four decimals through Decimal before they are compared.
    QCOMPARE(Decimal::fromString(lastPart()["NET2"]).toString(), net2);
    QCOMPARE(Decimal::fromString(lastPart()["FIT1"]).toString(), fit1);
}

void TestItemsNew::chosenFieldsAreStored_data()
{
    QTest::addColumn<QString>("type"); // the radio button's object name
    QTest::addColumn<QString>("itemType");
    QTest::newRow("material only") << "rbMaterialOnly" << "S";
    QTest::newRow("labour only") << "rbLabourOnly" << "I";
    QTest::newRow("material and labour") << "rbMaterialAndLabour" << "N";
}

void TestItemsNew::chosenFieldsAreStored()
{
    QFETCH(QString, type);
    QFETCH(QString, itemType);
    auto f = dialog();
    f->edCode->setText("DL-5");
    f->edDescription->setText("Downlight, 5W \"warm\"");
    f->dbluRange->setCurrentIndex(f->dbluRange->findText("Alpha Lighting"));
    // setCurrentIndex does not emit activated, so the signal is raised by hand to make the dialog
    // fill the sub-range list, which then holds Alpha's two entries.
    emit f->dbluRange->activated(f->dbluRange->currentIndex());
    QCOMPARE(f->dbluSubRange->count(), 2);
    f->dbluSubRange->setKeyValue(2);
    f->dbluSupplier->setKeyValue(2);
    f->cbMeasure->setCurrentText("Metre");
    f->cbFix->setCurrentText("3");
    f->dbluMarkup->setKeyValue(m_trade);
    f->dbluLabourMarkup->setKeyValue(m_install);
    f->findChild<QRadioButton *>(type)->setChecked(true);
    f->btnInsert->click();
    QVERIFY(m_prompts->shown.isEmpty());
    const QMap<QString, QString> p = lastPart();
    // MANDESC takes the range's short description ALP, and RANGE holds the sub-range code 2.
    QCOMPARE(p["DESCRIPTION"], QStringLiteral("Downlight, 5W \"warm\""));
    QCOMPARE(p["MANUFACTURER"], QStringLiteral("10"));
    QCOMPARE(p["MANDESC"], QStringLiteral("ALP"));
    QCOMPARE(p["RANGE"], QStringLiteral("2"));
    QCOMPARE(p["PREFSUP"], QStringLiteral("2"));
    QCOMPARE(p["TOM"], QStringLiteral("Metre"));
    QCOMPARE(p["FIX"], QStringLiteral("3"));
    QCOMPARE(p["MATTYPE"], QString::number(m_trade));
    QCOMPARE(p["LABTYPE"], QString::number(m_install));
    QCOMPARE(p["ITEM_TYPE"], itemType);
}

// The take-off's current item becomes the new part, found again in its part list, with the
// dialog's cost, time and unit; the cost and unit cannot be changed there.
void TestItemsNew::takeOffTakesOverTheNewPart()
{
    // A project must be open for the take-off to take the part over. Times are in minutes here, so
    // the 30 typed becomes 0.5 hours in the take-off.
    m_w->OpenRecentProject("P1");
    m_w->catalogue()->dmData().FDecimalFitTimes = false;
    auto f = dialog();
    f->edCode->setText("EM-2");
    f->edDescription->setText("Emergency pack");
    f->setRange(10, 2);
    f->cbMeasure->setCurrentText("Pack");
    QTest::keyClicks(f->edCost, "18.4");
    QTest::keyClicks(f->edTime, "30");
    f->btnInsert->click();
    QVERIFY(m_prompts->shown.isEmpty());
    const QString un = f->insertedUN();
    QCOMPARE(un, lastPart()["UN"]);
    // The dialog is destroyed before the take-off is checked.
    f.reset();

    const TfrmMain::TControls &c = m_w->controls();
    CatalogueItemPicker &picker = m_w->catalogue()->picker();
    // The part grid is selected, and both the picker and qryPart stand on the new UN. The item
    // text joins short description, code and description.
    QCOMPARE(m_w->FSelectedGrid, TSelectedGrid::Part);
    QCOMPARE(picker.partUN(), un);
    QCOMPARE(m_w->catalogue()->dmData().qryPart.asString("UN"), un);
    QCOMPARE(c.edDbItem->text(), QStringLiteral("ALP EM-2 Emergency pack"));
    QVERIFY(c.cbDbItem->isChecked());
    QCOMPARE(c.edCost->Value(), 18.4);
    // Cost and unit are locked while the time stays editable.
    QVERIFY(!c.edCost->isEnabled());
    QCOMPARE(c.edUOM->currentText(), QStringLiteral("Pack"));
    QVERIFY(!c.edUOM->isEnabled());
    QCOMPARE(c.edFit->Value(), 0.5); // hours, as the take-off holds times
    QVERIFY(c.edFit->isEnabled());
    QCOMPARE(m_w->pages().pcMain->currentWidget(), m_w->pages().tsPlan);
    // Picking another part gives its own cost and unit back to the fields.
    QVERIFY(m_w->catalogue()->dmData().qryPart.locate("UN", un));
    picker.pickPart();
    QVERIFY(c.edCost->isEnabled());
    QVERIFY(c.edUOM->isEnabled());
}

void TestItemsNew::newDbItemCommandOpensTheDialog()
{
    // Called first in each test that runs the discount and item commands.
    WireDiscountCommands(*m_w);
    m_w->OpenRecentProject("P1");
    bool shown = false;
    // The command opens the dialog modally, so a zero-delay timer queued beforehand finds it as
    // the active modal widget, fills the code and inserts.
    QTimer::singleShot(0, [&shown] {
        auto *f = qobject_cast<TfrmItemsNew *>(QApplication::activeModalWidget());
        if (!f)
            return;
        shown = true;
        f->edCode->setText("CMD-1");
        f->btnInsert->click();
    });
    m_w->runCommand(m_w->actions().acNewDbItem);
    QVERIFY(shown);
    QCOMPARE(lastPart()["CATALOGUE"], QStringLiteral("CMD-1"));
    // Range, code and description: with no description typed, the code is used twice.
    QCOMPARE(m_w->controls().edDbItem->text(), QStringLiteral("Specials CMD-1 CMD-1"));
    QVERIFY(!m_w->controls().edCost->isEnabled());
}

// "Discounts" stands beside "Ranges" in the ribbon's "Database & Settings" and in the
// application menu's "Database", needs no open project, and its button opens the Discount
// Administrator over the main window with the catalogue's manufacturers.
void TestItemsNew::discountsCommandOpensTheAdministrator()
{
    WireDiscountCommands(*m_w);
    const TfrmMain::TActions &a = m_w->actions();
    QToolButton *button = nullptr;
    QString place;
    // Walks every ribbon tab and group to find the button whose default action is acDiscounts; the
    // button just before it must be Ranges.
    for (int t = 0; t < m_w->ribbon()->count(); ++t)
        for (RibbonGroup *g : m_w->ribbon()->tab(t)->groups())
            for (int i = 0; i < g->buttons().size(); ++i)
                if (g->buttons().at(i)->defaultAction() == a.acDiscounts) {
                    button = g->buttons().at(i);
                    place = m_w->ribbon()->tabText(t) + "/" + g->title();
                    QVERIFY(i > 0);
                    QCOMPARE(g->buttons().at(i - 1)->defaultAction(), a.acRanges);
                }
    QVERIFY(button);
    QCOMPARE(place, QStringLiteral("File/Database & Settings"));
    QMenu *database = nullptr;
    // The application menu's Database submenu must also list Discounts straight after Ranges.
    for (QAction *m : m_w->ribbon()->applicationMenu()->actions())
        if (m->menu() && m->text() == "Database")
            database = m->menu();
    QVERIFY(database);
    const QList<QAction *> entries = database->actions();
    const qsizetype at = entries.indexOf(a.acDiscounts);
    QVERIFY(at > 0);
    QCOMPARE(entries.at(at - 1), a.acRanges);
    QCOMPARE(a.acDiscounts->text(), QStringLiteral("Discounts"));

    QVERIFY(!m_w->projectOpen());
    // Enabled although no project is open.
    QVERIFY(a.acDiscounts->isEnabled());
    // Shown so the administrator opens over a visible window; the timer again inspects the modal
    // dialog and then closes it.
    m_w->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
    bool shown = false;
    QString title;
    QWidget *parent = nullptr;
    bool listed = false;
    QTimer::singleShot(0, [&] {
        auto *f = qobject_cast<TfrmDiscount *>(QApplication::activeModalWidget());
        if (!f)
            return;
        shown = true;
        title = f->windowTitle();
        parent = f->parentWidget();
        // Beta Cables comes from this file's seed, which shows that the window reads the same
        // database.
        listed = f->dm().qryMan.locate("DESCRIPTION", "Beta Cables");
        f->btnClose->click();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(shown);
    QCOMPARE(title, QStringLiteral("Discount Administrator"));
    QCOMPARE(parent, m_w.get());
    QVERIFY(listed);
    QVERIFY(m_prompts->shown.isEmpty());
}

// An empty code gives a message and keeps the dialog open with still only X1 stored. Leaving the
// code field gives its own warning while it is empty and says nothing once a code is there.
void TestItemsNew::emptyCodeKeepsTheDialogOpen()
{
    auto f = dialog();
    f->edDescription->setText("No code");
    f->btnInsert->click();
    QCOMPARE(m_prompts->messages(),
             QStringList{"A Catalogue Code is Required if you wish to Save this item to the Parts Database"});
    QCOMPARE(f->result(), 0);
    QCOMPARE(partCount(), 1);
    m_prompts->clear();
    // Called directly in place of focus leaving the field.
    f->edCodeExit();
    QCOMPARE(m_prompts->messages(), QStringList{"Catalogue Code Required"});
    m_prompts->clear();
    f->edCode->setText("A");
    f->edCodeExit();
    QVERIFY(m_prompts->shown.isEmpty());
}

// The trigger's exception reaches the user as a single error prompt. With no transaction left open
// and the counter unchanged, the code stays for correction and the take-off selection is
// untouched.
void TestItemsNew::refusedInsertStoresNothingAndStays()
{
    auto f = dialog();
    f->edCode->setText("BAD-1");
    f->btnInsert->click();
    QCOMPARE(m_prompts->messages().size(), 1);
    QVERIFY2(m_prompts->messages().first().contains("This part is refused"), qPrintable(m_prompts->messages().first()));
    QCOMPARE(m_prompts->shown.first().kind, Prompts::Kind::Error);
    QCOMPARE(partCount(), 1);
    QCOMPARE(Db::scalar("SELECT UN FROM DEFAULTS").toInt(), 40); // the number went back with the rest
    QVERIFY(!Db::inTransaction());
    QCOMPARE(f->result(), 0);
    QCOMPARE(f->edCode->text(), QStringLiteral("BAD-1"));
    QCOMPARE(m_w->FSelectedGrid, TSelectedGrid::NoGridSelected);
}

// The insert succeeds, but the trigger stores LOST1-RENAMED, so the lookup of LOST1 fails. The
// dialog still closes as accepted, reports the failure and selects no grid.
void TestItemsNew::partNotFoundAgainIsReported()
{
    auto f = dialog();
    f->edCode->setText("LOST1");
    f->btnInsert->click();
    QCOMPARE(m_prompts->messages(), QStringList{"Unable to locate LOST1"});
    QCOMPARE(lastPart()["CATALOGUE"], QStringLiteral("LOST1-RENAMED"));
    QCOMPARE(f->result(), int(QDialog::Accepted));
    QCOMPARE(m_w->FSelectedGrid, TSelectedGrid::NoGridSelected);
}

// Without picker hooks, each search button only says its window is not available, and the range
// stays 9000.
void TestItemsNew::searchAndAddButtons()
{
    auto f = dialog();
    f->btnSearchRange->click();
    f->btnSearchSupplier->click();
    f->btnSearchMaterialMarkup->click();
    f->btnSearchLabourMarkup->click();
    QCOMPARE(m_prompts->messages(), (QStringList{"The Product Ranges window is not available yet.",
                                                 "The Suppliers window is not available yet.",
                                                 "The Material Markup Groups window is not available yet.",
                                                 "The Labour Rate and Markup Groups window is not available yet."}));
    QCOMPARE(f->dbluRange->keyValue().toInt(), 9000);

    // The windows may add what they return: the lists are read again before it is shown.
    CataloguePickers::setRangePicker([](QWidget *) {
        // The range picker adds Gamma Controls with sub-range 4 and returns that pair; the
        // supplier picker adds supplier 5.
        Db::exec("INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC) VALUES (30, 'Gamma Controls', 'GAM')");
        Db::exec("INSERT INTO MANSUB (CODE, SUBCODE, DESCRIPTION, SHORTDESC) VALUES (30, 4, 'Dimmers', 'DIM')");
        return CataloguePickers::TRangeChoice{30, 4};
    });
    CataloguePickers::setSupplierPicker([](QWidget *) {
        Db::exec("INSERT INTO SUPPLIER (ID, NAME) VALUES (5, 'New Wholesaler')");
        return 5;
    });
    int markupAsked = 0;
    const int trade = m_trade;
    // Counts its calls and adds a group, so the test can show that the dialog calls it once and
    // lists the new group while keeping group 1.
    CataloguePickers::setMaterialMarkupPicker([&markupAsked, trade](QWidget *) {
        ++markupAsked;
        Db::exec("INSERT INTO DEFAULT_MARKUP_MAT (DESCRIPTION, UPLIFT) VALUES ('Added there', 1)");
        return CataloguePickers::TGroupChoice{trade, "Trade"};
    });
    m_prompts->clear();
    f->btnSearchRange->click();
    f->btnSearchSupplier->click();
    f->btnSearchMaterialMarkup->click();
    // With the hooks in place, no message is shown.
    QVERIFY(m_prompts->shown.isEmpty());
    // Entering the supplier field reads its list again, keeping the choice.
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(f->dbluSupplier, &in);
    QCOMPARE(f->dbluRange->currentText(), QStringLiteral("Gamma Controls"));
    QCOMPARE(f->dbluSubRange->currentText(), QStringLiteral("Dimmers"));
    QCOMPARE(f->dbluSupplier->currentText(), QStringLiteral("New Wholesaler"));
    // For maintenance only: the group chosen there is not taken over, the new one is listed.
    QCOMPARE(markupAsked, 1);
    QCOMPARE(f->dbluMarkup->keyValue().toInt(), 1);
    QVERIFY(f->dbluMarkup->findText("Added there") >= 0);
    // The stored part takes the range's short description, the sub-range and the supplier that the
    // pickers returned.
    f->edCode->setText("DIM-1");
    f->btnInsert->click();
    QCOMPARE(lastPart()["MANDESC"], QStringLiteral("GAM"));
    QCOMPARE(lastPart()["RANGE"], QStringLiteral("4"));
    QCOMPARE(lastPart()["PREFSUP"], QStringLiteral("5"));
}

void TestItemsNew::leftoverTransactionIsRolledBackOnClose()
{
    auto f = dialog();
    // A transaction left open with an uncommitted PART row before the dialog closes; cancelling
    // rolls it back, so the row never appears.
    Db::startTransaction();
    Db::exec("INSERT INTO PART (UN, CATALOGUE, MANDESC, DESCRIPTION, MAINTAINED) VALUES ('LEFT', 'L', 'S', 'L', 0)");
    f->btnCancel->click();
    QVERIFY(!Db::inTransaction());
    QCOMPARE(Db::scalar("SELECT COUNT(*) FROM PART WHERE UN = 'LEFT'").toInt(), 0);
}

QTEST_MAIN(TestItemsNew)
#include "tst_itemsnew.moc"
