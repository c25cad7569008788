#include "AppError.h"
#include "DataModuleConnection.h"
#include "Db.h"
#include "Decimal.h"
#include "SectionWatch.h"
#include "TakeoffChild.h"
#include "TdmPlan.h"
#include "TestEnv.h"
#include "TestServer.h"

#include <QDateTime>

#include <QProcess>
#include <QSqlQuery>
#include <QtTest>

#include <QRandomGenerator>

#include <algorithm>
#include <memory>

#include <signal.h>

// Several seats on one plan of the private test server: each a process measuring through the
// measuring's own code path (seat_child), at the same moment, on the same plan and section.
class TestSeats : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void seatsMeasuringAtOnceKeepTheirObjects_data();
    void seatsMeasuringAtOnceKeepTheirObjects();
    void anotherSeatsWorkIsSeen();
    void anotherSeatsChangeIsSeen_data();
    void anotherSeatsChangeIsSeen();
    void ownWritesTellNothing();
    void seatsCuttingOneAreaAtOnce();
    void cutKilledMidWayLeavesTheAreaWhole();

private:
    int newSection(const QString &name);
    // The group ID of the first area among `objects` (a seat's).
    template <typename Objects> int areaGroup(int section, const Objects &objects);

    std::unique_ptr<TestEnv> m_env;
    // Writing lists apply their rows through it.
    std::unique_ptr<TDataModuleConnection> m_connection;
    QString m_database;
    QString m_project = QStringLiteral("SEATS");
    int m_plan = 0;
};

namespace
{

// A path as a seat draws it: runs of 40, 30 and 50 units; an area: 100 x 60 units.
const char *const kPathQty = "120.0000";
const char *const kAreaQty = "6000.0000";

struct Object {
    int number = 0;
    bool area = false;
    QList<int> itemIds;
    qint64 stored = 0; // the seat's clock when its last write was committed
};

// One seat_child process and what it reported.
class Seat
{
public:
    explicit Seat(const QStringList &args)
    {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/seat_child"), args);
    }
    ~Seat()
    {
        if (m_process.state() == QProcess::Running) {
            m_process.write("quit\n");
            if (!m_process.waitForFinished(5000))
                m_process.kill();
        }
    }

    // Written out at once, so seats told one after the other start together.
    void send(const QByteArray &command)
    {
        m_process.write(command + '\n');
        m_process.waitForBytesWritten(5000);
    }

