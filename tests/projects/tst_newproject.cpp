/*
 * Drives the New Project dialog against a real test database, checking how automatic project codes
 * are handed out and how clashes with existing codes are resolved, how typed codes are cleaned,
 * what the inserted PlanHeader row holds, how clients and sites are added, and the dialog's keys.
 * initTestCase connects once and adds a trigger that refuses any project code starting with BAD.
 * init empties PlanHeader, Customer and Site and resets the numbering defaults before every test,
 * so each test starts with auto numbering on, prefix QX and next number 1001. ScriptedPrompts
 * records each message box the dialog shows and answers it with the answer set on it, so tests can
 * check the exact texts.
 */
#include "AppState.h"
#include "DataModuleConnection.h"
#include "Db.h"
#include "ScriptedPrompts.h"
#include "TestDatabase.h"
#include "ModalWindow.h"
#include "TestEnv.h"
#include "TfrmCustomerSearch.h"
#include "TfrmNewProjects.h"
#include "TfrmSiteSearch.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <QtTest>

using Answer = Prompts::Answer;
// Registers Answer with the meta-type system so QFETCH can carry it as a data column in
// duplicateCode.
Q_DECLARE_METATYPE(Prompts::Answer)

// The New Project window on a real database: automatic codes and their clashes, typed codes,
// the row it inserts, the client and site lists it adds to, and its keys.
class TestNewProject : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls these once before all tests, before each test, and once after all tests, in
    // that order.
    void initTestCase();
    void init();
    void cleanupTestCase();

    // Each _data slot fills a table whose rows run the test of the same name once per row.
    void automaticCode_data();
    void automaticCode();
    void manualEntryAfterExhaustedNumbers();
    void typedCode_data();
    void typedCode();
    void duplicateCode_data();
    void duplicateCode();
    void insertWritesTheHeaderRow();
    void failedInsertKeepsNumberAndWindow();
    void emptyCodeIsRefused();
    void openingFollowsDefaultsAndLocale_data();
    void openingFollowsDefaultsAndLocale();
    void addToClientAndSiteLists();
    void keys();

private:
    // Helpers that read and write the database directly, apart from the dialog, to set up clashes
    // and check results.
    static void take(const QStringList &codes);
    static int nextNumber();
    static int headerCount();

    // Released in cleanupTestCase connection first, then database; the environment goes with the
    // test object.
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TDataModuleConnection> m_conn;
};

void TestNewProject::initTestCase()
{
    m_env = std::make_unique<TestEnv>();
    m_db = std::make_unique<TestDatabase>();
    // Validity is checked before connecting so a bad setup fails with the database's own error
    // text rather than on a later query.
    QVERIFY2(m_db->isValid(), qPrintable(m_db->errorString()));
    QVERIFY2(m_db->connect(), qPrintable(m_db->errorString()));
    m_conn = std::make_unique<TDataModuleConnection>(false);
    // A project refused by the database, for the failed insert.
    Db::exec("Create Exception E_REFUSED 'refused'");
    Db::exec("Create Trigger PLANHEADER_REFUSE For PlanHeader Before Insert As Begin "
             "If (New.Project Starting With 'BAD') Then Exception E_REFUSED; End");
}

void TestNewProject::init()
{
    // Emptied before every test so counts and clash searches see only what that test adds.
    for (const char *t : {"PlanHeader", "Customer", "Site"})
        Db::exec(QStringLiteral("Delete From %1").arg(QLatin1String(t)));
    // Auto numbering on, prefix QX, next number 1001: the baseline every test assumes unless it
    // changes it.
    Db::exec("Update Defaults Set Auto_Estimate_No = 1, Estimate_No_Prefix = 'QX', NextEstimateNo = 1001");
    // Reset each time because openingFollowsDefaultsAndLocale changes the country code.
    LocaleIC = QStringLiteral("44");
}

void TestNewProject::cleanupTestCase()
{
    m_conn.reset();
    m_db.reset();
}

void TestNewProject::take(const QStringList &codes)
{
    // All codes go in within one Db::writeStep, before any dialog opens.
    Db::writeStep([&] {
        for (const QString &c : codes)
            Db::exec("Insert Into PlanHeader (Project) Values (:P)", {{"P", c}});
    });
}

