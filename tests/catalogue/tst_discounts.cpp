/*
 * Runs the discount data module against a real database built afresh for each test: init opens a
 * supervisor session, builds the fixture data, installs scripted prompts and opens the module, and
 * cleanup tears them down in reverse. Tests change discounts in the values list, run the module's
 * statement builders or its sweep, then compare table snapshots keyed by primary columns taken
 * before and after. Every test also fails in cleanup if the module showed a prompt the script did
 * not expect. The same executable doubles as the child process of killedSweepLeavesNothing when an
 * environment variable names a database path.
 */
#include "DataModuleConnection.h"
#include "Db.h"
#include "DiscountFixture.h"
#include "FbClient.h"
#include "ScriptedPrompts.h"
#include "TdmDiscount.h"
#include "TestDatabase.h"
#include "TestEnv.h"

#include <QDate>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

using namespace DiscountFixture;
using Discounts = QMap<QString, QString>;

// The discount tools on a real database: the values list, the parameters of a row, the
// statements of a step, the sweep of "Update Database" with its two passes, its permission,
// failures and one transaction, and the exchange file.
class TestDiscounts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void valuesListHasEachRangeOnce();
    void rowParameters_data();
    void rowParameters();
    void statementLinesFollowTheParameters_data();
    void statementLinesFollowTheParameters();
    void noManufacturerRunsNothing_data();
    void noManufacturerRunsNothing();
    void priceChangeKeepsItsDecimals();

    void sweep_data();
    void sweep();
    void updateManufacturersWritesTheirRecords();
    void estimatorChangesNothing();
    void failingPartsStatementTakesBackTheWholeSweep();
    void failingSubRangeStatementIsReportedAndTheSweepGoesOn();
    void killedSweepLeavesNothing();

    void exportWritesTheFile_data();
    void exportWritesTheFile();
    void exportRefusedFile();
    void importMatchesQuotedFieldsAndWritesNothing();
    void exportThenImportRoundTripsEveryRow();

private:
    void connectAs(const QString &user, const QString &role);
    // Statements only the database owner may run; the session is the supervisor's again afterwards.
    void ddl(const QStringList &statements);
    void setDiscount(const QString &description, const QString &range, const QString &disc);
    QList<QPair<QString, QString>> valueRows();

    // Made once in initTestCase and kept for the whole run; the other four members are made in
    // init and reset in cleanup for each test.
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TDataModuleConnection> m_conn;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<TdmDiscount> m_dm;
};

void TestDiscounts::initTestCase()
{
    // The environment outlives every per-test database and supplies the folder that the export and
    // import tests write their files into.
    m_env = std::make_unique<TestEnv>();
}

void TestDiscounts::init()
{
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->isValid(), qPrintable(m_db->errorString()));
    // The fixture data written by build() goes through this supervisor session, so the connection
    // must be open before it.
    connectAs("NONAME", "SUPERVISOR");
    build();
    // The prompts are created before the module so every dialog the module shows during the test
    // is captured and checked in cleanup.
    m_prompts = std::make_unique<ScriptedPrompts>();
    m_dm = std::make_unique<TdmDiscount>();
    m_dm->OpenAll();
}

void TestDiscounts::cleanup()
{
    // Resets run in the reverse order of init: the module first, then the prompts, then the
    // connection wrapper, and the database last.
    m_dm.reset();
    // If init stopped early, m_prompts is still null and the check is skipped rather than
    // dereferencing it.
    if (m_prompts)
        QVERIFY2(m_prompts->unexpected.isEmpty(), qPrintable(m_prompts->unexpected.join('|')));
    m_prompts.reset();
    m_conn.reset();
    m_db.reset();
}

void TestDiscounts::connectAs(const QString &user, const QString &role)
{
    // The old connection wrapper goes before the database logs out, and a new one is made only
    // after the new login succeeds; a failed QVERIFY2 returns from this helper only, leaving
    // m_conn empty.
    m_conn.reset();
    m_db->disconnect();
    QVERIFY2(m_db->connect(user, role), qPrintable(m_db->errorString()));
    m_conn = std::make_unique<TDataModuleConnection>(false);
}

void TestDiscounts::ddl(const QStringList &statements)
{
    // The module is closed before the owner session replaces the supervisor one and reopened
    // afterwards, so callers always get a fresh module on the supervisor session.
    m_dm.reset();
    connectAs("SYSDBA", QString());
    for (const QString &st : statements)
        Db::exec(st);
    connectAs("NONAME", "SUPERVISOR");
    m_dm = std::make_unique<TdmDiscount>();
    m_dm->OpenAll();
}

void TestDiscounts::setDiscount(const QString &description, const QString &range, const QString &disc)
{
    // The row is found by both manufacturer description and range; on failure the message names
    // the pair that was missing.
    Dataset &v = m_dm->qryValues;
    QVERIFY2(v.locate(QStringList{"DESCRIPTION", "RANGE"}, QVariantList{description, range}),
             qPrintable(description + "/" + range));
    v.edit();
    v.setValue("DISC", disc);
    // The edit counts only once it is posted; a failed post fails the test here.
    QVERIFY(v.post());
}