    // The next line the seat prints; empty (with the seat's complaint in `error`) when none comes.
    QString line(QString *error)
    {
        if (m_process.state() == QProcess::Starting)
            m_process.waitForStarted(10000);
        // Waiting runs the event loop, so this process, as a seat itself, hears the database.
        if (!QTest::qWaitFor([&] { return m_process.canReadLine() || m_process.state() != QProcess::Running; },
                             60000) ||
            !m_process.canReadLine()) {
            *error = QStringLiteral("seat ended or went silent: ") +
                     QString::fromLocal8Bit(m_process.readAllStandardError());
            return QString();
        }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

    // Reads "cut NUMBER MS" lines up to "done".
    bool readCuts(QString *error)
    {
        for (;;) {
            const QString l = line(error);
            if (l.isEmpty())
                return false;
            if (l == QLatin1String("done"))
                return true;
            const QStringList parts = l.split(QLatin1Char(' '));
            if (parts.size() != 3 || parts[0] != QLatin1String("cut")) {
                *error = QStringLiteral("unexpected line: ") + l;
                return false;
            }
            cuts << parts[1].toInt();
        }
    }

    // Reads "obj ..." lines up to "done".
    bool readObjects(QString *error)
    {
        for (;;) {
            const QString l = line(error);
            if (l.isEmpty())
                return false;
            if (l == QLatin1String("done"))
                return true;
            const QStringList parts = l.split(QLatin1Char(' '));
            if (parts.size() != 5 || parts[0] != QLatin1String("obj")) {
                *error = QStringLiteral("unexpected line: ") + l;
                return false;
            }
            Object o;
            o.number = parts[1].toInt();
            o.area = parts[2] == QLatin1String("area");
            for (const QString &id : parts[3].split(QLatin1Char(','), Qt::SkipEmptyParts))
                o.itemIds << id.toInt();
            o.stored = parts[4].toLongLong();
            std::sort(o.itemIds.begin(), o.itemIds.end());
            objects << o;
        }
    }

    QProcess m_process;
    QList<Object> objects;
    QList<int> cuts;
};

} // namespace

void TestSeats::initTestCase()
{
    if (!TestServer::available())
        QSKIP("No test server (QVX_TEST_SERVER, QVX_TEST_DATA)");
    m_env = std::make_unique<TestEnv>();
    QString error;
    m_database = TestServer::createDatabase(QStringLiteral("seats"), &error);
    QVERIFY2(!m_database.isEmpty(), qPrintable(error));
    QVERIFY2(TestServer::connect(m_database, &error), qPrintable(error));
    m_connection = std::make_unique<TDataModuleConnection>(false);
    try {
        Db::writeStep([&] {
            Db::exec(QStringLiteral("Insert Into PlanHeader (Project) Values (:P)"), {{QStringLiteral("P"), m_project}});
            m_plan = Db::scalar(QStringLiteral("Insert Into Plans (Project, Description, SectionID) Values (:P, "
                                               "'Ground floor', 0) Returning ID"),
                                {{QStringLiteral("P"), m_project}})
                         .toInt();
        });
    } catch (const AppError &e) {
        QFAIL(qPrintable(e.message()));
    }
}

int TestSeats::newSection(const QString &name)
{
    return Db::scalar(QStringLiteral("Insert Into PlanSection (Project, PlanID, Description) Values (:P, :Plan, :D) "
                                     "Returning ID"),
                      {{QStringLiteral("P"), m_project}, {QStringLiteral("Plan"), m_plan}, {QStringLiteral("D"), name}})
        .toInt();
}

template <typename Objects> int TestSeats::areaGroup(int section, const Objects &objects)
{
    for (const auto &o : objects)
        if (o.area)
            return Db::scalar(QStringLiteral("Select ID From PlanItemGroup Where Project = :P And PlanID = :Plan And "
                                             "SectionID = :S And ObjID = :N"),
                              {{QStringLiteral("P"), m_project},
                               {QStringLiteral("Plan"), m_plan},
                               {QStringLiteral("S"), section},
                               {QStringLiteral("N"), o.number}})
                .toInt();
    return 0;
}

void TestSeats::cleanupTestCase()
{
    m_connection.reset();
    TestServer::disconnect();
}

void TestSeats::seatsMeasuringAtOnceKeepTheirObjects_data()
{
    QTest::addColumn<int>("seats");
    QTest::addColumn<QString>("deleteBy"); // "shape": a right press on a segment; "grid": the item grid's Delete
    QTest::newRow("two seats, deleted on the plan") << 2 << "shape";
    QTest::newRow("two seats, deleted from the grid") << 2 << "grid";
    QTest::newRow("three seats, deleted on the plan") << 3 << "shape";
}

// Seats measuring paths and areas on one section at the same moment give every object its own
// number: each object holds exactly the segments its seat drew, one group with its own
// quantity; and when one seat deletes objects, every row of the other seats' objects stays.
void TestSeats::seatsMeasuringAtOnceKeepTheirObjects()
{
    QFETCH(int, seats);
    QFETCH(QString, deleteBy);
    constexpr int kObjects = 30;
    const int section = Db::scalar(QStringLiteral("Insert Into PlanSection (Project, PlanID, Description) Values "
                                                  "(:P, :Plan, :D) Returning ID"),
                                   {{QStringLiteral("P"), m_project},
                                    {QStringLiteral("Plan"), m_plan},
                                    {QStringLiteral("D"), QString::fromLatin1(QTest::currentDataTag())}})
                            .toInt();
    const QVariantMap scope{
        {QStringLiteral("P"), m_project}, {QStringLiteral("Plan"), m_plan}, {QStringLiteral("S"), section}};

    std::vector<std::unique_ptr<Seat>> all;
    for (int i = 0; i < seats; ++i)
        all.push_back(std::make_unique<Seat>(
            QStringList{m_database, m_project, QString::number(m_plan), QString::number(section)}));
    QString error;
    for (auto &s : all) {
        const QString ready = s->line(&error);
        QVERIFY2(ready == QLatin1String("ready"), qPrintable(ready + error));
    }
    // All start together and measure as fast as they can.
    for (auto &s : all)
        s->send("measure " + QByteArray::number(kObjects));
    for (auto &s : all)
        QVERIFY2(s->readObjects(&error), qPrintable(error));

    // Every object, of whichever seat, as stored.
    const auto checkObject = [&](const Object &o) -> QString {
        QVariantMap p = scope;
        p.insert(QStringLiteral("N"), o.number);
        QList<int> stored;
        QSqlQuery q = Db::exec(QStringLiteral("Select ID From PlanItem Where Project = :P And PlanID = :Plan And "
                                              "SectionID = :S And MultilineID = :N Order By ID"),
                               p);
        while (q.next())
            stored << q.value(0).toInt();
        if (stored != o.itemIds)
            return QStringLiteral("object %1 holds items %2, its seat drew %3")
                .arg(o.number)
                .arg(QString::number(stored.size()), QString::number(o.itemIds.size()));
        QSqlQuery g = Db::exec(QStringLiteral("Select ItemID, Qty From PlanItemGroup Where Project = :P And PlanID "
                                              "= :Plan And SectionID = :S And ObjID = :N"),
                               p);
        if (!g.next())
            return QStringLiteral("object %1 has no group").arg(o.number);
        const int itemId = g.value(0).toInt();
        const QString qty = Decimal::fromVariant(g.value(1)).toString(4);
        if (g.next())
            return QStringLiteral("object %1 has more than one group").arg(o.number);
        if (!o.itemIds.contains(itemId))
            return QStringLiteral("object %1's group was made for item %2 of another seat").arg(o.number).arg(itemId);
        if (qty != QLatin1String(o.area ? kAreaQty : kPathQty))
            return QStringLiteral("object %1 measures %2").arg(o.number).arg(qty);
        return QString();
    };

    QSet<int> numbers;
    for (auto &s : all) {
        QCOMPARE(s->objects.size(), kObjects);
        for (const Object &o : s->objects) {
            QVERIFY2(o.number > 0, "an object without a number");
            QVERIFY2(!numbers.contains(o.number), qPrintable(QStringLiteral("number %1 given twice").arg(o.number)));
            numbers.insert(o.number);
            QCOMPARE(o.itemIds.size(), o.area ? 4 : 3);
            const QString wrong = checkObject(o);
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        }
    }

    // The first seat deletes its first path and its first area.
    Seat &first = *all.front();
    QList<Object> deleted = {first.objects[0], first.objects[1]};
    for (const Object &o : deleted) {
        first.send("delete " + QByteArray::number(o.number) + ' ' + deleteBy.toLatin1());
        const QString done = first.line(&error);
        QVERIFY2(done.startsWith(QLatin1String("deleted ")), qPrintable(done + error));
    }
    for (const Object &o : deleted) {
        QVariantMap p = scope;
        p.insert(QStringLiteral("N"), o.number);
        QCOMPARE(Db::scalar(QStringLiteral("Select (Select Count(*) From PlanItem Where Project = :P And PlanID = "
                                           ":Plan And SectionID = :S And MultilineID = :N) + (Select Count(*) From "
                                           "PlanItemGroup Where Project = :P And PlanID = :Plan And SectionID = :S "
                                           "And ObjID = :N) From RDB$DATABASE"),
                            p)
                     .toInt(),
                 0);
    }
    // Every other object of every seat is still whole.
    for (auto &s : all) {
        for (const Object &o : s->objects) {
            if (s.get() == &first && (o.number == deleted[0].number || o.number == deleted[1].number))
                continue;
            const QString wrong = checkObject(o);
            QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("after the delete: ") + wrong));
        }
    }
    const int left = Db::scalar(QStringLiteral("Select Count(*) From PlanItemGroup Where Project = :P And PlanID = "
                                               ":Plan And SectionID = :S"),
                                scope)
                         .toInt();
    QCOMPARE(left, seats * kObjects - 2);
}

