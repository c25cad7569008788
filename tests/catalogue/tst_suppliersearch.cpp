/*
 * Qt Test suite that drives the supplier search dialog against a real database and checks what
 * ends up in SUPPLIER, ITEM and PART. initTestCase connects the database, puts a logging xdg-email
 * script first on PATH and adds a trigger that refuses names starting with BAD. Before each test,
 * init resets the locale code, the scripted prompts and the tables. After each test, cleanup
 * closes the dialog and checks that every queued answer was used, no unexpected prompt appeared
 * and no transaction is left open. Tests seed rows with setSuppliers, open the dialog with
 * openDialog, act through type, press and keyText, and read the grid with names.
 */
#include "AppState.h"
#include "CataloguePickers.h"
#include "DataModuleConnection.h"
#include "Db.h"
#include "DbFieldEdit.h"
#include "DbGrid.h"
#include "RecordNavigator.h"
#include "ScriptedPrompts.h"
#include "TDataModuleSupplier.h"
#include "TestDatabase.h"
#include "TestEnv.h"
#include "TfrmSupplierSearch.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

// Key presses carrying any character (QTest's own key clicks take Latin-1 only).
static void keyText(QWidget *w, const QString &text)
{
    // Each character goes out as a press and a release with key code 0 and the character as the
    // event text, so widgets that read the text get characters such as accents or CJK; sendEvent
    // delivers each event at once, in order.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

using Answer = Prompts::Answer;
// Registering the list type lets QList<Answer> be used as a QTest data column and read back with
// QFETCH.
Q_DECLARE_METATYPE(QList<Prompts::Answer>)

// "Suppliers" on a real database: the reserved supplier, new numbers, the composed contact,
// the delete that hands items and parts back to supplier 1, the search with any text, the
// picker's result and the e-mail button.
class TestSupplierSearch : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs each private slot as a test, and a slot ending in _data supplies the rows for
    // the test of the same name; the four fixture slots run around the whole case and around each
    // test.
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void reservedSupplierEnsured_data();
    void reservedSupplierEnsured();
    void newSupplier_data();
    void newSupplier();
    void editRecomposesContactAndKeepsTheRest();
    void deleteSupplier_data();
    void deleteSupplier();
    void reservedSupplierIsNotDeleted();
    void searchByContact_data();
    void searchByContact();
    void changingSearchByEmptiesTheBox();
    void hostileSearchText_data();
    void hostileSearchText();
    void newSupplierOutsideTheSearchStaysCurrent();
    void closingWritesThePendingEdit();
    void refusedWriteStaysUntilDropped();
    void picker_data();
    void picker();
    void email();
    void zipCodeLabels_data();
    void zipCodeLabels();

private:
    static void setSuppliers(const QString &rows);
    static QStringList names(DbGrid *grid);
    static void type(QLineEdit *ed, const QString &text);
    static void press(RecordNavigator *nav, RecordNavigator::Button which);
    void openDialog();

    // Dialog, prompts and connection are owned here; m_f is created by openDialog and closed and
    // destroyed in cleanup, so each test gets a fresh dialog.
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TDataModuleConnection> m_conn;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<TfrmSupplierSearch> m_f;
    // Path of the file the xdg-email script overwrites with one launch argument per line.
    QString m_mailLog;
};

void TestSupplierSearch::initTestCase()
{
    m_env = std::make_unique<TestEnv>();
    m_db = std::make_unique<TestDatabase>();
    // A failure in initTestCase stops the whole case, so no test runs without a connected
    // database.
    QVERIFY2(m_db->isValid(), qPrintable(m_db->errorString()));
    QVERIFY2(m_db->connect(), qPrintable(m_db->errorString()));
    m_conn = std::make_unique<TDataModuleConnection>(false);
    // The mail launcher is a stand-in that writes down what it was given.
    const QString bin = m_env->path("bin");
    QVERIFY(QDir().mkpath(bin));
    m_mailLog = m_env->path("mail.log");
    QFile script(bin + "/xdg-email");
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The script prints each argument on its own line and redirects the whole loop into the log
    // with '>', so each launch replaces the log rather than adding to it.
    script.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\n")
                     .arg(m_mailLog)
                     .toUtf8());
    script.close();
    // Owner execute permission is needed for the shell to run the script when it is found on PATH.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Prepending the directory makes this script win over any other xdg-email on PATH for this
    // process and the programs it starts.
    qputenv("PATH", (bin + ":" + qEnvironmentVariable("PATH")).toUtf8());
    // A supplier the database refuses, for the refused write.
    Db::exec("CREATE EXCEPTION E_SUPPLIER_REFUSED 'refused'");
    Db::exec("CREATE TRIGGER SUPPLIER_REFUSE FOR SUPPLIER BEFORE INSERT OR UPDATE AS BEGIN "
             "IF (NEW.NAME STARTING WITH 'BAD') THEN EXCEPTION E_SUPPLIER_REFUSED; END");
}

