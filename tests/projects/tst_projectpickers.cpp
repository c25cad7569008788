/*
 * Drives the New Project, Open Project and main windows against a test database. Each modal
 * client, site or estimate search window is answered by an onModal callback, and every test sets
 * that callback up before it clicks the button that opens the window. init empties PlanHeader,
 * Header, Customer and Site, seeds two customers and two sites, and resets the estimate numbering
 * defaults, so every test starts from the same rows. cleanup fails a test that raised any prompt
 * or message. The header helper reads a created project back from PlanHeader, so the checks cover
 * what was stored rather than what the dialog showed.
 */
#include "AppState.h"
#include "ContactCommands.h"
#include "DataModuleConnection.h"
#include "Db.h"
#include "ModalWindow.h"
#include "ScriptedPrompts.h"
#include "TdmPlan.h"
#include "TestDatabase.h"
#include "TestEnv.h"
#include "TfrmCustomerSearch.h"
#include "TfrmEstSearch.h"
#include "TfrmMain.h"
#include "TfrmNewProjects.h"
#include "TfrmOpenProject.h"
#include "TfrmSiteSearch.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

// The client, site and estimate windows used as pickers by New Project and Open Project, and
// opened for maintenance by the main window: projects created from a picked client and site and
// from an imported estimate, read back from PlanHeader.
class TestProjectPickers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void newProjectFromPickedClientAndSite();
    void closedPickersLeaveTheFields();
    void newProjectFromImportedEstimate();
    void openProjectFiltersByPickedClientAndSite();
    void mainWindowOpensTheListsForMaintenance();

private:
    // Returns the PlanHeader row of the project with its column names upper-cased, so lookups do
    // not depend on the case the driver reports. If no such row exists, it returns an empty map
    // and every lookup gives an empty string.
    static QVariantMap header(const QString &project);

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TDataModuleConnection> m_conn;
    // Made afresh by init for each test, so cleanup judges only the prompts of the test that just
    // ran.
    std::unique_ptr<ScriptedPrompts> m_prompts;
};

namespace
{

// Mixes accented Latin, a Nordic letter and CJK characters, so the copy from picker to field to
// PlanHeader is checked with non-ASCII text. The tests search for it as lower-case "café", so
// finding it relies on the search ignoring case.
const QString kCafe = QString::fromUtf8("Café Ø 北京");

// Picks the first row the search text finds and presses "Insert".
template <typename W> std::shared_ptr<ModalWatch> pick(const QString &search)
{
    // The lambda copies the search text, because it runs later, when a W window comes up, and not
    // here. The returned watch lets the caller assert afterwards that the window really appeared.
    return onModal<W>([search](W &w) {
        w.edSearch->setText(search);
        // Confirms the first row the search found. When the search finds nothing, this picks
        // nothing and the caller's fields stay as they were (see closedPickersLeaveTheFields).
        w.btnOk->click();
    });
}

} // namespace

void TestProjectPickers::initTestCase()
{
    m_env = std::make_unique<TestEnv>();
    m_db = std::make_unique<TestDatabase>();
    // QVERIFY2 in initTestCase stops the whole test case and reports the database's own error
    // text.
    QVERIFY2(m_db->isValid(), qPrintable(m_db->errorString()));
    QVERIFY2(m_db->connect(), qPrintable(m_db->errorString()));
    m_conn = std::make_unique<TDataModuleConnection>(false);
}