// A seat showing a section (this process: its lists and the watch, as the window has them)
// sees another seat's new objects whole and their deletion without reopening anything, reads
// each row once, and is not disturbed by its own reading. The delays are printed; the figures
// belong to the seats benchmark, not to a pass or fail here.
void TestSeats::anotherSeatsWorkIsSeen()
{
    QVERIFY2(TSectionWatch::available(), "the server connection delivers no events");
    const int section = Db::scalar(QStringLiteral("Insert Into PlanSection (Project, PlanID, Description) Values "
                                                  "(:P, :Plan, 'Watched') Returning ID"),
                                   {{QStringLiteral("P"), m_project}, {QStringLiteral("Plan"), m_plan}})
                            .toInt();
    TdmPlan b;
    TakeoffChild::openSection(b, m_project, m_plan, section);
    TSectionWatch watch(b);
    watch.watch(section);
    QCOMPARE(watch.sectionId(), section);

    // When each object was first held whole by seat B, and when it was gone from it.
    TakeoffChild::Sightings sightings;
    const QHash<int, qint64> &whole = sightings.whole;
    const QHash<int, qint64> &gone = sightings.gone;
    int reloads = 0;
    connect(&watch, &TSectionWatch::changedElsewhere, this, [&](int changed) {
        QCOMPARE(changed, section);
        ++reloads;
        b.ReloadSectionLists();
        sightings.note(b, QDateTime::currentMSecsSinceEpoch());
    });

    Seat a({m_database, m_project, QString::number(m_plan), QString::number(section)});
    QString error;
    const QString ready = a.line(&error);
    QVERIFY2(ready == QLatin1String("ready"), qPrintable(ready + error));
    constexpr int kObjects = 6;
    a.send("measure " + QByteArray::number(kObjects) + " 300");
    QVERIFY2(a.readObjects(&error), qPrintable(error));
    QCOMPARE(a.objects.size(), kObjects);
    QTRY_VERIFY_WITH_TIMEOUT(whole.size() == kObjects, 10000);

    // Seat B's own reading tells it nothing new.
    const int before = reloads;
    QVERIFY(!watch.check());
    QCOMPARE(reloads, before);

    const Object deleted = a.objects.first();
    a.send("delete " + QByteArray::number(deleted.number) + " shape");
    const QString done = a.line(&error);
    QVERIFY2(done.startsWith(QLatin1String("deleted ")), qPrintable(done + error));
    const qint64 deletedAt = done.section(QLatin1Char(' '), 1).toLongLong();
    QTRY_VERIFY_WITH_TIMEOUT(gone.contains(deleted.number), 10000);

    // Nothing held twice: seat B's lists hold what the database holds, row for row.
    const QVariantMap scope{
        {QStringLiteral("P"), m_project}, {QStringLiteral("Plan"), m_plan}, {QStringLiteral("S"), section}};
    QCOMPARE(b.qryDetail.recordCount(), Db::scalar(QStringLiteral("Select Count(*) From PlanItem Where Project = :P "
                                                                  "And PlanID = :Plan And SectionID = :S"),
                                                   scope)
                                            .toInt());
    QCOMPARE(b.qryItemGroup.recordCount(), kObjects - 1);
    QSet<int> ids;
    for (bool row = b.qryDetail.first(); row; row = b.qryDetail.next())
        ids.insert(b.qryDetail.asInt(QStringLiteral("ID")));
    QCOMPARE(ids.size(), b.qryDetail.recordCount());

    qint64 largest = 0;
    for (const Object &o : std::as_const(a.objects))
        largest = std::max(largest, whole.value(o.number) - o.stored);
    qInfo("seat B held each new object whole at most %lld ms after seat A stored it; the deletion after %lld ms; "
          "%d reads of the section",
          largest, gone.value(deleted.number) - deletedAt, reloads);
}