int TestNewProject::nextNumber()
{
    return Db::scalar("Select NextEstimateNo From Defaults").toInt();
}

int TestNewProject::headerCount()
{
    return Db::scalar("Select Count(*) From PlanHeader").toInt();
}

// Builds prefixed codes for every number from from to to inclusive: codes(1001, 1003) gives
// QX1001, QX1002, QX1003, and from greater than to gives an empty list.
static QStringList codes(int from, int to)
{
    QStringList out;
    for (int n = from; n <= to; ++n)
        out << QStringLiteral("QX%1").arg(n);
    return out;
}

void TestNewProject::automaticCode_data()
{
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("created"); // empty: nothing created
    QTest::addColumn<int>("next");
    // asked: whether the dialog gives up on numbering and asks to type a code by hand.
    QTest::addColumn<bool>("asked");

    // With 1001 free the dialog takes QX1001 and the counter moves to 1002; each taken number
    // pushes both the code and the counter one further.
    QTest::newRow("number free") << QStringList() << "QX1001" << 1002 << false;
    QTest::newRow("number taken by another seat") << codes(1001, 1001) << "QX1002" << 1003 << false;
    QTest::newRow("two taken") << codes(1001, 1002) << "QX1003" << 1004 << false;
    // QX1001 to QX1100 are taken, so the search passes 100 clashes and still lands on QX1101,
    // leaving the counter at 1102.
    QTest::newRow("hundredth number after it is the last tried") << codes(1001, 1100) << "QX1101" << 1102 << false;
    // With QX1001 to QX1101 taken the search gives up; the counter ends at 1002, so only 1001
    // counts as used, not the numbers passed over during the search.
    QTest::newRow("hundred numbers after it taken") << codes(1001, 1101) << "" << 1002 << true;
}

void TestNewProject::automaticCode()
{
    QFETCH(QStringList, taken);
    QFETCH(QString, created);
    QFETCH(int, next);
    QFETCH(bool, asked);
    // The count is taken after the clashing rows go in, so the checks below see only the dialog's
    // own insert.
    take(taken);
    const int before = headerCount();

    ScriptedPrompts prompts;
    // Only the last row is asked anything; No there refuses to type a code by hand.
    prompts.answer(Answer::No);
    TfrmNewProjects dlg;
    dlg.show();
    // With auto numbering on in Defaults the dialog opens ticked and with the code field locked.
    QVERIFY(dlg.cbAuto->isChecked());
    QVERIFY(!dlg.edEstimate->isEnabled());
    // Called directly rather than through a button, running numbering, clash search and the write
    // in one go.
    dlg.Insert();

    QCOMPARE(nextNumber(), next);
    if (asked) {
        QCOMPARE(prompts.messages(),
                 QStringList{"Next Auto Estimate Code Already Exist. Would you like to enter next estimate code "
                             "Manually?#13(If not, you should edit the next default estimate number to an acceptable "
                             "value)"});
        QCOMPARE(dlg.result(), int(QDialog::Rejected)); // No cancels the window
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.ProjectName(), QString());
        QCOMPARE(headerCount(), before);
    } else {
        // Any message fails here; the joined texts show which ones appeared.
        QVERIFY2(prompts.shown.isEmpty(), qPrintable(prompts.messages().join('|')));
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.ProjectName(), created);
        QCOMPARE(headerCount(), before + 1);
        QVERIFY(Db::scalar("Select ID From PlanHeader Where Project = :P", {{"P", created}}).isValid());
        QVERIFY2(dlg.cbAuto->isChecked(), "the code written by the numbering leaves Auto ticked");
    }
}

