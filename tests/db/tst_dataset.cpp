/*
 * Runs Dataset against a real embedded database created in a TestEnv folder. initTestCase opens
 * the QIBASE connection under Db::kConnectionName, which Db and every Dataset use, and builds
 * table T, whose trigger fills ID from a generator; init refills T with 600 known rows before each
 * test. Most tests follow one order: setSql and options, open, edit or append, setValue, post into
 * the cache, applyUpdates inside Db::writeStep, then commitUpdates to clear the cache. Other tests
 * compare what the dataset reads and shows with a plain QSqlQuery on the same connection, and
 * check nested write steps through a second connection.
 */
#include "Dataset.h"
#include "Db.h"
#include "FbClient.h"
#include "TestEnv.h"

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QtTest>

// The cached dataset against a real embedded database with a small table of its own.
class TestDataset : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void fetchesLazily();
    void editsAreCachedUntilApplied();
    void updateIsKeyedByOldValues();
    void insertGetsGeneratedIdOnRefresh();
    void deleteAndCancelUpdates();
    void failedApplyKeepsCache();
    void customStatements();
    void decimalsAreExact();
    void valuesAsTheDriverReadsThem();
    void reopenedWithOtherStatements();
    void columnsDescribedAsTheDriverRecordsThem_data();
    void columnsDescribedAsTheDriverRecordsThem();
    void filterLocateAndOrder();
    void displayFormats_data();
    void displayFormats();
    void events();
    void openedInsideTransactionSurvivesCommit();
    void modelEditsPostAtOnce();
    void stepsNest_data();
    void stepsNest();

private:
    // Counts rows of T matching a condition spliced into the statement; the default 1=1 counts
    // them all.
    int count(const QString &where = QStringLiteral("1=1"));
    // Owns the place where the database file lives; m_db is the file's path inside it.
    std::unique_ptr<TestEnv> m_env;
    QString m_db;
};

void TestDataset::initTestCase()
{
    m_env = std::make_unique<TestEnv>();
    m_db = m_env->path(QStringLiteral("ds.fdb"));
    FbClient::createDatabase(QString(), m_db, QStringLiteral("SYSDBA"), QString());
    // The connection is registered under the name Db uses, so Db::exec, Db::scalar and every
    // Dataset work on it.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QLatin1String(Db::kConnectionName));
    db.setDatabaseName(m_db);
    db.setUserName(QStringLiteral("SYSDBA"));
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    QVERIFY2(db.open(), qPrintable(db.lastError().text()));
    // CODE is unique, which the failure tests rely on; the trigger gives an inserted row with no
    // ID the generator's next value.
    for (const char *ddl : {
             "Create Table T (ID Integer Not Null Primary Key, CODE Varchar(20) Not Null Unique, "
             "NAME Varchar(50), QTY Decimal(18,4), N Integer)",
             "Create Generator T_GEN",
             "Create Trigger T_BI For T Before Insert As Begin If (New.ID Is Null) Then New.ID = Gen_Id(T_GEN, 1); End",
         })
        Db::exec(QString::fromLatin1(ddl));
}