QList<QPair<QString, QString>> TestDiscounts::valueRows()
{
    QList<QPair<QString, QString>> rows;
    Dataset &v = m_dm->qryValues;
    // setRecNo returns false past the last row, which ends the walk over the list.
    for (int r = 0; v.setRecNo(r); ++r)
        rows.append({v.asString("DESCRIPTION"), v.asString("RANGE")});
    return rows;
}

void TestDiscounts::valuesListHasEachRangeOnce()
{
    // Beta's "Gold" comes twice from the statement (two sub-codes); Gamma is not selected.
    const QList<QPair<QString, QString>> expected = {
        {"Alpha", "Cable"}, {"Alpha", "Miscellaneous"}, {"Alpha", "Tray"}, {"Beta", "Gold"},
        {"Beta", "Miscellaneous"}, {"Beta", "Silver"}, {"Delta", "Duct"}, {"Delta", "Miscellaneous"}};
    // The list opens on its first row.
    QCOMPARE(m_dm->qryValues.recNo(), 0);
    QCOMPARE(valueRows(), expected);
    // The raw statement, with its ordering clause removed, gives 9 rows where the list shows 8,
    // because the list keeps Beta's "Gold" only once.
    QCOMPARE(Db::scalar("SELECT COUNT(*) FROM (" + TdmDiscount::valuesSql().replace(" Order by 4,6", "") + ")").toInt(),
             9);
}

void TestDiscounts::rowParameters_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("range");
    QTest::addColumn<bool>("updateMan");
    QTest::addColumn<int>("wantRange");
    QTest::addColumn<QString>("wantBand");
    QTest::addColumn<bool>("wantMan");
    QTest::addColumn<bool>("wantManSub");

    // A sub-range row gets its sub-code as Range, no band, and writes only its sub-range record.
    QTest::newRow("range row") << "Alpha" << "Cable" << true << 1 << "" << false << true;
    // The "Miscellaneous" row has no range and writes the manufacturer record instead.
    QTest::newRow("range default row") << "Alpha" << "Miscellaneous" << true << -1 << "" << true << false;
    // A band row carries the band name and writes neither record.
    QTest::newRow("band row") << "Beta" << "Gold" << true << -1 << "Gold" << false << false;
    QTest::newRow("band default row") << "Beta" << "Miscellaneous" << true << -1 << "" << true << false;
    // Delta's empty band flag is handled like "N", so Duct is a sub-range row.
    QTest::newRow("empty band flag counts as a range") << "Delta" << "Duct" << true << 1 << "" << false << true;
    // With records not asked for, neither record flag is set, whatever the kind of row.
    QTest::newRow("records not asked for") << "Alpha" << "Cable" << false << 1 << "" << false << false;
}

void TestDiscounts::rowParameters()
{
    QFETCH(QString, description);
    QFETCH(QString, range);
    QFETCH(bool, updateMan);
    QFETCH(int, wantRange);
    QFETCH(QString, wantBand);
    QFETCH(bool, wantMan);
    QFETCH(bool, wantManSub);
    QVERIFY(m_dm->qryValues.locate(QStringList{"DESCRIPTION", "RANGE"}, QVariantList{description, range}));
    TDiscountOptions o;
    o.UpdateManufacturers = updateMan;
    // Supplier 3 on level 4, so slots 0 and 4 of the supplier arrays must be filled.
    o.DefaultSupplier = 3;
    o.SupplierLevel = 4;
    o.Fix = "2";
    o.Favourites = true;
    const TGlobalUpdateParams p = TdmDiscount::SetUpdateParams(m_dm->CurrentRow(), o);
    QCOMPARE(p.Manufacturer, m_dm->qryValues.asInt("CODE"));
    QCOMPARE(p.Range, wantRange);
    QCOMPARE(p.DiscountBand, wantBand);
    QVERIFY(p.Catalogue.isEmpty());
    QCOMPARE(p.bUpdateMan, wantMan);
    QCOMPARE(p.bUpdateManSub, wantManSub);
    // The arrays have 11 slots; slot 0 and the chosen level hold the supplier and the row's
    // discount, every other slot has supplier 0 and discount -1.
    for (int i = 0; i <= 10; ++i) {
        QCOMPARE(p.Supplier[i], (i == 0 || i == 4) ? 3 : 0);
        QCOMPARE(p.SupplierDisc[i], (i == 0 || i == 4) ? m_dm->qryValues.asDecimal("DISC") : Decimal::fromInt(-1));
    }
    // With no material or labour type chosen both default to 1, and the fix text passes through
    // unchanged.
    QCOMPARE(p.MatType, 1);
    QCOMPARE(p.LabType, 1);
    QCOMPARE(p.Fix, QStringLiteral("2"));
    QVERIFY(p.Fit.isZero());
    QVERIFY(p.PriceChange.isZero());
    // Favourites ticked becomes the number 1.
    QCOMPARE(p.Favorite, qint16(1));
}

