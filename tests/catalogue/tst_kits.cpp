/*
 * Exercises the assembly (kit) code against a test database: the KitTotals arithmetic,
 * CatalogueItemPicker picking parts and assemblies from the search datasets of TDataModuleData,
 * writing a part's cost or time back after a confirmation, storing a picked kit's component rows
 * into a plan, and the insert, delete and copy of assembly lines in TDataModuleAssembly. Every
 * test starts from the fixture built in init: parts A1 to A3, two assemblies and a fresh
 * TDataModuleData. ScriptedPrompts answers the code's questions from a script and records each
 * prompt shown, so tests check both the stored rows and the messages a user would see. Decimals
 * are compared as four-place strings.
 */
#include "CatalogueItemPicker.h"
#include "DataModuleConnection.h"
#include "Db.h"
#include "ScriptedPrompts.h"
#include "TDataModuleAssembly.h"
#include "TDataModuleData.h"
#include "TdmPlan.h"
#include "TestDatabase.h"
#include "TestEnv.h"

#include <QSignalSpy>
#include <QtTest>

// Assemblies: their totals, the take-off's list whose edits are never written, the database
// window's line operations, picking parts and assemblies for the take-off, writing a cost or
// time back, and the component rows a measured kit stores.
class TestKits : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls initTestCase once before all tests and cleanupTestCase once after them, init
    // and cleanup around every test function, and each slot ending in _data fills the rows that
    // its namesake then runs once per row.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void totals_data();
    void totals();

    void pickingTheExampleAssembly();
    void editedQuantityCountsUntilAnotherAssemblyIsCurrent();
    void pickingAPart();
    void descBeforeAPickIsRefused_data();
    void descBeforeAPickIsRefused();
    void useDbItemToggles();
    void saveCostAndTime_data();
    void saveCostAndTime();
    void laterSearchesDoNotChangeThePickedItem();
    void measuredKitStoresItsComponents();

    void insertLine_data();
    void insertLine();
    void duplicateLineIsRefused();
    void deleteAndCopy();

private:
    // The helpers write fixture rows with plain SQL, so the tests never depend on the code under
    // test to build their data.
    int addAssembly(const QString &name, const QString &uom);
    void addLine(int assId, const QString &un, const QString &qty, const QString &fit);
    void addPart(const QString &un, const QString &cat, const QString &net2, const QString &fit1,
                 const QString &tom = "Each");

    // The environment, database and connection live for the whole run, while m_data is rebuilt in
    // init so that no dataset state or cached edit leaks from one test into the next.
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TDataModuleConnection> m_conn;
    std::unique_ptr<TDataModuleData> m_data;
    int m_example = 0; // (QTY 2, FIT 0.5, NET2 3.10) and (QTY 0, FIT 9, NET2 9)
    // Id of "Other kit", which holds a single line: A3 with quantity 10 and fit 0.02.
    int m_other = 0;
};

void TestKits::initTestCase()
{
    // Fixes the default locale so any locale-dependent text is the same on every machine running
    // the tests.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    m_env = std::make_unique<TestEnv>();
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->connect(), qPrintable(m_db->errorString()));
    m_conn = std::make_unique<TDataModuleConnection>(false);
}

void TestKits::cleanupTestCase()
{
    // Released in the reverse order of creation.
    m_conn.reset();
    m_db.reset();
}

void TestKits::addPart(const QString &un, const QString &cat, const QString &net2, const QString &fit1,
                       const QString &tom)
{
    // MANDESC is always 'Specials', and DESCRIPTION is "Part " followed by the UN, so a picked
    // part's description reads e.g. "Specials PIPE Part A2" (MANDESC, CATALOGUE, DESCRIPTION).
    Db::exec("INSERT INTO PART (UN, MANUFACTURER, CATALOGUE, MANDESC, DESCRIPTION, NET2, FIT1, TOM, MAINTAINED) "
             "VALUES (:UN, 9000, :CAT, 'Specials', :D, :NET2, :FIT1, :TOM, 0)",
             {{"UN", un},
              {"CAT", cat},
              {"D", QStringLiteral("Part %1").arg(un)},
              {"NET2", Db::decimalParam(net2)},
              {"FIT1", Db::decimalParam(fit1)},
              {"TOM", tom}});
}

