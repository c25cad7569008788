// Timings of the main window's plan store on a 9,900 x 7,000 drawing-like picture (white, many
// thin lines) in a real embedded database: importing and storing a plan, opening it (read,
// inflate, show), closing it unchanged and after a rotation; and, as the reference, plain zlib
// inflate and deflate (level 6) of the same bitmap; and the peak memory of a separate process
// importing a 14,043 x 9,933 JPEG against the size of that image; the stored size against zlib
// level 6's. Prints figures, ratios against the references of the same run, and a summary of
// the headline figures.
//
//     bench_planstore [repeats]            (median of `repeats` runs, 5 by default)
//     bench_planstore --import FILE        (imports one file and exits: the measured child)
//     bench_planstore --make-jpeg FILE     (writes the large JPEG of the memory figure and exits)

#include "DataModuleConnection.h"
#include "Db.h"
#include "FbTransaction.h"
#include "DrawingBench.h"
#include "PlanImage.h"
#include "PlanView.h"
#include "ScriptedPrompts.h"
#include "TPlanCommands.h"
#include "TdmPlan.h"
#include "TestDatabase.h"
#include "TestEnv.h"
#include "TfrmMain.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QSqlDriver>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <libdeflate.h>
#include <zlib.h>


#include <algorithm>
#include <ctime>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{

using bench::drawing;
using bench::line;
using bench::medianOf;
using bench::seconds;

double processorSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Wraps `f` so that each call adds its processor time (every thread of this process) to `runs`:
// on a machine shared with other work the wall time of a job on every core depends on how many
// cores it is given, its processor time much less.
std::function<void()> countingProcessor(std::vector<double> &runs, const std::function<void()> &f)
{
    return [&runs, f] {
        const double start = processorSeconds();
        f();
        runs.push_back(processorSeconds() - start);
    };
}

// The median of the runs after the warm-up medianOf makes first.
double medianProcessor(std::vector<double> runs)
{
    if (runs.size() > 1)
        runs.erase(runs.begin());
    std::sort(runs.begin(), runs.end());
    return runs.empty() ? 0 : runs[runs.size() / 2];
}

QByteArray storedImage(int plan)
{
    return Db::scalar(QStringLiteral("Select IMG From Plans Where ID = :ID"), {{QStringLiteral("ID"), plan}})
        .toByteArray();
}

// The child of the memory figure: a main window importing one file into a fresh database.
int importOnly(const QString &file)
{
    TestEnv env;
    TestDatabase db;
    if (!db.connect()) {
        std::fprintf(stderr, "no database: %s\n", qPrintable(db.errorString()));
        return 1;
    }
    TDataModuleConnection connection(false);
    ScriptedPrompts prompts;
    const QString project = QStringLiteral("Bench job");
    Db::exec(QStringLiteral("Insert Into PlanHeader (Project) Values (:P)"), {{QStringLiteral("P"), project}});
    Db::exec(QStringLiteral("Update Defaults_Plan Set MAX_IMG_SIZE = 100000"));
    TfrmMain w;
    w.resize(1600, 1000);
    w.OpenRecentProject(project);
    prompts.input(QStringLiteral("Ground floor"));
    // The high-water mark of this process's own memory (a fork's count would include the
    // parent's pages until the exec), before the import (the program: window, engine) and after.
    auto printPeak = [](const char *label) {
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray &l : status.readAll().split('\n'))
                if (l.startsWith("VmHWM:"))
                    std::printf("%s %s\n", label, l.mid(6).trimmed().constData());
    };
    printPeak("before");
    const bool ok = w.planCommands()->importImageFile(file) && prompts.unexpected.isEmpty();
    printPeak("peak");
    return ok ? 0 : 2;
}

// The large drawing of the memory figure, 14,043 x 9,933, as a JPEG of quality 90.
bool writeLargeJpeg(const QString &path)
{
    QImageWriter writer(path, "jpeg");
    writer.setQuality(90);
    return writer.write(drawing(14043, 9933));
}