void TestDiscounts::statementLinesFollowTheParameters_data()
{
    QTest::addColumn<int>("level"); // supplier level, -1 for no supplier
    QTest::addColumn<QString>("fix");
    QTest::addColumn<QString>("band");
    QTest::addColumn<QStringList>("lines");

    // No supplier: only the type, discount, change and favourite columns are set, and the part
    // filter is manufacturer and range.
    QTest::newRow("no supplier, discount only")
        << -1 << "" << ""
        << QStringList{"UPDATE Part", "SET", "MatType = :MatType,", "LabType = :LabType,", "PDisc = :PDisc,",
                       "ChangedDate = :ChangedDate,", "ChangedBy = :ChangedBy,", "Favorite = :Favorite",
                       "WHERE Manufacturer = :Manufacturer", "AND Range = :Range"};
    // A supplier on level 3 adds Disc3, PrefSup and Sup3, a fix adds the Fix line, and a band adds
    // a third WHERE line.
    QTest::newRow("supplier level 3 and a band")
        << 3 << "4" << "Gold"
        << QStringList{"UPDATE Part", "SET", "MatType = :MatType,", "LabType = :LabType,", "Fix  = :Fix,",
                       "PDisc = :PDisc,", "Disc3 = :Disc3,", "PrefSup = :PrefSup,", "Sup3 = :Sup3,",
                       "ChangedDate = :ChangedDate,", "ChangedBy = :ChangedBy,", "Favorite = :Favorite",
                       "WHERE Manufacturer = :Manufacturer", "AND Range = :Range", "AND DiscountBand = :DiscountBand"};
    // Level 0 with a supplier writes the supplier only as preferred, with no numbered Disc or Sup
    // column.
    QTest::newRow("supplier only as preferred")
        << 0 << "" << ""
        << QStringList{"UPDATE Part", "SET", "MatType = :MatType,", "LabType = :LabType,", "PDisc = :PDisc,",
                       "PrefSup = :PrefSup,", "ChangedDate = :ChangedDate,", "ChangedBy = :ChangedBy,",
                       "Favorite = :Favorite", "WHERE Manufacturer = :Manufacturer", "AND Range = :Range"};
}

void TestDiscounts::statementLinesFollowTheParameters()
{
    QFETCH(int, level);
    QFETCH(QString, fix);
    QFETCH(QString, band);
    QFETCH(QStringList, lines);
    TDiscountRow row;
    row.Code = 10;
    row.SubCode = 2;
    row.UseDiscountBand = "N";
    row.Range = "Tray";
    row.Disc = Decimal::fromString("12.5");
    TDiscountOptions o;
    // Level -1 means supplier 0, that is none; std::max keeps the level itself at 0 or above.
    o.DefaultSupplier = level >= 0 ? 2 : 0;
    o.SupplierLevel = std::max(level, 0);
    o.Fix = fix;
    TGlobalUpdateParams p = TdmDiscount::SetUpdateParams(row, o);
    // The band is set after SetUpdateParams because the row's band flag is "N" and would leave it
    // empty.
    p.DiscountBand = band;
    const std::optional<TSqlStatement> st = TdmDiscount::PartsUpdateStatement(p, QDate(2024, 5, 6), "ANNE");
    QVERIFY(st);
    // The SQL is compared line by line and exactly, including the two spaces in "Fix  = :Fix,".
    QCOMPARE(st->sql.split('\n'), lines);
    // Only the values of the lines present are bound, every one of them.
    QStringList named;
    // Each name is taken from after the colon with its comma stripped, e.g. "Disc3 = :Disc3,"
    // gives "Disc3"; sorting both lists compares them as sets.
    for (const QString &l : lines) {
        const qsizetype colon = l.indexOf(':');
        if (colon >= 0)
            named << l.mid(colon + 1).remove(',');
    }
    QStringList bound = st->params.keys();
    named.sort();
    bound.sort();
    QCOMPARE(bound, named);
    // The 12.5 discount is bound with four decimals.
    QCOMPARE(st->params.value("PDisc").toString(), QStringLiteral("12.5000"));
    QCOMPARE(st->params.value("ChangedBy").toString(), QStringLiteral("ANNE"));
}

void TestDiscounts::noManufacturerRunsNothing_data()
{
    QTest::addColumn<int>("range");
    QTest::addColumn<QString>("band");
    QTest::addColumn<QString>("catalogue");
    // Each row adds one filter of its own but never a manufacturer.
    QTest::newRow("nothing else") << -1 << "" << "";
    QTest::newRow("a range") << 1 << "" << "";
    QTest::newRow("a band") << -1 << "Gold" << "";
    QTest::newRow("a code prefix") << -1 << "" << "A";
}