void TestDataset::init()
{
    Db::exec(QStringLiteral("Delete From T"));
    // Row i gets CODE C0001 to C0600, zero-padded to four digits, NAME "name i", QTY i.25 and N =
    // 600 - i, so N runs from 599 down to 0. For example, C0600 has N 0 and QTY 600.25. All 600
    // inserts share one write step.
    Db::writeStep([] {
        for (int i = 1; i <= 600; ++i)
            Db::exec(QStringLiteral("Insert Into T (CODE, NAME, QTY, N) Values (:C, :NAME, :Q, :N)"),
                     {{QStringLiteral("C"), QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0'))},
                      {QStringLiteral("NAME"), QStringLiteral("name %1").arg(i)},
                      {QStringLiteral("Q"), QStringLiteral("%1.25").arg(i)},
                      {QStringLiteral("N"), 600 - i}});
    });
}

void TestDataset::cleanupTestCase()
{
    // Closes before removing, so the connection is not in use when it is removed.
    QSqlDatabase::database(QLatin1String(Db::kConnectionName)).close();
    QSqlDatabase::removeDatabase(QLatin1String(Db::kConnectionName));
}

int TestDataset::count(const QString &where)
{
    return Db::scalar(QStringLiteral("Select Count(*) From T Where ") + where).toInt();
}

void TestDataset::fetchesLazily()
{
    Dataset ds(QStringLiteral("qryT"));
    ds.setSql(QStringLiteral("Select * From T Order By CODE"));
    ds.open();
    // Open fetches only a first batch. locate still reaches C0500 beyond it, and recordCount then
    // reports all 600 with nothing left to fetch.
    QVERIFY(ds.rowCount() < 600);
    QVERIFY(ds.canFetchMore());
    QCOMPARE(ds.asString("CODE"), QStringLiteral("C0001"));
    QVERIFY(ds.locate(QStringLiteral("CODE"), QStringLiteral("C0500")));
    QCOMPARE(ds.asString("NAME"), QStringLiteral("name 500"));
    QCOMPARE(ds.recordCount(), 600);
    QVERIFY(!ds.canFetchMore());
    QVERIFY(ds.last());
    QCOMPARE(ds.asString("CODE"), QStringLiteral("C0600"));
    QVERIFY(!ds.next());
    QVERIFY(ds.eof());
}

void TestDataset::editsAreCachedUntilApplied()
{
    Dataset ds(QStringLiteral("qryT"));
    ds.setSql(QStringLiteral("Select * From T Where CODE = :C"));
    ds.setParam(QStringLiteral("C"), QStringLiteral("C0002"));
    ds.setUpdateTable(QStringLiteral("T"));
    ds.open();
    ds.edit();
    ds.setValue(QStringLiteral("NAME"), QStringLiteral("changed"));
    // post keeps the change in the dataset's cache; the table stays unchanged until the change is
    // applied.
    QVERIFY(ds.post());
    QVERIFY(ds.hasCachedChanges());
    QCOMPARE(count(QStringLiteral("NAME = 'changed'")), 0);
    // applyUpdates returns the number of changes that failed, so 0 means all went through.
    Db::writeStep([&] { QCOMPARE(ds.applyUpdates(), 0); });
    ds.commitUpdates();
    QVERIFY(!ds.hasCachedChanges());
    QCOMPARE(count(QStringLiteral("NAME = 'changed' And CODE = 'C0002'")), 1);
    // Only the changed column is written.
    QCOMPARE(count(QStringLiteral("QTY = 2.25 And CODE = 'C0002'")), 1);
}

void TestDataset::updateIsKeyedByOldValues()
{
    Dataset ds(QStringLiteral("qryT"));
    ds.setSql(QStringLiteral("Select * From T Where CODE In ('C0003', 'C0004') Order By CODE"));
    ds.setUpdateTable(QStringLiteral("T"));
    ds.setKeyFields({QStringLiteral("CODE")});
    ds.open();
    // Both edits are on the same first row (C0003): the cursor never moves, so C0004 is untouched.
    ds.edit();
    ds.setValue(QStringLiteral("CODE"), QStringLiteral("X0003"));
    ds.post();
    ds.edit();
    ds.setValue(QStringLiteral("NAME"), QStringLiteral("twice"));
    ds.post();
    // The update finds its row by the old CODE C0003, not by the X0003 that the cached edits hold.
    Db::writeStep([&] { QCOMPARE(ds.applyUpdates(), 0); });
    ds.commitUpdates();
    QCOMPARE(count(QStringLiteral("CODE = 'X0003' And NAME = 'twice'")), 1);
    QCOMPARE(count(QStringLiteral("CODE = 'C0003'")), 0);
    QCOMPARE(count(QStringLiteral("CODE = 'C0004' And NAME = 'name 4'")), 1);
}

void TestDataset::insertGetsGeneratedIdOnRefresh()
{
    Dataset ds(QStringLiteral("qryT"));
    ds.setSql(QStringLiteral("Select * From T Where CODE Starting With 'NEW' Order By ID"));
    ds.setUpdateTable(QStringLiteral("T"));
    ds.setGeneratedField(QStringLiteral("ID"));
    ds.open();
    QVERIFY(ds.isEmpty());
    ds.append();
    ds.setValue(QStringLiteral("CODE"), QStringLiteral("NEW1"));
    ds.setValue(QStringLiteral("QTY"), QStringLiteral("1.5"));
    ds.post();
    // A temporary key until the database assigns the real one.
    QVERIFY(ds.asInt(QStringLiteral("ID")) < 0);
    Db::writeStep([&] { QCOMPARE(ds.applyUpdates(), 0); });
    ds.commitUpdates();
    // The generated key arrives with the insert.
    const int id = ds.asInt(QStringLiteral("ID"));
    QCOMPARE(Db::scalar(QStringLiteral("Select ID From T Where CODE = 'NEW1'")).toInt(), id);
    ds.refresh();
    QCOMPARE(ds.recordCount(), 1);
    QCOMPARE(ds.asInt(QStringLiteral("ID")), id);
    // Decimal keeps the column's four places, so 1.5 reads as 1.5000.
    QCOMPARE(ds.asDecimal(QStringLiteral("QTY")).toString(), QStringLiteral("1.5000"));
}

void TestDataset::deleteAndCancelUpdates()
{
    Dataset ds(QStringLiteral("qryT"));
    ds.setSql(QStringLiteral("Select * From T Where N < 3 Order By N"));
    ds.setUpdateTable(QStringLiteral("T"));
    ds.open();
    // N < 3 gives the rows with N 0, 1 and 2, in that order.
    QCOMPARE(ds.recordCount(), 3);
    ds.first();
    // Deleting N 0 makes N 1 (name 599) current. That row is edited and Z1 is appended: three
    // changes, still three rows.
    ds.deleteRecord();
    ds.edit();
    ds.setValue(QStringLiteral("NAME"), QStringLiteral("edited"));
    ds.post();
    ds.append();
    ds.setValue(QStringLiteral("CODE"), QStringLiteral("Z1"));
    ds.post();
    QCOMPARE(ds.changeCount(), 3);
    QCOMPARE(ds.recordCount(), 3);
    // cancelUpdates restores the rows as fetched: N 0 is back and N 1 has its old name.
    ds.cancelUpdates();
    QCOMPARE(ds.changeCount(), 0);
    QCOMPARE(ds.recordCount(), 3);
    ds.first();
    QCOMPARE(ds.asInt(QStringLiteral("N")), 0);
    ds.next();
    QCOMPARE(ds.asString(QStringLiteral("NAME")), QStringLiteral("name 599"));

    ds.first();
    ds.deleteRecord();
    Db::writeStep([&] { QCOMPARE(ds.applyUpdates(), 0); });
    ds.commitUpdates();
    // Only the delete was cached this time, so 599 rows remain once it is applied.
    QCOMPARE(count(QStringLiteral("N = 0")), 0);
    QCOMPARE(count(), 599);
}

void TestDataset::failedApplyKeepsCache()
{
    Dataset ds(QStringLiteral("qryT"));
    ds.setSql(QStringLiteral("Select * From T Where N < 2 Order By N"));
    ds.setUpdateTable(QStringLiteral("T"));
    ds.open();
    ds.edit();
    ds.setValue(QStringLiteral("NAME"), QStringLiteral("good"));
    ds.post();
    ds.next();
    ds.edit();
    ds.setValue(QStringLiteral("CODE"), QStringLiteral("C0001")); // taken: unique violation
    ds.post();
    int failed = -1;
    // The transaction is started and rolled back by hand, so the NAME change that did apply is
    // undone too.
    Db::startTransaction();
    failed = ds.applyUpdates();
    Db::rollback();
    QCOMPARE(failed, 1);
    // One failure is reported, yet both cached changes are kept for another try.
    QCOMPARE(ds.lastApplyErrors().size(), 1);
    QCOMPARE(ds.changeCount(), 2);
    QCOMPARE(count(QStringLiteral("NAME = 'good'")), 0);
    // Mended, the same cache applies.
    ds.edit();
    ds.setValue(QStringLiteral("CODE"), QStringLiteral("FREE"));
    ds.post();
    Db::writeStep([&] { QCOMPARE(ds.applyUpdates(), 0); });
    ds.commitUpdates();
    QCOMPARE(count(QStringLiteral("NAME = 'good' Or CODE = 'FREE'")), 2);
}

void TestDataset::customStatements()
{
    Dataset ds(QStringLiteral("qryT"));
    ds.setSql(QStringLiteral("Select ID, CODE, NAME From T Where CODE = 'C0010'"));
    // Parameters prefixed NEW_ and OLD_ take the row's new and old values; the insert statement
    // uses the plain field names.
    ds.setModifySql(QStringLiteral("Update T Set NAME = :NEW_NAME || ' (' || :OLD_NAME || ')', N = -1 Where ID = :OLD_ID"));
    ds.setInsertSql(QStringLiteral("Insert Into T (CODE, NAME, N) Values (:CODE, :NAME, 77)"));
    ds.open();
    ds.edit();
    ds.setValue(QStringLiteral("NAME"), QStringLiteral("new"));
    ds.post();
    ds.append();
    ds.setValue(QStringLiteral("CODE"), QStringLiteral("K1"));
    ds.setValue(QStringLiteral("NAME"), QStringLiteral("it's"));
    ds.post();
    Db::writeStep([&] { QCOMPARE(ds.applyUpdates(), 0); });
    ds.commitUpdates();
    // "new" comes from NEW_NAME and "name 10" from OLD_NAME, since C0010 is row 10.
    QCOMPARE(Db::scalar(QStringLiteral("Select NAME From T Where CODE = 'C0010' And N = -1")).toString(),
             QStringLiteral("new (name 10)"));
    // The quote in "it's" goes in as a bound value.
    QCOMPARE(Db::scalar(QStringLiteral("Select NAME From T Where CODE = 'K1' And N = 77")).toString(),
             QStringLiteral("it's"));
}

void TestDataset::decimalsAreExact()
{
    Dataset ds(QStringLiteral("qryT"));
    ds.setSql(QStringLiteral("Select * From T Where CODE = 'C0001'"));
    ds.setUpdateTable(QStringLiteral("T"));
    ds.open();
    // C0001 has QTY 1.25. Adding 9.25 gives exactly 10.5, shown with four places, and subtracting
    // 2.25 then stores 8.25.
    const Decimal parent = ds.asDecimal(QStringLiteral("QTY")) + Decimal::fromString(QStringLiteral("9.25"));
    QCOMPARE(parent.toString(), QStringLiteral("10.5000"));
    ds.edit();
    ds.setValue(QStringLiteral("QTY"), (parent - Decimal::fromString(QStringLiteral("2.25"))).toVariant());
    ds.post();
    Db::writeStep([&] { ds.applyUpdates(); });
    ds.commitUpdates();
    ds.refresh();
    QCOMPARE(ds.asDecimal(QStringLiteral("QTY")).toString(), QStringLiteral("8.2500"));
    // Small values come from the driver in exponent form; the dataset reads them as plain digits.
    ds.edit();
    ds.setValue(QStringLiteral("QTY"), QStringLiteral("0.0001"));
    ds.post();
    Db::writeStep([&] { ds.applyUpdates(); });
    ds.commitUpdates();
    ds.refresh();
    QCOMPARE(ds.asString(QStringLiteral("QTY")), QStringLiteral("0.0001"));
    QCOMPARE(ds.asDecimal(QStringLiteral("QTY")).toString(), QStringLiteral("0.0001"));
    ds.edit();
    ds.setValue(QStringLiteral("QTY"), QStringLiteral("123456789.0001"));
    ds.post();
    Db::writeStep([&] { ds.applyUpdates(); });
    ds.commitUpdates();
    // The server's own text of the stored value shows that all of its digits arrived.
    QCOMPARE(Db::scalar(QStringLiteral("Select Cast(QTY As Varchar(30)) From T Where CODE = 'C0001'")).toString(),
             QStringLiteral("123456789.0001"));
}

// Rows are kept packed: every value must come back as the driver handed it over (type, null-ness,
// text), so the grid and every reader see what they saw before.
void TestDataset::valuesAsTheDriverReadsThem()
{
    // Recreated on each run. The rows hold ordinary values, empty strings, nulls in every column
    // and extremes of several types.
    Db::exec(QStringLiteral("Recreate Table TY (ID Integer, S Varchar(30), C Char(3), D Date, TS Timestamp, "
                            "TM Time, SM Smallint, BI Bigint, DB Double Precision, NU Numeric(18,4), "
                            "NS Numeric(9,2), B Blob Sub_Type Text, BO Boolean)"));
    Db::writeStep([] {
        for (const char *row : {
                 "1, 'Kabel \xc3\x98 20 \xe2\x80\x93 \xc3\xbc', 'AB', Date '2026-12-17', "
                 "Timestamp '2026-01-02 03:04:05.1234', Time '10:05:03', 7, 9000000000, 2.5, 12.5, 0.5, 'blob', True",
                 "2, '', '', Date '1858-11-17', Timestamp '1900-01-01 00:00:00', Time '00:00:00', -7, -9000000000, "
                 "-0.125, -0.0001, -0.01, '', False",
                 "3, Null, Null, Null, Null, Null, Null, Null, Null, Null, Null, Null, Null",
                 "4, '0123', '12', Date '2000-02-29', Timestamp '2000-02-29 23:59:59', Time '23:59:59', 0, 0, 0, 0, 0, "
                 "'x', True",
                 "5, '-12.50', '1.', Null, Null, Null, 32767, 9223372036854775807, 1e300, 99999999999999.9999, "
                 "0.0001, Null, Null",
             })
            Db::exec(QStringLiteral("Insert Into TY Values (%1)").arg(QString::fromUtf8(row)));
    });
    const QString sql = QStringLiteral("Select * From TY Order By ID");
    Dataset ds(QStringLiteral("qryTY"));
    ds.setSql(sql);
    ds.open();
    // The reference is a plain forward-only query on the same connection, with numbers at high
    // precision so decimals arrive as text.
    QSqlQuery q(QSqlDatabase::database(QLatin1String(Db::kConnectionName)));
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    QVERIFY(q.exec(sql));
    const QSqlRecord rec = q.record();
    QCOMPARE(ds.fieldNames().size(), rec.count());
    int rows = 0;
    for (bool more = ds.first(); more; more = ds.next()) {
        QVERIFY(q.next());
        ++rows;
        for (int i = 0; i < rec.count(); ++i) {
            QVariant want = q.value(i);
            const int type = rec.field(i).metaType().id();
            const bool numeric = type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Double;
            // A numeric column handed over as text is turned into plain digits before comparing,
            // as the dataset does.
            if (numeric && want.typeId() == QMetaType::QString)
                want = Decimal::plainText(want.toString());
            const QString field = rec.fieldName(i);
            const QVariant have = ds.value(field);
            // Names the row and field for any failure message.
            const QByteArray where = QStringLiteral("row %1 field %2").arg(rows).arg(field).toUtf8();
            QVERIFY2(have.typeId() == want.typeId(), where.constData());
            QVERIFY2(have.isNull() == want.isNull(), where.constData());
            QVERIFY2(have == want, where.constData());
            // The display role equals formatValue with no format. Only Int, LongLong and Double
            // values align right; decimal text does not.
            QCOMPARE(ds.data(ds.index(ds.recNo(), i)).toString(), Dataset::formatValue(want, QString()));
            QCOMPARE(ds.data(ds.index(ds.recNo(), i), Qt::TextAlignmentRole),
                     want.typeId() == QMetaType::Int || want.typeId() == QMetaType::Double ||
                             want.typeId() == QMetaType::LongLong
                         ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                         : QVariant());
        }
    }
    QCOMPARE(rows, 5);
    // Five rows on each side, and the reference query is also at its end.
    QVERIFY(!q.next());
}

// A dataset remembers the columns of the statements it has run: each text keeps its own, and a
// statement run again still reads the rows as they are now.
void TestDataset::reopenedWithOtherStatements()
{
    const QString all = QStringLiteral("Select * From T Where CODE <= 'C0002' Order By CODE");
    const QString two = QStringLiteral("Select Cast(Case When CODE = 'C0001' Then '10' Else '9' End As Varchar(2)) "
                                       "As QTY, CODE From T Where CODE <= 'C0002' Order By CODE");
    Dataset ds(QStringLiteral("qryT"));
    for (int round = 0; round < 2; ++round) {
        ds.setSql(all);
        ds.open();
        QCOMPARE(ds.fieldNames(), QStringList({"ID", "CODE", "NAME", "QTY", "N"}));
        // Round 0 sees 1.25. Round 1 sees the 7.5 written at the end of round 0, so a statement
        // run again rereads the rows.
        QCOMPARE(ds.asString(QStringLiteral("QTY")), round == 0 ? QStringLiteral("1.25") : QStringLiteral("7.5"));
        QCOMPARE(ds.asString(QStringLiteral("NAME")), QStringLiteral("name 1"));
        ds.close();

        ds.setSql(two);
        ds.open();
        QCOMPARE(ds.fieldNames(), QStringList({"QTY", "CODE"}));
        QCOMPARE(ds.value(QStringLiteral("QTY")), QVariant(QStringLiteral("10")));
        // The columns follow the current statement only.
        QVERIFY(!ds.hasField(QStringLiteral("NAME")));
        // QTY is text here: "10" sorts before "9", not after it as the other statement's number would.
        ds.setIndexFieldNames({QStringLiteral("QTY")});
        QCOMPARE(ds.asString(QStringLiteral("CODE")), QStringLiteral("C0001"));
        // Clears the order before closing, so the next round starts unordered.
        ds.setIndexFieldNames({});
        ds.close();

        Db::exec(QStringLiteral("Update T Set QTY = 7.5 Where CODE = 'C0001'"));
    }
}

// The server's description of a statement gives the names and number types the driver's own
// record gives (which asks the system tables, and is much slower).
void TestDataset::columnsDescribedAsTheDriverRecordsThem_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("every type") << QStringLiteral("Select * From TD");
    // Covers aggregates, expressions, unnamed columns, constants, a cast null, and quoted aliases:
    // one with a space, one with non-ASCII letters, and one lower-case column name.
    QTest::newRow("aliases and expressions")
        << QStringLiteral("Select Sum(NU * 2), Min(NS + 1) As \"Net Sum\", Count(*), Sum(NU), Max(S), Cast(Null As Integer), "
                          "1.5, 1.5e0, 7, 'x' As \"Gr\u00f6\u00dfe\", \"lower\" From TD Group By \"lower\"");
    QTest::newRow("the same name twice") << QStringLiteral("Select a.ID, b.ID, a.S From TD a Join TD b On b.ID = a.ID");
    // A thousand long aliases, so the column list can outgrow the description's buffer.
    QTest::newRow("many columns") << QStringLiteral("Select %1 From TD").arg([] {
        QStringList c;
        for (int i = 0; i < 1000; ++i)
            c << QStringLiteral("NU As A_LONG_COLUMN_NAME_NUMBER_%1").arg(i);
        return c.join(QStringLiteral(", "));
    }());
}

