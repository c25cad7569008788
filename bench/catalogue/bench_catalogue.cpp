// The take-off's parts grid over a generated catalogue of 200,000 parts: the time from Search
// to the first screen of the grid painted, for an empty search, a code prefix and a two-piece
// description search, and the memory the program holds once the grid has been scrolled to the
// end. As the reference, the same statements through isql-fb: the first screen's rows alone
// ("SELECT FIRST n") and every row, and the engine's own cold time for the first rows (isql-fb's
// statistics).
//
//     bench_catalogue [runs] [database file] [scroll|search|all] [pages=N]
// "scroll" measures only the scrolling to the end and the reading, "search" only the program's
// searches (for a profiler). "pages=N" runs the program and isql-fb with an engine page cache of
// N pages instead of the program's own set-up, to weigh memory against speed.
// The catalogue is generated once into the file (default: beside this program) and reused.

#include "AppError.h"
#include "CatalogueGenerator.h"
#include "Db.h"
#include "DbGrid.h"
#include "FbClient.h"
#include "PartSearch.h"
#include "SchemaUpdater.h"
#include "TDataModuleData.h"
#include "TPartsDatabasePage.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <malloc.h>
#include <functional>

namespace
{

using namespace CatalogueGenerator;
QTextStream out(stdout);

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v.at(v.size() / 2) : (v.at(v.size() / 2 - 1) + v.at(v.size() / 2)) / 2;
}

QString figures(const QList<double> &ms)
{
    return QStringLiteral("first %1 ms  median %2 ms  min %3 ms")
        .arg(ms.first(), 8, 'f', 1)
        .arg(median(ms), 8, 'f', 1)
        .arg(*std::min_element(ms.begin(), ms.end()), 8, 'f', 1);
}

qint64 statusKiB(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toLongLong();
    return -1;
}

struct Case {
    QString name;
    TPartsDatabasePage *page = nullptr; // unused until set
    std::function<void(TPartsDatabasePage &)> fill;
    TPartSearchCriteria criteria;
};

// The statement as isql-fb takes it: the bench's own constants written in as literals.
QString literalStatement(const TSqlStatement &st)
{
    QString sql = st.sql;
    QStringList names = st.params.keys();
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &n : names) {
        QString v = st.params.value(n).toString();
        v.replace(QLatin1Char('\''), QStringLiteral("''"));
        sql.replace(QLatin1Char(':') + n, QLatin1Char('\'') + v + QLatin1Char('\''));
    }
    return sql;
}

double isqlRun(const QString &db, const QString &script)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.sql"));
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write(script.toUtf8());
    f.close();
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("isql-fb"), {QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-ch"),
                                        QStringLiteral("UTF8"), QStringLiteral("-i"), file, db});
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        return -1;
    return t.nsecsElapsed() / 1e6;
}

// The engine's own account of a statement in a fresh isql-fb (its page cache cold): elapsed
// milliseconds and pages read, process start left out.
QPair<double, int> isqlEngineStats(const QString &db, const QString &statement)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("stats.sql"));
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write(QStringLiteral("SET STATS ON;\n%1;\n").arg(statement).toUtf8());
    f.close();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("isql-fb"), {QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-ch"),
                                        QStringLiteral("UTF8"), QStringLiteral("-i"), file, db});
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        return {-1, -1};
    const QString text = QString::fromUtf8(p.readAll());
    const auto elapsed = QRegularExpression(QStringLiteral("Elapsed time\\s*=\\s*([0-9.]+)")).match(text);
    const auto reads = QRegularExpression(QStringLiteral("Reads\\s*=\\s*([0-9]+)")).match(text);
    if (!elapsed.hasMatch() || !reads.hasMatch())
        return {-1, -1};
    return {elapsed.captured(1).toDouble() * 1000, reads.captured(1).toInt()};
}