// A step that names no manufacturer must never become a sweep over the whole catalogue.
void TestDiscounts::noManufacturerRunsNothing()
{
    QFETCH(int, range);
    QFETCH(QString, band);
    QFETCH(QString, catalogue);
    // Snapshots are keyed by the listed columns; MANSUB needs two, joined into keys such as
    // "10/1".
    const Rows parts = snapshot("PART", "UN");
    const Rows mans = snapshot("MAN", "CODE");
    const Rows subs = snapshot("MANSUB", "CODE,SUBCODE");
    TDiscountRow row; // no code
    row.Range = "Cable";
    row.Disc = Decimal::fromInt(50);
    TDiscountOptions o;
    o.UpdateManufacturers = true;
    o.DefaultSupplier = 2;
    TGlobalUpdateParams p = TdmDiscount::SetUpdateParams(row, o);
    // A row without a code yields manufacturer -1.
    QCOMPARE(p.Manufacturer, -1);
    p.Range = range;
    p.DiscountBand = band;
    p.Catalogue = catalogue;
    // Both record flags are forced on, so neither manufacturer nor sub-range records may be
    // written either.
    p.bUpdateMan = p.bUpdateManSub = true;
    // No statement is built at all; the optional is empty.
    QVERIFY(!TdmDiscount::PartsUpdateStatement(p, QDate::currentDate(), "X"));
    // Run inside a write step, the update reports 0 parts processed.
    QCOMPARE(Db::writeStep([&] { return m_dm->GlobalPartsUpdate(p); }), 0);
    QCOMPARE(snapshot("PART", "UN"), parts);
    QCOMPARE(snapshot("MAN", "CODE"), mans);
    QCOMPARE(snapshot("MANSUB", "CODE,SUBCODE"), subs);
}

// The percentage reaches the server as a decimal, not as the integer "/ 100" would make of it.
void TestDiscounts::priceChangeKeepsItsDecimals()
{
    // Manufacturer 10, range 1 selects only part A1; everything else keeps its default, so no
    // discount is set.
    TGlobalUpdateParams p;
    p.Manufacturer = 10;
    p.Range = 1;
    p.PriceChange = Decimal::fromString("2.5");
    p.Fit = Decimal::fromString("0.75");
    QCOMPARE(Db::writeStep([&] { return m_dm->GlobalPartsUpdate(p); }), 1);
    QSqlQuery q = Db::exec("SELECT NET1, NET2, FIT1, PDISC FROM PART WHERE UN = 'A1'");
    QVERIFY(q.next());
    // The new prices are read back as Decimals and compared with four decimals, so a lost fraction
    // would show.
    QCOMPARE(Decimal::fromVariant(q.value(0)).toString(), QStringLiteral("102.5000"));
    QCOMPARE(Decimal::fromVariant(q.value(1)).toString(), QStringLiteral("51.2500"));
    QCOMPARE(Decimal::fromVariant(q.value(2)).toString(), QStringLiteral("0.7500"));
    QCOMPARE(Decimal::fromVariant(q.value(3)).toString(), QStringLiteral("1.0000")); // no discount given
    // A2, outside range 1, keeps its price.
    QCOMPARE(Db::scalar("SELECT NET1 FROM PART WHERE UN = 'A2'").toString().toDouble(), 100.0);
}

void TestDiscounts::sweep_data()
{
    QTest::addColumn<bool>("applyDefault");
    QTest::addColumn<int>("supplier");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("matType"); // 0: none chosen
    QTest::addColumn<bool>("favourites");
    QTest::addColumn<int>("processed");
    // Maps each part's UN to the PDISC it must have after the sweep.
    QTest::addColumn<Discounts>("discounts"); // the parts' PDISC afterwards

    // Typed: Beta Gold 30, Beta Silver 40. Default rows: Alpha 5, Beta 7, Delta 3.
    const QMap<QString, QString> both{{"A0", "5"},  {"A1", "10"}, {"A2", "20"}, {"B1", "30"}, {"B2", "40"},
                                      {"B3", "30"}, {"D1", "13"}, {"D2", "3"},  {"G1", "1"},  {"S1", "1"}};
    // A0 and D2 are reached only by the default pass, so without it they keep 1.
    QMap<QString, QString> rangesOnly = both;
    rangesOnly["A0"] = "1";
    rangesOnly["D2"] = "1";
    // Default pass: A0 A1 A2, B1 B2 B3, D1 D2 (8); range and band pass: A1, A2, B1 B3, B2, D1 (6).
    QTest::newRow("both passes") << true << 0 << 0 << 0 << false << 14 << both;
    QTest::newRow("default discount unticked") << false << 0 << 0 << 0 << false << 6 << rangesOnly;
    // A supplier changes which columns are written, not which parts, so the counts match "both
    // passes".
    QTest::newRow("supplier on level 3") << true << 2 << 3 << 0 << false << 14 << both;
    // A material type and favourites likewise change columns only.
    QTest::newRow("material type and favourites") << false << 0 << 0 << 2 << true << 6 << rangesOnly;
}