void TestDataset::columnsDescribedAsTheDriverRecordsThem()
{
    QFETCH(QString, sql);
    // Recreated for every row, after the previous row dropped it.
    Db::exec(QStringLiteral("Recreate Table TD (ID Integer, S Varchar(30), C Char(3), D Date, TS Timestamp, "
                            "TM Time, SM Smallint, BI Bigint, FL Float, DB Double Precision, NU Numeric(18,4), "
                            "NS Numeric(9,2), NT Numeric(4,1), B Blob Sub_Type Text, BB Blob, BO Boolean, "
                            "\"lower\" Integer Not Null)"));
    Db::exec(QStringLiteral("Insert Into TD (ID, S, NU, NS, \"lower\") Values (1, 'a', 1.5, 2.25, 3)"));
    QSqlRecord rec;
    // Stays empty when describeColumns cannot describe the statement.
    std::optional<QList<FbClient::ColumnDescription>> columns;
    {
        // Gone before the table is dropped: its transaction holds the table.
        QSqlQuery q(QSqlDatabase::database(QLatin1String(Db::kConnectionName)));
        q.setForwardOnly(true);
        QVERIFY2(q.prepare(sql), qPrintable(q.lastError().text()));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        rec = q.record();
        // The driver's statement handle, a uint here, is what describeColumns reads.
        const QVariant handle = q.result()->handle();
        QCOMPARE(handle.metaType(), QMetaType::fromType<uint>());
        columns = FbClient::describeColumns(handle.value<uint>());
    }
    // Only a list too long for the description's buffer goes to the driver's record instead.
    if (!columns) {
        // Only the thousand-column row may go undescribed.
        QVERIFY2(rec.count() >= 1000, "not described");
    } else {
        QVERIFY(columns);
        QCOMPARE(columns->size(), rec.count());
        for (int i = 0; i < rec.count(); ++i) {
            const int type = rec.field(i).metaType().id();
            QCOMPARE(columns->at(i).name, rec.fieldName(i));
            // A column counts as numeric exactly when the driver gives it an Int, LongLong or
            // Double type.
            QCOMPARE(columns->at(i).numeric,
                     type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Double);
        }
    }
    // The dataset gives the same columns either way.
    Dataset ds(QStringLiteral("qryTD"));
    ds.setSql(sql);
    ds.open();
    QStringList names;
    for (int i = 0; i < rec.count(); ++i)
        names << rec.fieldName(i);
    // The names match in order, duplicates included.
    QCOMPARE(ds.fieldNames(), names);
    ds.close();
    // The dataset was closed first, so nothing holds the table when it is dropped.
    Db::exec(QStringLiteral("Drop Table TD"));
}

