/*
 * Exercises the estimate search dialog against a real test database through its widgets, as a user
 * would. initTestCase sets up the test environment, the database and its connection once. Before
 * each test, init refills the Header, Customer and Site tables with six fixed estimates and
 * deletes the program ini file. After each test, cleanup checks that no prompt was raised. Each
 * test builds its own TfrmEstSearch, drives its filters, buttons, keys or mouse, and reads the
 * estimates it lists through listed(). The tests with a matching _data slot run once per data row.
 */
#include "AppState.h"
#include "DataModuleConnection.h"
#include "Db.h"
#include "DbGrid.h"
#include "IniFile.h"
#include "Initialise.h"
#include "ModalWindow.h"
#include "ScriptedPrompts.h"
#include "TestDatabase.h"
#include "TestEnv.h"
#include "TfrmCustomerSearch.h"
#include "TfrmEstSearch.h"
#include "TfrmSiteSearch.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

// "Estimate Search" on a real database: the opening list, the search with its case rules, date
// range and orders, hostile and non-Latin filters, Clear and Auto Clear, the mouse and key
// rules, the client and site pickers, Open, the note and the saved window rectangle.
class TestEstSearch : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase once before every test, init and cleanup around each test and each
    // data row, and cleanupTestCase once at the end.
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void openingListsTheLastMonth();
    void search_data();
    void search();
    void orders_data();
    void orders();
    void autoClearKeepsTheResult();
    void clearKeepsClientSiteAndStatus();
    void mouseRules();
    void searchesOnlyWhileAutomatic();
    void clientAndSitePickers();
    void openAndKeys_data();
    void openAndKeys();
    void noteShownAsText();
    void windowRectangle();

private:
    // Gives the ESTIMATE values of the dialog's query in row order, which is the result every test
    // compares.
    static QStringList listed(const TfrmEstSearch &dlg);

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TDataModuleConnection> m_conn;
    // Rebuilt in init and dropped in cleanup, so prompts recorded in one test never count against
    // the next.
    std::unique_ptr<ScriptedPrompts> m_prompts;
};

namespace
{

// Read once at start-up, so the fixture dates and the expected default finish date come from the
// same day.
const QDate today = QDate::currentDate();
// Holds a quote, a LIKE wildcard and a comment marker; each test that uses it expects no rows, so
// every filter must match it only as literal text.
const char *const kHostile = "%' OR 1=1 --";
const QString kCafe = QString::fromUtf8("Café Ø 北京");
// Stored as E100's note. noteShownAsText expects the dialog to show it as its plain text, with
// each \par as a line break and the escapes as the characters in that test's expected string.
const char *const kRtfNote = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}"
                             "\\f0\\fs20 First line\\par Caf\\'e9 \\u21271?\\par}";

// One Header row; an invalid lastOpened is written as NULL.
struct Estimate {
    const char *estimate;
    const char *estimator;
    QDate started;
    const char *client;
    const char *site;
    const char *status;
    QDateTime lastOpened;
};

// Dates are chosen around the edges. E099 starts 1999-12-31, one day before the default start of
// 2000-01-01, so it is never in range. E200 starts on that first day and E102 on 2010-05-05, the
// two ends used in search(). E200 was last opened one month and one day ago, just outside the
// opening list.
QList<Estimate> estimates()
{
    const QTime noon(12, 0);
    return {
        {"E100", "anne", today.addDays(-10), "Smith Ltd", "North Yard", "Open", QDateTime(today.addDays(-3), noon)},
        {"E101", "Anne", today.addDays(-40), "smithers", "south depot", "open", QDateTime(today.addMonths(-2), noon)},
        {"E102", "Bob", QDate(2010, 5, 5), "Blacksmith", "Smithfield", "Won", QDateTime(today.addDays(-1), noon)},
        {"E099", "Cara", QDate(1999, 12, 31), "Acme", "Depot", "Lost", QDateTime()},
        {"E200", "Dan", QDate(2000, 1, 1), "Dunn", "Mill", "Draft", QDateTime(today.addMonths(-1).addDays(-1), noon)},
        {"X'1", "Zoë", today.addDays(-5), "Café Ø 北京", "北京 site", "Ouvert é", QDateTime(today.addDays(-20), noon)},
    };
}

} // namespace

