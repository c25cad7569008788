/*
 * Tests the customer and site search windows, and their data modules, against a real test
 * database. initTestCase sets up the environment, the database and a connection once, before any
 * test. init then empties and reseeds the contact tables and resets the locale and the scripted
 * prompts before every test function and data row. Each test drives a window through its widgets
 * and checks the result in two places: the window's dataset, through listed, and the stored rows,
 * through Db::scalar and Db::exec. cleanup fails a test that left an unexpected prompt or an open
 * transaction.
 */
#include "AppState.h"
#include "ContactCommon.h"
#include "DataModuleConnection.h"
#include "Db.h"
#include "DbGrid.h"
#include "DbLookupCombo.h"
#include "IniFile.h"
#include "Initialise.h"
#include "RecordNavigator.h"
#include "ScriptedPrompts.h"
#include "TDataModuleCustomer.h"
#include "TDataModuleSite.h"
#include "TestDatabase.h"
#include "TestEnv.h"
#include "TfrmCustomerSearch.h"
#include "TfrmSiteSearch.h"
#include "WindowHelp.h"

#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

using Answer = Prompts::Answer;

// The "Customers" and "Sites" windows on a real database: the search table in both modes with
// hostile and non-Latin text, the contact composed on save, the clipboard text, the delete
// checks (and a site's locations and invoice items going with it in one transaction), writes
// refused by the database, and the pages, labels, help and mail of the windows.
class TestContacts : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls initTestCase once before all tests, init and cleanup around every test function
    // and every data row, and cleanupTestCase once after the last test.
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    // Each _data slot fills a table of rows, and QtTest runs the test of the same name once per
    // row. QFETCH reads a column by name and type, so the names and types given to addColumn must
    // match those fetched.
    void search_data();
    void search();
    void searchByChangeEmptiesTheBox_data();
    void searchByChangeEmptiesTheBox();
    void indexedChangeSearchesAgain();
    void insertReturnsTheRow_data();
    void insertReturnsTheRow();
    void doubleClickInMaintenance();
    void contactComposedOnSave_data();
    void contactComposedOnSave();
    void editKeepsTheRowAndWhatIsNotEdited();
    void refusedWriteStaysPending();
    void cancelWritesWhatWasRefused();
    void emptyNameIsRefused_data();
    void emptyNameIsRefused();
    void clipboardText_data();
    void clipboardText();
    void customerDeleteChecks_data();
    void customerDeleteChecks();
    void siteDeleteTakesLocationsAndInvoiceItems();
    void siteDeleteChecks_data();
    void siteDeleteChecks();
    void siteDeleteRolledBackWhole();
    void getCustomersAndSites();
    void localeLabels_data();
    void localeLabels();
    void helpTutorialAndMail();
    // Slots run in the order declared here. Its second row drops ENQUIRY after the first row has
    // dropped LOCATION, so init must skip tables that are gone. No later test could use either
    // table.
    void missingTableRefusesDelete_data();
    void missingTableRefusesDelete(); // last: it drops tables

private:
    // Fetches every row of the dataset and returns one column's values as text, in the dataset's
    // row order, so a comparison checks both which rows match and how they are sorted.
    static QStringList listed(const Dataset &ds, const QString &field = QStringLiteral("NAME"));
    // Looks up a seeded site by its exact name. The tests depend on the seeded names being
    // distinct.
    static int siteId(const QString &name);
    static int customerId(const QString &name);
    // Inserts one Site row straight into the database, with its Contact column built by composed,
    // the same way the windows build it on save.
    static void addSite(const QString &name, const QString &title, const QString &first, const QString &last,
                        const QString &town, const QString &postcode, const QString &phone);

    // Provides file paths for scratch files, such as the mail script and its log.
    std::unique_ptr<TestEnv> m_env;
    // Must be valid and connected before m_conn is built, and is released after it.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TDataModuleConnection> m_conn;
    // Replaced in every init, so the recorded prompts and the queued answers of one test never
    // reach the next one.
    std::unique_ptr<ScriptedPrompts> m_prompts;
};

// Registers Prompts::Answer with the meta-type system, so values of that type can be held in a
// QVariant.
Q_DECLARE_METATYPE(Prompts::Answer)

namespace
{

// Name, title, first, last, town, post code, phone, account.
const char *const kCustomers[][8] = {
    {"Smith Ltd", "Mr", "John", "Abbott", "Leeds", "LS1 1AA", "0113 496 0000", "SM01"},
    {"Blacksmith", "Ms", "Abigail", "Jones", "York", "YO1 7HH", "01904 555", "BL02"},
    {"acme widgets", "Dr", "Sam", "Kebab", "Hull", "HU1 2AB", "01482 113", "AC03"},
    {"Café Ø 北京", "", "", "Ørsted", "Zürich", "8001", "044 1", "ÜN04"},
    {"O'Brien's", "Mr", "Pat", "O'Brien", "Cork", "T12", "021 4", "OB05"},
};

// Text shaped like an SQL condition that is always true. The search rows expect it to match
// nothing and check that "1=1" never reaches the dataset's statement.
const char *const kHostile = "%' OR 1=1 --";

// Joins title, first and last names with single spaces and cuts the result to 25 characters. Empty
// parts keep their spaces: ("", "", "Lee") gives "  Lee". ("Prof", "Bartholomew",
// "Featherstonehaugh-Smythe") is 41 characters and is cut to "Prof Bartholomew Feathers".
QString composed(const QString &title, const QString &first, const QString &last)
{
    return (title + ' ' + first + ' ' + last).left(25);
}

} // namespace

// A QVERIFY2 failure in initTestCase skips every test, so a database that cannot be reached stops
// the run here, before any window opens.
void TestContacts::initTestCase()
{
    m_env = std::make_unique<TestEnv>();
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->isValid(), qPrintable(m_db->errorString()));
    QVERIFY2(m_db->connect(), qPrintable(m_db->errorString()));
    // Built only after the test database has connected.
    m_conn = std::make_unique<TDataModuleConnection>(false);
}

void TestContacts::addSite(const QString &name, const QString &title, const QString &first, const QString &last,
                           const QString &town, const QString &postcode, const QString &phone)
{
    // Values are bound as named parameters, so names with apostrophes, such as O'Hare's Yard, go
    // in as they are.
    Db::exec("Insert Into Site (Name, Title, First_Name, Last_Name, Contact, Town, Postcode, Phone) Values (:N, :T, "
             ":F, :L, :C, :Town, :PC, :Ph)",
             {{"N", name},
              {"T", title},
              {"F", first},
              {"L", last},
              {"C", composed(title, first, last)},
              {"Town", town},
              {"PC", postcode},
              {"Ph", phone}});
}