// Every part the sweep should touch gets exactly the expected columns; every other column of
// every part, and every part it should not touch, is as it was.
void TestDiscounts::sweep()
{
    QFETCH(bool, applyDefault);
    QFETCH(int, supplier);
    QFETCH(int, level);
    QFETCH(int, matType);
    QFETCH(bool, favourites);
    QFETCH(int, processed);
    QFETCH(Discounts, discounts);

    // The typed discounts are set in the list before the snapshots; nothing is written until the
    // sweep.
    setDiscount("Beta", "Gold", "30");
    setDiscount("Beta", "Silver", "40");
    const Rows before = snapshot("PART", "UN");
    const Rows mansBefore = snapshot("MAN", "CODE");
    const Rows subsBefore = snapshot("MANSUB", "CODE,SUBCODE");

    TDiscountOptions o;
    o.ApplyDefaultDiscount = applyDefault;
    o.DefaultSupplier = supplier;
    o.SupplierLevel = level;
    o.MatType = matType;
    o.Favourites = favourites;
    QList<int> told;
    // The callback records each progress count the sweep reports.
    const std::optional<int> count = m_dm->UpdateDatabase(o, [&](int n) { told << n; });
    // A successful sweep shows no prompt at all.
    QVERIFY(m_prompts->shown.isEmpty());
    QVERIFY(count);
    QCOMPARE(*count, processed);
    // Progress starts at 0 and ends at the number of rows processed.
    QCOMPARE(told.first(), 0);
    QCOMPARE(told.last(), processed);
    // The sweep's transaction is finished by the time it returns.
    QVERIFY(!Db::inTransaction());
    QCOMPARE(m_dm->qryValues.recNo(), 0);

    QCOMPARE(partDiscounts(), discounts);
    const Rows after = snapshot("PART", "UN");
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        QMap<QString, QString> want = it.value();
        // A part counts as touched when its expected discount is not 1, the value the untouched G1
        // and S1 keep.
        const bool touched = discounts.value(it.key()) != QStringLiteral("1");
        if (touched) {
            want["PDISC"] = after[it.key()]["PDISC"]; // compared above
            // No material type chosen means 1 is written.
            want["MATTYPE"] = QString::number(matType > 0 ? matType : 1);
            want["LABTYPE"] = "1";
            want["FAVORITE"] = favourites ? "1" : "0";
            want["CHANGEDBY"] = "NONAME";
            want["CHANGEDDATE"] = today;
            // A supplier goes into PREFSUP and into the numbered columns of its level, e.g. level
            // 3 gives SUP3 and DISC3, with DISC equal to the new PDISC.
            if (supplier > 0) {
                want["PREFSUP"] = QString::number(supplier);
                want[QStringLiteral("SUP%1").arg(level)] = QString::number(supplier);
                want[QStringLiteral("DISC%1").arg(level)] = after[it.key()]["PDISC"];
            }
        }
        // The whole row is compared, so any other column that changed fails the test.
        QCOMPARE(after.value(it.key()), want);
    }
    // Without "Update Manufactures" their records stay as they were.
    QCOMPARE(snapshot("MAN", "CODE"), mansBefore);
    QCOMPARE(snapshot("MANSUB", "CODE,SUBCODE"), subsBefore);
}

void TestDiscounts::updateManufacturersWritesTheirRecords()
{
    setDiscount("Alpha", "Cable", "11.25");
    TDiscountOptions o;
    o.UpdateManufacturers = true;
    o.DefaultSupplier = 3;
    o.SupplierLevel = 2;
    o.Favourites = true;
    // value_or(-1) turns a refused sweep into -1, which cannot equal 14.
    QCOMPARE(m_dm->UpdateDatabase(o).value_or(-1), 14);
    const Rows mans = snapshot("MAN", "CODE");
    const Rows subs = snapshot("MANSUB", "CODE,SUBCODE");
    // Normalises numeric text so "5.0000" compares as "5" and "11.2500" as "11.25".
    const auto disc = [](const QString &v) { return QString::number(v.toDouble()); };
    // The default rows write their manufacturer, the range rows their sub-range.
    QCOMPARE(disc(mans["10"]["PDISC"]), QStringLiteral("5"));
    QCOMPARE(disc(mans["20"]["PDISC"]), QStringLiteral("7"));
    QCOMPARE(disc(mans["40"]["PDISC"]), QStringLiteral("3"));
    // Manufacturer 30 has no default row in the list, so its record keeps 1.
    QCOMPARE(disc(mans["30"]["PDISC"]), QStringLiteral("1"));
    QCOMPARE(mans["10"]["SUPDEFAULTID"], QStringLiteral("3"));
    QCOMPARE(mans["10"]["SUP2ID"], QStringLiteral("3"));
    QCOMPARE(disc(mans["10"]["DISC2"]), QStringLiteral("5"));
    QCOMPARE(mans["10"]["FAVORITE"], QStringLiteral("1"));
    QCOMPARE(mans["30"]["FAVORITE"], QStringLiteral("0"));
    QCOMPARE(disc(subs["10/1"]["PDISC"]), QStringLiteral("11.25"));
    QCOMPARE(subs["10/1"]["SUP2ID"], QStringLiteral("3"));
    // Sub-range 10/2 is Alpha's Tray with its fixture discount of 20.
    QCOMPARE(disc(subs["10/2"]["PDISC"]), QStringLiteral("20"));
    QCOMPARE(disc(subs["40/1"]["PDISC"]), QStringLiteral("13"));
    // Band rows have no sub-range of their own; the sub-range 0 rows are the manufacturer's.
    QCOMPARE(subs["10/0"]["SUP2ID"], QStringLiteral("<null>"));
    QCOMPARE(subs["20/0"]["SUP2ID"], QStringLiteral("<null>"));
    QCOMPARE(subs["30/1"]["SUP2ID"], QStringLiteral("<null>"));
}