void TestProjectPickers::init()
{
    // All the deletes and seed inserts run in one write step, so each test starts from exactly
    // these rows.
    Db::writeStep([] {
        for (const char *t : {"PlanHeader", "Header", "Customer", "Site"})
            Db::exec(QStringLiteral("Delete From %1").arg(QLatin1String(t)));
        // Turns automatic numbering on with prefix QX and next number 500, so the first
        // auto-numbered project is named "QX500".
        Db::exec("Update Defaults Set Auto_Estimate_No = 1, Estimate_No_Prefix = 'QX', NextEstimateNo = 500");
        // The first customer fills every address and contact column, so each one can be checked
        // once it is copied into PlanHeader. The second customer has only a name and a town, so
        // "café" finds one row.
        Db::exec("Insert Into Customer (Name, Add1, Add2, Town, County, Postcode, Phone, Fax, Email, Title, "
                 "First_Name, Last_Name, Contact) Values (:N, '1 Rue Haute', 'Bât B', 'Genève', 'GE', '1204', "
                 "'022 1', '022 2', 'cafe@example.test', 'Miss', 'Zoë', 'Ørsted', 'Miss Zoë Ørsted')",
                 {{"N", kCafe}});
        Db::exec("Insert Into Customer (Name, Town) Values ('Acme', 'Leeds')");
        // As with the customers, one site is complete and one is sparse, so the search "dep" finds
        // only Depot.
        Db::exec("Insert Into Site (Name, Add1, Add2, Town, County, Postcode, Phone, Fax, Contact, Email) Values "
                 "('Depot', '2 Low Rd', 'Unit 4', 'York', 'N Yorks', 'YO1 1AA', '0190', '0191', 'Mr Sam Reed', "
                 "'depot@example.test')");
        Db::exec("Insert Into Site (Name, Town) Values ('Yard', 'Hull')");
    });
    LocaleIC = QStringLiteral("44");
    m_prompts = std::make_unique<ScriptedPrompts>();
}

void TestProjectPickers::cleanup()
{
    // Any prompt that the script did not expect fails the test, and so does any message that was
    // shown.
    QVERIFY2(m_prompts->unexpected.isEmpty(), qPrintable(m_prompts->unexpected.join('|')));
    QCOMPARE(m_prompts->messages(), QStringList());
    m_prompts.reset();
}

void TestProjectPickers::cleanupTestCase()
{
    // The connection object is released before the database it uses.
    m_conn.reset();
    m_db.reset();
}

QVariantMap TestProjectPickers::header(const QString &project)
{
    QSqlQuery q = Db::exec("Select * From PlanHeader Where Project = :P", {{"P", project}});
    QVariantMap row;
    if (q.next())
        for (int i = 0; i < q.record().count(); ++i)
            row.insert(q.record().fieldName(i).toUpper(), q.value(i));
    return row;
}

// Picks a client and a site through their search windows and inserts the project with automatic
// numbering. It then checks that every client and site column reached PlanHeader unchanged.
void TestProjectPickers::newProjectFromPickedClientAndSite()
{
    TfrmNewProjects dlg;
    dlg.show();
    const auto client = pick<TfrmCustomerSearch>(QString::fromUtf8("café"));
    dlg.btnClientSearch->click();
    QVERIFY(client->seen);
    const auto site = pick<TfrmSiteSearch>("dep");
    dlg.btnSiteSearch->click();
    QVERIFY(site->seen);
    QCOMPARE(dlg.edCTitle->text(), QStringLiteral("Miss")); // a title of four letters stays whole
    dlg.btnInsert->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.ProjectName(), QStringLiteral("QX500"));

    const QVariantMap h = header("QX500");
    const QList<QPair<const char *, QString>> expected{
        {"CLIENT", kCafe},
        {"CLIENT2", QString::fromUtf8("1 Rue Haute")},
        {"CLIENT3", QString::fromUtf8("Bât B")},
        {"CLIENT4", QString::fromUtf8("Genève")},
        {"CLIENT5", "GE"},
        {"CLIENT6", "1204"},
        {"CLIENT_CONTACT", QString::fromUtf8("Miss Zoë Ørsted")},
        {"CLIENT_PHONE", "022 1"},
        {"CLIENT_FAX", "022 2"},
        {"CLIENT_EMAIL", "cafe@example.test"},
        {"SITE", "Depot"},
        {"SITE2", "2 Low Rd"},
        {"SITE3", "Unit 4"},
        {"SITE4", "York"},
        {"SITE5", "N Yorks"},
        {"SITE6", "YO1 1AA"},
        {"SITE_CONTACT", "Mr Sam Reed"},
        {"SITE_PHONE", "0190"},
        {"SITE_FAX", "0191"},
        {"SITE_EMAIL", "depot@example.test"},
    };
    // Each column is compared as a string, so a missing column shows up as an empty value against
    // the expected text.
    for (const auto &[column, value] : expected)
        QCOMPARE(h.value(QString::fromLatin1(column)).toString(), value);
}