void TestContacts::init()
{
    // All seeding runs inside one Db::writeStep call. The tables whose rows point at customers and
    // sites through Customer_ID or Site_ID are emptied before CUSTOMER and SITE.
    Db::writeStep([] {
        for (const char *t : {"EQUIPMENT_REGISTER", "APPOINTMENT", "ENQUIRY", "LOCATION", "SITE_INVOICE_ITEM",
                              "CUSTOMER", "SITE", "CONTRACT_TYPE"})
            if (ContactCommon::TableExists(QLatin1String(t))) // the last test drops some
                Db::exec(QStringLiteral("Delete From %1").arg(QLatin1String(t)));
        // Every customer also gets Add1 '1 High St', Area_ID 7 and NomRef "N-" plus its account.
        // insertReturnsTheRow expects "N-AC03", and editKeepsTheRowAndWhatIsNotEdited expects
        // Area_ID 7 to survive an edit.
        for (const auto &c : kCustomers)
            Db::exec("Insert Into Customer (Name, Title, First_Name, Last_Name, Contact, Town, Postcode, Phone, "
                     "Account, NomRef, Add1, Area_ID) Values (:N, :T, :F, :L, :C, :Town, :PC, :Ph, :A, :NR, "
                     "'1 High St', 7)",
                     {{"N", QString::fromUtf8(c[0])},
                      {"T", QString::fromUtf8(c[1])},
                      {"F", QString::fromUtf8(c[2])},
                      {"L", QString::fromUtf8(c[3])},
                      {"C", composed(QString::fromUtf8(c[1]), QString::fromUtf8(c[2]), QString::fromUtf8(c[3]))},
                      {"Town", QString::fromUtf8(c[4])},
                      {"PC", QString::fromUtf8(c[5])},
                      {"Ph", QString::fromUtf8(c[6])},
                      {"A", QString::fromUtf8(c[7])},
                      {"NR", "N-" + QString::fromUtf8(c[7])}});
        // Five sites, mirroring the customers. North Yard has no title or names, so its Contact is
        // two spaces, which the clipboard test expects as its first line.
        addSite("Smithfield", "Ms", "Jane", "Smith", "Sheffield", "S1 2AB", "0114 222");
        addSite("Blacksmith Row", "Mr", "Osmond", "Reed", "Bradford", "BD1 1AA", "01274 333");
        addSite("North Yard", "", "", "", "Leeds", "LS2 9ZZ", "0113 777");
        addSite(QString::fromUtf8("Café Ø 北京"), "", QString::fromUtf8("Zoë"), QString::fromUtf8("Ørsted"),
                QString::fromUtf8("Zürich"), "8001", "044 1");
        addSite("O'Hare's Yard", "Mr", "Pat", "O'Hare", "Cork", "T12", "021 4");
        // Contract types 3 and 4 are the ones editKeepsTheRowAndWhatIsNotEdited picks and clears
        // in the contract lookup.
        Db::exec("Insert Into CONTRACT_TYPE (ID, Description) Values (3, 'Maintenance')");
        Db::exec("Insert Into CONTRACT_TYPE (ID, Description) Values (4, 'Install')");
    });
    // localeLabels changes LocaleIC, so every test starts again from the United Kingdom labels.
    LocaleIC = QStringLiteral("44");
    m_prompts = std::make_unique<ScriptedPrompts>();
}

void TestContacts::cleanup()
{
    // Any prompt the script recorded as unexpected fails the test, and the joined texts are shown
    // in the failure message.
    QVERIFY2(m_prompts->unexpected.isEmpty(), qPrintable(m_prompts->unexpected.join('|')));
    m_prompts.reset();
    // Checked after the prompts are reset, so it also covers anything done while the windows of
    // the test were being destroyed.
    QVERIFY2(!Db::inTransaction(), "no transaction is left open");
}

void TestContacts::cleanupTestCase()
{
    // Released in the reverse order of creation: the connection first, then the database.
    m_conn.reset();
    m_db.reset();
}

QStringList TestContacts::listed(const Dataset &ds, const QString &field)
{
    // fetchAll and the model reads need a non-const dataset, while callers pass a const reference.
    auto &d = const_cast<Dataset &>(ds);
    d.fetchAll();
    QStringList out;
    // The column is found by field name, so the helper works for the customer and the site
    // datasets alike.
    const int col = d.columnOfField(field);
    for (int r = 0; r < d.rowCount(); ++r)
        out << d.data(d.index(r, col)).toString();
    return out;
}

int TestContacts::siteId(const QString &name)
{
    // The returned value converts with toInt, so a name with no row gives 0.
    return Db::scalar("Select ID From Site Where Name = :N", {{"N", name}}).toInt();
}

int TestContacts::customerId(const QString &name)
{
    return Db::scalar("Select ID From Customer Where Name = :N", {{"N", name}}).toInt();
}