void TestSupplierSearch::init()
{
    // Reset each time because zipCodeLabels changes it; "44" gives the County and Post Code
    // labels.
    LocaleIC = QStringLiteral("44");
    // A fresh prompt recorder per test, so queued answers and recorded messages never carry over.
    m_prompts = std::make_unique<ScriptedPrompts>();
    // Items and parts left by deleteSupplier are removed, so each test starts with none before the
    // suppliers are rewritten.
    Db::exec("DELETE FROM ITEM");
    Db::exec("DELETE FROM PART");
    // Default rows used by tests that seed nothing: the next new ID is 8, and 7 is Brill Supplies.
    setSuppliers("1:Unspecified;2:Acme Ltd;7:Brill Supplies");
}

void TestSupplierSearch::cleanup()
{
    if (m_f) {
        // Rejecting first runs the dialog's close handling, which can post a pending edit, before
        // the object is destroyed.
        m_f->reject();
        m_f.reset();
    }
    if (m_prompts) {
        // An unexpected prompt fails the test, and a nonzero pending() means the dialog asked
        // fewer questions than answers were queued.
        QVERIFY2(m_prompts->unexpected.isEmpty(), qPrintable(m_prompts->unexpected.join('|')));
        QCOMPARE(m_prompts->pending(), 0);
    }
    m_prompts.reset();
    // Checked after the dialog is gone, so any transaction it left open is caught.
    QVERIFY(!Db::inTransaction());
}

void TestSupplierSearch::cleanupTestCase()
{
    // The connection module is released before the test database it uses.
    m_conn.reset();
    m_db.reset();
}

// "2:Acme Ltd:Leeds:LS1 4AB:Mr:John:Abbott;..." (ID, name, town, post code, title, first, last).
void TestSupplierSearch::setSuppliers(const QString &rows)
{
    Db::exec("DELETE FROM SUPPLIER");
    // SkipEmptyParts makes an empty string insert no rows, as the "empty table" row needs.
    for (const QString &row : rows.split(';', Qt::SkipEmptyParts)) {
        QStringList f = row.split(':');
        // Short rows are padded with empty fields, so "2:Acme Ltd" gets empty town, post code,
        // title, first and last name.
        while (f.size() < 7)
            f << QString();
        // ACCOUNT is always "ACC" plus the ID, for example ACC2, which
        // editRecomposesContactAndKeepsTheRest checks is kept. CONTACT is not set here.
        Db::exec("INSERT INTO SUPPLIER (ID, NAME, TOWN, POSTCODE, TITLE, FIRST_NAME, LAST_NAME, ACCOUNT) "
                 "VALUES (:ID, :N, :T, :P, :TI, :F, :L, :A)",
                 {{"ID", f[0].toInt()},
                  {"N", f[1]},
                  {"T", f[2]},
                  {"P", f[3]},
                  {"TI", f[4]},
                  {"F", f[5]},
                  {"L", f[6]},
                  {"A", "ACC" + f[0]}});
    }
}

// Fetches until the model has nothing more to fetch, so lazily loaded rows are counted, then
// returns column 0 of every row in grid order.
QStringList TestSupplierSearch::names(DbGrid *grid)
{
    QStringList out;
    QAbstractItemModel *m = grid->model();
    while (m->canFetchMore(QModelIndex()))
        m->fetchMore(QModelIndex());
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, 0).data().toString();
    return out;
}

// Selecting all and pressing Backspace clears the old value through key input before the new text
// is typed, so the edit sees the change as typing.
void TestSupplierSearch::type(QLineEdit *ed, const QString &text)
{
    QVERIFY(ed->isEnabled());
    ed->selectAll();
    QTest::keyClick(ed, Qt::Key_Backspace);
    keyText(ed, text);
}