void TestDiscounts::estimatorChangesNothing()
{
    // ddl grants the role as the owner and reopens the module as supervisor; the test then
    // switches to the estimator.
    ddl({"GRANT ESTIMATOR TO ESTUSER"});
    m_dm.reset();
    connectAs("ESTUSER", "ESTIMATOR");
    m_dm = std::make_unique<TdmDiscount>();
    m_dm->OpenAll();
    // An estimator can still change discounts in the list; only the writing is refused.
    setDiscount("Alpha", "Cable", "44");
    const Rows parts = snapshot("PART", "UN");
    const Rows mans = snapshot("MAN", "CODE");
    const Rows subs = snapshot("MANSUB", "CODE,SUBCODE");
    TDiscountOptions o;
    o.UpdateManufacturers = true;
    QList<int> told;
    // A refused sweep returns an empty optional.
    QVERIFY(!m_dm->UpdateDatabase(o, [&](int n) { told << n; }));
    // Exactly one prompt, the permission text, shown as information, and progress is never
    // reported.
    QCOMPARE(m_prompts->messages(), QStringList{TdmDiscount::kPermissionText});
    QCOMPARE(m_prompts->shown.first().kind, Prompts::Kind::Information);
    QVERIFY(told.isEmpty());
    QCOMPARE(snapshot("PART", "UN"), parts);
    QCOMPARE(snapshot("MAN", "CODE"), mans);
    QCOMPARE(snapshot("MANSUB", "CODE,SUBCODE"), subs);

    // Asking for a role that was never granted gives none.
    m_dm.reset();
    // The login succeeds, but the supervisor role was never granted to this user.
    connectAs("ESTUSER", "SUPERVISOR");
    QVERIFY(!TdmDiscount::SessionIsSupervisor());
}

void TestDiscounts::failingPartsStatementTakesBackTheWholeSweep()
{
    // The trigger raises an exception on any update of a Silver part, part way through the sweep.
    ddl({"CREATE EXCEPTION E_NO_SILVER 'Silver parts are locked'", "GRANT USAGE ON EXCEPTION E_NO_SILVER TO PUBLIC",
         "CREATE TRIGGER PART_NO_SILVER FOR PART BEFORE UPDATE AS BEGIN "
         "IF (NEW.DISCOUNTBAND = 'Silver') THEN EXCEPTION E_NO_SILVER; END"});
    setDiscount("Beta", "Silver", "40");
    const Rows parts = snapshot("PART", "UN");
    bool failed = false;
    try {
        // The database error escapes UpdateDatabase as an AppError carrying the exception's text.
        m_dm->UpdateDatabase(TDiscountOptions());
    } catch (const AppError &e) {
        failed = true;
        QVERIFY2(e.message().contains("Silver parts are locked"), qPrintable(e.message()));
    }
    QVERIFY(failed);
    // Both prompts appear, in this order.
    QCOMPARE(m_prompts->messages(),
             (QStringList{"Unable To Update Parts Detail.", "Error on Update! Re-Enter."}));
    // No transaction is left open after the failure.
    QVERIFY(!Db::inTransaction());
    // The rows before it were part of the same action: none of them stays.
    QCOMPARE(snapshot("PART", "UN"), parts);
}

void TestDiscounts::failingSubRangeStatementIsReportedAndTheSweepGoesOn()
{
    // The trigger refuses any update of a sub-range with sub-code 2.
    ddl({"CREATE EXCEPTION E_NO_TRAY 'Tray is locked'", "GRANT USAGE ON EXCEPTION E_NO_TRAY TO PUBLIC",
         "CREATE TRIGGER MANSUB_NO_TRAY FOR MANSUB BEFORE UPDATE AS BEGIN "
         "IF (NEW.SUBCODE = 2) THEN EXCEPTION E_NO_TRAY; END"});
    TDiscountOptions o;
    o.UpdateManufacturers = true;
    o.Favourites = true;
    // The sweep still processes all 14 rows.
    QCOMPARE(m_dm->UpdateDatabase(o).value_or(-1), 14);
    // The failure is reported once, as this prompt only.
    QCOMPARE(m_prompts->messages(), QStringList{"Unable To Update Manufactuters Sub Range Detail."});
    QCOMPARE(partDiscounts().value("A2"), QStringLiteral("20")); // that row's parts still updated
    QCOMPARE(partDiscounts().value("D1"), QStringLiteral("13")); // and the rows after it
    // Sub-ranges 10/1 and 40/1 get the favourite flag; 10/2, whose update failed, keeps 0.
    QCOMPARE(Db::scalar("SELECT FAVORITE FROM MANSUB WHERE CODE = 10 AND SUBCODE = 1").toInt(), 1);
    QCOMPARE(Db::scalar("SELECT FAVORITE FROM MANSUB WHERE CODE = 10 AND SUBCODE = 2").toInt(), 0);
    QCOMPARE(Db::scalar("SELECT FAVORITE FROM MANSUB WHERE CODE = 40 AND SUBCODE = 1").toInt(), 1);
}