void TestNewProject::manualEntryAfterExhaustedNumbers()
{
    // Every number the search would try is taken, so Insert has to ask.
    take(codes(1001, 1101));
    ScriptedPrompts prompts;
    // Yes chooses to type the code by hand: the window stays open with the field unlocked and
    // empty.
    prompts.answer(Answer::Yes);
    TfrmNewProjects dlg;
    dlg.show();
    dlg.Insert();
    QCOMPARE(prompts.shown.size(), 1);
    QVERIFY(dlg.isVisible());
    QVERIFY(dlg.edEstimate->isEnabled());
    QCOMPARE(dlg.edEstimate->text(), QString());
    // Asking has already used up 1001, as in the last automaticCode row.
    QCOMPARE(nextNumber(), 1002);

    // The code is typed now: that unticks Auto, and no further number is used up.
    dlg.edEstimate->setFocus();
    // Typed in lower case with spaces around it; the stored code is trimmed and in capitals, JOB7.
    QTest::keyClicks(dlg.edEstimate, " job7 ");
    QVERIFY(!dlg.cbAuto->isChecked());
    dlg.Insert();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.ProjectName(), QStringLiteral("JOB7"));
    // Still 1002: a typed code takes no number.
    QCOMPARE(nextNumber(), 1002);
    QVERIFY(Db::scalar("Select ID From PlanHeader Where Project = 'JOB7'").isValid());
}

void TestNewProject::typedCode_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("stored");

    // Letters turn to capitals as typed and the spaces stay on screen, but the stored code is
    // trimmed.
    QTest::newRow("spaces around") << "  ab-12 "
                                   << "  AB-12 " << QStringList() << "AB-12";
    // Each forbidden character is dropped as it is typed and reported by its own message, in
    // typing order, leaving ABC.
    QTest::newRow("forbidden characters")
        << "a!b,c"
        << "ABC" << QStringList{"! Character not allowed", ", Character not allowed"} << "ABC";
}

void TestNewProject::typedCode()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QStringList, messages);
    QFETCH(QString, stored);
    // Auto numbering off, so the dialog opens with the field free to type in.
    Db::exec("Update Defaults Set Auto_Estimate_No = 0");

    ScriptedPrompts prompts;
    TfrmNewProjects dlg;
    dlg.show();
    QVERIFY(!dlg.cbAuto->isChecked());
    QVERIFY(dlg.edEstimate->isEnabled());
    // Ticking Auto empties and locks the field; typing is only possible with it unticked again,
    // which is what any typed character does.
    dlg.cbAuto->setChecked(true);
    QVERIFY(!dlg.edEstimate->isEnabled());
    dlg.edEstimate->setEnabled(true);
    dlg.edEstimate->setFocus();
    QTest::keyClicks(dlg.edEstimate, typed);
    QVERIFY(!dlg.cbAuto->isChecked());
    QCOMPARE(dlg.edEstimate->text(), shown);
    QCOMPARE(prompts.messages(), messages);

    dlg.Insert();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.ProjectName(), stored);
    QCOMPARE(Db::scalar("Select Project From PlanHeader").toString(), stored);
    // Still 1001: typed codes leave the counter alone.
    QCOMPARE(nextNumber(), 1001);
}

void TestNewProject::duplicateCode_data()
{
    QTest::addColumn<bool>("onLeaving"); // else on Insert
    // answer: the reply to the Re-Enter Code question.
    QTest::addColumn<Answer>("answer");

    // The same clash is found either on Insert or on leaving the field through CodeExit, each with
    // both answers.
    QTest::newRow("insert, re-enter") << false << Answer::Yes;
    QTest::newRow("insert, give up") << false << Answer::No;
    QTest::newRow("leaving the field, re-enter") << true << Answer::Yes;
    QTest::newRow("leaving the field, give up") << true << Answer::No;
}

void TestNewProject::duplicateCode()
{
    QFETCH(bool, onLeaving);
    QFETCH(Answer, answer);
    // JOB1 exists already; the leading space set below must not hide the clash, so it is found
    // after trimming.
    take({"JOB1"});
    Db::exec("Update Defaults Set Auto_Estimate_No = 0");

    ScriptedPrompts prompts;
    prompts.answer(answer);
    TfrmNewProjects dlg;
    dlg.show();
    dlg.edEstimate->setText(" JOB1");
    if (onLeaving)
        dlg.CodeExit();
    else
        dlg.Insert();

    QCOMPARE(prompts.messages(), QStringList{"Project already Exist. Re-Enter Code?"});
    QCOMPARE(prompts.shown.first().buttons, Prompts::Buttons::YesNo);
    // Either answer empties the field; Yes keeps the window open for another code, No closes it
    // with no project.
    QCOMPARE(dlg.edEstimate->text(), QString());
    QCOMPARE(dlg.isVisible(), answer == Answer::Yes);
    QCOMPARE(dlg.ProjectName(), QString());
    // Only the existing JOB1 row remains, and the counter is untouched since numbering is off.
    QCOMPARE(headerCount(), 1);
    QCOMPARE(nextNumber(), 1001);
}