// click() on a disabled button does nothing, so the check turns a silent no-op into a failure.
void TestSupplierSearch::press(RecordNavigator *nav, RecordNavigator::Button which)
{
    QToolButton *b = nav->button(which);
    QVERIFY2(b->isEnabled(), "navigator button disabled");
    b->click();
}

// The window must be active for focus checks such as edName->hasFocus() and for key events to
// reach the edits.
void TestSupplierSearch::openDialog()
{
    m_f = std::make_unique<TfrmSupplierSearch>();
    m_f->show();
    QApplication::setActiveWindow(m_f.get());
    QVERIFY(QTest::qWaitForWindowActive(m_f.get()));
}

// --- The reserved supplier and new numbers ------------------------------------------------------

void TestSupplierSearch::reservedSupplierEnsured_data()
{
    // Two ways supplier 1 can be missing: no rows at all, and rows without ID 1.
    QTest::addColumn<QString>("suppliers");
    QTest::newRow("empty table") << "";
    QTest::newRow("others, but no 1") << "2:Acme Ltd";
}

void TestSupplierSearch::reservedSupplierEnsured()
{
    QFETCH(QString, suppliers);
    setSuppliers(suppliers);
    openDialog();
    // Opening the dialog alone must create supplier 1 with fixed values, and the empty prompt list
    // shows it does so without asking.
    QSqlQuery q = Db::exec("SELECT NAME, SHORTDESC, ADD1 FROM SUPPLIER WHERE ID = 1");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("Unspecified"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("NON"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("DO NOT REMOVE THIS RECORD"));
    QVERIFY(names(m_f->grdSupplier).contains("Unspecified"));
    QVERIFY(m_prompts->shown.isEmpty());
}

void TestSupplierSearch::newSupplier_data()
{
    QTest::addColumn<QString>("suppliers");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("contact");

    // The new ID is one more than the highest ID, not the first gap: 1, 2, 7 give 8, and 1, 3 give
    // 4. The contact is title, space, first name, space, last name, so all empty gives two spaces
    // and no title gives a leading space. "Prof Bartholomew Alexander Featherstonehaugh" is cut to
    // 25 characters, "Prof Bartholomew Alexande".
    QTest::newRow("1, 2, 7 give 8") << "1:Unspecified;2:Acme Ltd;7:Brill Supplies" << 8 << "Mr" << "John" << "Smith"
                                    << "Mr John Smith";
    QTest::newRow("only the reserved one") << "1:Unspecified" << 2 << "" << "" << "" << "  ";
    QTest::newRow("no title") << "1:Unspecified;3:Crane" << 4 << "" << "Ann" << "Lee" << " Ann Lee";
    QTest::newRow("cut to the column") << "1:Unspecified" << 2 << "Prof" << "Bartholomew Alexander"
                                       << "Featherstonehaugh" << "Prof Bartholomew Alexande";
}

void TestSupplierSearch::newSupplier()
{
    QFETCH(QString, suppliers);
    QFETCH(int, id);
    QFETCH(QString, title);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, contact);
    setSuppliers(suppliers);
    openDialog();
    m_f->pcSupplier->setCurrentWidget(m_f->tsEdit);
    press(m_f->navSupplier, RecordNavigator::Insert);
    // Insert must put focus on the name and show the new ID before anything is posted.
    QVERIFY(m_f->edName->hasFocus());
    QCOMPARE(m_f->edID->text(), QString::number(id));
    type(m_f->edName, "Newco Wholesale");
    type(m_f->edShortDesc, "NEW");
    type(m_f->edAdd1, "1 High St");
    type(m_f->edAdd2, "Unit 4");
    type(m_f->edTown, "York");
    type(m_f->edCounty, "N Yorks");
    type(m_f->edPostCode, "YO1 7HH");
    type(m_f->edPhone, "01904 000000");
    type(m_f->edFax, "01904 000001");
    type(m_f->edEmail, "sales@newco.example");
    // Empty name parts are left untyped, so those fields keep their empty defaults.
    if (!title.isEmpty())
        type(m_f->edTitle, title);
    if (!first.isEmpty())
        type(m_f->edFirstName, first);
    if (!last.isEmpty())
        type(m_f->edLastName, last);
    // The contact cannot be typed; it is only composed from title, first and last name.
    QVERIFY(!m_f->edContact->isEnabled());
    press(m_f->navSupplier, RecordNavigator::Post);

    QVERIFY2(m_prompts->messages().isEmpty(), qPrintable(m_prompts->messages().join('|')));
    QSqlQuery q = Db::exec("SELECT NAME, SHORTDESC, ADD1, ADD2, TOWN, COUNTY, POSTCODE, PHONE, FAX, EMAIL, CONTACT, "
                           "TITLE, FIRST_NAME, LAST_NAME FROM SUPPLIER WHERE ID = :ID",
                           {{"ID", id}});
    QVERIFY(q.next());
    const QStringList expected{"Newco Wholesale", "NEW",          "1 High St",    "Unit 4",
                               "York",            "N Yorks",      "YO1 7HH",      "01904 000000",
                               "01904 000001",    "sales@newco.example", contact, title, first, last};
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(q.value(i).toString(), expected[i]);
    // Each seeded row here has exactly one colon, so the colon count is the number of seeded rows;
    // for example 3 rows plus the new one give 4.
    QCOMPARE(Db::scalar("SELECT COUNT(*) FROM SUPPLIER").toInt(), suppliers.count(':') + 1);
    QCOMPARE(m_f->edContact->text(), contact);
    // After posting, the new supplier stays the current record.
    QCOMPARE(m_f->dmSupplier->qrySupplier.asInt("ID"), id);
}

