/*
 * Checks the TfrmMarkupGroup dialog in both of its kinds, labour and material, on the database
 * tables DEFAULT_MARKUP_LAB and DEFAULT_MARKUP_MAT. Before each test, init deletes every row above
 * ID 1 in both tables and inserts one group in each. It keeps their generated IDs in m_trade and
 * m_install so the tests can locate them. The tests build dialogs directly and drive the
 * navigator, fields and buttons. They then read the chosen group from the public fields ID,
 * Description, Markup and Rate, and compare row counts in the table. The last test goes through
 * the registered pickers and answers each modal dialog from a zero-delay timer that fires inside
 * the dialog's event loop.
 */
#include "CataloguePickers.h"
#include "DataModuleConnection.h"
#include "Db.h"
#include "DbGrid.h"
#include "RecordNavigator.h"
#include "ScriptedPrompts.h"
#include "TDataModuleDefaults.h"
#include "TestDatabase.h"
#include "TestEnv.h"
#include "TfrmMarkupGroup.h"
#include "VexaCurrEdit.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using Kind = TfrmMarkupGroup::Kind;
// Registers Kind with the meta-type system so QFETCH and addColumn can carry it as test data.
Q_DECLARE_METATYPE(TfrmMarkupGroup::Kind)

// The two mark-up group pickers on a real database: choosing a group, adding one and getting
// the ID the database gave it, the description they require, what closing keeps, and their
// registration as the catalogue's pickers.
class TestMarkupPickers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void captions_data();
    void captions();
    void insertChoosesTheCurrentGroup_data();
    void insertChoosesTheCurrentGroup();
    void newGroupGetsItsGeneratedId_data();
    void newGroupGetsItsGeneratedId();
    void emptyDescriptionIsRefused_data();
    void emptyDescriptionIsRefused();
    void closingKeepsANamedGroupOnly_data();
    void closingKeepsANamedGroupOnly();
    void registeredAsThePickers();

private:
    // Only Labour maps to the labour table; every other Kind value maps to the material table.
    static QString table(Kind kind) { return kind == Kind::Labour ? "DEFAULT_MARKUP_LAB" : "DEFAULT_MARKUP_MAT"; }
    // Row count of the kind's table, compared before and after a dialog to see whether a row was
    // added.
    static int count(Kind kind) { return Db::scalar("SELECT COUNT(*) FROM " + table(kind)).toInt(); }

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TDataModuleConnection> m_conn;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    // ID generated for the 'Trade' material group in init, refreshed for each test.
    int m_trade = 0;
    // ID generated for the 'Install' labour group in init, with markup 15 and rate 32.75.
    int m_install = 0;
};

// Adds the single Kind column shared by the data functions that vary nothing else.
static void kinds()
{
    QTest::addColumn<Kind>("kind");
}

void TestMarkupPickers::initTestCase()
{
    m_env = std::make_unique<TestEnv>();
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->connect(), qPrintable(m_db->errorString()));
    m_conn = std::make_unique<TDataModuleConnection>(false);
}

void TestMarkupPickers::cleanupTestCase()
{
    m_conn.reset();
    m_db.reset();
}

void TestMarkupPickers::init()
{
    // Rows with ID 1 survive, so each test starts from that row plus the two groups inserted
    // below.
    for (const char *t : {"DEFAULT_MARKUP_MAT", "DEFAULT_MARKUP_LAB"})
        Db::exec(QStringLiteral("DELETE FROM %1 WHERE ID > 1").arg(QLatin1String(t)));
    // RETURNING ID hands back the generated ID, so tests need not assume any numbering.
    m_trade = Db::scalar("INSERT INTO DEFAULT_MARKUP_MAT (DESCRIPTION, UPLIFT) VALUES ('Trade', 12.5) RETURNING ID")
                  .toInt();
    m_install =
        Db::scalar("INSERT INTO DEFAULT_MARKUP_LAB (DESCRIPTION, UPLIFT, RATE) VALUES ('Install', 15, 32.75) RETURNING ID")
            .toInt();
    m_prompts = std::make_unique<ScriptedPrompts>();
}

void TestMarkupPickers::cleanup()
{
    if (m_prompts)
        QVERIFY2(m_prompts->unexpected.isEmpty(), qPrintable(m_prompts->unexpected.join('|')));
    m_prompts.reset();
}

void TestMarkupPickers::captions_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("columns");
    QTest::newRow("labour") << Kind::Labour << "Labour Rate and Markup Groups"
                            << QStringList{"ID", "Description", "Markup", "Rate"};
    // A material group has no Rate column, so its grid shows three headers.
    QTest::newRow("material") << Kind::Material << "Material Markup Groups" << QStringList{"ID", "Description", "Markup"};
}