void TestNewProject::insertWritesTheHeaderRow()
{
    Db::exec("Update Defaults Set Auto_Estimate_No = 0");
    ScriptedPrompts prompts;
    TfrmNewProjects dlg;
    dlg.show();
    dlg.edEstimate->setText("J-100");
    dlg.edEstimator->setText("Anne");
    dlg.edDateStart->setDate(QDate(2024, 3, 4));
    dlg.edDateRequired->setDate(QDate(2024, 5, 6));
    // Listed in the same order as the columns below, so the i-th field's text is compared with the
    // i-th column.
    const QList<QPair<QLineEdit *, QString>> typed{
        {dlg.edCName, "Client Ltd"},  {dlg.edCAdd1, "1 High St"}, {dlg.edCAdd2, "Upper"},
        {dlg.edCTown, "Leeds"},       {dlg.edCCounty, "Yorks"},   {dlg.edCPostCode, "LS1 1AA"},
        {dlg.edCPhone, "0113"},       {dlg.edCFax, "0114"},       {dlg.edCEmail, "a@client.test"},
        {dlg.edSName, "Site One"},    {dlg.edSAdd1, "2 Low Rd"},  {dlg.edSAdd2, "Lower"},
        {dlg.edSTown, "York"},        {dlg.edSCounty, "N Yorks"}, {dlg.edSPostCode, "YO1 1AA"},
        {dlg.edSContact, "Bob"},      {dlg.edSPhone, "0190"},     {dlg.edSFax, "0191"},
        {dlg.edSEmail, "s@site.test"}};
    for (const auto &[ed, text] : typed)
        ed->setText(text);
    dlg.edNote->setPlainText("first line\nsecond line");
    dlg.Insert();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));

    QSqlQuery q = Db::exec("Select * From PlanHeader Where Project = 'J-100'");
    QVERIFY(q.next());
    QCOMPARE(q.value("DATED").toDate(), QDate(2024, 3, 4));
    QCOMPARE(q.value("DATEREQUIRED").toDate(), QDate(2024, 5, 6));
    QCOMPARE(q.value("ESTIMATOR").toString(), QStringLiteral("Anne"));
    const QStringList columns{"CLIENT",       "CLIENT2",      "CLIENT3",    "CLIENT4",      "CLIENT5",
                              "CLIENT6",      "CLIENT_PHONE", "CLIENT_FAX", "CLIENT_EMAIL", "SITE",
                              "SITE2",        "SITE3",        "SITE4",      "SITE5",        "SITE6",
                              "SITE_CONTACT", "SITE_PHONE",   "SITE_FAX",   "SITE_EMAIL"};
    for (int i = 0; i < columns.size(); ++i)
        QCOMPARE(q.value(columns[i]).toString(), typed[i].second);
    // No names at all still gives the two separating spaces.
    QCOMPARE(q.value("CLIENT_CONTACT").toString(), QStringLiteral("  "));
    QCOMPARE(q.value("NOTE").toString(), QStringLiteral("first line\nsecond line"));

    // Full names make a contact longer than its column: it is cut to fit rather than refused.
    TfrmNewProjects dlg2;
    dlg2.show();
    dlg2.edEstimate->setText("J-101");
    dlg2.edCTitle->setText("Mr");
    dlg2.edCFirst_Name->setText("Bartholomew");
    dlg2.edCLast_Name->setText("Fotheringham");
    dlg2.Insert();
    QCOMPARE(dlg2.result(), int(QDialog::Accepted));
    // Title, first and last name joined by single spaces make 27 characters; the stored value
    // keeps the first 25, ending at Fotheringh.
    QCOMPARE(Db::scalar("Select Client_Contact From PlanHeader Where Project = 'J-101'").toString(),
             QStringLiteral("Mr Bartholomew Fotheringh"));
    QVERIFY(prompts.unexpected.isEmpty());
}