void TestSupplierSearch::editRecomposesContactAndKeepsTheRest()
{
    setSuppliers("1:Unspecified;2:Acme Ltd:Leeds:LS1:Mr:John:Abbott");
    openDialog();
    // locate returns whether the ID was found, so a missing row fails here rather than editing
    // another record.
    QVERIFY(m_f->dmSupplier->qrySupplier.locate("ID", 2));
    type(m_f->edFirstName, "Jack");
    press(m_f->navSupplier, RecordNavigator::Post);
    // Selecting by name with a final !q.next() shows the post updated row 2 and did not add a
    // second Acme Ltd.
    QSqlQuery q = Db::exec("SELECT ID, NAME, TOWN, CONTACT, FIRST_NAME, ACCOUNT FROM SUPPLIER WHERE NAME = 'Acme Ltd'");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 2);
    QCOMPARE(q.value(2).toString(), QStringLiteral("Leeds"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("Mr Jack Abbott"));
    QCOMPARE(q.value(4).toString(), QStringLiteral("Jack"));
    QCOMPARE(q.value(5).toString(), QStringLiteral("ACC2"));
    QVERIFY(!q.next());
}

// --- Delete -------------------------------------------------------------------------------------

void TestSupplierSearch::deleteSupplier_data()
{
    QTest::addColumn<QList<Answer>>("answers");
    QTest::addColumn<bool>("deleted");

    // Answers are used in order: confirm the delete, then the items question, then the parts
    // question. A No at any point stops the questioning.
    QTest::newRow("yes to both") << QList<Answer>{Answer::Yes, Answer::Yes, Answer::Yes} << true;
    QTest::newRow("not confirmed") << QList<Answer>{Answer::No} << false;
    QTest::newRow("no to the items") << QList<Answer>{Answer::Yes, Answer::No} << false;
    // Nothing moves until both questions are answered yes.
    QTest::newRow("no to the parts") << QList<Answer>{Answer::Yes, Answer::Yes, Answer::No} << false;
}