// The engine set up as the program sets it up, but with a page cache of `pages` pages: a folder
// beside the program's that links to the same engine and has its own firebird.conf.
bool useCachePages(const QString &programRoot, int pages, QTemporaryDir &dir)
{
    QDir root(programRoot);
    for (const QFileInfo &entry : root.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        if (entry.fileName() == QLatin1String("firebird.conf"))
            continue;
        const QString target = entry.isSymLink() ? entry.symLinkTarget() : entry.absoluteFilePath();
        if (!QFile::link(target, dir.filePath(entry.fileName())))
            return false;
    }
    QFile in(root.filePath(QStringLiteral("firebird.conf")));
    QFile conf(dir.filePath(QStringLiteral("firebird.conf")));
    if (!in.open(QIODevice::ReadOnly) || !conf.open(QIODevice::WriteOnly))
        return false;
    QByteArray text;
    for (const QByteArray &line : in.readAll().split('\n'))
        if (!line.isEmpty() && !line.startsWith("DefaultDbCachePages"))
            text += line + '\n';
    text += "DefaultDbCachePages = " + QByteArray::number(pages) + '\n';
    conf.write(text);
    conf.close();
    qputenv("FIREBIRD", QFile::encodeName(dir.path()));
    return true;
}

// The page cache the engine was given, as firebird.conf says.
int cachePages()
{
    QFile conf(qEnvironmentVariable("FIREBIRD") + QStringLiteral("/firebird.conf"));
    if (!conf.open(QIODevice::ReadOnly))
        return -1;
    const auto m = QRegularExpression(QStringLiteral("^DefaultDbCachePages\\s*=\\s*(\\d+)"), QRegularExpression::MultilineOption)
                       .match(QString::fromLatin1(conf.readAll()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// What the process has taken from malloc and not given back, in MiB: the rows, Qt's and the
// engine's small allocations, but not the engine's page cache, which it maps itself.
qint64 heapMiB()
{
    const struct mallinfo2 m = mallinfo2();
    return qint64((m.uordblks + m.hblkhd) / (1024 * 1024));
}

// The machine is shared: its load goes with the figures.
QByteArray loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray("?");
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The engine as the program sets it up (its page cache), for the program and isql-fb alike.
    const QString engineRoot = FbClient::shareEmbeddedEngine();
    QStringList args = app.arguments();
    int pages = 0;
    for (int i = args.size() - 1; i > 0; --i)
        if (args.at(i).startsWith(QLatin1String("pages=")))
            pages = args.takeAt(i).mid(6).toInt();
    QTemporaryDir cacheDir;
    if (pages > 0 && !useCachePages(engineRoot, pages, cacheDir)) {
        out << "cannot set up the engine with " << pages << " pages" << Qt::endl;
        return 1;
    }
    const int runs = args.size() > 1 ? std::max(1, args.at(1).toInt()) : 5;
    const QString dbPath =
        args.size() > 2 ? args.at(2) : QDir(app.applicationDirPath()).filePath(QStringLiteral("catalogue-200k.fdb"));
    const bool scrollOnly = args.size() > 3 && args.at(3) == QLatin1String("scroll");
    const bool searchOnly = args.size() > 3 && args.at(3) == QLatin1String("search");
    QTemporaryDir home;
    const QString ini = home.filePath(QStringLiteral("iSettings.ini"));

    if (!QFileInfo::exists(dbPath)) {
        out << "generating " << kParts << " parts into " << dbPath << " ..." << Qt::endl;
        QElapsedTimer t;
        t.start();
        if (!generate(dbPath))
            return 1;
        out << "generated in " << t.elapsed() / 1000.0 << " s, file " << QFileInfo(dbPath).size() / (1024 * 1024)
            << " MiB" << Qt::endl;
    }

    // The three searches, as the panel fills them.
    QList<Case> cases;
    cases.append({QStringLiteral("empty search (every part)"), nullptr, [](TPartsDatabasePage &) {}, {}});
    TPartSearchCriteria prefix;
    prefix.aCatalogue = QStringLiteral("AB-1");
    cases.append({QStringLiteral("code prefix 'AB-1'"), nullptr,
                  [](TPartsDatabasePage &p) { p.edItemCode()->setText(QStringLiteral("AB-1")); }, prefix});
    TPartSearchCriteria pieces;
    pieces.aDescription = QStringLiteral("cable, tray");
    cases.append({QStringLiteral("description 'cable, tray'"), nullptr,
                  [](TPartsDatabasePage &p) { p.edDescHas()->setText(QStringLiteral("cable, tray")); }, pieces});

    // Statements and reference first: the embedded engine lets one process at a time open the file.
    if (!connectDb(dbPath))
        return 1;
    QStringList statements;
    QList<int> counts;
    {
        TDataModuleData data(ini);
        for (const Case &c : cases) {
            statements << literalStatement(data.partSearchStatement(c.criteria));
            data.doPartSearchfm(c.criteria);
            counts << data.qryPart.recordCount();
        }
    }
    disconnectDb();

    const int screenRows = 40;
    const QByteArray loadBefore = loadAverage();
    QList<double> refFirst, refAll;  // medians of isql-fb, by case
    QList<QPair<double, int>> engineFirst; // the engine's own cold time and pages read, by case
    QList<double> progFirst, progWarm; // the program's first search and the median of the rest
    for (int i = 0; i < cases.size() && !scrollOnly && !searchOnly; ++i) {
        if (i == 0)
            out << "\nReference: isql-fb (process start included; an empty script takes "
                << QString::number(isqlRun(dbPath, QStringLiteral("SELECT 1 FROM RDB$DATABASE;\n")), 'f', 1)
                << " ms)" << Qt::endl;
        QList<double> first, all;
        QString firstSql = statements[i];
        firstSql.replace(QStringLiteral("SELECT * FROM PART"),
                         QStringLiteral("SELECT FIRST %1 * FROM PART").arg(screenRows));
        for (int r = 0; r < runs; ++r) {
            first << isqlRun(dbPath, firstSql + QStringLiteral(";\n"));
            all << isqlRun(dbPath, statements[i] + QStringLiteral(";\n"));
        }
        refFirst << median(first);
        refAll << median(all);
        QList<double> engineMs;
        int pages = -1;
        for (int r = 0; r < runs; ++r) {
            const auto stats = isqlEngineStats(dbPath, firstSql);
            engineMs << stats.first;
            pages = stats.second;
        }
        engineFirst.append({median(engineMs), pages});
        out << QStringLiteral("  %1 (%2 rows)").arg(cases[i].name, -28).arg(counts[i], 6) << Qt::endl;
        out << "      first " << screenRows << " rows:  " << figures(first) << Qt::endl;
        out << "      every row:      " << figures(all) << Qt::endl;
        out << "      the engine's own time for the first " << screenRows << " rows, cold: "
            << QString::number(engineFirst.last().first, 'f', 1) << " ms (median), " << engineFirst.last().second
            << " pages read" << Qt::endl;
    }

    double readAllMs = -1;
    qint64 endMiB = -1;
    if (!connectDb(dbPath))
        return 1;
    out << "\nProgram: Search to the first screen of the parts grid painted" << Qt::endl;
    const qint64 rssStart = statusKiB("VmRSS:");
    const qint64 heapStart = heapMiB();
    {
        TDataModuleData data(ini);
        QWidget window;
        auto *page = new TPartsDatabasePage(data, &window);
        page->setAutoSearch(false);
        page->resize(1400, 900);
        window.resize(1400, 900);
        window.show();
        QApplication::processEvents();
        for (const Case &c : cases) {
            if (scrollOnly)
                break;
            QList<double> ms, searchMs;
            for (int r = 0; r < runs; ++r) {
                page->Clear();
                c.fill(*page);
                QElapsedTimer t;
                t.start();
                page->Search();
                searchMs << t.nsecsElapsed() / 1e6;
                page->grid()->viewport()->repaint();
                ms << t.nsecsElapsed() / 1e6;
                if (r == 0 && page->grid()->model()->rowCount() == 0 && c.criteria.aCatalogue.isEmpty() &&
                    c.criteria.aDescription.isEmpty())
                    out << "  (no rows?)" << Qt::endl;
            }
            progFirst << ms.first();
            progWarm << (ms.size() > 1 ? median(ms.mid(1)) : ms.first());
            const int visible = page->grid()->rowAt(page->grid()->viewport()->height() - 1) + 1;
            out << QStringLiteral("  %1 %2  (%3 rows on screen)").arg(c.name, -28).arg(figures(ms)).arg(visible)
                << Qt::endl;
            out << QStringLiteral("  %1 %2").arg(QStringLiteral("    of which the search"), -28).arg(figures(searchMs))
                << Qt::endl;
        }

        if (!searchOnly) {
            // Every part, then scrolled to the end: the view asks for the next rows each time the
            // scroll bar reaches the bottom, as when a user holds Page Down or drags to the end.
            page->Clear();
            page->Search();
            page->grid()->viewport()->repaint();
            const qint64 rssFirst = statusKiB("VmRSS:");
            const qint64 heapFirst = heapMiB();
            QElapsedTimer t;
            t.start();
            QAbstractItemModel *model = page->grid()->model();
            int steps = 0;
            while (model->canFetchMore(QModelIndex())) {
                page->grid()->scrollToBottom();
                QApplication::processEvents();
                ++steps;
            }
            page->grid()->scrollToBottom();
            page->grid()->viewport()->repaint();
            const double scrollMs = t.nsecsElapsed() / 1e6;
            readAllMs = scrollMs;
            const qint64 rssEnd = statusKiB("VmRSS:");
            endMiB = rssEnd / 1024;
            out << "\nScrolled to the end: " << model->rowCount() << " rows in " << steps << " steps, "
                << QString::number(scrollMs, 'f', 0) << " ms ("
                << QString::number(scrollMs * 1000 / std::max(1, model->rowCount()), 'f', 1) << " us a row)" << Qt::endl;
            out << "  resident memory: before any search " << rssStart / 1024 << " MiB, first screen " << rssFirst / 1024
                << " MiB, at the end " << rssEnd / 1024 << " MiB (" << (rssEnd - rssFirst) / 1024 << " MiB for the rows, "
                << QString::number((rssEnd - rssFirst) * 1024.0 / std::max(1, model->rowCount()), 'f', 0) << " bytes a row)"
                << Qt::endl;
            out << "  of which taken from malloc and not given back: before any search " << heapStart << " MiB, first screen "
                << heapFirst << " MiB, at the end " << heapMiB() << " MiB" << Qt::endl;

            // Reading alone, without a view: the same search read to its end by the dataset.
            QElapsedTimer r;
            r.start();
            data.doPartSearchfm(TPartSearchCriteria{});
            data.qryPart.fetchAll();
            out << "  the dataset alone reads the " << data.qryPart.recordCount() << " rows in "
                << QString::number(r.nsecsElapsed() / 1e6, 'f', 0) << " ms" << Qt::endl;
            data.qryPart.close();
            out << "  after the list is closed: " << statusKiB("VmRSS:") / 1024 << " MiB" << Qt::endl;
        }
    }
    disconnectDb();

    // The rows of the table, each with its reference from this run.
    out << "\nSummary (load average before: " << loadBefore << ", after: " << loadAverage() << "; engine page cache "
        << cachePages() << " pages)" << Qt::endl;
    if (!refAll.isEmpty() && readAllMs >= 0)
        out << "  every part read through the grid: " << QString::number(readAllMs, 'f', 0)
            << " ms, isql-fb every row " << QString::number(refAll.first(), 'f', 0) << " ms: "
            << QString::number(readAllMs / refAll.first(), 'f', 2) << "x" << Qt::endl;
    if (endMiB >= 0)
        out << "  resident memory scrolled to the end: " << endMiB << " MiB" << Qt::endl;
    if (progFirst.size() == cases.size()) {
        const int d = int(cases.size()) - 1;
        out << "  " << cases[d].name << ", first screen: first " << QString::number(progFirst[d], 'f', 1)
            << " ms, warm " << QString::number(progWarm[d], 'f', 1) << " ms";
        if (refFirst.size() == cases.size())
            out << "; isql-fb first " << screenRows << " rows " << QString::number(refFirst[d], 'f', 1)
                << " ms, of which the engine cold " << QString::number(engineFirst[d].first, 'f', 1) << " ms ("
                << engineFirst[d].second << " pages read)";
        out << Qt::endl;
    }
    return 0;
}
