// Two to eight seats storing paths and areas as fast as they can on one section of the private
// test server (scripts/fbserver start; source its env), each a seat_child process that reads the
// section again whenever another seat changed it, as the window does. For each number of seats:
// objects stored per second in all, the largest and the median delay from an object's last
// commit until each other seat held it whole, and a final check that the database holds exactly
// the objects the seats stored, each whole (its segments and one group with its quantity).
// Then seat B (this process, with the lists and the watch the window has) and seat A (a
// seat_child storing an object every 300 ms, then deleting each): the delay from A's commit
// until B holds the new object whole, and until B no longer holds a deleted one.
//
//     bench_seats [seconds] [seats...]      (default: 60 s; 2 4 8 seats)
#include "AppError.h"
#include "Db.h"
#include "Decimal.h"
#include "SectionWatch.h"
#include "TakeoffChild.h"
#include "TdmPlan.h"
#include "TestServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QDateTime>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

// One object a seat reported storing. seat is the index of that seat, segments counts the
// comma-separated items of its fourth field plus one ("a,b,c" gives 3), and at is its commit time
// in ms.
struct Stored {
    int seat = 0;
    bool area = false;
    int segments = 0;
    qint64 at = 0;
};

qint64 percentile(std::vector<qint64> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // Index is size × p, capped at the last element: with 20 values, p = 0.5 picks index 10 and p
    // = 1.0 gives 20, capped to 19, the largest. v is taken by value, so the sort leaves the
    // caller's list alone.
    return v[std::min(v.size() - 1, size_t(double(v.size()) * p))];
}