void TestMarkupPickers::captions()
{
    QFETCH(Kind, kind);
    QFETCH(QString, caption);
    QFETCH(QStringList, columns);
    TfrmMarkupGroup f(kind);
    QCOMPARE(f.windowTitle(), caption);
    QStringList titles;
    for (int c = 0; c < f.grid->model()->columnCount(); ++c)
        titles << f.grid->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titles, columns);
    QVERIFY(f.btnInsert->isDefault());
    QCOMPARE(f.btnInsert->toolTip(), QStringLiteral("Enter record on parent form"));
    // Row 0's ID cell is read-only, while its description cell can be edited in place.
    QVERIFY(!(f.groups().flags(f.groups().index(0, 0)) & Qt::ItemIsEditable)); // ID
    QVERIFY(f.groups().flags(f.groups().index(0, 1)) & Qt::ItemIsEditable);
}

void TestMarkupPickers::insertChoosesTheCurrentGroup_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<QString>("rate");
    QTest::newRow("labour, Insert") << Kind::Labour << false << "32.7500";
    QTest::newRow("labour, double click") << Kind::Labour << true << "32.7500";
    // Material groups carry no rate, so the chosen Rate reads as zero with four decimals.
    QTest::newRow("material, Insert") << Kind::Material << false << "0.0000";
}

void TestMarkupPickers::insertChoosesTheCurrentGroup()
{
    QFETCH(Kind, kind);
    QFETCH(bool, doubleClick);
    QFETCH(QString, rate);
    TfrmMarkupGroup f(kind);
    const int id = kind == Kind::Labour ? m_install : m_trade;
    // locate makes the seeded group current, and the description field below the grid follows it.
    QVERIFY(f.groups().locate("ID", id));
    QCOMPARE(f.edDescription->text(), kind == Kind::Labour ? QStringLiteral("Install") : QStringLiteral("Trade"));
    if (doubleClick)
        emit f.grid->doubleClicked(f.groups().index(f.groups().recNo(), 1));
    else
        f.btnInsert->click();
    QCOMPARE(f.result(), int(QDialog::Accepted));
    // Either route accepts with the located group's ID, description, markup and rate.
    QCOMPARE(f.ID, id);
    QCOMPARE(f.Description, kind == Kind::Labour ? QStringLiteral("Install") : QStringLiteral("Trade"));
    QCOMPARE(f.Markup.toString(), kind == Kind::Labour ? QStringLiteral("15.0000") : QStringLiteral("12.5000"));
    QCOMPARE(f.Rate.toString(), rate);
}

void TestMarkupPickers::newGroupGetsItsGeneratedId_data()
{
    kinds();
    QTest::newRow("labour") << Kind::Labour;
    QTest::newRow("material") << Kind::Material;
}

// Typed in the fields beneath the grid after the navigator's insert; a group of the same name
// that is older does not lend it its ID.
void TestMarkupPickers::newGroupGetsItsGeneratedId()
{
    QFETCH(Kind, kind);
    // The older lower-case 'site works' row exists before the dialog opens, with an ID below the
    // one the new group gets.
    const int older = Db::scalar("INSERT INTO " + table(kind) + " (DESCRIPTION, UPLIFT) VALUES ('site works', 1) RETURNING ID").toInt();
    const int before = count(kind);
    TfrmMarkupGroup f(kind);
    // A row is selected before Insert, which is what the checks after Insert contrast with.
    QVERIFY(f.grid->selectionModel()->hasSelection());
    f.navigator->click(RecordNavigator::Insert);
    QCOMPARE(f.edDescription->text(), QString());
    // Until it is stored no other group looks chosen, as if the fields were its own.
    QVERIFY(!f.grid->selectionModel()->hasSelection());
    QVERIFY(!f.grid->currentIndex().isValid());
    QCOMPARE(f.edDescription->placeholderText(), QStringLiteral("New group"));
    QTest::keyClicks(f.edDescription, "Site Works");
    QTest::keyClicks(f.edMarkup, "17.5");
    // The rate field is typed into only when the form has one.
    if (f.edRate)
        QTest::keyClicks(f.edRate, "41.25");
    f.btnInsert->click();
    QCOMPARE(f.result(), int(QDialog::Accepted));
    QCOMPARE(count(kind), before + 1);
    // IDs grow with each insert, so MAX(ID) is the row this dialog just stored; exceeding older
    // shows it was not the older group's ID.
    const int id = Db::scalar("SELECT MAX(ID) FROM " + table(kind)).toInt();
    QVERIFY(id > older);
    QCOMPARE(f.ID, id);
    QCOMPARE(f.Description, QStringLiteral("Site Works"));
    QCOMPARE(f.Markup.toString(), QStringLiteral("17.5000"));
    QSqlQuery q = Db::exec("SELECT DESCRIPTION, UPLIFT FROM " + table(kind) + " WHERE ID = :ID", {{"ID", id}});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("Site Works"));
    QCOMPARE(q.value(1).toDouble(), 17.5);
    if (kind == Kind::Labour) {
        QCOMPARE(Db::scalar("SELECT RATE FROM DEFAULT_MARKUP_LAB WHERE ID = :ID", {{"ID", id}}).toDouble(), 41.25);
        QCOMPARE(f.Rate.toString(), QStringLiteral("41.2500"));
    }
}