void TestNewProject::failedInsertKeepsNumberAndWindow()
{
    // Prefix BAD meets the trigger from initTestCase, so the automatic code BAD7 is refused by the
    // database.
    Db::exec("Update Defaults Set Estimate_No_Prefix = 'BAD', NextEstimateNo = 7");
    ScriptedPrompts prompts;
    TfrmNewProjects dlg;
    dlg.show();
    dlg.Insert();
    QCOMPARE(prompts.messages(), QStringList{"Error setting up Project"});
    QCOMPARE(prompts.shown.first().kind, Prompts::Kind::Error);
    QVERIFY(dlg.isVisible());
    QCOMPARE(headerCount(), 0);
    QVERIFY2(!Db::inTransaction(), "the failed insert is rolled back");
    QCOMPARE(nextNumber(), 8); // the number handed out stays used
}

void TestNewProject::emptyCodeIsRefused()
{
    Db::exec("Update Defaults Set Auto_Estimate_No = 0");
    ScriptedPrompts prompts;
    TfrmNewProjects dlg;
    dlg.show();
    // Only spaces: trimmed to empty, which Insert refuses with a message while the window stays
    // open.
    dlg.edEstimate->setText("   ");
    dlg.Insert();
    QCOMPARE(prompts.messages(), QStringList{"Project Name Required"});
    QVERIFY(dlg.isVisible());
    QCOMPARE(headerCount(), 0);

    // Cancel gives nothing back.
    dlg.edEstimate->setText("JOB9");
    dlg.Cancel();
    // Cancel rejects even with a code typed, then empties the field and returns no name.
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QCOMPARE(dlg.edEstimate->text(), QString());
    QCOMPARE(dlg.ProjectName(), QString());
    QCOMPARE(headerCount(), 0);
}

void TestNewProject::openingFollowsDefaultsAndLocale_data()
{
    QTest::addColumn<QString>("country");
    // autoNumbering is written to Auto_Estimate_No; non-zero ticks Auto and locks the code field.
    QTest::addColumn<int>("autoNumbering");
    QTest::addColumn<QString>("county");
    QTest::addColumn<QString>("postCode");

    // Country code 44 gives the county and post code labels; 1 and 01 both give state and zip
    // code, so a leading zero makes no difference.
    QTest::newRow("United Kingdom, numbering on") << "44" << 1 << "County"
                                                  << "Post Code";
    QTest::newRow("United States, numbering off") << "1" << 0 << "State"
                                                  << "Zip Code";
    QTest::newRow("country code with a leading zero") << "01" << 1 << "State"
                                                      << "Zip Code";
}

void TestNewProject::openingFollowsDefaultsAndLocale()
{
    QFETCH(QString, country);
    QFETCH(int, autoNumbering);
    QFETCH(QString, county);
    QFETCH(QString, postCode);
    // Set before the dialog is built and shown, where the labels are then checked.
    LocaleIC = country;
    Db::exec("Update Defaults Set Auto_Estimate_No = :A", {{"A", autoNumbering}});

    ScriptedPrompts prompts;
    TfrmNewProjects dlg;
    dlg.show();
    for (QLabel *l : {dlg.lblCCounty, dlg.lblSCounty})
        QCOMPARE(l->text(), county);
    for (QLabel *l : {dlg.lblCPostCode, dlg.lblSPostCode})
        QCOMPARE(l->text(), postCode);
    QCOMPARE(dlg.cbAuto->isChecked(), autoNumbering != 0);
    QCOMPARE(dlg.edEstimate->isEnabled(), autoNumbering == 0);
    QCOMPARE(dlg.edEstimate->text(), QString());
    // Both dates open on today.
    QCOMPARE(dlg.edDateStart->date(), QDate::currentDate());
    QCOMPARE(dlg.edDateRequired->date(), QDate::currentDate());
}