// The connection is created only after both checks pass; a failed QVERIFY2 ends the whole run and
// reports the database's error text.
void TestEstSearch::initTestCase()
{
    m_env = std::make_unique<TestEnv>();
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->isValid(), qPrintable(m_db->errorString()));
    QVERIFY2(m_db->connect(), qPrintable(m_db->errorString()));
    m_conn = std::make_unique<TDataModuleConnection>(false);
}

void TestEstSearch::init()
{
    // Deletes the three tables before inserting, so every test starts from the same rows whatever
    // the last test did.
    Db::writeStep([] {
        for (const char *t : {"Header", "Customer", "Site"})
            Db::exec(QStringLiteral("Delete From %1").arg(QLatin1String(t)));
        // Values are bound as parameters, so the apostrophe in X'1 needs no quoting; an invalid
        // lastOpened binds a null QDateTime. Each client contact is "Contact of " plus the
        // estimate, which openAndKeys expects in FClient_Contact.
        for (const Estimate &e : estimates())
            Db::exec(
                "Insert Into Header (Estimate, Estimator, DateStart, Client, Site, Status, LastOpened, "
                "Client_Contact, BudgetCost) Values (:E, :By, :D, :C, :S, :St, :L, :CC, 1234.5)",
                {{"E", QString::fromUtf8(e.estimate)},
                 {"By", QString::fromUtf8(e.estimator)},
                 {"D", e.started},
                 {"C", QString::fromUtf8(e.client)},
                 {"S", QString::fromUtf8(e.site)},
                 {"St", QString::fromUtf8(e.status)},
                 {"L", e.lastOpened.isValid() ? QVariant(e.lastOpened) : QVariant(QMetaType(QMetaType::QDateTime))},
                 {"CC", "Contact of " + QString::fromUtf8(e.estimate)}});
        // Gives E100 an RTF note and E102 a plain one, and leaves X'1 with none; these are rows 0,
        // 1 and 2 of the opening list.
        Db::exec("Update Header Set Note = :N Where Estimate = 'E100'", {{"N", QString::fromLatin1(kRtfNote)}});
        Db::exec("Update Header Set Note = 'Plain note' Where Estimate = 'E102'");
        // Only one customer and one site exist, so the pickers' searches "black" and "smithf" each
        // find exactly one name.
        Db::exec("Insert Into Customer (Name) Values ('Blacksmith')");
        Db::exec("Insert Into Site (Name) Values ('Smithfield')");
    });
    // Without this, the rectangle saved by windowRectangle would place the next test's dialog.
    QFile::remove(GetFolders().ProgramIni);
    m_prompts = std::make_unique<ScriptedPrompts>();
}

void TestEstSearch::cleanup()
{
    // Fails with the unexpected prompts joined by '|' as the message.
    QVERIFY2(m_prompts->unexpected.isEmpty(), qPrintable(m_prompts->unexpected.join('|')));
    QCOMPARE(m_prompts->shown.size(), 0); // no search ever failed
    m_prompts.reset();
}

void TestEstSearch::cleanupTestCase()
{
    // Released in the reverse order of creation: the connection before the database.
    m_conn.reset();
    m_db.reset();
}

QStringList TestEstSearch::listed(const TfrmEstSearch &dlg)
{
    // All rows are fetched first, and the column is found by field name, so the list is complete
    // and does not depend on column order.
    Dataset &ds = dlg.qryEstSearch();
    ds.fetchAll();
    QStringList out;
    const int col = ds.columnOfField("ESTIMATE");
    for (int r = 0; r < ds.rowCount(); ++r)
        out << ds.data(ds.index(r, col)).toString();
    return out;
}

// The dialog's default is the estimate order, which gives E100, E102, X'1. The titles are read
// from the query's header data, in grid column order.
void TestEstSearch::openingListsTheLastMonth()
{
    TfrmEstSearch dlg;
    dlg.show();
    // Opened within the month (E200 a day before it, E101 two months ago, E099 never).
    QCOMPARE(listed(dlg), (QStringList{"E100", "E102", "X'1"}));
    QCOMPARE(dlg.qryEstSearch().recNo(), 2); // the last one selected
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Estimate Search"));
    // The default date range runs from 2000-01-01 to today.
    QCOMPARE(dlg.edDateStart->date(), QDate(2000, 1, 1));
    QCOMPARE(dlg.edDateFinish->date(), today);
    QVERIFY(dlg.rbEstimate->isChecked());
    QVERIFY(!dlg.cbAutoClear->isChecked());
    const Dataset &ds = dlg.qryEstSearch();
    QStringList titles;
    for (int c = 0; c < ds.columnCount(); ++c)
        titles << ds.headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titles, (QStringList{"Estimate", "Status", "Started", "Required", "Estimator", "Client", "Site",
                                  "BudgetCost/Mtr"}));
}