void TestSeats::anotherSeatsChangeIsSeen_data()
{
    QTest::addColumn<QString>("what"); // seat_child's edit
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("list");  // "items": the object's items in seat B's item list; "group": its group
    QTest::addColumn<QString>("field"); // what seat B must then hold there; empty: nothing is to be seen
    QTest::newRow("an item's description") << "description" << "Renamed" << "first item" << "DESCRIPTION";
    QTest::newRow("an object's description") << "groupdescription" << "Cable-tray" << "group" << "DESCRIPTION";
    QTest::newRow("an object's cost") << "cost" << "12.5" << "group" << "COST";
    QTest::newRow("the items' colour") << "colour" << "255" << "items" << "STROKEBRUSHCOLOR";
    QTest::newRow("item numbers only") << "itemno" << "100" << "items" << "";
}

// Another seat (or another program on the database) changes what an object holds without adding
// or deleting a row: seat B is told and holds the change; numbering alone (each seat's own
// display order) tells it nothing.
void TestSeats::anotherSeatsChangeIsSeen()
{
    QFETCH(QString, what);
    QFETCH(QString, value);
    QFETCH(QString, list);
    QFETCH(QString, field);
    const int section = newSection(QStringLiteral("Changed ") + what);
    TdmPlan b;
    TakeoffChild::openSection(b, m_project, m_plan, section);
    TSectionWatch watch(b);
    watch.watch(section);
    int reloads = 0;
    connect(&watch, &TSectionWatch::changedElsewhere, this, [&] {
        ++reloads;
        b.ReloadSectionLists();
    });

    Seat a({m_database, m_project, QString::number(m_plan), QString::number(section)});
    QString error;
    const QString ready = a.line(&error);
    QVERIFY2(ready == QLatin1String("ready"), qPrintable(ready + error));
    a.send("measure 2");
    QVERIFY2(a.readObjects(&error), qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(b.qryItemGroup.recordCount(), 2, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(b.qryDetail.recordCount(), 7, 10000);
    const Object &path = a.objects.first();

    // The value seat B holds for the path now.
    const auto held = [&]() -> QString {
        if (list == QLatin1String("group")) {
            if (!b.qryItemGroup.locate(QStringLiteral("OBJID"), path.number))
                return QStringLiteral("no group");
            return field == QLatin1String("COST") ? b.qryItemGroup.asDecimal(field).toString(1)
                                                  : b.qryItemGroup.asString(field);
        }
        QStringList values;
        for (bool row = b.qryDetail.first(); row; row = b.qryDetail.next())
            if (b.qryDetail.asInt(QStringLiteral("MULTILINEID")) == path.number)
                values << b.qryDetail.asString(field.isEmpty() ? QStringLiteral("ITEMNO") : field);
        if (list == QLatin1String("first item"))
            return values.value(0);
        values.removeDuplicates();
        return values.join(QLatin1Char(','));
    };
    const QString before = held();
    const int reloadsBefore = reloads;
    a.send("edit " + QByteArray::number(path.number) + ' ' + what.toLatin1() + ' ' + value.toUtf8());
    const QString edited = a.line(&error);
    QVERIFY2(edited.startsWith(QLatin1String("edited ")), qPrintable(edited + error));
    const qint64 editedAt = edited.section(QLatin1Char(' '), 1).toLongLong();

    if (field.isEmpty()) {
        // Nothing is posted and nothing differs: seat B reads nothing again.
        QTest::qWait(1000);
        QCOMPARE(reloads, reloadsBefore);
        QVERIFY(!watch.check());
        QCOMPARE(held(), before);
        return;
    }
    QVERIFY(before != value);
    QTRY_COMPARE_WITH_TIMEOUT(held(), value, 10000);
    qInfo("seat B held the change %lld ms after it was committed",
          QDateTime::currentMSecsSinceEpoch() - editedAt);
    // Held, it is no longer a difference.
    QVERIFY(!watch.check());
}

// What this seat writes itself (a path's segments with their quantity so far, an area, a
// cut-out taking its area off the area it is cut from) is not taken for another seat's change.
void TestSeats::ownWritesTellNothing()
{
    const int section = newSection(QStringLiteral("Own writes"));
    TdmPlan b;
    TakeoffChild::openSection(b, m_project, m_plan, section);
    TSectionWatch watch(b);
    watch.watch(section);
    QCOMPARE(watch.sectionId(), section);

    const auto segment = [&](int number, int shapeType, const char *qty, int removed = 0, int parent = 0) {
        b.WriteAction([&] {
            TPlanItemData item;
            item.ID = b.GetNextPlanItemID();
            item.MultiLineID = number;
            item.ShapeType = shapeType;
            item.Qty = Decimal::fromString(QString::fromLatin1(qty));
            item.Cost = Decimal::fromString(QStringLiteral("1.25"));
            item.Description = QStringLiteral("Own");
            item.LineWidth = 2;
            item.PositionX = 10.125;
            item.StartX = 1.0 / 3.0;
            item.IsRemovedArea = removed;
            item.ParentID = parent;
            b.AddPlanItem(item);
            b.AddPlanItemGroup(number, item.Description, item.UN, item.ID, number, 0, shapeType, item.Qty,
                               item.Cost, item.Fit, removed, parent, item.UOM);
        });
    };
    try {
        const int path = b.GetNextMultiLineID();
        segment(path, 1, "40.5");
        b.WriteAction([&] { b.WriteObjectQuantity(path, QStringLiteral("rbPath")); });
        QVERIFY(!watch.check());
        segment(path, 1, "30.25");
        b.WriteAction([&] { b.WriteObjectQuantity(path, QStringLiteral("rbPath")); });
        QVERIFY(!watch.check());

        const int area = b.GetNextMultiLineID();
        segment(area, 2, "100");
        TAreaResult whole;
        whole.Quantity = Decimal::fromString(QStringLiteral("6000"));
        b.WriteAction([&] { b.WriteObjectQuantity(area, QStringLiteral("rbArea"), &whole); });
        b.SelectPlanItemGroups(m_project, m_plan, section);
        QVERIFY(b.qryItemGroup.locate(QStringLiteral("OBJID"), area));
        const int parent = b.qryItemGroup.asInt(QStringLiteral("ID"));
        const int cut = b.GetNextMultiLineID();
        segment(cut, 2, "10", 1, parent);
        TAreaResult part;
        part.CutOut = true;
        part.ParentGroupID = parent;
        part.Quantity = Decimal::fromString(QStringLiteral("50"));
        b.WriteAction([&] { b.WriteObjectQuantity(cut, QStringLiteral("rbArea"), &part); });
        QVERIFY(!watch.check());
        part.Quantity = Decimal::fromString(QStringLiteral("100"));
        b.WriteAction([&] { b.WriteObjectQuantity(cut, QStringLiteral("rbArea"), &part); });
        QVERIFY(!watch.check());
        QCOMPARE(Decimal::fromVariant(Db::scalar(QStringLiteral("Select Qty From PlanItemGroup Where ID = :I"),
                                                 {{QStringLiteral("I"), parent}}))
                     .toString(),
                 QStringLiteral("5900.0000"));

        // Another program's change of that very quantity is still seen.
        Db::writeStep([&] {
            Db::exec(QStringLiteral("Update PlanItemGroup Set Qty = 5800 Where ID = :I"), {{QStringLiteral("I"), parent}});
        });
        QVERIFY(watch.check());
    } catch (const AppError &e) {
        QFAIL(qPrintable(e.message()));
    }
}

// Two seats cutting out of one area at the same moment: every cut-out comes off the area's
// quantity, none is lost to the other seat's write.
void TestSeats::seatsCuttingOneAreaAtOnce()
{
    const int section = newSection(QStringLiteral("Cut at once"));
    const QStringList args{m_database, m_project, QString::number(m_plan), QString::number(section)};
    Seat a(args), b(args);
    QString error;
    for (Seat *s : {&a, &b}) {
        const QString ready = s->line(&error);
        QVERIFY2(ready == QLatin1String("ready"), qPrintable(ready + error));
    }
    a.send("measure 2");
    QVERIFY2(a.readObjects(&error), qPrintable(error));
    const int parent = areaGroup(section, a.objects);
    QVERIFY(parent > 0);

    constexpr int kCuts = 20;
    a.send("cut " + QByteArray::number(parent) + ' ' + QByteArray::number(kCuts));
    b.send("cut " + QByteArray::number(parent) + ' ' + QByteArray::number(kCuts));
    QVERIFY2(a.readCuts(&error), qPrintable(error));
    QVERIFY2(b.readCuts(&error), qPrintable(error));
    QCOMPARE(a.cuts.size() + b.cuts.size(), 2 * kCuts);

    const QVariantMap p{{QStringLiteral("I"), parent}};
    QCOMPARE(Db::scalar(QStringLiteral("Select Count(*) || '|' || Sum(Qty) From PlanItemGroup Where ParentID = :I And "
                                       "IsRemovedArea = 1"),
                        p)
                 .toString(),
             QStringLiteral("%1|%2.0000").arg(2 * kCuts).arg(2 * kCuts * 100));
    // 100 x 60 units less forty cut-outs of 10 x 10.
    QCOMPARE(Decimal::fromVariant(Db::scalar(QStringLiteral("Select Qty From PlanItemGroup Where ID = :I"), p)).toString(),
             QStringLiteral("2000.0000"));
}

// A seat killed with SIGKILL in the middle of cutting out of an area, while another seat cuts out
// of the same area: the area always holds its quantity less exactly what its cut-outs hold, and
// each cut-out holds what its stored segments enclose.
void TestSeats::cutKilledMidWayLeavesTheAreaWhole()
{
    const int section = newSection(QStringLiteral("Cut and killed"));
    const QStringList args{m_database, m_project, QString::number(m_plan), QString::number(section)};
    Seat b(args);
    QString error;
    QCOMPARE(b.line(&error), QStringLiteral("ready"));
    b.send("measure 2");
    QVERIFY2(b.readObjects(&error), qPrintable(error));
    const int parent = areaGroup(section, b.objects);
    QVERIFY(parent > 0);
    b.send("cut " + QByteArray::number(parent) + " 25");

    QRandomGenerator random(20261217);
    for (int kill = 0; kill < 6; ++kill) {
        Seat a(args);
        QCOMPARE(a.line(&error), QStringLiteral("ready"));
        a.send("cut " + QByteArray::number(parent) + " 1000");
        QTest::qWait(int(random.bounded(150, 700)));
        ::kill(pid_t(a.m_process.processId()), SIGKILL);
        QVERIFY(a.m_process.waitForFinished(5000));
    }
    QVERIFY2(b.readCuts(&error), qPrintable(error));
    QCOMPARE(b.cuts.size(), 25);

    const QVariantMap p{{QStringLiteral("P"), m_project}, {QStringLiteral("Plan"), m_plan},
                        {QStringLiteral("S"), section}, {QStringLiteral("I"), parent}};
    const Decimal area = Decimal::fromVariant(Db::scalar(QStringLiteral("Select Qty From PlanItemGroup Where ID = :I"), p));
    const Decimal cut = Decimal::fromVariant(Db::scalar(
        QStringLiteral("Select Coalesce(Sum(Qty), 0) From PlanItemGroup Where ParentID = :I And IsRemovedArea = 1"), p));
    QCOMPARE((area + cut).toString(), QStringLiteral("6000.0000"));
    // A 10 x 10 cut-out of one segment encloses nothing yet, of two half of it, of three or
    // four (closed) all of it.
    QSqlQuery q = Db::exec(QStringLiteral("Select G.ObjID, G.Qty, (Select Count(*) From PlanItem I Where I.Project = "
                                          ":P And I.PlanID = :Plan And I.SectionID = :S And I.MultilineID = G.ObjID) "
                                          "From PlanItemGroup G Where G.ParentID = :I And G.IsRemovedArea = 1"),
                           p);
    int cuts = 0;
    while (q.next()) {
        ++cuts;
        const int segments = q.value(2).toInt();
        const QString qty = Decimal::fromVariant(q.value(1)).toString();
        const QString expected = segments <= 1 ? QStringLiteral("0.0000")
                                 : segments == 2 ? QStringLiteral("50.0000")
                                                 : QStringLiteral("100.0000");
        QVERIFY2(segments >= 1 && qty == expected,
                 qPrintable(QStringLiteral("cut-out %1: %2 segments, %3").arg(q.value(0).toInt()).arg(segments).arg(qty)));
    }
    QVERIFY(cuts >= 25);
    qInfo("%d cut-outs in all, %d of them by the seat that was killed six times", cuts, cuts - 25);
}

QTEST_GUILESS_MAIN(TestSeats)
#include "tst_seats.moc"