void TestSupplierSearch::deleteSupplier()
{
    QFETCH(QList<Answer>, answers);
    QFETCH(bool, deleted);
    setSuppliers("1:Unspecified;2:Acme Ltd;5:Brill Supplies");
    // Items 1 and 2 use supplier 5 and item 3 uses supplier 2, which gives "2 Items" in the
    // question.
    for (const auto &[id, supplier] : {std::pair{1, 5}, {2, 5}, {3, 2}})
        Db::exec("INSERT INTO ITEM (ID, ESTIMATE, UN, SUPPLIER) VALUES (:ID, 'E1', 'X', :S)",
                 {{"ID", id}, {"S", supplier}});
    // CATALOGUE takes the UN value, and an empty QVariant binds SUP3 as NULL.
    const auto part = [](const char *un, int prefSup, QVariant sup3) {
        Db::exec("INSERT INTO PART (UN, CATALOGUE, MANDESC, DESCRIPTION, MANUFACTURER, PREFSUP, SUP3, MAINTAINED) "
                 "VALUES (:UN, :UN, 'Specials', 'Part', 9000, :P, :S3, 0)",
                 {{"UN", un}, {"P", prefSup}, {"S3", sup3}});
    };
    // Parts P1 and P2 have supplier 5 as PREFSUP and P3 has it as SUP3, which gives "3 Parts".
    // Only PREFSUP is moved to 1 on delete; P3's SUP3 stays 5.
    part("P1", 5, QVariant());
    part("P2", 5, 2);
    part("P3", 2, 5); // names it only as a further supplier
    part("P4", 2, QVariant());
    openDialog();
    QVERIFY(m_f->dmSupplier->qrySupplier.locate("ID", 5));
    // Answers must be queued before Delete, because the prompts are answered while the click is
    // still running.
    for (Answer a : answers)
        m_prompts->answer(a);
    m_f->pcSupplier->setCurrentWidget(m_f->tsEdit);
    press(m_f->navSupplier, RecordNavigator::Delete);

    const QString tail = "Be sure you understand the consequences of deleting this record before continuing\r\rAre "
                         "you sure you wish to proceed?";
    const QStringList asked{"Delete record?", "There are 2 Items in estimates using this record. " + tail,
                            "There are 3 Parts in the database using this record. " + tail};
    // Only as many questions are asked as answers queued: "no to the items" sees two messages, and
    // "yes to both" sees all three.
    QCOMPARE(m_prompts->messages(), asked.mid(0, answers.size()));
    if (answers.size() > 1) {
        QCOMPARE(m_prompts->shown.at(1).kind, Prompts::Kind::Warning);
        QCOMPARE(m_prompts->shown.at(1).buttons, Prompts::Buttons::YesNo);
    }

    const auto column = [](const QString &sql) {
        QStringList out;
        QSqlQuery q = Db::exec(sql);
        while (q.next())
            out << q.value(0).toString();
        return out;
    };
    QCOMPARE(column("SELECT ID FROM SUPPLIER ORDER BY ID"),
             deleted ? QStringList({"1", "2"}) : QStringList({"1", "2", "5"}));
    QCOMPARE(column("SELECT SUPPLIER FROM ITEM ORDER BY ID"),
             deleted ? QStringList({"1", "1", "2"}) : QStringList({"5", "5", "2"}));
    QCOMPARE(column("SELECT PREFSUP FROM PART ORDER BY UN"),
             deleted ? QStringList({"1", "1", "2", "2"}) : QStringList({"5", "5", "2", "2"}));
    // SUP3 is the same in every case; COALESCE turns NULL into 0 for the comparison.
    QCOMPARE(column("SELECT COALESCE(SUP3, 0) FROM PART ORDER BY UN"), QStringList({"0", "2", "5", "0"}));
    QCOMPARE(names(m_f->grdSupplier).contains("Brill Supplies"), !deleted);
    // Whether or not the delete went ahead, no unposted change is left in the query.
    QVERIFY(!m_f->dmSupplier->qrySupplier.hasCachedChanges());
}

void TestSupplierSearch::reservedSupplierIsNotDeleted()
{
    // An item on supplier 1 would raise the items question if the delete went on; the expected
    // messages show it stops after the refusal.
    Db::exec("INSERT INTO ITEM (ID, ESTIMATE, UN, SUPPLIER) VALUES (1, 'E1', 'X', 1)");
    openDialog();
    QVERIFY(m_f->dmSupplier->qrySupplier.locate("ID", 1));
    m_prompts->answer(Answer::Yes);
    press(m_f->navSupplier, RecordNavigator::Delete);
    QCOMPARE(m_prompts->messages(), (QStringList{"Delete record?", "Do Not attempt to Delete Record No. 1!"}));
    QCOMPARE(Db::scalar("SELECT NAME FROM SUPPLIER WHERE ID = 1").toString(), QStringLiteral("Unspecified"));
    QCOMPARE(m_f->dmSupplier->qrySupplier.asInt("ID"), 1);
}

// --- Search -------------------------------------------------------------------------------------

void TestSupplierSearch::searchByContact_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("indexed");
    QTest::addColumn<QStringList>("found");
    // With byContact the match goes by LAST_NAME, not the composed CONTACT. Indexed "ab" starts
    // only Abbott. Unindexed "AB" is found in Abbott and McNab in any case. "abe" appears only in
    // Crane's contact "Mr Abe Smith", so nothing is found.
    QTest::newRow("starts with") << "ab" << true << QStringList{"Acme Ltd"};
    QTest::newRow("contains, any case") << "AB" << false << QStringList{"Acme Ltd", "Brill Supplies"};
    // The composed contact "Mr Abe Smith" holds the text; the last name does not.
    QTest::newRow("last name only") << "abe" << false << QStringList{};
}