// A row gives a line edit's object name, the text to type and the estimates expected; an empty
// name means no filter. inRange is every estimate except E099.
void TestEstSearch::search_data()
{
    QTest::addColumn<QString>("field"); // object name of the filter
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");

    const QStringList inRange{"E100", "E101", "E102", "E200", "X'1"};
    QTest::newRow("no filter keeps to the date range") << ""
                                                       << "" << inRange;
    QTest::newRow("estimate as typed") << "edEstimate"
                                       << "E10" << QStringList{"E100", "E101", "E102"};
    // "E10" finds three and "e10" none, so the estimate is matched as typed. In the same way
    // "Anne" and "anne" each find only their own row.
    QTest::newRow("estimate is case-sensitive") << "edEstimate"
                                                << "e10" << QStringList();
    QTest::newRow("estimator is case-sensitive") << "edEstimator"
                                                 << "Anne" << QStringList{"E101"};
    QTest::newRow("estimator lower case") << "edEstimator"
                                          << "anne" << QStringList{"E100"};
    // "smith" finds Smith Ltd and smithers but not Blacksmith, so client is matched as a prefix in
    // any case.
    QTest::newRow("client in any case") << "edCustomer"
                                        << "SMITH" << QStringList{"E100", "E101"};
    QTest::newRow("client starts with") << "edCustomer"
                                        << "smith" << QStringList{"E100", "E101"};
    QTest::newRow("site in any case") << "edSite"
                                      << "SOUTH" << QStringList{"E101"};
    // "OPEN" finds Open and open while "ope" finds nothing, so status must equal the whole value,
    // ignoring case.
    QTest::newRow("status equal in any case") << "EdStatus"
                                              << "OPEN" << QStringList{"E100", "E101"};
    QTest::newRow("status is not a prefix") << "EdStatus"
                                            << "ope" << QStringList();
    QTest::newRow("estimate with apostrophe") << "edEstimate"
                                              << "X'" << QStringList{"X'1"};
    QTest::newRow("non-Latin estimator") << "edEstimator" << QString::fromUtf8("Zoë") << QStringList{"X'1"};
    // "café ø 北" finds "Café Ø 北京", so case folding and prefix matching also hold beyond ASCII.
    QTest::newRow("non-Latin client, other case")
        << "edCustomer" << QString::fromUtf8("café ø 北") << QStringList{"X'1"};
    QTest::newRow("non-Latin site") << "edSite" << QString::fromUtf8("北京") << QStringList{"X'1"};
    QTest::newRow("non-Latin status, other case") << "EdStatus" << QString::fromUtf8("ouvert É") << QStringList{"X'1"};
    // One row per filter field, each expecting an empty list.
    for (const char *f : {"edEstimate", "edEstimator", "edCustomer", "edSite", "EdStatus"})
        QTest::addRow("hostile text in %s", f) << f << kHostile << QStringList();
}

// Filters by the data row, searches, and then checks the date range on its own.
void TestEstSearch::search()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    TfrmEstSearch dlg;
    dlg.show();
    if (!field.isEmpty())
        dlg.findChild<QLineEdit *>(field)->setText(text);
    dlg.btnSearch->click();
    QCOMPARE(listed(dlg), found);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Open Estimate - Displaying: Current Seletion Criteria"));
    // Auto Clear is off by default, so the typed filter survives the search.
    if (!text.isEmpty())
        QCOMPARE(dlg.findChild<QLineEdit *>(field)->text(), text);

    // Both ends of the date range are included.
    dlg.findChild<QLineEdit *>(field.isEmpty() ? "edEstimate" : field)->clear();
    // E200 starts on 2000-01-01 and E102 on 2010-05-05, so both are found, while E099, one day
    // earlier, stays out.
    dlg.edDateStart->setDate(QDate(2000, 1, 1));
    dlg.edDateFinish->setDate(QDate(2010, 5, 5));
    dlg.btnSearch->click();
    QCOMPARE(listed(dlg), (QStringList{"E102", "E200"}));
}