// Returns the new assembly's ID by looking it up by name, so the name must be unique among ASS
// rows for the right ID to come back.
int TestKits::addAssembly(const QString &name, const QString &uom)
{
    Db::exec("INSERT INTO ASS (NAME, UOM) VALUES (:N, :U)", {{"N", name}, {"U", uom}});
    return Db::scalar("SELECT ID FROM ASS WHERE NAME = :N", {{"N", name}}).toInt();
}

void TestKits::addLine(int assId, const QString &un, const QString &qty, const QString &fit)
{
    // Each line gets COM and MAINT 0 and AVAILABLE 1; the line's own FIT, not the part's FIT1, is
    // what the kit totals use.
    Db::exec("INSERT INTO ASSDETAIL (ASSID, UN, QTY, FIT, COM, MAINT, AVAILABLE) VALUES (:A, :UN, :Q, :F, 0, 0, 1)",
             {{"A", assId}, {"UN", un}, {"Q", Db::decimalParam(qty)}, {"F", Db::decimalParam(fit)}});
}

void TestKits::init()
{
    // Every table a test writes to is emptied before the fixture is rebuilt, so counts such as
    // "SELECT COUNT(*)" and "MAX(ID)" see only this test's rows.
    for (const char *t :
         {"PlanAss", "PlanItem", "PlanItemGroup", "PlanSection", "Plans", "PlanHeader", "ASSDETAIL", "ASS", "PART"})
        Db::exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    addPart("A1", "BOX", "3.10", "0.25", "Each");
    addPart("A2", "PIPE", "9", "1", "Metre");
    addPart("A3", "CLIP", "0.05", "0.1", "Pack");
    m_example = addAssembly("Example kit", "Metre");
    addLine(m_example, "A1", "2", "0.5");
    // A quantity of 0 keeps A2 in the kit without adding to its totals: time 2 x 0.5 = 1, cost 2 x
    // 3.10 = 6.20.
    addLine(m_example, "A2", "0", "9");
    m_other = addAssembly("Other kit", "Each");
    addLine(m_other, "A3", "10", "0.02");
    // Created after the rows are in place, so its datasets are opened against the fresh fixture.
    m_data = std::make_unique<TDataModuleData>(m_env->path("iSettings.ini"));
}

void TestKits::cleanup()
{
    // Dropping the module discards any cached, unposted edits a test left in its datasets.
    m_data.reset();
}

void TestKits::totals_data()
{
    // Each line gives one kit line as space-separated text; a "-" in the price place means the
    // part has no price at all.
    QTest::addColumn<QStringList>("lines"); // "qty fit net2"
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("cost");
    QTest::newRow("example") << QStringList{"2 0.5 3.10", "0 9 9"} << "1.0000"
                             << "6.2000";
    // The -1 line would add -5 to both totals; it is skipped, leaving only 1 x 1 = 1.
    QTest::newRow("negative quantities are skipped") << QStringList{"-1 5 5", "1 1 1"} << "1.0000"
                                                     << "1.0000";
    QTest::newRow("all quantities 0") << QStringList{"0 1 1", "0 2 2"} << "0.0000"
                                      << "0.0000";
    // Each line contributes 0.5 x 0.0001 = 0.00005; rounding each to even would give 0 + 0, but
    // the exact sum 0.0001 is rounded once and stays 0.0001.
    QTest::newRow("exact sum rounded once, half to even")
        << QStringList{"0.5 0.0001 0.0001", "0.5 0.0001 0.0001"} << "0.0001"
        << "0.0001";
    // Time 0.5 x 0.0001 = 0.00005 rounds to 0.0000; cost 0.5 x 0.0005 = 0.00025 rounds to 0.0002,
    // both towards the even last digit.
    QTest::newRow("a half goes down to the even digit") << QStringList{"0.5 0.0001 0.0005"} << "0.0000"
                                                        << "0.0002";
    // Time 1.5 x 0.0001 = 0.00015 rounds up to 0.0002; cost 1.5 x 0.0003 = 0.00045 rounds down to
    // 0.0004.
    QTest::newRow("a half goes up to the even digit") << QStringList{"1.5 0.0001 0.0003"} << "0.0002"
                                                      << "0.0004";
    // Time still counts (3 x 0.5 = 1.5) even though the cost has no price to multiply.
    QTest::newRow("missing price counts as 0") << QStringList{"3 0.5 -"} << "1.5000"
                                               << "0.0000";
}