void TestContacts::search_data()
{
    // sites picks the window. searchBy is the index of the search-by choice, from name up to
    // account. indexed true matches the start of the field, false matches text anywhere in it.
    // names lists the expected rows in order.
    QTest::addColumn<bool>("sites");
    QTest::addColumn<int>("searchBy");
    QTest::addColumn<bool>("indexed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");

    const QString cafe = QString::fromUtf8("Café Ø 北京");
    // Clients.
    QTest::newRow("client name starts with") << false << 0 << true << "sm" << QStringList{"Smith Ltd"};
    // Text anywhere in the name also matches "Blacksmith". The rows come back sorted by name, with
    // Blacksmith first.
    QTest::newRow("client name contains") << false << 0 << false << "sm" << QStringList{"Blacksmith", "Smith Ltd"};
    QTest::newRow("client name in capitals") << false << 0 << true << "SMITH" << QStringList{"Smith Ltd"};
    // For clients the contact choice searches the last name only: "ab" starts Abbott but not the
    // first name Abigail.
    QTest::newRow("client contact is the last name")
        << false << 1 << true << "ab" << QStringList{"Smith Ltd"}; // not Abigail's
    // In contains mode the rows come in the order of the searched field: Abbott's Smith Ltd before
    // Kebab's acme widgets.
    QTest::newRow("client contact contains, still the last name")
        << false << 1 << false << "ab" << QStringList{"Smith Ltd", "acme widgets"}; // Abbott, Kebab
    QTest::newRow("client town") << false << 2 << true << "le" << QStringList{"Smith Ltd"};
    // "or" is found in York and in Cork, and the rows are sorted by town: Cork's O'Brien's first.
    QTest::newRow("client town contains") << false << 2 << false << "or" << QStringList{"O'Brien's", "Blacksmith"};
    QTest::newRow("client post code") << false << 3 << true << "hu" << QStringList{"acme widgets"};
    // "113" is in both "0113 496 0000" and "01482 113". The phone order puts Smith Ltd first.
    QTest::newRow("client phone contains") << false << 4 << false << "113" << QStringList{"Smith Ltd", "acme widgets"};
    QTest::newRow("client account") << false << 5 << true << "bl" << QStringList{"Blacksmith"};
    QTest::newRow("client apostrophe") << false << 0 << true << "o'b" << QStringList{"O'Brien's"};
    QTest::newRow("client accented, any case")
        << false << 0 << true << QString::fromUtf8("café ø") << QStringList{cafe};
    QTest::newRow("client Chinese contained") << false << 0 << false << QString::fromUtf8("北京") << QStringList{cafe};
    QTest::newRow("client non-Latin account") << false << 5 << true << QString::fromUtf8("ün") << QStringList{cafe};
    // An empty box lists every client. In this order capitals come before lower case, so "acme
    // widgets" comes last, after "Smith Ltd".
    QTest::newRow("client empty box lists all by name")
        << false << 0 << true << "" << QStringList{"Blacksmith", cafe, "O'Brien's", "Smith Ltd", "acme widgets"};
    // Clients have six search choices (0 to 5, account included), while sites have five (0 to 4).
    // Both modes are tried for each, giving twelve client rows and ten site rows with the hostile
    // text.
    for (int by = 0; by < 6; ++by)
        for (bool indexed : {true, false})
            QTest::addRow("client hostile text, choice %d %s", by, indexed ? "indexed" : "contains")
                << false << by << indexed << kHostile << QStringList();

    // Sites.
    QTest::newRow("site name starts with") << true << 0 << true << "sm" << QStringList{"Smithfield"};
    QTest::newRow("site name contains") << true << 0 << false << "sm" << QStringList{"Blacksmith Row", "Smithfield"};
    // For sites, indexed contact search uses the last name: "sm" starts Smith, not Reed.
    QTest::newRow("site contact indexed is the last name") << true << 1 << true << "sm" << QStringList{"Smithfield"};
    // Contains mode searches the whole Contact column: "sm" is in "Mr Osmond Reed" and "Ms Jane
    // Smith". "Mr" sorts before "Ms".
    QTest::newRow("site contact contains is the whole contact")
        << true << 1 << false << "sm" << QStringList{"Blacksmith Row", "Smithfield"}; // Osmond Reed, Jane Smith
    QTest::newRow("site town") << true << 2 << true << "br" << QStringList{"Blacksmith Row"};
    // Matching ignores case: "9z" finds "LS2 9ZZ".
    QTest::newRow("site post code contains") << true << 3 << false << "9z" << QStringList{"North Yard"};
    QTest::newRow("site phone") << true << 4 << true << "0113" << QStringList{"North Yard"};
    // An apostrophe at the start of the text still matches inside "O'Hare's Yard".
    QTest::newRow("site apostrophe") << true << 0 << false << "'h" << QStringList{"O'Hare's Yard"};
    QTest::newRow("site accented contact") << true << 1 << false << QString::fromUtf8("zoë") << QStringList{cafe};
    QTest::newRow("site Chinese") << true << 0 << false << QString::fromUtf8("北京") << QStringList{cafe};
    for (int by = 0; by < 5; ++by)
        for (bool indexed : {true, false})
            QTest::addRow("site hostile text, choice %d %s", by, indexed ? "indexed" : "contains")
                << true << by << indexed << kHostile << QStringList();
}

void TestContacts::search()
{
    QFETCH(bool, sites);
    QFETCH(int, searchBy);
    QFETCH(bool, indexed);
    QFETCH(QString, text);
    QFETCH(QStringList, names);

    // Both window types derive from TfrmContactSearch. list points at the dataset that the chosen
    // window's grid shows, which the test owns through dlg.
    std::unique_ptr<TfrmContactSearch> dlg;
    const Dataset *list = nullptr;
    if (sites) {
        auto *f = new TfrmSiteSearch;
        list = &f->dm()->qrySite;
        dlg.reset(f);
    } else {
        auto *f = new TfrmCustomerSearch;
        list = &f->dmCustomer()->qryCustomer;
        dlg.reset(f);
    }
    dlg->show();
    // The search runs when the text is set, with the choice and mode set just before it, so listed
    // reads the finished result.
    dlg->setSearchBy(searchBy);
    dlg->setIndexed(indexed);
    dlg->edSearch->setText(text);
    QCOMPARE(listed(*list), names);
    // A where clause is added only for non-empty text. Empty text lists every row.
    QCOMPARE(dlg->SearchSQLHasWhere, !text.isEmpty());
    // The text never becomes part of the statement.
    if (text == kHostile)
        QVERIFY(!list->sql().contains("1=1"));
    // No prompt appears, even for the hostile text: an empty result is not an error.
    QCOMPARE(m_prompts->shown.size(), 0);
    // What was typed is shown back as typed.
    QCOMPARE(dlg->edSearch->text(), text);
}

void TestContacts::searchByChangeEmptiesTheBox_data()
{
    QTest::addColumn<bool>("sites");
    QTest::addColumn<QStringList>("byTown");
    QTest::newRow("clients") << false
                             << QStringList{"O'Brien's", "acme widgets", "Smith Ltd", "Blacksmith",
                                            QString::fromUtf8("Café Ø 北京")};
    QTest::newRow("sites") << true
                           << QStringList{"Blacksmith Row", "O'Hare's Yard", "North Yard", "Smithfield",
                                          QString::fromUtf8("Café Ø 北京")};
}

// Checks that picking another search-by choice clears the typed text and lists every row again,
// sorted by the new field.
void TestContacts::searchByChangeEmptiesTheBox()
{
    QFETCH(bool, sites);
    QFETCH(QStringList, byTown);
    std::unique_ptr<TfrmContactSearch> dlg;
    const Dataset *list = nullptr;
    if (sites) {
        auto *f = new TfrmSiteSearch;
        list = &f->dm()->qrySite;
        dlg.reset(f);
    } else {
        auto *f = new TfrmCustomerSearch;
        list = &f->dmCustomer()->qryCustomer;
        dlg.reset(f);
    }
    dlg->show();
    dlg->edSearch->setText("sm");
    QVERIFY(dlg->SearchSQLHasWhere);
    // rbSearchBy is indexed like searchBy: index 2 is Town.
    dlg->rbSearchBy[2]->click(); // Town
    QCOMPARE(dlg->edSearch->text(), QString());
    QVERIFY(!dlg->SearchSQLHasWhere);
    // Every row, in town order.
    QCOMPARE(listed(*list), byTown);
}

// Switching from starts-with to contains keeps the typed text and searches again at once: "sm"
// then also finds "Blacksmith".
void TestContacts::indexedChangeSearchesAgain()
{
    TfrmCustomerSearch dlg;
    dlg.show();
    dlg.edSearch->setText("sm");
    QCOMPARE(listed(dlg.dmCustomer()->qryCustomer), QStringList{"Smith Ltd"});
    dlg.rbIndexedNo->click();
    QCOMPARE(dlg.edSearch->text(), QStringLiteral("sm")); // the text stays
    QCOMPARE(listed(dlg.dmCustomer()->qryCustomer), (QStringList{"Blacksmith", "Smith Ltd"}));
}

