/*
 * Tests TDataModuleDefaults against a live test database. Before each test, init rebuilds both
 * markup tables with groups 1 Standard, 2 Trade and 3 Retail. Three estimates' section markups use
 * group 2, and two parts use group 3 as both material and labour type. It also restarts the ID
 * sequences at 10 and resets the Defaults row. Tests open a dataset through the markups helper,
 * edit, post or delete it with scripted prompt answers, and compare the prompts raised, the
 * dataset's state and the rows in the database.
 */
#include "DataModuleConnection.h"
#include "Db.h"
#include "ScriptedPrompts.h"
#include "TDataModuleDefaults.h"
#include "TestDatabase.h"
#include "TestEnv.h"

#include <QtTest>

using Answer = Prompts::Answer;
// Needed so Answer can be a QTest data column and read back with QFETCH.
Q_DECLARE_METATYPE(Prompts::Answer)

// The defaults data module on a real database: the guards on renaming and deleting mark-up
// groups, writing posted rows at once, and the single Defaults row.
class TestDataModuleDefaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void renameWarnsWhenEstimatesUseTheGroup_data();
    void renameWarnsWhenEstimatesUseTheGroup();
    void deleteGuards_data();
    void deleteGuards();
    void postedRowsAreWrittenAndReRead();
    void refusedChangeStaysPending();
    void defaultsRowWrittenOnlyWhenChanged();

private:
    static QString descriptionOf(bool labour, int id);
    static int rowCount(bool labour, int id);

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TDataModuleConnection> m_conn;
};

namespace
{

const char *markupTable(bool labour)
{
    return labour ? "Default_Markup_Lab" : "Default_Markup_Mat";
}

// Opens the matching dataset before returning it. The reference lives inside dm and is only valid
// while dm exists.
Dataset &markups(TDataModuleDefaults &dm, bool labour)
{
    if (labour) {
        dm.OpenDefaultLabour();
        return dm.qryDefaultLabour;
    }
    dm.OpenDefaultMaterial();
    return dm.qryDefaultMaterial;
}

// The shared ending of the rename warning, placed after the sentence giving the estimate count. \r
// marks the line breaks.
const QString kRenameTail = QStringLiteral(
    "Be sure you understand the consequences of editing this description before continuing\r\rAre you sure you "
    "wish to proceed?");
const QString kDeleteTail = QStringLiteral(
    "Be sure you understand the consequences of deleting this record before continuing\r\rAre you sure you wish "
    "to proceed?");

} // namespace

void TestDataModuleDefaults::initTestCase()
{
    m_env = std::make_unique<TestEnv>();
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->isValid(), qPrintable(m_db->errorString()));
    QVERIFY2(m_db->connect(), qPrintable(m_db->errorString()));
    m_conn = std::make_unique<TDataModuleConnection>(false);
}

// Section markups and parts are cleared first, so the counts the module reports match this fixture
// exactly: 3 estimates for group 2 and 2 parts for group 3.
void TestDataModuleDefaults::init()
{
    for (const char *t : {"SectionMarkup_Mat", "SectionMarkup_Lab", "Part"})
        Db::exec(QStringLiteral("Delete From %1").arg(QLatin1String(t)));
    Db::writeStep([] {
        for (bool labour : {false, true}) {
            const QString table = QLatin1String(markupTable(labour));
            // Group 1 is kept and only its description is reset, while groups 2 and 3 are
            // re-inserted.
            Db::exec(QStringLiteral("Delete From %1 Where ID > 1").arg(table));
            Db::exec(QStringLiteral("Update %1 Set Description = 'Standard' Where ID = 1").arg(table));
            for (int id : {2, 3})
                Db::exec(QStringLiteral("Insert Into %1 (ID, Description, Uplift) Values (:ID, :D, 10)").arg(table),
                         {{"ID", id}, {"D", id == 2 ? "Trade" : "Retail"}});
        }
        // Group 2 is used by estimates, group 3 by catalogue parts.
        for (const char *e : {"E1", "E2", "E3"}) {
            Db::exec("Insert Into SectionMarkup_Mat (Estimate, Section, ID) Values (:E, 'Main', 2)", {{"E", e}});
            Db::exec("Insert Into SectionMarkup_Lab (Estimate, Section, ID) Values (:E, 'Main', 2)", {{"E", e}});
        }
        for (const char *un : {"P1", "P2"})
            Db::exec("Insert Into Part (UN, Catalogue, ManDesc, Description, MatType, LabType) "
                     "Values (:UN, 'C', 'M', 'A part', 3, 3)",
                     {{"UN", un}});
    });
    // Rows of the fixture carry their own IDs; new ones come after them.
    for (const char *g : {"GEN_DEFAULT_MARKUP_MAT_ID", "GEN_DEFAULT_MARKUP_LAB_ID"})
        Db::exec(QStringLiteral("Alter Sequence %1 Restart With 10").arg(QLatin1String(g)));
    // Company is set here only so a later test can check that it survives a save.
    Db::exec("Update Defaults Set Auto_Estimate_No = 1, Estimate_No_Prefix = 'QX', NextEstimateNo = 1001, "
             "Company = 'Builders Ltd'");
}