// The path is relative to this executable's folder: two levels up, then tests/bin.
QString childPath()
{
    // Built with the tests.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../../tests/bin/seat_child");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // The first argument is the run length in seconds, and any further arguments are seat counts;
    // text that is not a number converts to 0.
    const int seconds = args.isEmpty() ? 60 : args.takeFirst().toInt();
    QList<int> counts;
    for (const QString &a : args)
        counts << a.toInt();
    if (counts.isEmpty())
        counts = {2, 4, 8};
    // Exit code 2 means setup failed, 3 means a seat failed, 1 means a result was wrong.
    if (!TestServer::available()) {
        std::fprintf(stderr, "No test server: run scripts/fbserver start and source its env.\n");
        return 2;
    }
    QString error;
    const QString database = TestServer::createDatabase(QStringLiteral("benchseats"), &error);
    if (database.isEmpty() || !TestServer::connect(database, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    const QString project = QStringLiteral("BENCH");
    int plan = 0;
    try {
        // The header row and the plan go in one write step, and the plan id comes from Returning.
        Db::writeStep([&] {
            Db::exec(QStringLiteral("Insert Into PlanHeader (Project) Values (:P)"), {{QStringLiteral("P"), project}});
            plan = Db::scalar(QStringLiteral("Insert Into Plans (Project, Description, SectionID) Values (:P, 'Bench', "
                                             "0) Returning ID"),
                              {{QStringLiteral("P"), project}})
                       .toInt();
        });
    } catch (const AppError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 2;
    }

    std::printf("%d s a run, seat_child processes on %s\n", seconds, qPrintable(TestServer::server()));
    std::printf("%6s %10s %12s %14s %14s %8s\n", "seats", "objects", "objects/s", "largest delay", "median delay",
                "check");
    bool allWhole = true;
    for (const int n : counts) {
        // Each seat count gets a section of its own, so the database check below counts only that
        // run's rows.
        const int section = Db::scalar(QStringLiteral("Insert Into PlanSection (Project, PlanID, Description) Values "
                                                      "(:P, :Plan, :D) Returning ID"),
                                       {{QStringLiteral("P"), project},
                                        {QStringLiteral("Plan"), plan},
                                        {QStringLiteral("D"), QStringLiteral("%1 seats").arg(n)}})
                                .toInt();
        std::vector<std::unique_ptr<QProcess>> seats;
        for (int i = 0; i < n; ++i) {
            auto p = std::make_unique<QProcess>();
            // Each seat's stderr passes straight through, while its stdout carries the line
            // protocol read below.
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            // The seats draw on plan views of their own, never shown.
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            p->setProcessEnvironment(env);
            p->start(childPath(), {database, project, QString::number(plan), QString::number(section)});
            seats.push_back(std::move(p));
        }
        for (auto &p : seats) {
            // A seat must print "ready" within 30 s before any seat is told to run.
            if (!p->waitForReadyRead(30000) || p->readLine().trimmed() != "ready") {
                std::fprintf(stderr, "a seat did not start\n");
                return 3;
            }
        }
        // Written out at once: a seat waited on below would otherwise keep the others' commands.
        for (auto &p : seats)
            p->write("run " + QByteArray::number(seconds) + '\n');
        // All "run" commands are flushed before any seat's output is read, so the seats start
        // together.
        for (auto &p : seats)
            p->waitForBytesWritten(5000);
        QHash<int, Stored> stored;
        QList<QHash<int, qint64>> seen(n);
        // Seats are drained one after another until each says "done", with a timeout of the run
        // length plus 60 s. Later seats' output waits in their pipes meanwhile. The lines are "obj
        // id kind segments time", "seen id time" and "done".
        for (int i = 0; i < n; ++i) {
            QProcess &p = *seats[size_t(i)];
            for (;;) {
                while (!p.canReadLine())
                    if (!p.waitForReadyRead(seconds * 1000 + 60000)) {
                        std::fprintf(stderr, "seat %d went silent\n", i);
                        return 3;
                    }
                const QList<QByteArray> parts = p.readLine().trimmed().split(' ');
                if (parts.value(0) == "done")
                    break;
                // An id reported twice keeps the later report, because QHash::insert replaces the
                // earlier one.
                if (parts.value(0) == "obj" && parts.size() == 5)
                    stored.insert(parts[1].toInt(), Stored{i, parts[2] == "area", int(parts[3].count(',')) + 1,
                                                          parts[4].toLongLong()});
                else if (parts.value(0) == "seen" && parts.size() == 3)
                    seen[i].insert(parts[1].toInt(), parts[2].toLongLong());
            }
            // A seat is told to quit only after its "done" line.
            p.write("quit\n");
        }
        for (auto &p : seats)
            p->waitForFinished(10000);

        // Delays: every object, every other seat; one never seen counts as missing.
        std::vector<qint64> delays;
        int missing = 0;
        // Each object gives one pair for every seat except the one that stored it: 100 objects
        // with 4 seats give 300 pairs. A pair is either a delay or counted as missing.
        for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
            for (int i = 0; i < n; ++i) {
                if (i == it->seat)
                    continue;
                if (!seen[i].contains(it.key()))
                    ++missing;
                else
                    delays.push_back(seen[i].value(it.key()) - it->at);
            }
        }
        std::sort(delays.begin(), delays.end());
        const qint64 largest = delays.empty() ? 0 : delays.back();
        // The median is the middle element after the sort, index 150 of 300.
        const qint64 median = delays.empty() ? 0 : delays[delays.size() / 2];

        // The database holds exactly what was stored, each object whole.
        QHash<int, int> segments;
        QHash<int, QString> groupQty;
        QHash<int, int> groups;
        const QVariantMap scope{
            {QStringLiteral("P"), project}, {QStringLiteral("Plan"), plan}, {QStringLiteral("S"), section}};
        // Rows are counted per MultilineID in this section only, which gives each object's segment
        // count in the database.
        QSqlQuery q = Db::exec(QStringLiteral("Select MultilineID, Count(*) From PlanItem Where Project = :P And "
                                              "PlanID = :Plan And SectionID = :S Group By MultilineID"),
                               scope);
        while (q.next())
            segments.insert(q.value(0).toInt(), q.value(1).toInt());
        QSqlQuery g = Db::exec(QStringLiteral("Select ObjID, Qty From PlanItemGroup Where Project = :P And PlanID = "
                                              ":Plan And SectionID = :S"),
                               scope);
        // groups counts the rows per ObjID, so a duplicated group shows up as 2 or more. groupQty
        // keeps the last quantity, written with 4 decimals.
        while (g.next()) {
            ++groups[g.value(0).toInt()];
            groupQty.insert(g.value(0).toInt(), Decimal::fromVariant(g.value(1)).toString(4));
        }
        // Equal sizes, together with every stored id matching below, mean the database holds
        // exactly the stored ids, with none extra. An area needs 4 segments and quantity
        // 6000.0000, a path 3 and 120.0000.
        bool whole = segments.size() == stored.size() && groups.size() == stored.size();
        for (auto it = stored.cbegin(); whole && it != stored.cend(); ++it)
            whole = segments.value(it.key()) == it->segments && segments.value(it.key()) == (it->area ? 4 : 3) &&
                    groups.value(it.key()) == 1 &&
                    groupQty.value(it.key()) == QLatin1String(it->area ? "6000.0000" : "120.0000");
        // The exit code turns 1 if any run was wrong or left a pair unseen.
        allWhole = allWhole && whole && missing == 0;
        // Objects per second is the total over all seats divided by the run length. The check
        // column reads "unseen" when the database is right but some pair was never seen.
        std::printf("%6d %10lld %12.1f %11lld ms %11lld ms %8s\n", n, qlonglong(stored.size()),
                    double(stored.size()) / seconds, qlonglong(largest), qlonglong(median),
                    whole ? (missing ? "unseen" : "whole") : "WRONG");
        if (missing)
            std::printf("       %d (object, seat) pairs never seen\n", missing);
        std::fflush(stdout);
    }

    // Seat B sees seat A's new objects and their deletion.
    {
        const int section = Db::scalar(QStringLiteral("Insert Into PlanSection (Project, PlanID, Description) Values "
                                                      "(:P, :Plan, 'A and B') Returning ID"),
                                       {{QStringLiteral("P"), project}, {QStringLiteral("Plan"), plan}})
                                .toInt();
        // Seat B runs in this process on a new section, holding its lists and a watch on that
        // section.
        TdmPlan b;
        TakeoffChild::openSection(b, project, plan, section);
        TSectionWatch watch(b);
        watch.watch(section);
        TakeoffChild::Sightings sightings;
        const QHash<int, qint64> &whole = sightings.whole;
        const QHash<int, qint64> &gone = sightings.gone;
        // Every change from elsewhere reloads B's lists and notes the sightings at the current
        // time in ms. The whole and gone maps are read at the end as object id to time.
        QObject::connect(&watch, &TSectionWatch::changedElsewhere, &watch, [&] {
            b.ReloadSectionLists();
            sightings.note(b, QDateTime::currentMSecsSinceEpoch());
        });
        QProcess a;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        a.setProcessEnvironment(env);
        a.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        a.start(childPath(), {database, project, QString::number(plan), QString::number(section)});
        // Waits for A's next line, hearing the database meanwhile as a window does.
        const auto lineOfA = [&]() -> QByteArray {
            QElapsedTimer t;
            t.start();
            while (!a.canReadLine() && t.elapsed() < 60000) {
                a.waitForReadyRead(5);
                QCoreApplication::processEvents();
            }
            return a.canReadLine() ? a.readLine().trimmed() : QByteArray();
        };
        // Keeps running the event loop for ms milliseconds, so late notices still land.
        const auto settle = [&](int ms) {
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < ms)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        };
        if (lineOfA() != "ready") {
            std::fprintf(stderr, "seat A did not start\n");
            return 3;
        }
        constexpr int kObjects = 20;
        // Asks A for 20 objects, 300 ms apart.
        a.write("measure " + QByteArray::number(kObjects) + " 300\n");
        QHash<int, qint64> storedAt;
        for (;;) {
            const QList<QByteArray> parts = lineOfA().split(' ');
            // An empty line, meaning A timed out, ends the wait like "done".
            if (parts.value(0) == "done" || parts.value(0).isEmpty())
                break;
            if (parts.value(0) == "obj" && parts.size() == 5)
                storedAt.insert(parts[1].toInt(), parts[4].toLongLong());
        }
        // Waiting 1.5 s lets B catch the last objects before the deletions start.
        settle(1500);
        QHash<int, qint64> deletedAt;
        // Deletes the objects one at a time, waiting for each "deleted <time>" reply and then 300
        // ms.
        for (auto it = storedAt.cbegin(); it != storedAt.cend(); ++it) {
            a.write("delete " + QByteArray::number(it.key()) + " shape\n");
            const QList<QByteArray> parts = lineOfA().split(' ');
            if (parts.value(0) == "deleted")
                deletedAt.insert(it.key(), parts.value(1).toLongLong());
            settle(300);
        }
        settle(1500);
        a.write("quit\n");
        a.waitForFinished(10000);
        std::vector<qint64> seenDelays, goneDelays;
        int unseen = 0;
        // Each object can add up to 2 to unseen: once if B never held it whole, and once if its
        // deletion was not both reported and seen.
        for (auto it = storedAt.cbegin(); it != storedAt.cend(); ++it) {
            if (whole.contains(it.key()))
                seenDelays.push_back(whole.value(it.key()) - it.value());
            else
                ++unseen;
            if (gone.contains(it.key()) && deletedAt.contains(it.key()))
                goneDelays.push_back(gone.value(it.key()) - deletedAt.value(it.key()));
            else
                ++unseen;
        }
        // At the end B's detail and group lists must both be empty.
        const bool empty = b.qryDetail.recordCount() == 0 && b.qryItemGroup.recordCount() == 0;
        std::printf("\nseat B sees seat A's %d objects (one every 300 ms) and their deletion:\n", int(storedAt.size()));
        std::printf("  new object held whole: median %lld ms, largest %lld ms\n",
                    qlonglong(percentile(seenDelays, 0.5)), qlonglong(percentile(seenDelays, 1.0)));
        std::printf("  deleted object gone:   median %lld ms, largest %lld ms\n",
                    qlonglong(percentile(goneDelays, 0.5)), qlonglong(percentile(goneDelays, 1.0)));
        std::printf("  %s\n", unseen == 0 && empty ? "every change seen, B's lists empty at the end"
                                                  : "SOME CHANGE NOT SEEN");
        allWhole = allWhole && unseen == 0 && empty;
    }
    // Exit code 0 only when every run checked whole and B saw every change.
    TestServer::disconnect();
    return allWhole ? 0 : 1;
}