// Traced from the fixture. Date sorts by start date: 2000, 2010, then 40, 10 and 5 days ago.
// Estimator gives Anne, Bob, Dan, Zoë, anne, so capitals sort before lower case. Status gives
// Draft, Open, Ouvert é, Won, open. Client gives Blacksmith, Café, Dunn, Smith Ltd, smithers.
// Profit expects the estimate order.
void TestEstSearch::orders_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("Date") << "rbDate" << QStringList{"E200", "E102", "E101", "E100", "X'1"};
    QTest::newRow("Estimator") << "rbEstimator" << QStringList{"E101", "E102", "E200", "X'1", "E100"};
    QTest::newRow("Status") << "rbStatus" << QStringList{"E200", "E100", "X'1", "E102", "E101"};
    QTest::newRow("Client") << "rbClient" << QStringList{"E102", "X'1", "E200", "E100", "E101"};
    QTest::newRow("Profit sorts by estimate") << "rbProfit" << QStringList{"E100", "E101", "E102", "E200", "X'1"};
    QTest::newRow("Estimate") << "rbEstimate" << QStringList{"E100", "E101", "E102", "E200", "X'1"};
}

void TestEstSearch::orders()
{
    QFETCH(QString, choice);
    QFETCH(QStringList, order);
    TfrmEstSearch dlg;
    dlg.show();
    if (choice == "rbEstimate")
        dlg.rbDate->click();                        // so that choosing Estimate is a change
    dlg.findChild<QRadioButton *>(choice)->click(); // searches at once
    QCOMPARE(listed(dlg), order);
}

// With Auto Clear on, each filter change searches. Afterwards estimate, estimator and start date
// are reset, while client and status stay. smith plus open plus E10 leaves E100 and E101.
void TestEstSearch::autoClearKeepsTheResult()
{
    TfrmEstSearch dlg;
    dlg.show();
    dlg.cbAutoClear->setChecked(true);
    dlg.edCustomer->setText("smith");
    dlg.EdStatus->setText("open");
    dlg.edEstimate->setText("E10"); // each change searches, and clears afterwards
    QCOMPARE(listed(dlg), (QStringList{"E100", "E101"}));
    QCOMPARE(dlg.edEstimate->text(), QString());
    dlg.edDateStart->setDate(QDate(2020, 1, 1));
    dlg.edEstimator->setText("anne");
    QCOMPARE(listed(dlg), QStringList{"E100"});
    QCOMPARE(dlg.edEstimate->text(), QString());
    QCOMPARE(dlg.edEstimator->text(), QString());
    QCOMPARE(dlg.edDateStart->date(), QDate(2000, 1, 1));
    QCOMPARE(dlg.edCustomer->text(), QStringLiteral("smith"));
    QCOMPARE(dlg.EdStatus->text(), QStringLiteral("open"));
}

void TestEstSearch::clearKeepsClientSiteAndStatus()
{
    TfrmEstSearch dlg;
    dlg.show();
    // E102 meets every filter: E1 prefix, Bob, Blacksmith starts with b, Smithfield with s, Won
    // equals won, and 2010-05-05 lies in 2005 to 2011.
    dlg.edEstimate->setText("E1");
    dlg.edEstimator->setText("Bob");
    dlg.edCustomer->setText("b");
    dlg.edSite->setText("s");
    dlg.EdStatus->setText("won");
    dlg.edDateStart->setDate(QDate(2005, 1, 1));
    dlg.edDateFinish->setDate(QDate(2011, 1, 1));
    dlg.btnSearch->click();
    QCOMPARE(listed(dlg), QStringList{"E102"});
    dlg.btnClear->click();
    QCOMPARE(dlg.edEstimate->text(), QString());
    QCOMPARE(dlg.edEstimator->text(), QString());
    QCOMPARE(dlg.edCustomer->text(), QStringLiteral("b"));
    QCOMPARE(dlg.edSite->text(), QStringLiteral("s"));
    QCOMPARE(dlg.EdStatus->text(), QStringLiteral("won"));
    QCOMPARE(dlg.edDateStart->date(), QDate(2000, 1, 1));
    QCOMPARE(dlg.edDateFinish->date(), today);
    QCOMPARE(listed(dlg), QStringList{"E102"}); // Clear does not search
}