void TestKits::totals()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, time);
    QFETCH(QString, cost);
    QList<TKitLine> kit;
    QHash<QString, Decimal> prices;
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList f = lines[i].split(' ');
        // Names are made up per line, U0, U1 and so on, so each line gets its own price entry.
        const QString un = QStringLiteral("U%1").arg(i);
        kit.append({1, un, Decimal::fromString(f[0]), Decimal::fromString(f[1])});
        if (f[2] != "-")
            prices.insert(un, Decimal::fromString(f[2]));
    }
    // QHash::value returns a default-constructed Decimal for an absent key, which the
    // missing-price row expects to count as 0.
    const TKitTotals t = KitTotals(kit, [&](const QString &un) { return prices.value(un); });
    QCOMPARE(t.Time.toString(), time);
    QCOMPARE(t.Cost.toString(), cost);
}

void TestKits::pickingTheExampleAssembly()
{
    ScriptedPrompts prompts;
    CatalogueItemPicker picker(*m_data);
    QSignalSpy picked(&picker, &CatalogueItemPicker::picked);
    // "exa" matches only "Example kit", so the search leaves exactly that assembly current for the
    // pick.
    m_data->doAssemblySearch("exa");
    QCOMPARE(m_data->qryAss.recordCount(), 1);
    QVERIFY(picker.pickAssembly());
    QCOMPARE(picked.count(), 1);
    QCOMPARE(picker.selectedGrid(), TSelectedGrid::Assembly);
    // Totals come from the assembly's lines: time 2 x 0.5 + 0 x 9 = 1, cost 2 x 3.10 + 0 x 9 =
    // 6.20.
    QCOMPARE(picker.time().toString(), QStringLiteral("1.0000"));
    QCOMPARE(picker.cost().toString(), QStringLiteral("6.2000"));
    QCOMPARE(picker.desc(), QStringLiteral("Example kit"));
    QCOMPARE(picker.uom(), QStringLiteral("Metre"));
    // With an assembly picked, cost, time and unit are all locked, since they are derived from the
    // lines.
    QVERIFY(!picker.costEnabled() && !picker.timeEnabled() && !picker.uomEnabled());
    QVERIFY(!picker.saveCostEnabled());
    // Save Cost has nothing to save: no question, no write.
    picker.setCost(Decimal::fromInt(99));
    picker.SaveCost();
    picker.SaveTime();
    QVERIFY(prompts.shown.isEmpty());
    // A1's stored price is still its fixture value, so setting a cost of 99 changed nothing in the
    // database.
    QCOMPARE(Decimal::fromVariant(Db::scalar("SELECT NET2 FROM PART WHERE UN = 'A1'")).toString(),
             QStringLiteral("3.1000"));
    // The item source records which grid the pick came from and, for an assembly, its ID, which
    // itemAttributes turns into the Kit flag and KitID.
    const TItemSource s = picker.itemSource();
    QCOMPARE(s.grid, TSelectedGrid::Assembly);
    QCOMPARE(s.assemblyID, m_example);
    const TItemAttributes a = itemAttributes(s, 0, 7);
    QCOMPARE(a.Kit, 1);
    QCOMPARE(a.KitID, m_example);
    QCOMPARE(a.Description, QStringLiteral("Example kit"));
}