void TestDataset::filterLocateAndOrder()
{
    Dataset ds(QStringLiteral("qryT"));
    // N < 10 gives the rows of i 591 to 600, with N 9 down to 0, in ID order, which is insertion
    // order.
    ds.setSql(QStringLiteral("Select * From T Where N < 10 Order By ID"));
    ds.setUpdateTable(QStringLiteral("T"));
    ds.open();
    ds.setFilter([](const Dataset::Row &r) { return r.value(QStringLiteral("N")).toInt() % 2 == 0; });
    // The even filter keeps N 0, 2, 4, 6 and 8, five rows, so N 3 cannot be located.
    QCOMPARE(ds.recordCount(), 5);
    QVERIFY(!ds.locate(QStringLiteral("N"), 3));
    // Partial and case-insensitive, "NAME 59" matches names 591 to 599. Row 591 has odd N and is
    // filtered out, so the first match in ID order is 592, with N 8.
    QVERIFY(ds.locate(QStringLiteral("NAME"), QStringLiteral("NAME 59"), Dataset::LocateOption::CaseInsensitive |
                                                                             Dataset::LocateOption::PartialKey));
    QCOMPARE(ds.asInt(QStringLiteral("N")), 8);
    ds.clearFilter();
    QCOMPARE(ds.recordCount(), 10);
    ds.setIndexFieldNames({QStringLiteral("N")});
    ds.first();
    QCOMPARE(ds.asInt(QStringLiteral("N")), 0);
    // A posted row takes its place in the order.
    ds.append();
    ds.setValue(QStringLiteral("CODE"), QStringLiteral("MID"));
    // Ordered by N, the rows are 0, 1, 2, 3, 4 and then the new row with N 4, which lands after
    // the existing one, so five steps from the first row reach it.
    ds.setValue(QStringLiteral("N"), 4);
    ds.post();
    ds.first();
    for (int i = 0; i < 5; ++i)
        ds.next();
    QCOMPARE(ds.asString(QStringLiteral("CODE")), QStringLiteral("MID"));
    // Numeric decimals sort as numbers although they travel as text.
    ds.setIndexFieldNames({QStringLiteral("QTY")});
    ds.first();
    ds.next();
    QVERIFY(ds.asDecimal(QStringLiteral("QTY")) <= Decimal::fromString(QStringLiteral("592.25")));
    // Discards the appended row; nothing was applied.
    ds.cancelUpdates();
}