void TestSupplierSearch::searchByContact()
{
    QFETCH(QString, text);
    QFETCH(bool, indexed);
    QFETCH(QStringList, found);
    setSuppliers("1:Unspecified;2:Acme Ltd:Leeds::Ms:Jo:Abbott;3:Brill Supplies:York::Mr:Al:McNab;"
                 "4:Crane:Hull::Mr:Abe:Smith");
    // Composes CONTACT in SQL for every row except the reserved supplier, so the contact holds
    // text the last name lacks.
    Db::exec("UPDATE SUPPLIER SET CONTACT = TITLE || ' ' || FIRST_NAME || ' ' || LAST_NAME WHERE ID > 1");
    openDialog();
    m_f->setSearchBy(TDataModuleSupplier::byContact);
    m_f->setIndexed(indexed);
    // Typed one character at a time, so the grid reflects the search after the last keystroke.
    keyText(m_f->edSearch, text);
    QCOMPARE(names(m_f->grdSupplier), found);
}

void TestSupplierSearch::changingSearchByEmptiesTheBox()
{
    setSuppliers("1:Unspecified:Zennor;2:Acme Ltd:York;3:Acorn Trade:Bath;4:Brill Supplies:Leeds");
    openDialog();
    // The default search is by name, so "ac" finds the two names starting with Ac.
    QTest::keyClicks(m_f->edSearch, "ac");
    QCOMPARE(names(m_f->grdSupplier), (QStringList{"Acme Ltd", "Acorn Trade"}));
    m_f->rgSearchBy->button(TDataModuleSupplier::byTown)->click();
    QVERIFY(m_f->edSearch->text().isEmpty());
    // With the box empty after the switch, every supplier is listed in town order: Bath, Leeds,
    // York, Zennor.
    QCOMPARE(names(m_f->grdSupplier), (QStringList{"Acorn Trade", "Brill Supplies", "Acme Ltd", "Unspecified"}));
    // The new column is searched from now on.
    QTest::keyClicks(m_f->edSearch, "le");
    QCOMPARE(names(m_f->grdSupplier), QStringList{"Brill Supplies"});
}

void TestSupplierSearch::hostileSearchText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("searchBy");
    QTest::addColumn<bool>("indexed");
    QTest::addColumn<QStringList>("found");
    const int byName = TDataModuleSupplier::byName;
    const int byTown = TDataModuleSupplier::byTown;
    // Text shaped like SQL finds nothing and raises no message, an apostrophe finds only O'Brien
    // Ltd, and '%' matches only the name that contains it, so the typed text is matched as plain
    // characters. The last two rows use accents and CJK in both a starts-with name search and a
    // contains town search.
    QTest::newRow("statement text, starts") << "%' OR 1=1 --" << byName << true << QStringList{};
    QTest::newRow("statement text, contains") << "%' OR 1=1 --" << byName << false << QStringList{};
    QTest::newRow("statement text, town") << "' OR ''='" << byTown << false << QStringList{};
    QTest::newRow("apostrophe") << "'" << byName << false << QStringList{"O'Brien Ltd"};
    QTest::newRow("percent is a character") << "%" << byName << false << QStringList{"100% Electrical"};
    QTest::newRow("accents and CJK") << "Café Ø 北京" << byName << true << QStringList{"Café Ø 北京 Trading"};
    QTest::newRow("CJK in the town") << "北京" << byTown << false << QStringList{"Café Ø 北京 Trading"};
}

void TestSupplierSearch::hostileSearchText()
{
    QFETCH(QString, text);
    QFETCH(int, searchBy);
    QFETCH(bool, indexed);
    QFETCH(QStringList, found);
    setSuppliers("1:Unspecified;2:O'Brien Ltd:Cork;3:100% Electrical:Leeds;4:Café Ø 北京 Trading:Café Ø 北京");
    openDialog();
    m_f->setSearchBy(searchBy);
    m_f->setIndexed(indexed);
    keyText(m_f->edSearch, text);
    // The box must hold exactly what was typed, which confirms keyText delivered every character.
    QCOMPARE(m_f->edSearch->text(), text);
    QVERIFY2(m_prompts->messages().isEmpty(), qPrintable(m_prompts->messages().join('|')));
    QCOMPARE(names(m_f->grdSupplier), found);
    // The search leaves the table unchanged at its four seeded rows.
    QCOMPARE(Db::scalar("SELECT COUNT(*) FROM SUPPLIER").toInt(), 4);
}