void TestDataModuleDefaults::cleanupTestCase()
{
    m_conn.reset();
    m_db.reset();
}

// Reads straight from the database, bypassing the dataset.
QString TestDataModuleDefaults::descriptionOf(bool labour, int id)
{
    return Db::scalar(
               QStringLiteral("Select Description From %1 Where ID = :ID").arg(QLatin1String(markupTable(labour))),
               {{"ID", id}})
        .toString();
}

int TestDataModuleDefaults::rowCount(bool labour, int id)
{
    return Db::scalar(QStringLiteral("Select Count(*) From %1 Where ID = :ID").arg(QLatin1String(markupTable(labour))),
                      {{"ID", id}})
        .toInt();
}

void TestDataModuleDefaults::renameWarnsWhenEstimatesUseTheGroup_data()
{
    QTest::addColumn<bool>("labour");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("description");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("stored");

    // No answer is queued for rows that expect no question. An unchanged description is never
    // questioned, even for group 2.
    QTest::newRow("material used by 3 estimates, no") << false << 2 << "Trade Plus" << Answer::No << true << "Trade";
    QTest::newRow("material used by 3 estimates, yes")
        << false << 2 << "Trade Plus" << Answer::Yes << true << "Trade Plus";
    QTest::newRow("labour used by 3 estimates, no") << true << 2 << "Trade Plus" << Answer::No << true << "Trade";
    QTest::newRow("unused group renamed quietly")
        << false << 3 << "Retail Plus" << Answer::No << false << "Retail Plus";
    QTest::newRow("same description, no question") << true << 2 << "Trade" << Answer::No << false << "Trade";
}

void TestDataModuleDefaults::renameWarnsWhenEstimatesUseTheGroup()
{
    QFETCH(bool, labour);
    QFETCH(int, id);
    QFETCH(QString, description);
    QFETCH(Answer, answer);
    QFETCH(bool, asked);
    QFETCH(QString, stored);

    ScriptedPrompts prompts;
    if (asked)
        prompts.answer(answer);
    TDataModuleDefaults dm;
    Dataset &ds = markups(dm, labour);
    QVERIFY(ds.locate("ID", id));
    ds.edit();
    QCOMPARE(dm.PreEditDesc, descriptionOf(labour, id));
    ds.setValue("DESCRIPTION", description);
    // The uplift changes too, so answering No must undo more than the description.
    ds.setValue("UPLIFT", "12.5");
    const bool posted = ds.post();

    if (asked) {
        QCOMPARE(prompts.messages(),
                 QStringList{QStringLiteral("There are 3 Estimates using this default. ") + kRenameTail});
        QCOMPARE(prompts.shown.first().kind, Prompts::Kind::Warning);
    } else {
        QVERIFY(prompts.shown.isEmpty());
    }
    // post succeeds only when the new description ends up stored. For example, No leaves Trade
    // against Trade Plus and post returns false, while an unchanged Trade returns true.
    QCOMPARE(posted, stored == description);
    // Even a refused rename leaves the dataset in Browse, not in Edit.
    QCOMPARE(ds.state(), Dataset::State::Browse);
    QCOMPARE(descriptionOf(labour, id), stored);
    // No puts the row back as it was, in the dataset as in the database.
    QVERIFY(ds.locate("ID", id));
    QCOMPARE(ds.asString("DESCRIPTION"), stored);
    QVERIFY(!ds.hasCachedChanges());
}

void TestDataModuleDefaults::deleteGuards_data()
{
    QTest::addColumn<bool>("labour");
    QTest::addColumn<int>("id");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("message"); // empty: none
    QTest::addColumn<bool>("deleted");

    // Group 1 can never be deleted, whatever the answer. Group 2 is used only by estimates and
    // goes without a question. The part-count wording differs: material says "record" and labour
    // says "default".
    QTest::newRow("material group 1") << false << 1 << Answer::Yes << "Can not delete this record" << false;
    QTest::newRow("labour group 1") << true << 1 << Answer::Yes << "Can not delete this record" << false;
    QTest::newRow("labour group no part uses") << true << 2 << Answer::No << "" << true;
    QTest::newRow("material group parts use, no")
        << false << 3 << Answer::No
        << QStringLiteral("There are 2 Parts in the database using this record. ") + kDeleteTail << false;
    QTest::newRow("labour group parts use, yes")
        << true << 3 << Answer::Yes
        << QStringLiteral("There are 2 Parts in the database using this default. ") + kDeleteTail << true;
}