void TestKits::editedQuantityCountsUntilAnotherAssemblyIsCurrent()
{
    CatalogueItemPicker picker(*m_data);
    m_data->doAssemblySearch("");
    // Locating the assembly makes its lines the current contents of qryAssDetail.
    QVERIFY(m_data->qryAss.locate("ID", m_example));
    Dataset &d = m_data->qryAssDetail;
    QVERIFY(d.locate("UN", "A1"));
    d.edit();
    d.setValue("QTY", "3");
    QVERIFY(d.post());
    QVERIFY(d.locate("UN", "A2"));
    d.edit();
    d.setValue("FIT", "0.1");
    d.setValue("QTY", "1");
    QVERIFY(d.post());
    // Posted in memory only.
    QVERIFY(d.hasCachedChanges());
    QVERIFY(picker.pickAssembly());
    // The pick reads the cached, edited lines rather than the stored ones.
    QCOMPARE(picker.time().toString(), QStringLiteral("1.6000"));  // 3 x 0.5 + 1 x 0.1
    QCOMPARE(picker.cost().toString(), QStringLiteral("18.3000")); // 3 x 3.10 + 1 x 9
    // The stored quantity of A1 is still the fixture's 2.
    QCOMPARE(Decimal::fromVariant(Db::scalar("SELECT QTY FROM ASSDETAIL WHERE UN = 'A1'")).toString(),
             QStringLiteral("2.0000"));
    // The same assembly again (a new search) keeps the edits.
    m_data->doAssemblySearch("Ex");
    QVERIFY(picker.pickAssembly());
    QCOMPARE(picker.time().toString(), QStringLiteral("1.6000"));
    // Another assembly becomes current: the edits are dropped, never written.
    m_data->doAssemblySearch("");
    QVERIFY(m_data->qryAss.locate("ID", m_other));
    // The detail dataset now holds Other kit's single line.
    QCOMPARE(d.recordCount(), 1);
    QVERIFY(m_data->qryAss.locate("ID", m_example));
    // Coming back to the example assembly reloads its lines from the database, so the earlier
    // edits are gone.
    QVERIFY(!d.hasCachedChanges());
    QVERIFY(d.locate("UN", "A1"));
    QCOMPARE(d.asDecimal("QTY").toString(), QStringLiteral("2.0000"));
    QVERIFY(picker.pickAssembly());
    QCOMPARE(picker.time().toString(), QStringLiteral("1.0000"));
    QCOMPARE(picker.cost().toString(), QStringLiteral("6.2000"));
    // No row anywhere carries the edited values, confirming the edits never reached the table.
    QCOMPARE(Db::scalar("SELECT COUNT(*) FROM ASSDETAIL WHERE QTY = 3 OR FIT = 0.1").toInt(), 0);
}

void TestKits::pickingAPart()
{
    CatalogueItemPicker picker(*m_data);
    // A locked assembly first: the part pick frees the fields again.
    m_data->doAssemblySearch("");
    QVERIFY(picker.pickAssembly());
    // The first argument matches the catalogue column, so "PIPE" finds A2 alone.
    m_data->doPartSearchfm("PIPE", "", "", "", "", "", "", true, true, false, false, false);
    QVERIFY(picker.pickPart());
    QCOMPARE(picker.selectedGrid(), TSelectedGrid::Part);
    QCOMPARE(picker.desc(), QStringLiteral("Specials PIPE Part A2"));
    // A part's cost and time come straight from NET2 and FIT1, and its unit from TOM.
    QCOMPARE(picker.cost().toString(), QStringLiteral("9.0000"));
    QCOMPARE(picker.time().toString(), QStringLiteral("1.0000"));
    QCOMPARE(picker.uom(), QStringLiteral("Metre"));
    // After an assembly pick had locked the fields, picking a part unlocks them all and allows
    // saving a cost.
    QVERIFY(picker.timeEnabled() && picker.costEnabled() && picker.uomEnabled() && picker.saveCostEnabled());
    const TItemAttributes a = itemAttributes(picker.itemSource(), 3, 9);
    QCOMPARE(a.UN, QStringLiteral("A2"));
    QCOMPARE(a.Kit, 0);
    // An empty result has nothing to pick: the earlier pick stands.
    m_data->doPartSearchfm("NOTHING", "", "", "", "", "", "", true, true, false, false, false);
    QVERIFY(!picker.pickPart());
    // A failed pick leaves the previous part selected.
    QCOMPARE(picker.partUN(), QStringLiteral("A2"));
}

void TestKits::descBeforeAPickIsRefused_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("other text") << "Brick" << false;
    // Only an exact match with the placeholder text is accepted; one missing letter is already
    // refused.
    QTest::newRow("one letter removed") << "No database item selecte" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("the same text") << "No database item selected" << true;
}