// A sweep killed after its first row has written leaves the catalogue as it was.
void TestDiscounts::killedSweepLeavesNothing()
{
    setDiscount("Alpha", "Cable", "77"); // the child types its own; this one is never written
    const Rows parts = snapshot("PART", "UN");
    // The list is closed while the child works and reopened with OpenValues before the final
    // sweep.
    m_dm->qryValues.close();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // This variable makes main run sweepChild on the same database instead of the tests.
    env.insert("QVX_DISCOUNT_SWEEP_CHILD", m_db->path());
    child.setProcessEnvironment(env);
    // The child is this same executable, started with no arguments.
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted());
    QByteArray out;
    // Output is read until "ROW" arrives, the child stops, or 30 seconds pass with nothing to
    // read.
    while (!out.contains("ROW") && child.state() == QProcess::Running && child.waitForReadyRead(30000))
        out += child.readAllStandardOutput();
    QVERIFY2(out.contains("ROW"), out.constData());
    // The child is killed while it sleeps inside the progress callback, after its first row has
    // written.
    child.kill();
    QVERIFY(child.waitForFinished(30000));
    // A killed process reports a crash exit, not a normal one.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    // Nothing the child wrote before it died remains.
    QCOMPARE(snapshot("PART", "UN"), parts);
    // The catalogue can be written again at once.
    m_dm->OpenValues();
    // A full sweep of 14 rows succeeds straight after, so the killed session left nothing that
    // blocks writing.
    QCOMPARE(m_dm->UpdateDatabase(TDiscountOptions()).value_or(-1), 14);
}

void TestDiscounts::exportWritesTheFile_data()
{
    QTest::addColumn<bool>("withDiscounts");
    QTest::addColumn<QByteArray>("expected");
    // Two header lines, with CRLF line ends throughout the file.
    const QByteArray head = "EDIT ONLY THE DISCOUNT FIELDS !\r\nRange,Sub Range / Discount Band, Discount %\r\n";
    // Rows follow the list's order; Beta Gold carries its typed 12.3456 and the others their
    // fixture discounts.
    QTest::newRow("with discounts") << true
                                    << head + "Alpha,Cable,10\r\nAlpha,Miscellaneous,5\r\nAlpha,Tray,20\r\n"
                                              "Beta,Gold,12.3456\r\nBeta,Miscellaneous,7\r\nBeta,Silver,1\r\n"
                                              "Delta,Duct,13\r\nDelta,Miscellaneous,3\r\n";
    // Without discounts the third field is left empty on every row.
    QTest::newRow("without discounts") << false
                                       << head + "Alpha,Cable,\r\nAlpha,Miscellaneous,\r\nAlpha,Tray,\r\n"
                                                 "Beta,Gold,\r\nBeta,Miscellaneous,\r\nBeta,Silver,\r\n"
                                                 "Delta,Duct,\r\nDelta,Miscellaneous,\r\n";
}

void TestDiscounts::exportWritesTheFile()
{
    QFETCH(bool, withDiscounts);
    QFETCH(QByteArray, expected);
    setDiscount("Beta", "Gold", "12.3456");
    const QString file = m_env->path("Discounts.csv");
    // Removed first so the file read back is the one just written.
    QFile::remove(file);
    m_dm->ExportDiscounts(file, withDiscounts);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), expected);
}

void TestDiscounts::exportRefusedFile()
{
    bool failed = false;
    try {
        // The folders on this path do not exist, so the file cannot be created.
        m_dm->ExportDiscounts(m_env->path("no/such/folder/Discounts.csv"), true);
    } catch (const AppError &) {
        failed = true;
    }
    QVERIFY(failed);
    // The failure is shown as this single prompt before the AppError is thrown.
    QCOMPARE(m_prompts->messages(), QStringList{"Export File Not Accessible"});
}

void TestDiscounts::importMatchesQuotedFieldsAndWritesNothing()
{
    const QString file = m_env->path("import.csv");
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The rows test quoted fields, different case, spaces around and inside fields, an unknown
    // row, a discount that is not a number, an empty discount and a blank line.
    f.write("EDIT ONLY THE DISCOUNT FIELDS !\r\n"
            "Range,Sub Range / Discount Band, Discount %\r\n"
            "\"Alpha\",\"Cable\",\"15.5\"\r\n"
            "beta,\"GOLD\",33\r\n"
            "\"Delta\", Duct ,\" 8.25 \"\r\n"
            "Unknown,Row,99\r\n"
            "Alpha,Tray,abc\r\n"
            "Alpha,Miscellaneous,\r\n"
            "\r\n");
    f.close();
    const Rows parts = snapshot("PART", "UN");
    const Rows subs = snapshot("MANSUB", "CODE,SUBCODE");
    QList<int> refused;
    // Three rows are applied: Alpha Cable, Beta Gold and Delta Duct.
    QCOMPARE(m_dm->ImportDiscounts(file, &refused), 3);
    // Exactly one line is reported as refused; the unknown row, the empty discount and the blank
    // line are not in the list.
    QCOMPARE(refused, QList<int>{7});
    QMap<QString, QString> got;
    Dataset &v = m_dm->qryValues;
    for (int r = 0; v.setRecNo(r); ++r)
        got.insert(v.asString("DESCRIPTION") + "/" + v.asString("RANGE"), TdmDiscount::discountText(v.value("DISC")));
    // Alpha Tray keeps 20 and Alpha Miscellaneous keeps 5: the rows whose discount could not be
    // read stay as they were.
    const QMap<QString, QString> want{{"Alpha/Cable", "15.5"},       {"Alpha/Miscellaneous", "5"}, {"Alpha/Tray", "20"},
                                      {"Beta/Gold", "33"},           {"Beta/Miscellaneous", "7"},  {"Beta/Silver", "1"},
                                      {"Delta/Duct", "8.25"},        {"Delta/Miscellaneous", "3"}};
    QCOMPARE(got, want);
    // Nothing reaches the database before "Update Database".
    QCOMPARE(snapshot("PART", "UN"), parts);
    QCOMPARE(snapshot("MANSUB", "CODE,SUBCODE"), subs);
}