void TestContacts::insertReturnsTheRow_data()
{
    QTest::addColumn<QString>("search");
    QTest::newRow("a row") << "acme";
    QTest::newRow("empty list") << "no such client";
}

// btnOk, the Insert button, accepts the dialog and copies the current row's fields into its public
// members. An empty list still accepts, but with ID 0 and empty names.
void TestContacts::insertReturnsTheRow()
{
    QFETCH(QString, search);
    {
        TfrmCustomerSearch dlg;
        dlg.show();
        dlg.edSearch->setText(search);
        dlg.btnOk->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        if (search == "acme") {
            QCOMPARE(dlg.CustomerID, customerId("acme widgets"));
            QCOMPARE(dlg.CustomerName, QStringLiteral("acme widgets"));
            QCOMPARE(dlg.AccRef, QStringLiteral("AC03"));
            QCOMPARE(dlg.NomRef, QStringLiteral("N-AC03"));
        } else {
            QCOMPARE(dlg.CustomerID, 0);
            QCOMPARE(dlg.CustomerName, QString());
        }
    }
    {
        TfrmSiteSearch dlg;
        dlg.show();
        // The site half searches "north" so that exactly North Yard is current.
        dlg.edSearch->setText(search == "acme" ? "north" : search);
        dlg.btnOk->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.ID, search == "acme" ? siteId("North Yard") : 0);
        QCOMPARE(dlg.Name, search == "acme" ? QStringLiteral("North Yard") : QString());
    }
}

// With btnOk hidden, a double click opens the Edit page and leaves the window open without
// choosing a row. With btnOk shown, a double click accepts the row.
void TestContacts::doubleClickInMaintenance()
{
    TfrmCustomerSearch dlg;
    dlg.btnOk->hide(); // as the main window's Clients command opens it
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // Row 1 in name order is "Café Ø 北京", which comes after "Blacksmith".
    const QModelIndex cell = dlg.grdSearch->model()->index(1, 0);
    const QPoint at = dlg.grdSearch->visualRect(cell).center();
    QTest::mouseClick(dlg.grdSearch->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(dlg.grdSearch->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(dlg.pcContact->currentWidget(), dlg.tsEdit);
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.CustomerID, 0);
    // The Edit page shows the row double-clicked.
    QCOMPARE(dlg.edName->text(), QString::fromUtf8("Café Ø 北京"));

    // As a picker the double click inserts the row.
    TfrmSiteSearch picker;
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    // Row 2 of the sites in name order is North Yard, after Blacksmith Row and Café Ø 北京.
    const QModelIndex row = picker.grdSearch->model()->index(2, 0);
    const QPoint rowAt = picker.grdSearch->visualRect(row).center();
    QTest::mouseClick(picker.grdSearch->viewport(), Qt::LeftButton, {}, rowAt);
    QTest::mouseDClick(picker.grdSearch->viewport(), Qt::LeftButton, {}, rowAt);
    QCOMPARE(picker.result(), int(QDialog::Accepted));
    QCOMPARE(picker.Name, QStringLiteral("North Yard"));
}

// Each row gives what is typed into title, first name and last name, and the Contact text expected
// in the database and on the Edit page.
void TestContacts::contactComposedOnSave_data()
{
    QTest::addColumn<bool>("sites");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("contact");

    for (bool sites : {false, true}) {
        const char *who = sites ? "site" : "client";
        QTest::addRow("%s: title and names", who) << sites << "Mr"
                                                  << "John"
                                                  << "Smith"
                                                  << "Mr John Smith";
        // Three empty parts still leave the two joining spaces.
        QTest::addRow("%s: nothing at all", who) << sites << ""
                                                 << ""
                                                 << ""
                                                 << "  ";
        QTest::addRow("%s: last name only", who) << sites << ""
                                                 << ""
                                                 << "Lee"
                                                 << "  Lee";
        // 4 + 1 + 21 + 1 + 25 characters do not fit in 25: the contact is cut, the names stay whole.
        QTest::addRow("%s: too long for the column", who) << sites << "Prof"
                                                          << "Bartholomew"
                                                          << "Featherstonehaugh-Smythe"
                                                          << "Prof Bartholomew Feathers";
        // Zoë and 北京 keep their characters, and the empty title leaves the leading space.
        QTest::addRow("%s: non-Latin", who)
            << sites << "" << QString::fromUtf8("Zoë") << QString::fromUtf8("北京") << QString::fromUtf8(" Zoë 北京");
    }
}

void TestContacts::contactComposedOnSave()
{
    QFETCH(bool, sites);
    QFETCH(QString, title);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, contact);

    std::unique_ptr<TfrmContactSearch> dlg;
    if (sites)
        dlg = std::make_unique<TfrmSiteSearch>();
    else
        dlg = std::make_unique<TfrmCustomerSearch>();
    dlg->show();
    // The window must be active for the key clicks and the focus check that follow.
    QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
    dlg->pcContact->setCurrentWidget(dlg->tsEdit);
    dlg->navContact->click(RecordNavigator::Insert);
    // Insert moves the focus to the name box, ready for typing.
    QCOMPARE(QApplication::focusWidget(), dlg->edName);
    QTest::keyClicks(dlg->edName, "New One");
    dlg->edTitle->setFocus();
    QTest::keyClicks(dlg->edTitle, title);
    dlg->edFirst_Name->setText(first); // typed text that keyClicks cannot send
    // setText emits textChanged but not textEdited, which Qt emits only for user edits, so the
    // test emits textEdited to act like typing.
    emit dlg->edFirst_Name->textEdited(first);
    dlg->edLast_Name->setText(last);
    emit dlg->edLast_Name->textEdited(last);
    dlg->navContact->click(RecordNavigator::Post);

    const QString table = sites ? "Site" : "Customer";
    QSqlQuery q = Db::exec(QStringLiteral("Select ID, Contact, Title, First_Name, Last_Name From %1 Where Name = "
                                          "'New One'")
                               .arg(table));
    // Post writes at once, so the row can be read back in the same test.
    QVERIFY2(q.next(), "the row is written at once");
    QCOMPARE(q.value(1).toString(), contact);
    QCOMPARE(q.value(2).toString(), title);
    // The first name is stored cut to 21 characters. The first names used here are all shorter.
    QCOMPARE(q.value(3).toString(), first.left(21));
    QCOMPARE(q.value(4).toString(), last);
    // Re-read: the new row shows the ID the database gave it, and the contact composed.
    QCOMPARE(dlg->edContact->text(), contact);
    QVERIFY(q.value(0).toInt() > 0);
    // The dataset's current row must carry the ID the database gave the new row, not a
    // placeholder.
    if (sites)
        QCOMPARE(static_cast<TfrmSiteSearch *>(dlg.get())->dm()->qrySite.asInt("ID"), q.value(0).toInt());
    else
        QCOMPARE(static_cast<TfrmCustomerSearch *>(dlg.get())->dmCustomer()->qryCustomer.asInt("ID"),
                 q.value(0).toInt());
}