void TestDataset::displayFormats_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("shown");
    QTest::newRow("three decimals") << QVariant(QStringLiteral("12.5000")) << "0.000" << "12.500";
    QTest::newRow("grouping") << QVariant(QStringLiteral("9876.5")) << "#,##0.00" << "9,876.50";
    // Half to even: 0.1245 keeps the even 4, while 0.1255 goes up to the even 6.
    QTest::newRow("half to even down") << QVariant(QStringLiteral("0.1245")) << "0.000" << "0.124";
    QTest::newRow("half to even up") << QVariant(QStringLiteral("0.1255")) << "0.000" << "0.126";
    QTest::newRow("negative grouping") << QVariant(QStringLiteral("-1234567.1")) << "#,##0.0" << "-1,234,567.1";
    QTest::newRow("double") << QVariant(2.5) << "0.000" << "2.500";
    QTest::newRow("integer") << QVariant(7) << "0.00" << "7.00";
    // A null shows as empty text.
    QTest::newRow("null") << QVariant() << "0.000" << "";
    QTest::newRow("no format") << QVariant(QStringLiteral("text")) << "" << "text";
    // The percent sign is copied as it stands, without scaling, so 12.5 shows as 12.50%.
    QTest::newRow("percent sign") << QVariant(QStringLiteral("12.5")) << "0.00%" << "12.50%";
    // A quoted part is copied literally before the number.
    QTest::newRow("quoted prefix") << QVariant(QStringLiteral("1500")) << "'\u00a3'#,##0.00" << "\u00a31,500.00";
}