// Names with commas and quotes, and discounts with four decimals, come back as they went out.
void TestDiscounts::exportThenImportRoundTripsEveryRow()
{
    // Manufacturer 50 has a comma and quotes in its name, and two of its sub-ranges have them too,
    // one discount using four decimals.
    Db::writeStep([] {
        Db::exec("INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC, SELECTED, USEDISCOUNTBAND) "
                 "VALUES (50, 'Smith, Jones \"Co\"', 'SJC', 'Y', 'N')");
        Db::exec("INSERT INTO MANSUB (CODE, SUBCODE, DESCRIPTION, SHORTDESC, PDISC) "
                 "VALUES (50, 0, 'Miscellaneous', 'M', 2.5)");
        Db::exec("INSERT INTO MANSUB (CODE, SUBCODE, DESCRIPTION, SHORTDESC, PDISC) "
                 "VALUES (50, 1, 'Pipe 1/2\" blue', 'P', 12.3456)");
        Db::exec("INSERT INTO MANSUB (CODE, SUBCODE, DESCRIPTION, SHORTDESC, PDISC) "
                 "VALUES (50, 2, 'Clips, \"heavy\", grey', 'C', 0)");
    });
    // The list is reopened so the new manufacturer's three rows appear in it.
    m_dm->OpenValues();
    setDiscount("Beta", "Silver", "99.9999");
    Dataset &v = m_dm->qryValues;
    QMap<QString, QString> sent;
    for (int r = 0; v.setRecNo(r); ++r)
        sent.insert(v.asString("DESCRIPTION") + "|" + v.asString("RANGE"), Decimal::fromVariant(v.value("DISC")).toString());
    // Eight fixture rows plus the three new ones.
    QCOMPARE(sent.size(), 11);

    const QString file = m_env->path("roundtrip.csv");
    QFile::remove(file);
    m_dm->ExportDiscounts(file, true);
    // Typed discounts go when the list is read again; the file brings them back.
    for (int r = 0; v.setRecNo(r); ++r) {
        v.edit();
        v.setValue("DISC", "0");
        v.post();
    }
    QList<int> refused;
    // All 11 rows are matched and none refused.
    QCOMPARE(m_dm->ImportDiscounts(file, &refused), 11);
    QVERIFY(refused.isEmpty());
    QMap<QString, QString> back;
    for (int r = 0; v.setRecNo(r); ++r)
        back.insert(v.asString("DESCRIPTION") + "|" + v.asString("RANGE"), Decimal::fromVariant(v.value("DISC")).toString());
    // Every discount comes back with the same four-decimal text it had before export.
    QCOMPARE(back, sent);
}

// The child of killedSweepLeavesNothing: sweeps the database it is given and, after its first
// row has written, says so and waits to be killed.
static int sweepChild(const QString &path)
{
    // Called before the child opens any connection of its own.
    FbClient::shareEmbeddedEngine();
    {
        // The connection is registered under the module's connection name with the supervisor role
        // and UTF8; the local handle goes out of scope once it is open.
        QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE", QLatin1String(Db::kConnectionName));
        db.setDatabaseName(path);
        db.setUserName("NONAME");
        db.setConnectOptions("ISC_DPB_SQL_ROLE_NAME=SUPERVISOR;ISC_DPB_LC_CTYPE=UTF8");
        if (!db.open()) {
            fprintf(stderr, "child: %s\n", qPrintable(db.lastError().text()));
            // Exit code 2 marks a failed login and 3 a sweep that ended without being killed.
            return 2;
        }
    }
    ScriptedPrompts prompts;
    TdmDiscount dm;
    dm.OpenAll();
    // Every discount becomes 66 so that every row writes something.
    for (int r = 0; dm.qryValues.setRecNo(r); ++r) {
        dm.qryValues.edit();
        dm.qryValues.setValue("DISC", "66");
        dm.qryValues.post();
    }
    // Progress 0 is skipped; the first real row prints "ROW" and then sleeps for 60 seconds inside
    // the sweep so that the parent can kill it.
    dm.UpdateDatabase(TDiscountOptions(), [](int n) {
        if (n == 0)
            return;
        fputs("ROW\n", stdout);
        fflush(stdout);
        QThread::sleep(60);
    });
    return 3;
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The child mode is chosen before QTest sees the arguments.
    if (qEnvironmentVariableIsSet("QVX_DISCOUNT_SWEEP_CHILD"))
        return sweepChild(qEnvironmentVariable("QVX_DISCOUNT_SWEEP_CHILD"));
    TestDiscounts tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_discounts.moc"