void TestContacts::editKeepsTheRowAndWhatIsNotEdited()
{
    // The ID is taken before the rename, so the row can be found again after it.
    const int client = customerId("Blacksmith");
    {
        TfrmCustomerSearch dlg;
        dlg.show();
        dlg.edSearch->setText("black");
        dlg.pcContact->setCurrentWidget(dlg.tsEdit);
        dlg.edName->setText("Blacksmith & Sons");
        emit dlg.edName->textEdited(dlg.edName->text());
        dlg.dbluContract->setCurrentIndex(dlg.dbluContract->findText("Maintenance"));
        // Setting the combo index alone does not count as a choice: activated is emitted as a
        // person's pick would emit it.
        emit dlg.dbluContract->activated(dlg.dbluContract->currentIndex());
        dlg.navContact->click(RecordNavigator::Post);
    }
    QSqlQuery q =
        Db::exec("Select Name, Contract_Type, Area_ID, Account From Customer Where ID = :ID", {{"ID", client}});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("Blacksmith & Sons")); // found by its old name
    QCOMPARE(q.value(1).toInt(), 3);
    QCOMPARE(q.value(2).toInt(), 7); // carried unchanged
    QCOMPARE(q.value(3).toString(), QStringLiteral("BL02"));

    // The Delete key empties the contract; the site keeps the columns of the other modules.
    const int site = siteId("North Yard");
    // Sets columns that the Sites window does not show. After an edit and a save they must all be
    // unchanged.
    Db::exec("Update Site Set Visit = 5, Customer_ID = 9, Next_Invoice_Date = '2031-02-03', "
             "Purchase_Order_Required = 'Y', Purchase_Order = 'PO-1', Contract_Ref = 'CR-9', Invoice_Frequency = 12, "
             "Contract_Type = 4 Where ID = :ID",
             {{"ID", site}});
    {
        TfrmSiteSearch dlg;
        dlg.show();
        dlg.edSearch->setText("north");
        dlg.pcContact->setCurrentWidget(dlg.tsEdit);
        QCOMPARE(dlg.dbluContract->currentText(), QStringLiteral("Install"));
        // The Delete key clears the contract lookup, and the column is then saved as NULL.
        QTest::keyClick(dlg.dbluContract, Qt::Key_Delete);
        dlg.edTown->setText("Wakefield");
        emit dlg.edTown->textEdited("Wakefield");
        dlg.navContact->click(RecordNavigator::Post);
    }
    QSqlQuery s = Db::exec("Select Town, Contract_Type, Visit, Customer_ID, Next_Invoice_Date, "
                           "Purchase_Order_Required, Purchase_Order, Contract_Ref, Invoice_Frequency From Site "
                           "Where ID = :ID",
                           {{"ID", site}});
    QVERIFY(s.next());
    QCOMPARE(s.value(0).toString(), QStringLiteral("Wakefield"));
    QVERIFY(s.value(1).isNull());
    QCOMPARE(s.value(2).toInt(), 5);
    QCOMPARE(s.value(3).toInt(), 9);
    QCOMPARE(s.value(4).toDate(), QDate(2031, 2, 3));
    QCOMPARE(s.value(5).toString().trimmed(), QStringLiteral("Y"));
    QCOMPARE(s.value(6).toString(), QStringLiteral("PO-1"));
    QCOMPARE(s.value(7).toString(), QStringLiteral("CR-9"));
    QCOMPARE(s.value(8).toInt(), 12);
}

void TestContacts::refusedWriteStaysPending()
{
    // A second client of the same name is refused by the database: the error is shown, the row
    // stays pending, and closing asks whether to drop it.
    m_prompts->answer(Answer::Yes); // "Unable to Post qryCustomer Updates. Cancel Entry?"
    {
        // The answer queued above is used only when the window closes. Error messages need no
        // answer.
        TfrmCustomerSearch dlg;
        dlg.show();
        dlg.pcContact->setCurrentWidget(dlg.tsEdit);
        dlg.navContact->click(RecordNavigator::Insert);
        dlg.edName->setText("Smith Ltd");
        emit dlg.edName->textEdited("Smith Ltd");
        // The database refuses a second "Smith Ltd". The error is shown, the insert stays in the
        // dataset's cache, and no transaction is left open.
        dlg.navContact->click(RecordNavigator::Post);
        QCOMPARE(m_prompts->shown.size(), 1);
        QCOMPARE(m_prompts->shown[0].kind, Prompts::Kind::Error);
        QVERIFY2(m_prompts->shown[0].text.contains("UQ_CUSTOMER_NAME"), qPrintable(m_prompts->shown[0].text));
        QVERIFY(dlg.dmCustomer()->qryCustomer.hasCachedChanges());
        QVERIFY(!Db::inTransaction());
        // "Insert" does not close on a row the database refuses.
        dlg.edName->setText("Smith Ltd");
        emit dlg.edName->textEdited("Smith Ltd");
        // Pressing Insert tries the write again and shows a second error.
        dlg.btnOk->click();
        QVERIFY(dlg.isVisible());
        QCOMPARE(m_prompts->shown.size(), 2);
        QCOMPARE(dlg.CustomerID, 0);
    }
    // Destroying the window at the end of the block asked this question, and the queued Yes
    // dropped the pending row, so only the seeded row exists.
    QCOMPARE(m_prompts->messages().last(), QStringLiteral("Unable to Post qryCustomer Updates. Cancel Entry?"));
    QCOMPARE(Db::scalar("Select Count(*) From Customer Where Name = 'Smith Ltd'").toInt(), 1);
}

void TestContacts::cancelWritesWhatWasRefused()
{
    // The exception and the trigger refuse any Site insert named 'Held', so the first Post fails
    // with the exception's text.
    Db::exec("Create Exception E_HELD 'held back'");
    Db::exec("Create Trigger SITE_HELD For Site Before Insert As Begin If (New.Name = 'Held') Then Exception "
             "E_HELD; End");
    TfrmSiteSearch dlg;
    dlg.show();
    dlg.pcContact->setCurrentWidget(dlg.tsEdit);
    dlg.navContact->click(RecordNavigator::Insert);
    dlg.edName->setText("Held");
    emit dlg.edName->textEdited("Held");
    dlg.navContact->click(RecordNavigator::Post);
    QCOMPARE(m_prompts->shown.size(), 1);
    QVERIFY2(m_prompts->shown[0].text.contains("held back"), qPrintable(m_prompts->shown[0].text));
    QCOMPARE(Db::scalar("Select Count(*) From Site Where Name = 'Held'").toInt(), 0);

    // Refused again: the error once more, the row still waiting.
    dlg.navContact->click(RecordNavigator::Edit);
    dlg.navContact->click(RecordNavigator::Cancel);
    QCOMPARE(m_prompts->shown.size(), 2);
    QVERIFY(dlg.dm()->qrySite.hasCachedChanges());

    // Once the database takes it, a cancel writes it.
    Db::exec("Drop Trigger SITE_HELD");
    Db::exec("Drop Exception E_HELD");
    dlg.navContact->click(RecordNavigator::Edit);
    dlg.navContact->click(RecordNavigator::Cancel);
    QCOMPARE(m_prompts->shown.size(), 2);
    QCOMPARE(Db::scalar("Select Count(*) From Site Where Name = 'Held'").toInt(), 1);
    QVERIFY(!dlg.dm()->qrySite.hasCachedChanges());
    QVERIFY(dlg.dm()->qrySite.asInt("ID") > 0);
}

