#include "AppError.h"
#include "Db.h"
#include "Decimal.h"
#include "SectionWatch.h"
#include "TdmPlan.h"
#include "TestEnv.h"
#include "TestServer.h"

#include <QDateTime>

#include <QProcess>
#include <QSqlQuery>
#include <QtTest>

#include <algorithm>
#include <memory>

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

private:
    std::unique_ptr<TestEnv> m_env;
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

void TestSeats::cleanupTestCase()
{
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
    b.FProject = m_project;
    b.FPlanID = m_plan;
    b.FPlanSectionID = section;
    b.SelectPlanItems(m_project, m_plan, section);
    b.SelectPlanItemGroups(m_project, m_plan, section);
    b.SelectPlanAss(m_project, m_plan, section);
    TSectionWatch watch(b);
    watch.watch(section);
    QCOMPARE(watch.sectionId(), section);

    // When each object was first held whole by seat B, and when it was gone from it.
    QHash<int, qint64> whole, gone;
    QSet<int> held;
    int reloads = 0;
    connect(&watch, &TSectionWatch::changedElsewhere, this, [&](int changed) {
        QCOMPARE(changed, section);
        ++reloads;
        b.ReloadSectionLists();
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        QHash<int, int> segments;
        QHash<int, int> kinds;
        for (bool row = b.qryDetail.first(); row; row = b.qryDetail.next()) {
            const int n = b.qryDetail.asInt(QStringLiteral("MULTILINEID"));
            ++segments[n];
            kinds[n] = b.qryDetail.asInt(QStringLiteral("SHAPETYPE"));
        }
        for (auto it = segments.cbegin(); it != segments.cend(); ++it)
            if (it.value() == (kinds.value(it.key()) == 2 ? 4 : 3) && !whole.contains(it.key()))
                whole.insert(it.key(), now);
        for (const int n : std::as_const(held))
            if (!segments.contains(n) && !gone.contains(n))
                gone.insert(n, now);
        held = QSet<int>(segments.keyBegin(), segments.keyEnd());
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

QTEST_GUILESS_MAIN(TestSeats)
#include "tst_seats.moc"
