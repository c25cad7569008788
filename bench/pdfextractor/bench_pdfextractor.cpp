// The PDF extractor on an A1 drawing at 300 dpi (9,933 x 7,016 pixels) against the references
// pdftocairo and pdftoppm (poppler-utils), each run as a whole process, in turn, after one
// warm-up: median wall time and peak resident memory, and the ratios to the references of the
// same run, with the processor time each took on all its threads. Also checks that the page
// written on all cores has the pixels of a one-thread run.
//
//     bench_pdfextractor [runs] [pdf|-|scan] [extractor|-] [earlier extractor ...]
// (5 runs; a generated drawing unless a PDF is given, written to that path first when it does not
// exist yet, or "scan" for a generated scanned drawing: one large photo-like image under a few
// lines; the extractor built with this benchmark unless another is named, such as an earlier
// build; earlier builds named after it are run in the same turns, for before-and-after figures)

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

namespace
{

// One A1 landscape page at 300 dpi, drawn to its edges.
void a1Landscape(QPdfWriter &pdf)
{
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setResolution(300);
    pdf.setPageSize(QPageSize(QPageSize::A1));
    pdf.setPageOrientation(QPageLayout::Landscape);
}

// A1 landscape with what a services drawing holds: a border and title block, a grid, thousands of
// walls, pipes and dimension lines, fittings as circles, and text.
void writeDrawing(const QString &path)
{
    QPdfWriter pdf(path);
    a1Landscape(pdf);
    QPainter p(&pdf);
    const int W = 9933, H = 7016;
    QRandomGenerator rng(20240611);
    p.setPen(QPen(Qt::black, 6));
    p.drawRect(60, 60, W - 120, H - 120);
    p.drawRect(W - 2400, H - 900, 2340, 840);
    p.setPen(QPen(QColor(90, 90, 90), 1, Qt::DashDotLine));
    for (int x = 300; x < W - 300; x += 600)
        p.drawLine(x, 200, x, H - 200);
    for (int y = 300; y < H - 300; y += 600)
        p.drawLine(200, y, W - 200, y);
    for (int i = 0; i < 20000; ++i) {
        const int x = rng.bounded(200, W - 200), y = rng.bounded(200, H - 200);
        const bool level = rng.bounded(2) == 0;
        const int len = rng.bounded(50, 1200);
        p.setPen(QPen(i % 7 == 0 ? QColor(0, 0, 200) : Qt::black, rng.bounded(1, 4)));
        p.drawLine(x, y, level ? std::min(W - 200, x + len) : x, level ? y : std::min(H - 200, y + len));
    }
    p.setPen(QPen(Qt::black, 1));
    for (int i = 0; i < 3000; ++i) {
        const int x = rng.bounded(200, W - 400), y = rng.bounded(200, H - 400);
        const int r = rng.bounded(10, 150);
        p.drawEllipse(QPoint(x, y), r, r);
        p.drawLine(x - r, y + r, x + r, y - r);
    }
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(28);
    p.setFont(font);
    for (int i = 0; i < 1500; ++i)
        p.drawText(rng.bounded(200, W - 800), rng.bounded(200, H - 200), QStringLiteral("DB-%1 200x100").arg(i));
}

// A drawing as scanned: A1 landscape filled by one 6,000 x 4,200 image, with markup lines on top.
void writeScan(const QString &path)
{
    QPdfWriter pdf(path);
    a1Landscape(pdf);
    QPainter p(&pdf);
    QImage scan(6000, 4200, QImage::Format_RGB32);
    for (int y = 0; y < scan.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(scan.scanLine(y));
        for (int x = 0; x < scan.width(); ++x)
            line[x] = qRgb((x / 7) % 256, (y / 5) % 256, ((x ^ y) >> 3) % 256);
    }
    p.drawImage(QRectF(100, 100, 9700, 6800), scan);
    p.setPen(QPen(Qt::red, 4));
    for (int i = 0; i < 2000; ++i)
        p.drawLine(i * 4, 0, 9933 - i * 3, 7016);
}

struct Run {
    double wall = 0;
    double cpu = 0; // user + system, every thread
    double peakMb = 0;
    bool ok = false;
};

Run run(const QStringList &command)
{
    std::vector<QByteArray> args;
    for (const QString &a : command)
        args.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    QElapsedTimer t;
    t.start();
    pid_t pid = 0;
    Run r;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        return r;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    r.wall = t.nsecsElapsed() / 1e9;
    r.cpu = ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec + ru.ru_stime.tv_usec / 1e6;
    r.peakMb = ru.ru_maxrss / 1024.0;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

struct Figures {
    Figures(QString n, QStringList c) : name(std::move(n)), command(std::move(c)) {}
    QString name;
    QStringList command;
    std::vector<double> wall, cpu, peak;
    bool ok = true;
    double median(std::vector<double> v) const
    {
        if (v.empty())
            return 0;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
    double wallMedian() const { return median(wall); }
    double peakMedian() const { return median(peak); }
    double cpuMedian() const { return median(cpu); }
};

// The machine is shared: its load goes with the figures.
QByteArray loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray("?");
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QImageReader::setAllocationLimit(0); // the pages run to hundreds of megabytes
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir dir;
    const bool scan = argc > 2 && QByteArray(argv[2]) == "scan";
    const bool given = argc > 2 && QByteArray(argv[2]) != "-" && !scan;
    const QString pdf = given ? QString::fromLocal8Bit(argv[2])
                              : dir.filePath(scan ? QStringLiteral("A1 scan.pdf") : QStringLiteral("A1 drawing.pdf"));
    if (scan)
        writeScan(pdf);
    else if (!given || !QFileInfo::exists(pdf))
        writeDrawing(pdf);
    const QString extractor =
        argc > 3 && QByteArray(argv[3]) != "-" ? QString::fromLocal8Bit(argv[3]) : QStringLiteral(QVX_EXTRACTOR);
    const QString settings = dir.filePath(QStringLiteral("extractor.ini"));

    std::vector<Figures> all = {
        {QStringLiteral("PDFExtractor"),
         {extractor, "--pdf", pdf, "--dpi", "300", "--out", dir.filePath("ours"), "--settings", settings}},
        {QStringLiteral("PDFExtractor --threads 1"),
         {extractor, "--pdf", pdf, "--dpi", "300", "--out", dir.filePath("one"), "--settings", settings, "--threads",
          "1"}},
        {QStringLiteral("pdftocairo -jpeg -r 300"),
         {"pdftocairo", "-jpeg", "-r", "300", "-singlefile", pdf, dir.filePath("cairo")}},
        {QStringLiteral("pdftoppm -jpeg -r 300"),
         {"pdftoppm", "-jpeg", "-r", "300", "-singlefile", pdf, dir.filePath("ppm")}},
    };
    for (int a = 4; a < argc; ++a) {
        const QString earlier = QString::fromLocal8Bit(argv[a]);
        all.push_back({QStringLiteral("before %1").arg(a - 3),
                       {earlier, "--pdf", pdf, "--dpi", "300", "--out", dir.filePath(QStringLiteral("before%1").arg(a)),
                        "--settings", settings}});
        std::printf("before %d: %s\n", a - 3, qPrintable(earlier));
    }
    const QByteArray loadBefore = loadAverage();
    // Taken in turn, so a change in the machine's load falls on every command alike.
    for (int i = -1; i < runs; ++i)
        for (Figures &f : all) {
            const Run r = run(f.command);
            f.ok = f.ok && r.ok;
            if (i >= 0 && r.ok) {
                f.wall.push_back(r.wall);
                f.cpu.push_back(r.cpu);
                f.peak.push_back(r.peakMb);
            }
        }

    const QImage page(dir.filePath("ours_1.jpg"));
    std::printf("PDF extractor benchmark: A1 %s at 300 dpi (%d x %d), median of %d runs each, in turn\n",
                scan ? "scanned drawing" : "page", page.width(), page.height(), runs);
    std::printf("load average (1, 5, 15 min) before: %s, after: %s\n", loadBefore.constData(),
                loadAverage().constData());
    const Figures &cairo = all[2], &ppm = all[3];
    std::printf("\n  %-28s %9s %11s %13s %9s %12s %13s\n", "command", "wall s", "x cairo", "x ppm", "cpu s", "peak MB",
                "x cairo");
    for (const Figures &f : all) {
        if (!f.ok || f.wall.empty()) {
            std::printf("  %-28s did not run\n", qPrintable(f.name));
            continue;
        }
        std::printf("  %-28s %9.3f %10.2fx %12.2fx %9.3f %12.0f %12.2fx\n", qPrintable(f.name), f.wallMedian(),
                    f.wallMedian() / cairo.wallMedian(), f.wallMedian() / ppm.wallMedian(), f.cpuMedian(),
                    f.peakMedian(), f.peakMedian() / cairo.peakMedian());
    }
    const QImage one(dir.filePath("one_1.jpg"));
    const bool same = !page.isNull() && page == one;
    std::printf("\nSummary: PDFExtractor %.2fx pdftocairo, %.2fx pdftoppm in time; memory %.2fx pdftocairo\n",
                all[0].wallMedian() / cairo.wallMedian(), all[0].wallMedian() / ppm.wallMedian(),
                all[0].peakMedian() / cairo.peakMedian());
    for (size_t i = 4; i < all.size(); ++i)
        if (all[i].ok && !all[i].wall.empty())
            std::printf("         %s: %.2fx pdftocairo in time, memory %.2fx\n", qPrintable(all[i].name),
                        all[i].wallMedian() / cairo.wallMedian(), all[i].peakMedian() / cairo.peakMedian());
    std::printf("Checks: the page written on all cores has the pixels of a one-thread run: %s\n",
                one.isNull() ? "not run" : (same ? "yes" : "NO"));
    return all[0].ok && (one.isNull() || same) ? 0 : 1;
}
