/*
 * Checks how edits made in qryPart are written back to PART. init empties PART, inserts the single
 * part M1 and recreates the data module, so every test starts from that one row. search lists
 * every part into qryPart, and edits, appends and deletes stay cached there until ApplyUpdates on
 * the connection writes them. column reads a stored value back by part number. everyListOpens
 * opens each list of the module on the schema.
 */
#include "DataModuleConnection.h"
#include "Db.h"
#include "TDataModuleData.h"
#include "TestDatabase.h"
#include "TestEnv.h"

#include <QtTest>

// Parts edited in the part list are written with the part statements: the columns each
// statement writes, the ones never written, and an apply that is all or nothing. Every list of
// the catalogue module opens on the schema.
class TestPartUpdates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void everyListOpens();
    void insertModifyDelete();
    void refusedChangeWritesNothing();

private:
    // Reads one column of one part from the table; an invalid QVariant back means no row has that
    // number.
    static QVariant column(const QString &un, const QString &col)
    {
        return Db::scalar(QStringLiteral("SELECT %1 FROM PART WHERE UN = :UN").arg(col), {{"UN", un}});
    }
    // Empty criteria with no picker choice list every part.
    void search() { m_data->doPartSearchfm("", "", "", "", "", "", "", true, true, false, false, false); }

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TDataModuleConnection> m_conn;
    std::unique_ptr<TDataModuleData> m_data;
};

void TestPartUpdates::initTestCase()
{
    m_env = std::make_unique<TestEnv>();
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->connect(), qPrintable(m_db->errorString()));
    m_conn = std::make_unique<TDataModuleConnection>(false);
}

void TestPartUpdates::cleanupTestCase()
{
    m_data.reset();
    m_conn.reset();
    m_db.reset();
}

void TestPartUpdates::init()
{
    // The data module is dropped before the rows change and built afresh after, so no list holds
    // rows from an earlier test.
    m_data.reset();
    Db::exec("DELETE FROM PART");
    // M1 starts with MAINTAINED 1, ALTID 7 and UPDATE_RANGE F, the values insertModifyDelete
    // expects to survive an edit that changes them.
    Db::exec("INSERT INTO PART (UN, CATALOGUE, MANDESC, DESCRIPTION, NET2, MAINTAINED, ALTID, STATUS, POA, "
             "CARTONCOST, UPDATE_RANGE, AGREED_PRICE) VALUES ('M1', 'CODE-1', 'Specials', 'Maintained part', 2, 1, 7, "
             "'X', 1, 12, 'F', 0)");
    m_data = std::make_unique<TDataModuleData>(m_env->path("iSettings.ini"));
}

void TestPartUpdates::everyListOpens()
{
    m_data->doSelect_ManGroup();
    QVERIFY(m_data->qryManWide.locate("CODE", 9000));
    m_data->doSelect_ManRange();
    // No MAN row is written in this file, so group 9000 and its single sub-range come with the
    // schema.
    QCOMPARE(m_data->qryManSub.recordCount(), 1);
    m_data->doSelect_Com();
    m_data->doSelect_ComRange();
    for (Dataset *ds : {&m_data->qrySupplier, &m_data->qryDefaultLabour, &m_data->qryDefaultMaterial,
                        &m_data->qryDefault, &m_data->qrySetting}) {
        ds->open();
        QVERIFY2(ds->isOpen(), qPrintable(ds->name()));
    }
    // The default labour row with ID 1 also comes with the schema.
    QCOMPARE(m_data->qryDefaultLabour.asInt("ID"), 1);
    QVERIFY(m_data->qryDefaultLabour.hasField("RATE"));
    QVERIFY(m_data->qryDefault.hasField("NEXTESTIMATENO"));
    m_data->doAssemblySearch("");
    QVERIFY(m_data->qryAss.isOpen());
    // Before any search the part list selects nothing.
    m_data->qryPart.open();
    QCOMPARE(m_data->qryPart.recordCount(), 0);
}