void TestContacts::emptyNameIsRefused_data()
{
    QTest::addColumn<bool>("sites");
    QTest::addColumn<QString>("message");
    QTest::newRow("client") << false << "Customer Name Required";
    QTest::newRow("site") << true << "Site Name Required";
}

// Checks that a name of only spaces counts as empty: one message, no row written, and the typed
// town kept for the next Post.
void TestContacts::emptyNameIsRefused()
{
    // A row without a name could never be found or told apart again: it is not saved.
    QFETCH(bool, sites);
    QFETCH(QString, message);
    std::unique_ptr<TfrmContactSearch> dlg;
    if (sites)
        dlg = std::make_unique<TfrmSiteSearch>();
    else
        dlg = std::make_unique<TfrmCustomerSearch>();
    dlg->show();
    dlg->pcContact->setCurrentWidget(dlg->tsEdit);
    dlg->navContact->click(RecordNavigator::Insert);
    dlg->edTown->setText("Leeds");
    emit dlg->edTown->textEdited("Leeds");
    dlg->edName->setText("   ");
    emit dlg->edName->textEdited("   ");
    dlg->navContact->click(RecordNavigator::Post);
    QCOMPARE(m_prompts->messages(), QStringList{message});
    // The count stays at the five seeded rows.
    QCOMPARE(Db::scalar(QStringLiteral("Select Count(*) From %1").arg(sites ? "Site" : "Customer")).toInt(), 5);
    // The row stays open for the name to be typed.
    dlg->edName->setText("Named");
    emit dlg->edName->textEdited("Named");
    dlg->navContact->click(RecordNavigator::Post);
    // The same pending row is posted once named, and it still carries the town typed before the
    // refusal.
    QCOMPARE(Db::scalar(QStringLiteral("Select Town From %1 Where Name = 'Named'").arg(sites ? "Site" : "Customer"))
                 .toString(),
             QStringLiteral("Leeds"));
}

void TestContacts::clipboardText_data()
{
    QTest::addColumn<bool>("sites");
    QTest::newRow("client") << false;
    QTest::newRow("site") << true;
}

// Copy writes the contact, name, address lines, town and post code, joined with CRLF. The empty
// Add2 and the NULL County leave no lines.
void TestContacts::clipboardText()
{
    QFETCH(bool, sites);
    const QString table = sites ? "Site" : "Customer";
    Db::exec(QStringLiteral("Insert Into %1 (Name, Contact, Add1, Add2, Town, County, Postcode) Values ('Acme', "
                            "'Mr John Smith', '1 High St', '', 'Leeds', Null, 'LS1')")
                 .arg(table));
    // The clipboard starts with known text, so each copy is seen to replace it.
    QGuiApplication::clipboard()->setText("before");
    std::unique_ptr<TfrmContactSearch> dlg;
    if (sites)
        dlg = std::make_unique<TfrmSiteSearch>();
    else
        dlg = std::make_unique<TfrmCustomerSearch>();
    dlg->show();
    dlg->edSearch->setText("Acme");
    dlg->pcContact->setCurrentWidget(dlg->tsEdit);
    dlg->btnCopy->click();
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("Mr John Smith\r\nAcme\r\n1 High St\r\nLeeds\r\nLS1"));

    // A row without a contact starts with its name; an empty list empties the clipboard.
    dlg->edSearch->setText("North");
    // The client box is set a second time, to "Café", before the copy. Only the site text is
    // compared after it.
    if (!sites)
        dlg->edSearch->setText("Café");
    dlg->btnCopy->click();
    if (sites)
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("  \r\nNorth Yard\r\nLeeds\r\nLS2 9ZZ"));
    // A search that finds no row makes Copy put empty text on the clipboard.
    dlg->edSearch->setText("no such row");
    dlg->btnCopy->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());
}

void TestContacts::customerDeleteChecks_data()
{
    QTest::addColumn<QString>("usedBy"); // the table that uses the client, or empty
    QTest::addColumn<QString>("message");

    QTest::newRow("unused") << ""
                            << "";
    QTest::newRow("equipment register")
        << "EQUIPMENT_REGISTER"
        << "This Customer is in use by the Equipment Register. If you wish to remove it then you should remove it "
           "from the Equipment Register first.";
    QTest::newRow("appointment")
        << "APPOINTMENT"
        << "This Customer is in use by the Appointment Planner. If you wish to remove it then you should remove it "
           "from the Planner first.";
    QTest::newRow("enquiry") << "ENQUIRY"
                             << "This Customer is in use by Enquiries. If you wish to remove it then you should "
                                "remove it from Enquiries first.";
}

// The client is kept when any one of the three tables uses it. A row of another client in
// Appointment must not block the delete.
void TestContacts::customerDeleteChecks()
{
    QFETCH(QString, usedBy);
    QFETCH(QString, message);
    const int id = customerId("acme widgets");
    if (!usedBy.isEmpty())
        Db::exec(QStringLiteral("Insert Into %1 (Customer_ID) Values (:ID)").arg(usedBy), {{"ID", id}});
    // Another client's appointment does not matter.
    Db::exec("Insert Into Appointment (Customer_ID) Values (:ID)", {{"ID", customerId("Smith Ltd")}});

    // Yes answers "Delete record?". When the client is in use, the refusal message follows with no
    // further question.
    m_prompts->answer(Answer::Yes); // "Delete record?"
    TfrmCustomerSearch dlg;
    dlg.show();
    dlg.edSearch->setText("acme");
    dlg.pcContact->setCurrentWidget(dlg.tsEdit);
    dlg.navContact->click(RecordNavigator::Delete);
    const bool kept = !usedBy.isEmpty();
    const QStringList expected = kept ? QStringList{"Delete record?", message} : QStringList{"Delete record?"};
    QCOMPARE(m_prompts->messages(), expected);
    QCOMPARE(Db::scalar("Select Count(*) From Customer Where ID = :ID", {{"ID", id}}).toInt(), kept ? 1 : 0);
    // After a delete the list is empty. After a refusal it still shows the row, with nothing left
    // pending.
    QCOMPARE(listed(dlg.dmCustomer()->qryCustomer), kept ? QStringList{"acme widgets"} : QStringList());
    QVERIFY(!dlg.dmCustomer()->qryCustomer.hasCachedChanges());
    QCOMPARE(Db::scalar("Select Count(*) From Customer").toInt(), kept ? 5 : 4);
}