void TestKits::descBeforeAPickIsRefused()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    ScriptedPrompts prompts;
    CatalogueItemPicker picker(*m_data);
    QCOMPARE(picker.editDesc(typed), accepted);
    // Whether or not the text is accepted, the description keeps showing the placeholder.
    QCOMPARE(picker.desc(), CatalogueItemPicker::kNoItemSelected);
    QCOMPARE(prompts.messages(),
             accepted ? QStringList{} : QStringList{"Unable to edit a database item that has not been selected yet!"});
    // After a pick the text is the user's.
    m_data->doPartSearchfm("BOX", "", "", "", "", "", "", true, true, false, false, false);
    QVERIFY(picker.pickPart());
    QVERIFY(picker.editDesc(typed));
    // An empty edit falls back to the part's database description, while any other text replaces
    // it.
    QCOMPARE(itemAttributes(picker.itemSource(), 0, 1).Description,
             typed.isEmpty() ? QStringLiteral("Specials BOX Part A1") : typed);
    // Without Use db Item the text is free too.
    CatalogueItemPicker free(*m_data);
    free.setUseDbItem(false);
    QVERIFY(free.editDesc(typed));
}

void TestKits::useDbItemToggles()
{
    CatalogueItemPicker picker(*m_data);
    m_data->doAssemblySearch("");
    QVERIFY(picker.pickAssembly());
    picker.setUseDbItem(false);
    QVERIFY(!picker.useDbItem());
    // Turning Use db Item off clears the description and zeroes time and cost, so the user starts
    // from blank, editable fields.
    QCOMPARE(picker.desc(), QString());
    QVERIFY(picker.time().isZero() && picker.cost().isZero());
    QVERIFY(picker.costEnabled() && picker.timeEnabled() && picker.uomEnabled());
    // With Use db Item off the item is no longer a kit.
    QCOMPARE(itemAttributes(picker.itemSource(), 1, 4).Kit, 0);
    picker.setCost(Decimal::fromInt(2));
    picker.setUseDbItem(true);
    QCOMPARE(picker.desc(), CatalogueItemPicker::kNoItemSelected);
    // The item ended with the box cleared: nothing is picked now.
    QCOMPARE(picker.selectedGrid(), TSelectedGrid::NoGridSelected);
    const TItemAttributes a = itemAttributes(picker.itemSource(), 3, 4);
    QCOMPARE(a.Kit, 0);
    QCOMPARE(a.Description, QStringLiteral("Count_Item_4"));
    // The cost typed while Use db Item was off survives switching it back on.
    QCOMPARE(picker.cost().toString(), QStringLiteral("2.0000"));
}

void TestKits::saveCostAndTime_data()
{
    QTest::addColumn<bool>("cost");
    QTest::addColumn<bool>("useDbItem");
    // A row with -1 scripts no answer, so any question shown would be recorded as unexpected.
    QTest::addColumn<int>("answer"); // Prompts::Answer; -1: no question expected
    QTest::addColumn<QString>("net2");
    QTest::addColumn<QString>("fit1");
    // Yes writes the typed cost 4.5 into NET2; every row leaves the field not being saved (here
    // FIT1 0.25) unchanged.
    QTest::newRow("cost, yes") << true << true << int(Prompts::Answer::Yes) << "4.5000"
                               << "0.2500";
    QTest::newRow("cost, no") << true << true << int(Prompts::Answer::No) << "3.1000"
                              << "0.2500";
    QTest::newRow("cost without Use db Item") << true << false << -1 << "3.1000"
                                              << "0.2500";
    // Yes writes the typed time 0.75 into FIT1 while NET2 keeps 3.10.
    QTest::newRow("time, yes") << false << true << int(Prompts::Answer::Yes) << "3.1000"
                               << "0.7500";
    QTest::newRow("time, no") << false << true << int(Prompts::Answer::No) << "3.1000"
                              << "0.2500";
    QTest::newRow("time without Use db Item") << false << false << -1 << "3.1000"
                                              << "0.2500";
}