void TestNewProject::addToClientAndSiteLists()
{
    ScriptedPrompts prompts;
    TfrmNewProjects dlg;
    dlg.show();
    dlg.edCName->setText("Acme");
    dlg.edCTown->setText("Hull");
    dlg.edCTitle->setText("Ms");
    dlg.edCFirst_Name->setText("Ann");
    dlg.edCLast_Name->setText("Lee");
    // ClientAdd writes the client fields to Customer; Contact is title, first and last name joined
    // by spaces, Ms Ann Lee.
    dlg.ClientAdd();
    QSqlQuery c = Db::exec("Select Town, Contact, Title, First_Name, Last_Name From Customer Where Name = 'Acme'");
    QVERIFY(c.next());
    QCOMPARE(c.value(0).toString(), QStringLiteral("Hull"));
    QCOMPARE(c.value(1).toString(), QStringLiteral("Ms Ann Lee"));
    QCOMPARE(c.value(4).toString(), QStringLiteral("Lee"));
    // A second add with the same name is refused with a message and adds no row.
    dlg.ClientAdd();
    QCOMPARE(prompts.messages(), QStringList{"Customer already Exist. Re-Enter Name"});
    QCOMPARE(Db::scalar("Select Count(*) From Customer").toInt(), 1);

    // Cleared so the site messages are checked on their own.
    prompts.clear();
    dlg.edSName->setText("Depot");
    dlg.edSContact->setText("Sam");
    dlg.SiteAdd();
    QCOMPARE(Db::scalar("Select Contact From Site Where Name = 'Depot'").toString(), QStringLiteral("Sam"));
    dlg.SiteAdd();
    QCOMPARE(prompts.messages(), QStringList{"Site already Exist. Re-Enter Name"});
    QCOMPARE(Db::scalar("Select Count(*) From Site").toInt(), 1);
}

void TestNewProject::keys()
{
    ScriptedPrompts prompts;
    TfrmNewProjects dlg;
    dlg.show();
    // Waits until the window is active so the key clicks below act on it as a user's would.
    QVERIFY(QTest::qWaitForWindowActive(&dlg));

    // Alt+S searches the list of the name field it is pressed in.
    const auto clients = onModal<TfrmCustomerSearch>([](TfrmCustomerSearch &) {});
    QTest::keyClick(dlg.edCName, Qt::Key_S, Qt::AltModifier);
    QVERIFY(clients->seen);
    const auto sites = onModal<TfrmSiteSearch>([](TfrmSiteSearch &) {});
    QTest::keyClick(dlg.edSName, Qt::Key_S, Qt::AltModifier);
    QVERIFY(sites->seen);
    // Alt+S in the town field must open no dialog; the short wait gives one time to appear before
    // the watcher is stopped and checked.
    const auto none = onModal<QDialog>([](QDialog &) {});
    QTest::keyClick(dlg.edCTown, Qt::Key_S, Qt::AltModifier);
    QTest::qWait(50);
    none->stop = true;
    QVERIFY(!none->seen);
    QVERIFY(prompts.shown.isEmpty());

    // Insert adds the client or the site whose field has the focus.
    dlg.edCName->setText("Keyed Client");
    dlg.edSName->setText("Keyed Site");
    // Post code is a client address field and contact a site one, so each adds one row; the counts
    // of 1 also show that Insert in the title field added nothing.
    QTest::keyClick(dlg.edCPostCode, Qt::Key_Insert);
    QTest::keyClick(dlg.edSContact, Qt::Key_Insert);
    QTest::keyClick(dlg.edCTitle, Qt::Key_Insert); // not one of the address fields
    QCOMPARE(Db::scalar("Select Count(*) From Customer Where Name = 'Keyed Client'").toInt(), 1);
    QCOMPARE(Db::scalar("Select Count(*) From Site Where Name = 'Keyed Site'").toInt(), 1);
    QVERIFY(prompts.shown.isEmpty());

    // Enter inserts the project.
    QTest::keyClick(dlg.edEstimator, Qt::Key_Return);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.ProjectName(), QStringLiteral("QX1001"));
}

QTEST_MAIN(TestNewProject)
#include "tst_newproject.moc"