// Peak resident memory of a child process importing `file`, in bytes, and in `before` its peak
// before the import; 0 when it failed.
double importPeak(const QString &file, double *before)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--import"), file});
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        return 0;
    double peak = 0;
    for (const QByteArray &l : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = l.split(' ');
        if (f.size() >= 2 && f[0] == "before")
            *before = f[1].toDouble() * 1024.0;
        if (f.size() >= 2 && f[0] == "peak")
            peak = f[1].toDouble() * 1024.0;
    }
    return peak;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 2 && QByteArray(argv[1]) == "--import")
        return importOnly(QString::fromLocal8Bit(argv[2]));
    if (argc > 2 && QByteArray(argv[1]) == "--make-jpeg")
        return writeLargeJpeg(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    const int repeats = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const int W = 9900, H = 7000;

    TestEnv env;
    TestDatabase db;
    if (!db.connect()) {
        std::fprintf(stderr, "no database: %s\n", qPrintable(db.errorString()));
        return 1;
    }
    TDataModuleConnection connection(false);
    ScriptedPrompts prompts;
    const QString project = QStringLiteral("Bench job");
    Db::exec(QStringLiteral("Insert Into PlanHeader (Project) Values (:P)"), {{QStringLiteral("P"), project}});
    Db::exec(QStringLiteral("Update Defaults_Plan Set MAX_IMG_SIZE = 1000"));

    std::printf("Plan store benchmark: %d x %d drawing, embedded database, median of %d\n", W, H, repeats);
    QElapsedTimer t;
    t.start();
    const QImage img = drawing(W, H);
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("drawing.png"));
    QImageWriter(png, "png").write(img);
    std::printf("  (drawing made and written as PNG in %.1f s)\n", seconds(t));

    // The reference: plain zlib on the same bitmap.
    const QByteArray bmp = PlanImage::toBmp(img);
    QByteArray zblob;
    std::vector<double> cZDeflate, cZInflate, cEncode, cDecode;
    const double tZDeflate = medianOf(repeats, countingProcessor(cZDeflate, [&] {
        uLongf size = compressBound(uLong(bmp.size()));
        zblob = QByteArray(qsizetype(size), Qt::Uninitialized);
        compress2(reinterpret_cast<Bytef *>(zblob.data()), &size, reinterpret_cast<const Bytef *>(bmp.constData()),
                  uLong(bmp.size()), 6);
        zblob.truncate(qsizetype(size));
    }));
    const QByteArray blob = PlanImage::encode(img);
    std::vector<char> out(size_t(bmp.size()));
    bool zOk = true;
    const double tZInflate = medianOf(repeats, countingProcessor(cZInflate, [&] {
        uLongf size = uLongf(out.size());
        zOk = uncompress(reinterpret_cast<Bytef *>(out.data()), &size,
                         reinterpret_cast<const Bytef *>(blob.constData()), uLong(blob.size())) == Z_OK &&
              size == out.size();
    }));
    libdeflate_decompressor *inflater = libdeflate_alloc_decompressor();
    const double tRawInflate = medianOf(repeats, [&] {
        libdeflate_zlib_decompress(inflater, blob.constData(), size_t(blob.size()), out.data(), out.size(), nullptr);
    });
    libdeflate_free_decompressor(inflater);
    std::printf("  bitmap %.1f MB, stored blob %.2f MB (zlib level 6: %.2f MB, the blob %+.1f %%)\n", bmp.size() / 1e6,
                blob.size() / 1e6, zblob.size() / 1e6, (double(blob.size()) / double(zblob.size()) - 1) * 100);

    TfrmMain w;
    w.resize(1600, 1000);
    w.OpenRecentProject(project);
    TPlanCommands &plans = *w.planCommands();
    TdmPlan &dm = *w.dmPlan();
    PlanView *view = w.pages().planView;

    // Import: load the file, show it, compress and insert it, its section; each round a new plan.
    const double tLoad = medianOf(repeats, [&] { PlanImage::loadImageFile(png); });
    const double tEncode = medianOf(repeats, countingProcessor(cEncode, [&] { PlanImage::encode(img); }));
    int plan = 0;
    const double tImport = medianOf(
        repeats, [&] { plans.importImageFile(png); }, [&] { prompts.input(QStringLiteral("Ground floor")); });
    plan = dm.FPlanID;
    const QByteArray imageBlob = PlanImage::encode(img);
    const double tInsert = medianOf(repeats, [&] { dm.insertPlan(QStringLiteral("Insert only"), 100, imageBlob); });
    // Where an insert's time goes: the blob written in a transaction of our own, the row, the
    // commit (forced writes: every page written through to the disk); and the same row through
    // Qt's driver, which takes the blob whole.
    double tPut = 0, tRow = 0, tCommit = 0, tQtRow = 0, tQtCommit = 0;
    for (int r = 0; r < repeats; ++r) {
        QElapsedTimer q;
        q.start();
        FbClient::Transaction tr(Db::connection().driver()->handle());
        FbClient::Transaction::Blob b(tr);
        b.write(imageBlob.constData(), size_t(imageBlob.size()));
        const FbClient::BlobId id = b.close();
        tPut += seconds(q);
        q.restart();
        tr.exec(QStringLiteral("Insert Into Plans (PROJECT, DESCRIPTION, SCREENSCALE, IMG) Values (?, ?, ?, ?) "
                               "Returning ID"),
                {project, QStringLiteral("Parts"), qint64(100), id});
        tRow += seconds(q);
        q.restart();
        tr.commit();
        tCommit += seconds(q);
        q.restart();
        Db::startTransaction();
        Db::exec(QStringLiteral("Insert Into Plans (PROJECT, DESCRIPTION, SCREENSCALE, IMG) Values (:P, 'Qt', 100, "
                                ":I)"),
                 {{QStringLiteral("P"), project}, {QStringLiteral("I"), imageBlob}});
        tQtRow += seconds(q);
        q.restart();
        Db::commit();
        tQtCommit += seconds(q);
    }
    const bool imported = plan > 0 && PlanImage::decode(storedImage(plan)) == img;

    // Open: read the blob, inflate it into place, show it, open the section.
    const double tRead = medianOf(repeats, [&] { dm.readPlanImage(plan); });
    const QByteArray stored = dm.readPlanImage(plan);
    const double tDecode = medianOf(repeats, countingProcessor(cDecode, [&] { PlanImage::decode(stored); }));
    const double tOpen = medianOf(
        repeats, [&] { plans.OpenPlan(plan); }, [&] { w.CloseDetailSavePlan(); });
    const bool shown = view->image() == img;

    // Close unchanged: the settings only.
    const double tCloseUnchanged = medianOf(
        repeats, [&] { w.CloseDetailSavePlan(); }, [&] { plans.OpenPlan(plan); });
    const bool kept = storedImage(plan) == stored;

    // Close after a rotation: compress the turned image and write it.
    QComboBox *rotate = w.controls().cbRotate;
    double tRotate = 1e99;
    int turns = 0;
    const double tCloseRotated = medianOf(
        repeats, [&] { w.CloseDetailSavePlan(); },
        [&] {
            plans.OpenPlan(plan);
            rotate->setCurrentText(QStringLiteral("90"));
            QElapsedTimer r;
            r.start();
            plans.Rotate();
            tRotate = std::min(tRotate, seconds(r));
            ++turns;
        });
    // Each round turned the stored plan a quarter further.
    const QImage back = PlanImage::decode(storedImage(plan));
    const bool turned = back.size() == (turns % 2 ? QSize(H, W) : QSize(W, H)) &&
                        back == PlanImage::rotated(img, (turns % 4) * 90);

    std::printf("\nImport and store (a PNG file):\n");
    line("import = load + show + compress + insert + section", tImport, tZDeflate, "zlib deflate 6");
    line("  of which loading the PNG", tLoad);
    line("  of which compressing (bitmap + libdeflate 6)", tEncode, tZDeflate, "zlib deflate 6");
    line("  inserting the plan row with its blob alone", tInsert);
    line("    writing the blob (a transaction of our own), mean", tPut / repeats);
    line("    the row, mean", tRow / repeats);
    line("    the commit, mean", tCommit / repeats);
    line("    through Qt's driver: the row with its blob, mean", tQtRow / repeats);
    line("    through Qt's driver: the commit, mean", tQtCommit / repeats);
    line("  the rest: import - load - compress - commit", std::max(0.0, tImport - tLoad - tEncode - tCommit / repeats));
    std::printf("\nOpen (read, inflate, show, section):\n");
    line("open plan", tOpen, tZInflate, "zlib inflate");
    line("  of which reading the blob from the database", tRead);
    line("  of which decoding (inflate into place + flip)", tDecode, tZInflate, "zlib inflate");
    line("  libdeflate inflate alone", tRawInflate, tZInflate, "zlib inflate");
    std::printf("\nClose:\n");
    line("close unchanged (settings only)", tCloseUnchanged, tZDeflate, "zlib deflate 6");
    line("rotate 90 (before closing)", tRotate);
    line("close after a rotation (compress + write)", tCloseRotated, tZDeflate, "zlib deflate 6");
    std::printf("\nReference, plain zlib on the same bitmap:\n");
    line("zlib inflate of the stored blob", tZInflate);
    line("zlib deflate level 6", tZDeflate);
    w.CloseDetailSavePlan();

    // Peak memory of a whole import of a large JPEG, in a process of its own.
    const int JW = 14043, JH = 9933;
    const double imageBytes = double(JW) * JH * 4;
    double peak = 0, beforeImport = 0;
    {
        const QString jpeg = dir.filePath(QStringLiteral("large.jpg"));
        writeLargeJpeg(jpeg);
        peak = importPeak(jpeg, &beforeImport);
    }
    std::printf("\nPeak memory importing a %d x %d JPEG (a process of its own):\n", JW, JH);
    std::printf("  %-46s %8.0f MB   %5.2fx the image (%.0f MB)\n", "peak resident memory", peak / 1e6,
                peak / imageBytes, imageBytes / 1e6);
    std::printf("  %-46s %8.0f MB\n", "  of which the program before the import", beforeImport / 1e6);
    std::printf("  %-46s %8.0f MB   %5.2fx the image\n", "  the import's own (peak - before)",
                (peak - beforeImport) / 1e6, (peak - beforeImport) / imageBytes);

    std::printf("\nSummary, each against its reference measured in this run:\n");
    std::printf("  %-52s %6.3f s  %5.2fx zlib deflate 6 (%.3f s)\n", "Store the plan (bitmap + compress)", tEncode,
                tEncode / tZDeflate, tZDeflate);
    std::printf("  %-52s %6.2f MB %5.2fx zlib deflate 6's (%.2f MB)\n", "Stored size of the plan", blob.size() / 1e6,
                double(blob.size()) / double(zblob.size()), zblob.size() / 1e6);
    std::printf("  %-52s %6.3f s  %5.2fx load + compress (%.3f s)\n", "Import the PNG whole", tImport,
                tImport / (tLoad + tEncode), tLoad + tEncode);
    std::printf("  %-52s %6.0f MB %5.2fx the image (%.0f MB)\n", "Peak memory importing the large JPEG", peak / 1e6,
                peak / imageBytes, imageBytes / 1e6);
    std::printf("  %-52s %6.3f s  %5.2fx zlib inflate (%.3f s); libdeflate alone %.2fx\n",
                "Open the plan (read, inflate, show)", tOpen, tOpen / tZInflate, tZInflate, tRawInflate / tZInflate);
    const double pZDeflate = medianProcessor(cZDeflate), pZInflate = medianProcessor(cZInflate);
    const double pEncode = medianProcessor(cEncode), pDecode = medianProcessor(cDecode);
    std::printf("\nProcessor time of all threads (what the figures above come to when no core is free):\n");
    std::printf("  %-52s %6.3f s  %5.2fx zlib deflate 6's (%.3f s)\n", "Compressing the plan", pEncode,
                pEncode / pZDeflate, pZDeflate);
    std::printf("  %-52s %6.3f s  %5.2fx zlib inflate's (%.3f s)\n", "Decoding the plan", pDecode, pDecode / pZInflate,
                pZInflate);

    const bool ok = zOk && imported && shown && kept && turned && peak > 0 && prompts.unexpected.isEmpty();
    std::printf("\nChecks: zlib inflates the blob: %s; imported image stored exactly: %s; opened image shown: %s; "
                "unchanged close kept the blob: %s; rotated image stored: %s\n",
                zOk ? "yes" : "NO", imported ? "yes" : "NO", shown ? "yes" : "NO", kept ? "yes" : "NO",
                turned ? "yes" : "NO");
    return ok ? 0 : 1;
}
