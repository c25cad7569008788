// How long the schema takes: the UpdateSQLQVX program creating a database from nothing (with
// and without the sample), the program on an up-to-date database, the updater in-process, and
// copying a finished database file (what the test fixture does per test).
//
//     bench_schema [runs] [path of UpdateSQLQVX]
// Default: 5 runs; the program from QVX_PROG_DIR or build/bin beside bench/bin.

#include "AppError.h"
#include "SchemaUpdater.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <functional>

namespace {

// One stdout stream shared by the report lines and the error messages.
QTextStream out(stdout);

// The list is sorted as a copy and must not be empty. The median is the middle value for an odd
// count and the mean of the two middle values for an even one, so 1, 2, 3, 5 gives 2.5. The label
// is left-aligned in 44 characters.
void report(const QString &what, QList<double> seconds)
{
    std::sort(seconds.begin(), seconds.end());
    const double median = seconds.size() % 2 ? seconds.at(seconds.size() / 2)
                                             : (seconds.at(seconds.size() / 2 - 1) + seconds.at(seconds.size() / 2)) / 2;
    out << QStringLiteral("%1  min %2 s  median %3 s  max %4 s  (%5 runs)")
               .arg(what, -44)
               .arg(seconds.first(), 0, 'f', 3)
               .arg(median, 0, 'f', 3)
               .arg(seconds.last(), 0, 'f', 3)
               .arg(seconds.size())
        << Qt::endl;
}

// Times `step` `runs` times; `prepare` runs before each, untimed.
QList<double> measure(int runs, const std::function<void(int)> &prepare, const std::function<bool(int)> &step)
{
    // Only step is timed. The first failing step ends the loop and returns an empty list, which
    // callers take as failure.
    QList<double> seconds;
    for (int i = 0; i < runs; ++i) {
        if (prepare)
            prepare(i);
        QElapsedTimer t;
        t.start();
        if (!step(i))
            return {};
        seconds.append(t.nsecsElapsed() / 1e9);
    }
    return seconds;
}

// Waits up to 120 s. A timeout or a non-zero exit code prints the program's stderr and counts as
// failure.
bool runProgram(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        out << "UpdateSQLQVX failed: " << p.readAllStandardError() << Qt::endl;
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // At least one run; a non-numeric count gives 0 and is raised to 1.
    const int runs = args.size() > 1 ? std::max(1, args.at(1).toInt()) : 5;
    // The program is looked up in this order: the second argument, then QVX_PROG_DIR, then
    // ../../bin relative to this executable's folder.
    QString program = args.size() > 2 ? args.at(2) : QString();
    if (program.isEmpty() && !qEnvironmentVariableIsEmpty("QVX_PROG_DIR"))
        program = QDir(qEnvironmentVariable("QVX_PROG_DIR")).filePath(QStringLiteral("UpdateSQLQVX"));
    if (program.isEmpty())
        program = QDir(app.applicationDirPath()).filePath(QStringLiteral("../../bin/UpdateSQLQVX"));
    if (!QFileInfo(program).isExecutable()) {
        out << "UpdateSQLQVX not found at " << program << Qt::endl;
        return 1;
    }
    QTemporaryDir dir;
    // Databases are named kind-i.fdb in the temporary folder, such as new-2.fdb, and are removed
    // with the folder on exit.
    const auto path = [&dir](const QString &kind, int i) { return dir.filePath(QStringLiteral("%1-%2.fdb").arg(kind).arg(i)); };
    // Sums each module's latest version to give the total schema version count.
    int versions = 0;
    for (const SchemaUpdater::Module &m : SchemaUpdater::modules())
        versions += m.latest;
    out << "Schema: " << versions << " versions in " << SchemaUpdater::modules().size() << " modules; program "
        << QFileInfo(program).canonicalFilePath() << Qt::endl;

    QList<double> created = measure(runs, nullptr, [&](int i) {
        return runProgram(program, {QStringLiteral("--database"), path(QStringLiteral("new"), i), QStringLiteral("--quiet")});
    });
    if (created.isEmpty())
        return 1;
    report(QStringLiteral("program: create from nothing"), created);

    QList<double> sample = measure(runs, nullptr, [&](int i) {
        return runProgram(program, {QStringLiteral("--database"), path(QStringLiteral("sample"), i), QStringLiteral("--sample"),
                                    QStringLiteral("--quiet")});
    });
    if (sample.isEmpty())
        return 1;
    report(QStringLiteral("program: create with the sample"), sample);

    // This reuses the new-i files the first measurement created, so it must follow it to find
    // databases that are already up to date.
    QList<double> upToDate = measure(runs, nullptr, [&](int i) {
        return runProgram(program, {QStringLiteral("--database"), path(QStringLiteral("new"), i), QStringLiteral("--quiet")});
    });
    report(QStringLiteral("program: database already up to date"), upToDate);

    // The in-process updater builds its own lib-i files. An AppError is printed and fails the
    // measurement.
    QList<double> inProcess = measure(runs, nullptr, [&](int i) {
        try {
            SchemaUpdater updater({QString(), path(QStringLiteral("lib"), i), QStringLiteral("SYSDBA"), QString()});
            updater.run();
            return true;
        } catch (const AppError &e) {
            out << e.message() << Qt::endl;
            return false;
        }
    });
    if (inProcess.isEmpty())
        return 1;
    report(QStringLiteral("in-process: create from nothing"), inProcess);

    out << "database file: " << QFileInfo(path(QStringLiteral("new"), 0)).size() / 1024 << " KiB" << Qt::endl;
    // Each copy file is removed before its run, because QFile::copy does not overwrite an existing
    // file. Every copy starts from new-0.
    QList<double> copies = measure(
        runs, [&](int i) { QFile::remove(path(QStringLiteral("copy"), i)); },
        [&](int i) { return QFile::copy(path(QStringLiteral("new"), 0), path(QStringLiteral("copy"), i)); });
    report(QStringLiteral("fixture: copy of a finished database"), copies);
    return 0;
}