// A search window closed with reject, a site search that found nothing, and a cancelled estimate
// import must each leave the typed names alone. Automatic numbering must stay on and the estimate
// field must stay empty.
void TestProjectPickers::closedPickersLeaveTheFields()
{
    TfrmNewProjects dlg;
    dlg.show();
    dlg.edCName->setText("Typed client");
    dlg.edSName->setText("Typed site");
    const auto client = onModal<TfrmCustomerSearch>([](TfrmCustomerSearch &w) { w.reject(); });
    dlg.btnClientSearch->click();
    // "Insert" on an empty list picks nothing either.
    const auto site = pick<TfrmSiteSearch>("no such site");
    dlg.btnSiteSearch->click();
    const auto estimate = onModal<TfrmEstSearch>([](TfrmEstSearch &w) { w.reject(); });
    dlg.btnImport->click();
    QVERIFY(client->seen && site->seen && estimate->seen);
    QCOMPARE(dlg.edCName->text(), QStringLiteral("Typed client"));
    QCOMPARE(dlg.edSName->text(), QStringLiteral("Typed site"));
    QVERIFY(dlg.cbAuto->isChecked());
    QCOMPARE(dlg.edEstimate->text(), QString());
}

void TestProjectPickers::newProjectFromImportedEstimate()
{
    const QString note = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Price the \\b boiler\\b0\\par Caf\\'e9 \\u21271?}";
    Db::exec("Insert Into Header (Estimate, Estimator, DateStart, DateRequired, Client, Client2, Client3, Client4, "
             "Client5, Client6, Client_Phone, Client_Fax, Client_Email, Client_Contact, Client_Title, "
             "Client_First_Name, Client_Last_Name, Site, Site2, Site3, Site4, Site5, Site6, Site_Phone, Site_Fax, "
             "Site_Email, Site_Contact, Status, Note, LastOpened) Values ('est-2024-000123', 'Anne', "
             "'2024-03-04', '2024-05-06', :C, 'c2', 'c3', 'c4', 'c5', 'c6', 'cphone', 'cfax', 'c@example.test', "
             "'old contact', 'Prof', 'Ann', 'Lee', 'Mill', 's2', 's3', 's4', 's5', 's6', 'sphone', 'sfax', "
             "'s@example.test', 'Ms Kim', 'Open', :Note, Current_Timestamp)",
             {{"C", kCafe}, {"Note", note}});
    // A second estimate for another client, so the client filter in the estimate search has a row
    // to leave out.
    Db::exec("Insert Into Header (Estimate, Client, DateStart, LastOpened) Values ('OTHER', 'Acme', "
             "Current_Date, Current_Timestamp)");

    TfrmNewProjects dlg;
    dlg.show();
    QVERIFY(dlg.cbAuto->isChecked());
    // The estimate is found by its client, picked in the client list from within the search.
    const auto estimate = onModal<TfrmEstSearch>([](TfrmEstSearch &w) {
        // The client picker opens from inside the estimate search, so its watch is registered
        // within the outer callback.
        const auto client = pick<TfrmCustomerSearch>(QString::fromUtf8("café"));
        w.btnClient->click();
        QVERIFY(client->seen);
        QCOMPARE(w.edCustomer->text(), kCafe);
        w.btnOpen->click();
    });
    dlg.btnImport->click();
    QVERIFY(estimate->seen);
    // Importing an estimate turns automatic numbering off. The project therefore takes the
    // estimate's number and leaves NextEstimateNo at 500.
    QVERIFY(!dlg.cbAuto->isChecked());
    QCOMPARE(dlg.edEstimate->text(), QStringLiteral("EST-2024-000123"));
    QCOMPARE(dlg.edCPhone->text(), QString()); // phones are not copied
    QCOMPARE(dlg.edSPhone->text(), QString());
    dlg.btnInsert->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.ProjectName(), QStringLiteral("EST-2024-000123"));
    QCOMPARE(Db::scalar("Select NextEstimateNo From Defaults").toInt(), 500); // no number used

    const QVariantMap h = header("EST-2024-000123");
    // The project's Dated column takes the estimate's DateStart.
    QCOMPARE(h.value("DATED").toDate(), QDate(2024, 3, 4));
    QCOMPARE(h.value("DATEREQUIRED").toDate(), QDate(2024, 5, 6));
    QCOMPARE(h.value("NOTE").toString(), QString::fromUtf8("Price the boiler\nCafé 北"));
    // The client contact is rebuilt from title, first name and last name ("Prof Ann Lee"), not
    // taken from Client_Contact. The site contact is copied as it stands. Phones come through
    // empty, while faxes and emails are kept.
    const QList<QPair<const char *, QString>> expected{
        {"ESTIMATOR", "Anne"},
        {"CLIENT", kCafe},
        {"CLIENT2", "c2"},
        {"CLIENT3", "c3"},
        {"CLIENT4", "c4"},
        {"CLIENT5", "c5"},
        {"CLIENT6", "c6"},
        {"CLIENT_CONTACT", "Prof Ann Lee"},
        {"CLIENT_PHONE", ""},
        {"CLIENT_FAX", "cfax"},
        {"CLIENT_EMAIL", "c@example.test"},
        {"SITE", "Mill"},
        {"SITE2", "s2"},
        {"SITE3", "s3"},
        {"SITE4", "s4"},
        {"SITE5", "s5"},
        {"SITE6", "s6"},
        {"SITE_CONTACT", "Ms Kim"},
        {"SITE_PHONE", ""},
        {"SITE_FAX", "sfax"},
        {"SITE_EMAIL", "s@example.test"},
    };
    for (const auto &[column, value] : expected)
        QCOMPARE(h.value(QString::fromLatin1(column)).toString(), value);
}