void TestEstSearch::mouseRules()
{
    TfrmEstSearch dlg;
    dlg.show();
    // Waits for activation so the simulated clicks reach the line edits.
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    // A click in the estimate field searches: every estimate in the date range.
    QTest::mouseClick(dlg.edEstimate, Qt::LeftButton);
    QCOMPARE(listed(dlg).size(), 5);
    // Each text change searches; only North Yard starts with "north", so the list becomes E100.
    dlg.edCustomer->setText("smith");
    dlg.edSite->setText("north");
    QCOMPARE(listed(dlg), QStringList{"E100"});
    // The right button empties a filter, which searches again.
    QTest::mouseClick(dlg.edSite, Qt::RightButton);
    QCOMPARE(dlg.edSite->text(), QString());
    QCOMPARE(listed(dlg), (QStringList{"E100", "E101"}));
    QTest::mouseClick(dlg.edCustomer, Qt::RightButton);
    QCOMPARE(listed(dlg).size(), 5);
    // The status field is not one of them.
    dlg.EdStatus->setText("won");
    QTest::mouseClick(dlg.EdStatus, Qt::RightButton);
    QCOMPARE(dlg.EdStatus->text(), QStringLiteral("won"));
}

void TestEstSearch::searchesOnlyWhileAutomatic()
{
    TfrmEstSearch dlg;
    // Set before show. After this, typing, choosing an order and clicking a field all leave the
    // list alone; only the Search button runs the query, which then finds E200 for "E2".
    dlg.FAutoSearch = false;
    dlg.show();
    dlg.edEstimate->setText("E2");
    dlg.rbDate->click();
    QTest::mouseClick(dlg.edEstimator, Qt::LeftButton);
    QCOMPARE(listed(dlg), (QStringList{"E100", "E102", "X'1"})); // still the opening list
    dlg.btnSearch->click();
    QCOMPARE(listed(dlg), QStringList{"E200"});
}

void TestEstSearch::clientAndSitePickers()
{
    TfrmEstSearch dlg;
    dlg.show();
    // onModal catches the next modal TfrmCustomerSearch and runs the lambda in it; seen proves the
    // picker opened. Accepting "black" fills in Blacksmith and searches, leaving E102.
    auto client = onModal<TfrmCustomerSearch>([](TfrmCustomerSearch &f) {
        QCOMPARE(f.windowTitle(), QStringLiteral("Customers"));
        f.edSearch->setText("black");
        f.btnOk->click();
    });
    dlg.btnClient->click();
    QVERIFY(client->seen);
    QCOMPARE(dlg.edCustomer->text(), QStringLiteral("Blacksmith"));
    QCOMPARE(listed(dlg), QStringList{"E102"});

    auto site = onModal<TfrmSiteSearch>([](TfrmSiteSearch &f) {
        f.edSearch->setText("smithf");
        f.btnOk->click();
    });
    dlg.btnSite->click();
    QVERIFY(site->seen);
    QCOMPARE(dlg.edSite->text(), QStringLiteral("Smithfield"));

    // Closing the list without "Insert" leaves the filter as it was.
    auto cancelled = onModal<TfrmSiteSearch>([](TfrmSiteSearch &f) { f.reject(); });
    dlg.btnSite->click();
    QVERIFY(cancelled->seen);
    QCOMPARE(dlg.edSite->text(), QStringLiteral("Smithfield"));
}

// Five ways to leave the dialog; each one except escape is expected to accept it.
void TestEstSearch::openAndKeys_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Open button") << "button";
    QTest::newRow("Enter") << "enter";
    QTest::newRow("double click") << "double";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("empty list") << "empty";
}