void TestDataset::displayFormats()
{
    QFETCH(QVariant, value);
    QFETCH(QString, format);
    QFETCH(QString, shown);
    // English (UK) separators apply: "," groups digits and "." marks decimals.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    QCOMPARE(Dataset::formatValue(value, format), shown);
}

void TestDataset::events()
{
    Dataset ds(QStringLiteral("qryT"));
    ds.setSql(QStringLiteral("Select * From T Where CODE = 'C0001'"));
    ds.setUpdateTable(QStringLiteral("T"));
    QStringList log;
    // Throwing AbortOperation from a before-handler stops the operation; this handler also cancels
    // the append when CODE is null.
    ds.beforePost = [&](Dataset &d) {
        log << QStringLiteral("before");
        if (d.isNull(QStringLiteral("CODE"))) {
            d.cancel();
            throw AbortOperation();
        }
    };
    ds.afterPost = [&](Dataset &) { log << QStringLiteral("after"); };
    ds.beforeDelete = [&](Dataset &) {
        log << QStringLiteral("delete");
        throw AbortOperation();
    };
    ds.open();
    ds.append();
    QVERIFY(!ds.post()); // empty code: discarded
    // The append had no CODE, so it was cancelled: the state is Browse again and nothing is
    // cached.
    QCOMPARE(ds.state(), Dataset::State::Browse);
    QCOMPARE(ds.changeCount(), 0);
    ds.edit();
    ds.setValue(QStringLiteral("NAME"), QStringLiteral("x"));
    QVERIFY(ds.post());
    ds.deleteRecord(); // refused by the handler
    QCOMPARE(ds.recordCount(), 1);
    // The log shows the refused post, the accepted post with its after-handler, and the refused
    // delete.
    QCOMPARE(log, (QStringList{"before", "before", "after", "delete"}));
}