// Smithfield has two locations and one invoice item, and North Yard has one of each. Deleting
// Smithfield leaves exactly North Yard's rows.
void TestContacts::siteDeleteTakesLocationsAndInvoiceItems()
{
    const int id = siteId("Smithfield");
    const int other = siteId("North Yard");
    Db::writeStep([&] {
        for (int site : {id, id, other})
            Db::exec("Insert Into Location (Site_ID, Description) Values (:S, 'Plant room')", {{"S", site}});
        for (int site : {id, other})
            Db::exec("Insert Into Site_Invoice_Item (Site_ID, Description) Values (:S, 'Service')", {{"S", site}});
    });
    m_prompts->answer(Answer::Yes);
    TfrmSiteSearch dlg;
    dlg.show();
    dlg.edSearch->setText("smithf");
    dlg.pcContact->setCurrentWidget(dlg.tsEdit);
    dlg.navContact->click(RecordNavigator::Delete);
    QCOMPARE(m_prompts->messages(), QStringList{"Delete record?"}); // nothing more is asked
    QCOMPARE(Db::scalar("Select Count(*) From Site Where ID = :ID", {{"ID", id}}).toInt(), 0);
    QCOMPARE(Db::scalar("Select Count(*) From Location Where Site_ID = :ID", {{"ID", id}}).toInt(), 0);
    QCOMPARE(Db::scalar("Select Count(*) From Site_Invoice_Item Where Site_ID = :ID", {{"ID", id}}).toInt(), 0);
    // Other sites keep theirs.
    QCOMPARE(Db::scalar("Select Count(*) From Location").toInt(), 1);
    QCOMPARE(Db::scalar("Select Count(*) From Site_Invoice_Item").toInt(), 1);
}

void TestContacts::siteDeleteChecks_data()
{
    QTest::addColumn<QString>("usedBy");
    QTest::addColumn<QString>("message");
    QTest::newRow("equipment register")
        << "EQUIPMENT_REGISTER"
        << "This Site is in use by the Equipment Register. If you wish to remove it then you should remove it from "
           "the Equipment Register first.";
    QTest::newRow("appointment") << "APPOINTMENT"
                                 << "This Site is in use by the Appointment Planner. If you wish to remove it then "
                                    "you should remove it from the Planner first.";
    QTest::newRow("enquiry") << "ENQUIRY"
                             << "This Site is in use by Enquries. If you wish to remove it then you should remove it "
                                "from Enquiries first.";
}

// Same checks for sites. Here Delete is pressed from the search page, without opening the Edit
// page first.
void TestContacts::siteDeleteChecks()
{
    QFETCH(QString, usedBy);
    QFETCH(QString, message);
    const int id = siteId("Smithfield");
    Db::writeStep([&] {
        Db::exec(QStringLiteral("Insert Into %1 (Site_ID) Values (:ID)").arg(usedBy), {{"ID", id}});
        Db::exec("Insert Into Location (Site_ID) Values (:S)", {{"S", id}});
        Db::exec("Insert Into Location (Site_ID) Values (:S)", {{"S", id}});
        Db::exec("Insert Into Site_Invoice_Item (Site_ID) Values (:S)", {{"S", id}});
    });
    m_prompts->answer(Answer::Yes);
    TfrmSiteSearch dlg;
    dlg.show();
    dlg.edSearch->setText("smithf");
    dlg.navContact->click(RecordNavigator::Delete);
    // One using row blocks the whole delete, so the locations and invoice item added alongside it
    // stay.
    QCOMPARE(m_prompts->messages(), (QStringList{"Delete record?", message}));
    // Nothing is removed, not even its locations.
    QCOMPARE(Db::scalar("Select Count(*) From Site Where ID = :ID", {{"ID", id}}).toInt(), 1);
    QCOMPARE(Db::scalar("Select Count(*) From Location Where Site_ID = :ID", {{"ID", id}}).toInt(), 2);
    QCOMPARE(Db::scalar("Select Count(*) From Site_Invoice_Item Where Site_ID = :ID", {{"ID", id}}).toInt(), 1);
    QCOMPARE(listed(dlg.dm()->qrySite), QStringList{"Smithfield"});
}

// The trigger refuses the Site row's own delete. The locations and invoice items, removed in the
// same transaction, come back with it.
void TestContacts::siteDeleteRolledBackWhole()
{
    // The database refuses the site row itself: its locations and invoice items stay too.
    Db::exec("Create Exception E_KEEP_SITE 'site kept'");
    Db::exec("Create Trigger SITE_KEEP For Site Before Delete As Begin If (Old.Name = 'Smithfield') Then Exception "
             "E_KEEP_SITE; End");
    const int id = siteId("Smithfield");
    Db::writeStep([&] {
        Db::exec("Insert Into Location (Site_ID) Values (:S)", {{"S", id}});
        Db::exec("Insert Into Site_Invoice_Item (Site_ID) Values (:S)", {{"S", id}});
    });
    // Two answers are queued: the first for "Delete record?", the second for the question asked
    // when the window closes.
    m_prompts->answer(Answer::Yes).answer(Answer::Yes);
    {
        TfrmSiteSearch dlg;
        dlg.show();
        dlg.edSearch->setText("smithf");
        dlg.navContact->click(RecordNavigator::Delete);
        // Prompt 0 is the delete question and prompt 1 is the refusal error.
        QCOMPARE(m_prompts->shown.size(), 2);
        QCOMPARE(m_prompts->shown[1].kind, Prompts::Kind::Error);
        QVERIFY2(m_prompts->shown[1].text.contains("site kept"), qPrintable(m_prompts->shown[1].text));
        QCOMPARE(Db::scalar("Select Count(*) From Location Where Site_ID = :ID", {{"ID", id}}).toInt(), 1);
        QCOMPARE(Db::scalar("Select Count(*) From Site_Invoice_Item Where Site_ID = :ID", {{"ID", id}}).toInt(), 1);
        QVERIFY(dlg.dm()->qrySite.hasCachedChanges()); // the delete is still pending
    }
    // Closing asks; Yes gives the row back without deleting anything.
    QCOMPARE(m_prompts->messages().last(), QStringLiteral("Unable to Post qrySite Updates. Cancel Entry?"));
    QCOMPARE(Db::scalar("Select Count(*) From Site Where ID = :ID", {{"ID", id}}).toInt(), 1);
    QCOMPARE(Db::scalar("Select Count(*) From Location Where Site_ID = :ID", {{"ID", id}}).toInt(), 1);
    // The trigger would stay after init reseeds the tables, so it is dropped here, or later tests
    // could not delete Smithfield.
    Db::exec("Drop Trigger SITE_KEEP");
    Db::exec("Drop Exception E_KEEP_SITE");
}