// Three projects: two for the Café client and two at Depot, so only P1 matches both picked
// filters.
void TestProjectPickers::openProjectFiltersByPickedClientAndSite()
{
    Db::writeStep([] {
        Db::exec("Insert Into PlanHeader (Project, Dated, Client, Site) Values ('P1', Current_Date, :C, 'Depot')",
                 {{"C", kCafe}});
        Db::exec("Insert Into PlanHeader (Project, Dated, Client, Site) Values ('P2', Current_Date, :C, 'Yard')",
                 {{"C", kCafe}});
        Db::exec("Insert Into PlanHeader (Project, Dated, Client, Site) Values ('P3', Current_Date, 'Acme', 'Depot')");
    });
    TfrmOpenProject dlg;
    dlg.show();
    const auto client = pick<TfrmCustomerSearch>(QString::fromUtf8("café"));
    dlg.btnClient->click();
    QVERIFY(client->seen);
    QCOMPARE(dlg.edCustomer->text(), kCafe);
    const auto site = pick<TfrmSiteSearch>("dep");
    dlg.btnSite->click();
    QVERIFY(site->seen);
    QCOMPARE(dlg.edSite->text(), QStringLiteral("Depot"));
    // The filters search at once: the projects of that client at that site.
    Dataset &ds = dlg.dmPlan()->qryHeader;
    // Every row is fetched before counting, so recordCount covers the whole result and not just a
    // first batch.
    ds.fetchAll();
    QCOMPARE(ds.recordCount(), 1);
    QCOMPARE(ds.asString("PROJECT"), QStringLiteral("P1"));
}

// Opened by the main window's commands rather than as pickers, the lists carry their own titles
// and keep the pick button hidden.
void TestProjectPickers::mainWindowOpensTheListsForMaintenance()
{
    TfrmMain w;
    // Connects the contact commands to this window before runCommand triggers them.
    WireContactCommands(w);
    const auto clients = onModal<TfrmCustomerSearch>([](TfrmCustomerSearch &f) {
        QCOMPARE(f.windowTitle(), QStringLiteral("Customers"));
        QVERIFY(f.btnOk->isHidden());
    });
    w.runCommand(w.actions().acClients);
    QVERIFY(clients->seen);
    const auto sites = onModal<TfrmSiteSearch>([](TfrmSiteSearch &f) {
        QCOMPARE(f.windowTitle(), QStringLiteral("Sites"));
        QVERIFY(f.btnOk->isHidden());
    });
    w.runCommand(w.actions().acSites);
    QVERIFY(sites->seen);
}

QTEST_MAIN(TestProjectPickers)
#include "tst_projectpickers.moc"