void TestSupplierSearch::newSupplierOutsideTheSearchStaysCurrent()
{
    openDialog();
    // "Zz" matches no supplier, so the new one is posted while the grid is empty.
    QTest::keyClicks(m_f->edSearch, "Zz");
    QVERIFY(names(m_f->grdSupplier).isEmpty());
    m_f->pcSupplier->setCurrentWidget(m_f->tsEdit);
    press(m_f->navSupplier, RecordNavigator::Insert);
    type(m_f->edName, "Carter Electrical");
    press(m_f->navSupplier, RecordNavigator::Post);
    // The search gives way so the grid, and a following "Insert", are on the new supplier.
    QVERIFY(m_f->edSearch->text().isEmpty());
    // The defaults 1, 2 and 7 make the new ID 8.
    QCOMPARE(m_f->dmSupplier->qrySupplier.asInt("ID"), 8);
    QCOMPARE(m_f->edName->text(), QStringLiteral("Carter Electrical"));
    // Insert() takes the current record as the dialog's result, here ID 8 and its name.
    m_f->Insert();
    QCOMPARE(m_f->SupplierID, 8);
    QCOMPARE(m_f->SupplierName, QStringLiteral("Carter Electrical"));
}

void TestSupplierSearch::closingWritesThePendingEdit()
{
    openDialog();
    QVERIFY(m_f->dmSupplier->qrySupplier.locate("ID", 7));
    // The phone is changed but not posted; closing must still write it.
    type(m_f->edPhone, "0113 000");
    m_f->reject();
    QCOMPARE(Db::scalar("SELECT PHONE FROM SUPPLIER WHERE ID = 7").toString(), QStringLiteral("0113 000"));
    // Closing is not a pick, so SupplierID keeps 0.
    QCOMPARE(m_f->SupplierID, 0);
}

void TestSupplierSearch::refusedWriteStaysUntilDropped()
{
    openDialog();
    QVERIFY(m_f->dmSupplier->qrySupplier.locate("ID", 7));
    type(m_f->edName, "BAD name");
    // The trigger refuses the name: one error prompt, the change stays cached and the stored name
    // is unchanged.
    press(m_f->navSupplier, RecordNavigator::Post);
    QCOMPARE(m_prompts->messages().size(), 1);
    QVERIFY2(m_prompts->messages().first().contains("refused"), qPrintable(m_prompts->messages().first()));
    QVERIFY(m_f->dmSupplier->qrySupplier.hasCachedChanges());
    QCOMPARE(Db::scalar("SELECT NAME FROM SUPPLIER WHERE ID = 7").toString(), QStringLiteral("Brill Supplies"));

    // Closing tries once more; keeping the change keeps the window.
    m_prompts->clear();
    m_prompts->answer(Answer::No);
    m_f->reject();
    // The close retries the post; the first message is the error again and the second asks whether
    // to cancel the entry.
    QCOMPARE(m_prompts->messages().size(), 2);
    QCOMPARE(m_prompts->messages().at(1), QStringLiteral("Unable to Post qrySupplier Updates. Cancel Entry?"));
    QVERIFY(m_f->isVisible());
    QVERIFY(m_f->dmSupplier->qrySupplier.hasCachedChanges());

    m_prompts->clear();
    // Yes drops the cached change and lets the window close, leaving the stored name untouched.
    m_prompts->answer(Answer::Yes);
    m_f->reject();
    QVERIFY(!m_f->isVisible());
    QVERIFY(!m_f->dmSupplier->qrySupplier.hasCachedChanges());
    QCOMPARE(Db::scalar("SELECT NAME FROM SUPPLIER WHERE ID = 7").toString(), QStringLiteral("Brill Supplies"));
}

// --- Picker, e-mail, labels ---------------------------------------------------------------------

void TestSupplierSearch::picker_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("id");
    // Insert and double-click both return Brill Supplies' ID 7; closing returns 0.
    QTest::newRow("Insert") << "insert" << 7;
    QTest::newRow("double-click") << "double-click" << 7;
    QTest::newRow("closed") << "close" << 0;
}