void TestKits::saveCostAndTime()
{
    QFETCH(bool, cost);
    QFETCH(bool, useDbItem);
    QFETCH(int, answer);
    QFETCH(QString, net2);
    QFETCH(QString, fit1);
    ScriptedPrompts prompts;
    if (answer >= 0)
        prompts.answer(Prompts::Answer(answer));
    CatalogueItemPicker picker(*m_data);
    m_data->doPartSearchfm("BOX", "", "", "", "", "", "", true, true, false, false, false);
    QVERIFY(picker.pickPart());
    if (!useDbItem)
        picker.setUseDbItem(false);
    picker.setCost(Decimal::fromString("4.5"));
    picker.setTime(Decimal::fromString("0.75"));
    // Only one of the two is saved per row, so each row checks a single question.
    cost ? picker.SaveCost() : picker.SaveTime();
    QCOMPARE(prompts.messages(), answer < 0
                                     ? QStringList{}
                                     : QStringList{cost ? "Edit the default Cost for this item in the Database?"
                                                        : "Edit the default Time for this item in the Database?"});
    if (answer >= 0)
        QCOMPARE(prompts.shown.first().kind, Prompts::Kind::Confirmation);
    QCOMPARE(Decimal::fromVariant(Db::scalar("SELECT NET2 FROM PART WHERE UN = 'A1'")).toString(), net2);
    QCOMPARE(Decimal::fromVariant(Db::scalar("SELECT FIT1 FROM PART WHERE UN = 'A1'")).toString(), fit1);
    // The grid shows what is stored.
    QCOMPARE(m_data->qryPart.asDecimal("NET2").toString(), net2);
    // No prompt appeared that the script did not answer.
    QVERIFY(prompts.unexpected.isEmpty());
}

void TestKits::laterSearchesDoNotChangeThePickedItem()
{
    ScriptedPrompts prompts;
    prompts.answer(Prompts::Answer::Yes);
    CatalogueItemPicker picker(*m_data);
    m_data->doPartSearchfm("BOX", "", "", "", "", "", "", true, true, false, false, false);
    // The picker keeps its own record of the picked part.
    QVERIFY(picker.pickPart());
    // The user searches on; the grid's current part is another one now.
    m_data->doPartSearchfm("CLIP", "", "", "", "", "", "", true, true, false, false, false);
    QCOMPARE(m_data->qryPart.asString("UN"), QStringLiteral("A3"));
    // The grid now shows A3, but the pick still refers to A1.
    QCOMPARE(itemAttributes(picker.itemSource(), 0, 1).UN, QStringLiteral("A1"));
    picker.setCost(Decimal::fromString("5"));
    // The scripted Yes confirms the save, which goes to the picked part A1 and not to A3, the part
    // the grid currently shows.
    picker.SaveCost();
    QCOMPARE(Decimal::fromVariant(Db::scalar("SELECT NET2 FROM PART WHERE UN = 'A1'")).toString(),
             QStringLiteral("5.0000"));
    QCOMPARE(Decimal::fromVariant(Db::scalar("SELECT NET2 FROM PART WHERE UN = 'A3'")).toString(),
             QStringLiteral("0.0500"));
}