void TestEstSearch::openAndKeys()
{
    QFETCH(QString, how);
    TfrmEstSearch dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    // F2, F3 and F4 move the focus to the grid, the note and the estimate filter.
    QTest::keyClick(&dlg, Qt::Key_F2);
    QCOMPARE(QApplication::focusWidget(), dlg.grdEstimates);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
    QCOMPARE(QApplication::focusWidget(), dlg.memNote);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
    QCOMPARE(QApplication::focusWidget(), dlg.edEstimate);

    dlg.qryEstSearch().setRecNo(0); // E100
    if (how == "button") {
        dlg.btnOpen->click();
    } else if (how == "enter") {
        QTest::keyClick(dlg.edEstimator, Qt::Key_Return);
    } else if (how == "double") {
        // Clicks the first row before double-clicking it, so the grid has focus and the row is
        // current.
        const QPoint at = dlg.grdEstimates->visualRect(dlg.grdEstimates->model()->index(0, 0)).center();
        QTest::mouseClick(dlg.grdEstimates->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(dlg.grdEstimates->viewport(), Qt::LeftButton, {}, at);
    } else if (how == "escape") {
        QTest::keyClick(dlg.edEstimate, Qt::Key_Escape);
    } else {
        // The hostile filter empties the list, and Enter in the grid must still accept, with every
        // returned field empty.
        dlg.edEstimate->setText(kHostile);
        QCOMPARE(listed(dlg), QStringList());
        QTest::keyClick(dlg.grdEstimates, Qt::Key_Enter);
    }
    QVERIFY(!dlg.isVisible());
    if (how == "escape") {
        // Escape rejects and returns no estimate.
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(dlg.FEstimate, QString());
        return;
    }
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    const bool empty = how == "empty";
    QCOMPARE(dlg.FEstimate, empty ? QString() : QStringLiteral("E100"));
    QCOMPARE(dlg.FClient, empty ? QString() : QStringLiteral("Smith Ltd"));
    QCOMPARE(dlg.FClient_Contact, empty ? QString() : QStringLiteral("Contact of E100"));
    QCOMPARE(dlg.FSite, empty ? QString() : QStringLiteral("North Yard"));
}

void TestEstSearch::noteShownAsText()
{
    TfrmEstSearch dlg;
    dlg.show();
    dlg.qryEstSearch().setRecNo(0);
    // The opening list is E100, E102, X'1, so rows 0, 1 and 2 show the RTF note as text, the plain
    // note, and an empty note.
    QCOMPARE(dlg.memNote->toPlainText(), QString::fromUtf8("First line\nCafé 北"));
    dlg.qryEstSearch().setRecNo(1);
    QCOMPARE(dlg.memNote->toPlainText(), QStringLiteral("Plain note"));
    dlg.qryEstSearch().setRecNo(2);
    QCOMPARE(dlg.memNote->toPlainText(), QString());
}

void TestEstSearch::windowRectangle()
{
    // The ini file is closed at the end of this block, before the dialog reads it.
    const QString ini = GetFolders().ProgramIni;
    {
        IniFile settings(ini);
        settings.writeInteger("FormSize", "frmEstSelectTop", 40);
        settings.writeInteger("FormSize", "frmEstSelectLeft", 30);
        settings.writeInteger("FormSize", "frmEstSelectRight", 730);
        settings.writeInteger("FormSize", "frmEstSelectBottom", 540);
    }
    {
        TfrmEstSearch dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        // The stored edges become a position of (30, 40) and a size of 730-30 by 540-40, that is
        // 700 by 500.
        QCOMPARE(dlg.pos(), QPoint(30, 40));
        QCOMPARE(dlg.size(), QSize(700, 500));
        dlg.move(100, 110);
        dlg.resize(680, 520);
        QCOMPARE(dlg.size(), QSize(680, 520));
        // Rejecting still stores the rectangle; the scope ends so the dialog is gone before the
        // file is read back.
        dlg.reject();
    }
    IniFile settings(ini);
    QCOMPARE(settings.readInteger("FormSize", "frmEstSelectTop", -1), 110);
    QCOMPARE(settings.readInteger("FormSize", "frmEstSelectLeft", -1), 100);
    // Right and Bottom are stored as edges, not as sizes: 100+680 is 780 and 110+520 is 630.
    QCOMPARE(settings.readInteger("FormSize", "frmEstSelectRight", -1), 780);
    QCOMPARE(settings.readInteger("FormSize", "frmEstSelectBottom", -1), 630);
}

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestEstSearch)
#include "tst_estsearch.moc"