void TestMarkupPickers::emptyDescriptionIsRefused_data()
{
    kinds();
    QTest::newRow("labour") << Kind::Labour;
    QTest::newRow("material") << Kind::Material;
}

void TestMarkupPickers::emptyDescriptionIsRefused()
{
    QFETCH(Kind, kind);
    const int before = count(kind);
    TfrmMarkupGroup f(kind);
    f.navigator->click(RecordNavigator::Insert);
    // Markup is typed but the description is left empty, so Insert is refused.
    QTest::keyClicks(f.edMarkup, "5");
    f.btnInsert->click();
    QCOMPARE(m_prompts->messages(), QStringList{"A Desription is requied for the field"});
    QCOMPARE(m_prompts->shown.first().kind, Prompts::Kind::Error);
    // The refusal leaves the dialog rejected, ID at 0 and the table unchanged.
    QCOMPARE(f.result(), int(QDialog::Rejected));
    QCOMPARE(f.ID, 0);
    QCOMPARE(count(kind), before);
}

void TestMarkupPickers::closingKeepsANamedGroupOnly_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("description");
    QTest::addColumn<int>("added");
    QTest::newRow("named group kept") << Kind::Material << "Fixings" << 1;
    // Cancel with no description typed stores no row.
    QTest::newRow("unnamed group dropped") << Kind::Material << "" << 0;
    QTest::newRow("labour group kept") << Kind::Labour << "Testing" << 1;
}

void TestMarkupPickers::closingKeepsANamedGroupOnly()
{
    QFETCH(Kind, kind);
    QFETCH(QString, description);
    QFETCH(int, added);
    const int before = count(kind);
    {
        // The dialog lives in its own block, so it is destroyed before the table is counted below.
        TfrmMarkupGroup f(kind);
        f.navigator->click(RecordNavigator::Insert);
        QTest::keyClicks(f.edMarkup, "3");
        if (!description.isEmpty())
            QTest::keyClicks(f.edDescription, description);
        f.btnCancel->click();
        QCOMPARE(f.result(), int(QDialog::Rejected));
    }
    // Cancel still keeps a named new group, adding one row; an unnamed one adds none.
    QCOMPARE(count(kind), before + added);
    if (added)
        QCOMPARE(Db::scalar("SELECT COUNT(*) FROM " + table(kind) + " WHERE DESCRIPTION = :D", {{"D", description}})
                     .toInt(),
                 1);
}

void TestMarkupPickers::registeredAsThePickers()
{
    // Makes the pickLabourMarkup and pickMaterialMarkup calls below open TfrmMarkupGroup dialogs.
    RegisterMarkupPickers();
    int seen = 0;
    const int install = m_install;
    const auto chooseInstall = [&seen, install] {
        // While a picker blocks in its modal loop, the active modal widget is its dialog; with
        // none, the lambda returns without counting.
        auto *f = qobject_cast<TfrmMarkupGroup *>(QApplication::activeModalWidget());
        if (!f)
            return;
        ++seen;
        f->groups().locate("ID", install);
        f->btnInsert->click();
    };
    // A zero-delay timer fires once the modal loop starts handling events, after the dialog is
    // open.
    QTimer::singleShot(0, chooseInstall);
    const CataloguePickers::TGroupChoice labour = CataloguePickers::pickLabourMarkup(nullptr);
    QCOMPARE(labour.ID, m_install);
    QCOMPARE(labour.Description, QStringLiteral("Install"));
    QTimer::singleShot(0, [] {
        if (auto *f = qobject_cast<TfrmMarkupGroup *>(QApplication::activeModalWidget()))
            f->btnCancel->click();
    });
    const CataloguePickers::TGroupChoice material = CataloguePickers::pickMaterialMarkup(nullptr);
    // The cancelled material pick returns ID 0.
    QCOMPARE(material.ID, 0);
    // Only the first lambda counts, so seen is 1 when it found its dialog once.
    QCOMPARE(seen, 1);
    QVERIFY(m_prompts->shown.isEmpty());
}

QTEST_MAIN(TestMarkupPickers)
#include "tst_markuppickers.moc"