void TestDataset::openedInsideTransactionSurvivesCommit()
{
    Dataset ds(QStringLiteral("qryT"));
    ds.setSql(QStringLiteral("Select * From T Order By ID"));
    // Opened inside a write step whose commit ends that transaction, the dataset still fetches its
    // remaining rows afterwards.
    Db::writeStep([&] { ds.open(); });
    QCOMPARE(ds.recordCount(), 600);
}

void TestDataset::modelEditsPostAtOnce()
{
    Dataset ds(QStringLiteral("qryT"));
    ds.setSql(QStringLiteral("Select ID, CODE, QTY From T Where N < 2 Order By N"));
    ds.setUpdateTable(QStringLiteral("T"));
    // Only CODE and QTY become model columns; ID stays readable by name.
    ds.setVisibleFields({QStringLiteral("CODE"), QStringLiteral("QTY")});
    ds.setColumnTitle(QStringLiteral("QTY"), QStringLiteral("Qty"));
    ds.setDisplayFormat(QStringLiteral("QTY"), QStringLiteral("0.000"));
    ds.setReadOnly(QStringLiteral("CODE"));
    ds.open();
    QCOMPARE(ds.columnCount(), 2);
    QCOMPARE(ds.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Qty"));
    QCOMPARE(ds.headerData(1, Qt::Horizontal, Dataset::FieldNameRole).toString(), QStringLiteral("QTY"));
    // Row 0 is N 0, that is C0600 with QTY 600.25, shown with the 0.000 format.
    QCOMPARE(ds.data(ds.index(0, 1)).toString(), QStringLiteral("600.250"));
    // CODE is read only, so setData refuses it.
    QVERIFY(!ds.setData(ds.index(1, 0), QStringLiteral("nope")));
    QSignalSpy changed(&ds, &Dataset::currentChanged);
    // setData moves the current record to row 1 and posts at once: currentChanged is emitted and
    // one change is cached without any edit or post call.
    QVERIFY(ds.setData(ds.index(1, 1), QStringLiteral("3")));
    QVERIFY(!changed.isEmpty());
    QCOMPARE(ds.recNo(), 1);
    QCOMPARE(ds.data(ds.index(1, 1)).toString(), QStringLiteral("3.000"));
    QCOMPARE(ds.changeCount(), 1);
    // The change was only cached; cancelling leaves the table as it was.
    ds.cancelUpdates();
}

void TestDataset::stepsNest_data()
{
    QTest::addColumn<QString>("inner"); // what a step inside the action does
    QTest::addColumn<int>("kept");      // rows of the action in the table afterwards
    // S1, S2 and the dataset's S3 all commit together with the outer step.
    QTest::newRow("inner steps and a dataset's write wait for the action") << "writes" << 3;
    QTest::newRow("a failure the action carries on after") << "fails, caught" << 0;
    QTest::newRow("a failure passed on") << "fails" << 0;
}

// One action of several steps lands whole: an inner step's commit, and a dataset's that writes
// at once, wait for the outermost step; a failure inside leaves nothing of the action, also
// when the action carries on after it (what follows is not written on its own).
void TestDataset::stepsNest()
{
    QFETCH(QString, inner);
    QFETCH(int, kept);
    // A second connection to the same file sees only committed rows, so it shows what each step
    // really wrote.
    QSqlDatabase peer = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("peer"));
    peer.setDatabaseName(m_db);
    peer.setUserName(QStringLiteral("SYSDBA"));
    QVERIFY2(peer.open(), qPrintable(peer.lastError().text()));
    const auto seenByPeer = [&peer] {
        QSqlQuery q(peer);
        q.exec(QStringLiteral("Select Count(*) From T Where CODE Starting With 'S'"));
        // -1 marks a failed query.
        return q.next() ? q.value(0).toInt() : -1;
    };
    Dataset ds(QStringLiteral("qryT"));
    // Matches no row; the dataset serves only to append.
    ds.setSql(QStringLiteral("Select * From T Where ID = -1"));
    ds.setUpdateTable(QStringLiteral("T"));
    ds.setGeneratedField(QStringLiteral("ID"));
    // Without cached updates, post writes at once, inside whatever step is running.
    ds.setCachedUpdates(false);
    ds.open();

    const auto insert = [](const char *code) {
        Db::exec(QStringLiteral("Insert Into T (CODE) Values (:C)"), {{QStringLiteral("C"), QLatin1String(code)}});
    };
    int seenInside = -1;
    QString error;
    try {
        Db::writeStep([&] {
            insert("S1");
            Db::writeStep([&] { insert("S2"); });
            ds.append();
            ds.setValue(QStringLiteral("CODE"), QStringLiteral("S3"));
            ds.post();
            // Three rows have been written in this transaction, none of them visible to the peer
            // yet.
            seenInside = seenByPeer();
            if (inner == QLatin1String("fails, caught")) {
                try {
                    Db::writeStep([&] { insert("C0001"); }); // taken: unique violation
                } catch (const AppError &) {
                }
                // S4 follows the caught failure, yet every row expects none of the action's rows
                // afterwards, S4 included.
                insert("S4");
            } else if (inner == QLatin1String("fails")) {
                // Uncaught, the failure leaves the outer step as an AppError.
                Db::writeStep([&] { insert("C0001"); });
            }
        });
    } catch (const AppError &e) {
        error = e.message();
    }
    QCOMPARE(seenInside, 0);
    // A message arrives exactly when the action failed, and then nothing is kept.
    QCOMPARE(error.isEmpty(), kept > 0);
    QVERIFY(!Db::inTransaction());
    // Whether it ends normally or by an exception, the outermost step leaves no transaction open
    // and a depth of 0.
    QCOMPARE(Db::stepDepth(), 0);
    QCOMPARE(seenByPeer(), kept);
    QCOMPARE(count(QStringLiteral("CODE Starting With 'S'")), kept);
    ds.close();
    peer.close();
    // Drops this handle before removeDatabase, which warns while a handle to the connection still
    // exists.
    peer = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("peer"));
}

// The dataset needs no window, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestDataset)
#include "tst_dataset.moc"