void TestKits::measuredKitStoresItsComponents()
{
    Db::exec("INSERT INTO PlanHeader (Project, Client) VALUES ('P1', 'Client')");
    Db::exec("INSERT INTO Plans (Project, Description, SectionID) VALUES ('P1', 'Plan', 0)");
    // The plan just inserted has the highest ID, since init emptied the Plans table.
    const int planId = Db::scalar("SELECT MAX(ID) FROM Plans").toInt();
    // A line of quantity 0 stores nothing; a negative one does (only 0 is left out).
    addLine(m_other, "A1", "0", "1");
    addLine(m_other, "A2", "-1", "0.5");

    TdmPlan plan;
    plan.SelectHeader("P1");
    plan.FPlanID = planId;
    plan.FPlanSectionID = 0;
    // Loads the plan's assembly rows for this project, plan and section before the kit is stored.
    plan.SelectPlanAss("P1", planId, 0);

    CatalogueItemPicker picker(*m_data);
    m_data->doAssemblySearch("");
    QVERIFY(m_data->qryAss.locate("ID", m_other));
    QVERIFY(m_data->qryAssDetail.locate("UN", "A3"));
    m_data->qryAssDetail.edit();
    m_data->qryAssDetail.setValue("QTY", "12");
    // The cached quantity of 12 is what the stored rows must show, although the table still holds
    // 10.
    QVERIFY(m_data->qryAssDetail.post());
    QVERIFY(picker.pickAssembly());
    // The grid moves on to another assembly after the pick: the picked kit is what is stored.
    QVERIFY(m_data->qryAss.locate("ID", m_example));

    // With nothing else to tell kit from part, the Kit flag and KitID from itemAttributes decide
    // what gets stored.
    const TItemAttributes a = itemAttributes(picker.itemSource(), 1, 41);
    const int stored = Db::writeStep(
        [&] { return picker.StoreKitComponents(plan, a.Kit, a.KitID, 41, 3, Decimal::fromString("2.5")); });
    // Three lines are on Other kit, but A1 has quantity 0 and is left out, leaving A2 (-1) and A3
    // (12).
    QCOMPARE(stored, 2);
    QSqlQuery q = Db::exec("SELECT ITEMID, OBJID, KITID, UN, QTY, FIT, UOM, PLANQTY FROM PlanAss ORDER BY UN");
    QStringList rows;
    while (q.next())
        rows << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                    .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                         Decimal::fromVariant(q.value(4)).toString(), Decimal::fromVariant(q.value(5)).toString(),
                         q.value(6).toString(), Decimal::fromVariant(q.value(7)).toString());
    // Each row carries the item and object numbers passed in, the kit's ID, the line's quantity
    // and fit, the part's unit (TOM) and the plan quantity 2.5.
    QCOMPARE(rows, (QStringList{QStringLiteral("41 3 %1 A2 -1.0000 0.5000 Metre 2.5000").arg(m_other),
                                QStringLiteral("41 3 %1 A3 12.0000 0.0200 Pack 2.5000").arg(m_other)}));
    // No kit, no rows; a kit that was not picked is stored as the database has it.
    QCOMPARE(picker.StoreKitComponents(plan, 0, m_other, 42, 0, Decimal::fromInt(1)), 0);
    QCOMPARE(Db::writeStep([&] { return picker.StoreKitComponents(plan, 1, m_example, 43, 0, Decimal::fromInt(1)); }),
             1);
    // The example kit is read from the database: A1 is stored and A2, with quantity 0, is skipped.
    QCOMPARE(Db::scalar("SELECT UN FROM PlanAss WHERE ITEMID = 43").toString(), QStringLiteral("A1"));
}

void TestKits::insertLine_data()
{
    // The scripted reply to the quantity prompt; a null variant scripts a cancel.
    QTest::addColumn<QVariant>("answer"); // null: cancelled
    QTest::addColumn<QString>("qty");
    QTest::newRow("number") << QVariant("2.5") << "2.5000";
    // Text that is not a number and a cancel both give a quantity of 1.
    QTest::newRow("no number") << QVariant("abc") << "1.0000";
    QTest::newRow("cancelled") << QVariant() << "1.0000";
}

void TestKits::insertLine()
{
    QFETCH(QVariant, answer);
    QFETCH(QString, qty);
    ScriptedPrompts prompts;
    prompts.input(answer.isNull() ? std::optional<QString>() : std::optional<QString>(answer.toString()));
    TDataModuleAssembly kits(m_env->path("iSettings.ini"));
    // The search matched "Other kit" even though the case differs.
    kits.SelectAssemblies("other");
    // The three numbers become the new line's FIT, COM and MAINT, as the checks below show.
    kits.InsertAssemblyItem("A1", 0.25, 0.5, 0.75);
    QCOMPARE(prompts.shown.size(), 1);
    QCOMPARE(prompts.shown.first().caption, QStringLiteral("Quantity"));
    QCOMPARE(prompts.shown.first().text, QStringLiteral("Enter Item Quantity"));
    QSqlQuery q = Db::exec("SELECT QTY, FIT, COM, MAINT, AVAILABLE FROM ASSDETAIL WHERE ASSID = :A AND UN = 'A1'",
                           {{"A", m_other}});
    QVERIFY(q.next());
    QCOMPARE(Decimal::fromVariant(q.value(0)).toString(), qty);
    QCOMPARE(Decimal::fromVariant(q.value(1)).toString(), QStringLiteral("0.2500"));
    QCOMPARE(Decimal::fromVariant(q.value(2)).toString(), QStringLiteral("0.5000"));
    QCOMPARE(Decimal::fromVariant(q.value(3)).toString(), QStringLiteral("0.7500"));
    // New lines are always marked available.
    QCOMPARE(q.value(4).toInt(), 1);
    QCOMPARE(kits.qryAssDetail.recordCount(), 2);
    // On the last line.
    QCOMPARE(kits.qryAssDetail.recNo(), 1);
}