// The data modules are used without any window. An empty string lists every row, and the hostile
// text matches none.
void TestContacts::getCustomersAndSites()
{
    TDataModuleCustomer customers;
    customers.GetCustomers("acme");
    QCOMPARE(listed(customers.qryCustomer), QStringList{"acme widgets"});
    customers.GetCustomers(kHostile);
    QCOMPARE(listed(customers.qryCustomer), QStringList());
    customers.GetCustomers(QString());
    QCOMPARE(listed(customers.qryCustomer).size(), 5);

    TDataModuleSite sites;
    sites.GetSites(QString());
    // Sites come back in name order, with the capitalised names first.
    const QStringList all{"Blacksmith Row", QString::fromUtf8("Café Ø 北京"), "North Yard", "O'Hare's Yard",
                          "Smithfield"};
    QCOMPARE(listed(sites.qrySite), all);
    sites.GetSites("o'h");
    QCOMPARE(listed(sites.qrySite), QStringList{"O'Hare's Yard"});
}

// country is LocaleIC. county and postCode are the labels expected for it.
void TestContacts::localeLabels_data()
{
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("county");
    QTest::addColumn<QString>("postCode");
    QTest::newRow("United Kingdom") << "44"
                                    << "County"
                                    << "Post Code";
    QTest::newRow("United States") << "1"
                                   << "State"
                                   << "Zip Code";
    // "01" gives the same labels as "1", so the leading zero makes no difference.
    QTest::newRow("leading zero") << "01"
                                  << "State"
                                  << "Zip Code";
}

void TestContacts::localeLabels()
{
    QFETCH(QString, country);
    QFETCH(QString, county);
    QFETCH(QString, postCode);
    LocaleIC = country;
    TfrmCustomerSearch clients;
    TfrmSiteSearch sites;
    // Both windows take their labels from LocaleIC when built, so both are built after it is set.
    for (TfrmContactSearch *w :
         {static_cast<TfrmContactSearch *>(&clients), static_cast<TfrmContactSearch *>(&sites)}) {
        QCOMPARE(w->lblCounty->text(), county);
        QCOMPARE(w->lblPostCode->text(), postCode);
        // rbSearchBy[3], the post code search choice, takes the same label as the field.
        QCOMPARE(w->rbSearchBy[3]->text(), postCode);
    }
    const Dataset &c = clients.dmCustomer()->qryCustomer;
    const Dataset &s = sites.dm()->qrySite;
    // Column 3 of each grid is the post code. The client grid keeps the heading "PostCode" under
    // "44" and takes the zip label otherwise, while the site grid always takes the label.
    QCOMPARE(c.headerData(3, Qt::Horizontal).toString(), country == "44" ? QStringLiteral("PostCode") : postCode);
    QCOMPARE(s.headerData(3, Qt::Horizontal).toString(), postCode);
    QCOMPARE(clients.windowTitle(), QStringLiteral("Customers"));
    QCOMPARE(sites.windowTitle(), QStringLiteral("Sites"));
    QCOMPARE(clients.size(), QSize(800, 627));
}

void TestContacts::helpTutorialAndMail()
{
    QStringList help;
    // The handlers record calls in locals instead of opening help or a browser. They are reset at
    // the end, because the lambdas refer to those locals.
    WindowHelp::setHelpHandler([&](const QString &keyword) { help << keyword; });
    QStringList opened;
    WindowHelp::setUrlOpener([&](const QUrl &url) {
        opened << url.toString();
        return true;
    });
    IniFile ini(GetFolders().ProgramIni);
    // The video link is the WebPages base joined with the page named for this window.
    ini.writeString("WebPages", "QvxVideos", "https://videos.example/");
    ini.writeString("EstVideos", "ContactsAndDatabases", "contacts.html");

    // The mail program is a script that writes down what it was given.
    const QString log = m_env->path("mail.log");
    const QString script = m_env->path("mail.sh");
    QFile f(script);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The script writes each argument it receives on its own line, overwriting the log.
    f.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n").arg(log).toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    Db::exec("Update Customer Set Email = 'acme@example.test' Where Name = 'acme widgets'");
    TfrmCustomerSearch clients;
    // FMail.program points the window at the script, so the Email button runs it with the current
    // row's address.
    clients.FMail.program = script;
    clients.show();
    clients.edSearch->setText("acme");
    clients.btnHelp->click();
    clients.btnVideo->click();
    clients.btnEmail->click();
    TfrmSiteSearch sites;
    sites.btnHelp->click();
    // Help keyword 50 belongs to the Customers window and 53 to the Sites window.
    QCOMPARE(help, (QStringList{"50", "53"}));
    QCOMPARE(opened, QStringList{"https://videos.example/contacts.html"});
    QFile written(log);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The mail program gets "--utf8" and then the address, one argument each.
    QCOMPARE(QString::fromUtf8(written.readAll()).split('\n', Qt::SkipEmptyParts),
             (QStringList{"--utf8", "acme@example.test"}));
    WindowHelp::setHelpHandler(nullptr);
    WindowHelp::setUrlOpener(nullptr);
}

void TestContacts::missingTableRefusesDelete_data()
{
    QTest::addColumn<bool>("sites");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("message");
    QTest::newRow("site, locations") << true << "LOCATION"
                                     << "This Site cannot be deleted: the database has no table LOCATION, whose rows "
                                        "for the Site go with it.";
    QTest::newRow("client, enquiries") << false << "ENQUIRY"
                                       << "This Customer cannot be deleted: the database has no table ENQUIRY, so it "
                                          "cannot be checked whether it is in use by Enquiries.";
}

// Dropping a table that delete depends on makes the delete refuse at once, with a message naming
// the table, instead of failing partway.
void TestContacts::missingTableRefusesDelete()
{
    QFETCH(bool, sites);
    QFETCH(QString, table);
    QFETCH(QString, message);
    Db::exec(QStringLiteral("Drop Table %1").arg(table));
    m_prompts->answer(Answer::Yes);
    std::unique_ptr<TfrmContactSearch> dlg;
    if (sites)
        dlg = std::make_unique<TfrmSiteSearch>();
    else
        dlg = std::make_unique<TfrmCustomerSearch>();
    dlg->show();
    // "o'" finds O'Hare's Yard or O'Brien's, so a row is current for the delete.
    dlg->edSearch->setText("o'");
    dlg->navContact->click(RecordNavigator::Delete);
    QCOMPARE(m_prompts->messages(), (QStringList{"Delete record?", message}));
    // All five seeded rows are still there.
    QCOMPARE(Db::scalar(QStringLiteral("Select Count(*) From %1").arg(sites ? "Site" : "Customer")).toInt(), 5);
}

// QTEST_MAIN creates the application object and runs the slots. The .moc include supplies the
// meta-object code for a Q_OBJECT class declared in a .cpp file.
QTEST_MAIN(TestContacts)
#include "tst_contacts.moc"