void TestSupplierSearch::picker()
{
    QFETCH(QString, how);
    QFETCH(int, id);
    // Registers the dialog as the picker behind CataloguePickers::pickSupplier.
    TfrmSupplierSearch::registerPicker();
    bool checked = false;
    // The zero timer fires once pickSupplier has entered its modal loop, so the active modal
    // widget is the dialog. The lambda captures locals by reference while pickSupplier is still
    // blocking, and checked proves it ran to the end, because a QVERIFY failure inside it only
    // leaves the lambda.
    QTimer::singleShot(0, this, [&] {
        auto *f = qobject_cast<TfrmSupplierSearch *>(QApplication::activeModalWidget());
        QVERIFY(f);
        QCOMPARE(f->windowTitle(), QStringLiteral("Suppliers"));
        QVERIFY(!f->btnOk->isHidden());
        QTest::keyClicks(f->edSearch, "bri");
        QCOMPARE(names(f->grdSupplier), QStringList{"Brill Supplies"});
        checked = true;
        if (how == "insert")
            f->btnOk->click();
        else if (how == "double-click")
            emit f->grdSupplier->doubleClicked(f->grdSupplier->model()->index(0, 0));
        else
            f->close();
    });
    QCOMPARE(CataloguePickers::pickSupplier(nullptr), id);
    QVERIFY(checked);
    // Unregistering keeps later tests from going through this picker.
    CataloguePickers::setSupplierPicker(nullptr);

    // Opened for maintenance, a double-click opens the "Edit" page instead.
    openDialog();
    // With btnOk hidden, the dialog behaves as when opened for maintenance, so a double-click
    // shows the Edit page and the window stays open.
    m_f->btnOk->hide();
    emit m_f->grdSupplier->doubleClicked(m_f->grdSupplier->model()->index(0, 0));
    QCOMPARE(m_f->pcSupplier->currentWidget(), m_f->tsEdit);
    QVERIFY(m_f->isVisible());
}

void TestSupplierSearch::email()
{
    Db::exec("UPDATE SUPPLIER SET EMAIL = 'orders@acme.example' WHERE ID = 2");
    // Removing the old log means only this click's launch can satisfy the check.
    QFile::remove(m_mailLog);
    openDialog();
    QVERIFY(m_f->dmSupplier->qrySupplier.locate("ID", 2));
    QCOMPARE(m_f->btnEmail->toolTip(), QStringLiteral("Email Contact"));
    m_f->btnEmail->click();
    QFile log(m_mailLog);
    QVERIFY(log.open(QIODevice::ReadOnly));
    // The script writes each argument on its own line, so the launch must get exactly "--utf8" and
    // the address.
    QCOMPARE(QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts),
             (QStringList{"--utf8", "orders@acme.example"}));
    QVERIFY2(m_prompts->messages().isEmpty(), qPrintable(m_prompts->messages().join('|')));
}

void TestSupplierSearch::zipCodeLabels_data()
{
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("county");
    QTest::addColumn<QString>("postCode");
    // Country code 1, also written 01, gives the State and Zip Code wording; 44 gives County and
    // Post Code.
    QTest::newRow("1") << "1" << "State" << "Zip Code";
    QTest::newRow("01") << "01" << "State" << "Zip Code";
    QTest::newRow("44") << "44" << "County" << "Post Code";
}

void TestSupplierSearch::zipCodeLabels()
{
    QFETCH(QString, country);
    QFETCH(QString, county);
    QFETCH(QString, postCode);
    // Set before openDialog so the dialog opens under that code.
    LocaleIC = country;
    openDialog();
    QCOMPARE(m_f->lblCounty->text(), county);
    QCOMPARE(m_f->lblPostCode->text(), postCode);
    QCOMPARE(m_f->rbPostCode->text(), postCode);
    const Dataset &q = m_f->dmSupplier->qrySupplier;
    // The query's header for the POSTCODE column follows the same wording as the labels.
    QCOMPARE(q.headerData(q.columnOfField("POSTCODE"), Qt::Horizontal).toString(), postCode);
}

// QTEST_MAIN supplies main(), creates the application object and runs every test slot in order.
QTEST_MAIN(TestSupplierSearch)
#include "tst_suppliersearch.moc"