void TestKits::duplicateLineIsRefused()
{
    ScriptedPrompts prompts;
    prompts.input(QStringLiteral("4"));
    TDataModuleAssembly kits(m_env->path("iSettings.ini"));
    kits.SelectAssemblies("Other");
    // A3 is already on Other kit, so the insert fails with DbError after showing the user a
    // message.
    QVERIFY_THROWS_EXCEPTION(DbError, kits.InsertAssemblyItem("A3", 0, 0, 0));
    QCOMPARE(prompts.messages(), QStringList{"Unable to Insert selected Item to this assembly"});
    QCOMPARE(Db::scalar("SELECT COUNT(*) FROM ASSDETAIL WHERE ASSID = :A", {{"A", m_other}}).toInt(), 1);
    QCOMPARE(
        Decimal::fromVariant(Db::scalar("SELECT QTY FROM ASSDETAIL WHERE ASSID = :A", {{"A", m_other}})).toString(),
        QStringLiteral("10.0000"));
    // The failed insert leaves no transaction open.
    QVERIFY(!Db::inTransaction());
}

void TestKits::deleteAndCopy()
{
    ScriptedPrompts prompts;
    TDataModuleAssembly kits(m_env->path("iSettings.ini"));
    kits.SelectAssemblies("");
    QVERIFY(kits.qryAss.locate("ID", m_example));
    QCOMPARE(kits.qryAssDetail.recordCount(), 2);
    // A copy is refused when the new name is already taken or empty.
    QVERIFY(kits.SPCOPYASSEMBLY(m_example, "Example copy"));
    QVERIFY(!kits.SPCOPYASSEMBLY(m_example, "Other kit")); // the name is taken
    QVERIFY(!kits.SPCOPYASSEMBLY(m_example, ""));
    QVERIFY(!Db::inTransaction());
    const int copy = Db::scalar("SELECT ID FROM ASS WHERE NAME = 'Example copy'").toInt();
    QCOMPARE(Db::scalar("SELECT COUNT(*) FROM ASSDETAIL WHERE ASSID = :A", {{"A", copy}}).toInt(), 2);
    // The copy takes both lines and the unit of its source.
    QCOMPARE(Db::scalar("SELECT UOM FROM ASS WHERE ID = :A", {{"A", copy}}).toString(), QStringLiteral("Metre"));

    QVERIFY(kits.qryAssDetail.locate("UN", "A2"));
    kits.DeleteAssemblyItem();
    kits.RefreshAssemblyDetail();
    QCOMPARE(kits.qryAssDetail.recordCount(), 1);
    QCOMPARE(kits.qryAssDetail.asString("UN"), QStringLiteral("A1"));
    // Deleting a line of the original leaves the copy's lines untouched.
    QCOMPARE(Db::scalar("SELECT COUNT(*) FROM ASSDETAIL WHERE ASSID = :A", {{"A", copy}}).toInt(), 2);
    // A line whose part has gone is neither listed nor counted.
    Db::exec("DELETE FROM PART WHERE UN = 'A1'");
    kits.RefreshAssemblyDetail();
    // The remaining A1 line refers to a deleted part, so the list is empty.
    QCOMPARE(kits.qryAssDetail.recordCount(), 0);
    m_data->doAssemblySearch("Example copy");
    CatalogueItemPicker picker(*m_data);
    QVERIFY(picker.pickAssembly());
    // The copy still has A1 (quantity 2) and A2 (quantity 0); A1 is dropped with its part, so only
    // A2 is counted and the cost is 0 x 9 = 0.
    QCOMPARE(picker.cost().toString(), QStringLiteral("0.0000"));
    QCOMPARE(picker.assemblyLines().size(), 1);
    QVERIFY(prompts.shown.isEmpty());
}

// Runs the tests without a GUI application object, so no window system is needed.
QTEST_GUILESS_MAIN(TestKits)
#include "tst_kits.moc"