void TestPartUpdates::insertModifyDelete()
{
    search();
    Dataset &p = m_data->qryPart;
    // Modify: the edited columns and the agreed price; never the number, the maintained flag or
    // the carried columns.
    QVERIFY(p.locate("UN", "M1"));
    p.edit();
    p.setValue("DESCRIPTION", "Renamed");
    p.setValue("NET2", "3.5");
    p.setValue("AGREED_PRICE", "2.75");
    p.setValue("MAINTAINED", 0);
    p.setValue("ALTID", 99);
    p.setValue("UPDATE_RANGE", "A");
    QVERIFY(p.post());
    // Insert: the listed columns; the agreed price only through a later change.
    p.append();
    p.setValue("UN", "SP5");
    p.setValue("CATALOGUE", "NEW-5");
    p.setValue("MANDESC", "Specials");
    p.setValue("DESCRIPTION", "Made here");
    p.setValue("MANUFACTURER", 9000);
    p.setValue("RANGE", 0);
    p.setValue("FIT1", "0.25");
    p.setValue("MAINTAINED", 0);
    p.setValue("AGREED_PRICE", "8");
    p.setValue("CARTONCOST", "4");
    QVERIFY(p.post());
    // Writes the edit of M1 and the insert of SP5 in one apply; afterwards no change is left
    // cached.
    m_conn->ApplyUpdates(p);
    QVERIFY(!p.hasCachedChanges());

    QCOMPARE(column("M1", "DESCRIPTION").toString(), QStringLiteral("Renamed"));
    QCOMPARE(Decimal::fromVariant(column("M1", "NET2")).toString(), QStringLiteral("3.5000"));
    QCOMPARE(Decimal::fromVariant(column("M1", "AGREED_PRICE")).toString(), QStringLiteral("2.7500"));
    // M1 keeps MAINTAINED 1, ALTID 7 and UPDATE_RANGE F although the edit set 0, 99 and A, while
    // its description and prices change.
    QCOMPARE(column("M1", "MAINTAINED").toInt(), 1);
    QCOMPARE(column("M1", "ALTID").toInt(), 7);
    QCOMPARE(column("M1", "UPDATE_RANGE").toString(), QStringLiteral("F"));
    QCOMPARE(column("SP5", "MANUFACTURER").toInt(), 9000);
    QCOMPARE(Decimal::fromVariant(column("SP5", "FIT1")).toString(), QStringLiteral("0.2500"));
    QCOMPARE(column("SP5", "MAINTAINED").toInt(), 0);
    // SP5 was given AGREED_PRICE 8 and CARTONCOST 4, yet the insert stores both as null.
    QVERIFY(column("SP5", "AGREED_PRICE").isNull());
    QVERIFY(column("SP5", "CARTONCOST").isNull());

    // Delete by the number as read.
    search();
    QVERIFY(p.locate("UN", "M1"));
    p.deleteRecord();
    m_conn->ApplyUpdates(p);
    QVERIFY(!column("M1", "UN").isValid());
    QVERIFY(column("SP5", "UN").isValid());
}

// An edit of M1 and the insert of a second M1 are applied together; the duplicate number makes the
// apply fail, and neither change is written.
void TestPartUpdates::refusedChangeWritesNothing()
{
    search();
    Dataset &p = m_data->qryPart;
    QVERIFY(p.locate("UN", "M1"));
    p.edit();
    p.setValue("DESCRIPTION", "Changed first");
    QVERIFY(p.post());
    // A part whose number is taken.
    p.append();
    p.setValue("UN", "M1");
    p.setValue("CATALOGUE", "DUP");
    p.setValue("MANDESC", "Specials");
    p.setValue("DESCRIPTION", "Duplicate");
    QVERIFY(p.post());
    m_conn->ApplyUpdates(p);
    // Both changes stay cached, and no transaction is left open.
    QCOMPARE(p.changeCount(), 2);
    QCOMPARE(column("M1", "DESCRIPTION").toString(), QStringLiteral("Maintained part"));
    QCOMPARE(Db::scalar("SELECT COUNT(*) FROM PART").toInt(), 1);
    QVERIFY(!Db::inTransaction());
}

QTEST_GUILESS_MAIN(TestPartUpdates)
#include "tst_partupdates.moc"