void TestDataModuleDefaults::deleteGuards()
{
    QFETCH(bool, labour);
    QFETCH(int, id);
    QFETCH(Answer, answer);
    QFETCH(QString, message);
    QFETCH(bool, deleted);

    ScriptedPrompts prompts;
    prompts.answer(answer);
    TDataModuleDefaults dm;
    Dataset &ds = markups(dm, labour);
    QVERIFY(ds.locate("ID", id));
    ds.edit();
    // An edit is made before the delete to show that it is discarded rather than written.
    ds.setValue("DESCRIPTION", "changed before the delete");
    ds.deleteRecord();

    QCOMPARE(prompts.messages(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(rowCount(labour, id), deleted ? 0 : 1);
    QCOMPARE(ds.locate("ID", id), !deleted);
    // The edit under way is dropped either way.
    QVERIFY(!ds.hasCachedChanges());
    if (!deleted)
        QCOMPARE(descriptionOf(labour, id), id == 1 ? QStringLiteral("Standard") : QStringLiteral("Retail"));
}

void TestDataModuleDefaults::postedRowsAreWrittenAndReRead()
{
    ScriptedPrompts prompts;
    {
        TDataModuleDefaults dm;
        dm.OpenDefaultLabour();
        Dataset &ds = dm.qryDefaultLabour;
        ds.append();
        ds.setValue("DESCRIPTION", "Night work");
        ds.setValue("UPLIFT", "12.5");
        ds.setValue("RATE", "30.25");
        QVERIFY(ds.post());
        QVERIFY(!ds.hasCachedChanges());
        // Re-read in description order, with the ID the database gave it.
        QVERIFY(ds.locate("DESCRIPTION", "Night work"));
        const int id = ds.asInt("ID");
        // The ID comes from the database sequence, after the fixture's IDs 1 to 3.
        QVERIFY(id > 3);
        QCOMPARE(Db::scalar("Select Rate From Default_Markup_Lab Where ID = :ID", {{"ID", id}}).toDouble(), 30.25);
        // The rate is shown with two decimals.
        QCOMPARE(ds.displayText("RATE"), QStringLiteral("30.25"));

        // An edit left unposted is written when the module goes.
        QVERIFY(ds.locate("ID", 3));
        ds.edit();
        ds.setValue("RATE", "7");
    }
    // The edit left unposted in the closed scope reached the database when the module was
    // destroyed.
    QCOMPARE(Db::scalar("Select Rate From Default_Markup_Lab Where ID = 3").toDouble(), 7.0);
    QVERIFY(prompts.shown.isEmpty());
}

void TestDataModuleDefaults::refusedChangeStaysPending()
{
    ScriptedPrompts prompts;
    TDataModuleDefaults dm;
    dm.OpenDefaultMaterial();
    Dataset &ds = dm.qryDefaultMaterial;
    QVERIFY(ds.locate("ID", 3));
    ds.edit();
    // 80 characters is more than the Description column takes, so the database refuses the write.
    ds.setValue("DESCRIPTION", QString(80, QLatin1Char('x'))); // longer than the column
    ds.post();
    QVERIFY2(prompts.shown.isEmpty(), "a refused write shows nothing");
    QVERIFY(!Db::inTransaction());
    QVERIFY2(ds.hasCachedChanges(), "the refused change is kept, not lost to a re-read");
    QCOMPARE(descriptionOf(false, 3), QStringLiteral("Retail"));
    // Drops the pending change so the module is destroyed with nothing left to write.
    ds.cancelUpdates();
}

void TestDataModuleDefaults::defaultsRowWrittenOnlyWhenChanged()
{
    ScriptedPrompts prompts;
    {
        TDataModuleDefaults dm;
        dm.OpenDefault();
        QCOMPARE(dm.qryDefault.asInt("NEXTESTIMATENO"), 1001);
        // The Defaults row's fields run from MCD first to TERMS last.
        QCOMPARE(dm.qryDefault.fieldNames().first(), QStringLiteral("MCD"));
        QCOMPARE(dm.qryDefault.fieldNames().last(), QStringLiteral("TERMS"));
        dm.qryDefault.edit();
        // Another seat hands out a number meanwhile; this one changes nothing.
        Db::exec("Update Defaults Set NextEstimateNo = 1002");
    }
    // Editing without changing anything wrote nothing, so another seat's 1002 survived.
    QCOMPARE(Db::scalar("Select NextEstimateNo From Defaults").toInt(), 1002);

    {
        TDataModuleDefaults dm;
        dm.OpenDefault();
        dm.qryDefault.edit();
        dm.qryDefault.setValue("ESTIMATE_NO_PREFIX", "JB");
        dm.qryDefault.setValue("AUTO_ESTIMATE_NO", 0);
        QVERIFY(dm.qryDefault.post());
        QVERIFY(!dm.qryDefault.hasCachedChanges());
    }
    QSqlQuery q = Db::exec("Select Estimate_No_Prefix, Auto_Estimate_No, NextEstimateNo, Company From Defaults");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("JB"));
    QCOMPARE(q.value(1).toInt(), 0);
    QCOMPARE(q.value(2).toInt(), 1002);
    // Fields the second module did not change, such as Company, keep their values.
    QCOMPARE(q.value(3).toString(), QStringLiteral("Builders Ltd"));
    // Posting updated the single Defaults row rather than inserting another.
    QCOMPARE(Db::scalar("Select Count(*) From Defaults").toInt(), 1);
    QVERIFY(prompts.shown.isEmpty());
}

QTEST_MAIN(TestDataModuleDefaults)
#include "tst_tdatamoduledefaults.moc"
