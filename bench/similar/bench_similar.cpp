// Count Similar on full sheets: an A1 sheet at 200 dpi (6,623 x 4,678) and an A0 sheet at 300 dpi
// (14,043 x 9,933), each a floor plan (rooms, walls, doors, furniture, hatching, labels) with 400
// sockets, 200 look-alike sockets and 300 other symbols, 6 mm across; then the A1 sheet again
// with the symbols over the much denser line drawing of the image benchmarks, as a stress case. For each sheet: the
// time from a box drawn around one socket to the proposals (the grey pyramid made first, "cold", and with it already
// made for the plan, "warm"), against plain full-resolution matchTemplate (normalised correlation) of the same template
// over the same image in the same run; the extra memory at the peak of each; and how many sockets were found. Run on an
// otherwise idle machine.
//
//     bench_similar [repeats] [A1|A0|dense]

#include "SimilarSearch.h"
#include "SimilarTuning_p.h"

#include "DrawingBench.h"
#include "SymbolSheet.h"

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <malloc.h>

namespace
{

// Resident memory figures of this process in megabytes (VmRSS, VmHWM).
double statusMb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(std::strlen(key))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// The peak of resident memory above what was resident before `f` ran.
double peakAbove(const std::function<void()> &f)
{
    malloc_trim(0); // memory freed earlier goes back first, so that `f` has to map its own
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5"); // resets the high-water mark
    clear.close();
    const double before = statusMb("VmRSS:");
    f();
    return statusMb("VmHWM:") - before;
}

double cpuSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

struct Found {
    int sockets = 0, found = 0, proposals = 0;
};

Found score(const SymbolSheet::Sheet &sheet, const QList<Similar::Match> &matches, double scale)
{
    Found f;
    const QList<Similar::Match> shown = Similar::proposals(matches, Similar::kDefaultThreshold);
    f.proposals = int(shown.size());
    QList<bool> used(shown.size(), false);
    for (const SymbolSheet::Placed &p : sheet.placed) {
        if (p.symbol != SymbolSheet::Symbol::SingleSocket)
            continue;
        ++f.sockets;
        for (int i = 0; i < shown.size(); ++i) {
            const QPointF d = shown[i].centre() - p.centre;
            if (!used[i] && std::hypot(d.x(), d.y()) < SymbolSheet::kHalf * scale * 0.5) {
                used[i] = true;
                ++f.found;
                break;
            }
        }
    }
    return f;
}

void runSheet(const char *name, int W, int H, double dpi, int repeats, bool dense)
{
    // 6 mm symbols: kHalf * 2 units across.
    const double scale = 6.0 / 25.4 * dpi / (2 * SymbolSheet::kHalf);
    std::printf("\n%s: %d x %d at %.0f dpi, %s, symbols %.0f px across, best of %d\n", name, W, H, dpi,
                dense ? "symbols over the dense line drawing of the image benchmarks" : "floor plan with symbols",
                2 * SymbolSheet::kHalf * scale, repeats);
    QElapsedTimer t;
    t.start();
    SymbolSheet::Layout layout;
    layout.size = QSize(W, H);
    layout.scale = scale;
    layout.targets = 400;
    layout.lookAlikeCount = 200;
    layout.others = 300;
    layout.jpegQuality = 0;
    layout.rooms = !dense;
    SymbolSheet::Sheet sheet = dense ? SymbolSheet::make(layout, bench::drawing(W, H)) : SymbolSheet::make(layout);
    const QImage &img = sheet.image;
    std::printf("  (sheet drawn in %.1f s; image %.0f MB; box %d x %d)\n", bench::seconds(t),
                img.sizeInBytes() / 1048576.0, sheet.templateBox.width(), sheet.templateBox.height());

    // The reference: the image in grey once, then one plain matchTemplate at full resolution.
    cv::Mat grey, templ, map;
    double tGrey = 0, tRef = 0, memRef = 0;
    {
        const cv::Mat bgra(img.height(), img.width(), CV_8UC4, const_cast<uchar *>(img.constBits()),
                           size_t(img.bytesPerLine()));
        tGrey = bench::bestOf(repeats, [&] { cv::cvtColor(bgra, grey, cv::COLOR_BGRA2GRAY); });
        const QRect b = sheet.templateBox;
        templ = grey(cv::Rect(b.x(), b.y(), b.width(), b.height())).clone();
        memRef = peakAbove([&] {
            tRef = bench::bestOf(
                repeats, [&] { cv::matchTemplate(grey, templ, map, cv::TM_CCOEFF_NORMED); }, [&] { map.release(); });
        });
        map.release();
        grey.release();
    }

    // Ours: cold (pyramid made after the box is drawn) and warm (pyramid made for the plan).
    Similar::Result result;
    std::shared_ptr<const Similar::Pyramid> pyramid;
    double tCold = 1e99, tWarm = 1e99, tPyramid = 1e99, cpuWarm = 0;
    const double memCold = peakAbove([&] {
        for (int i = 0; i < repeats; ++i) {
            pyramid.reset();
            QElapsedTimer c;
            c.start();
            pyramid = Similar::Pyramid::build(img);
            tPyramid = std::min(tPyramid, bench::seconds(c));
            result = Similar::find(*pyramid, sheet.templateBox);
            tCold = std::min(tCold, bench::seconds(c));
        }
    });
    const double memPyramid = pyramid->bytes() / 1048576.0;
    const double memWarm = peakAbove([&] {
        for (int i = 0; i < repeats; ++i) {
            const double cpu0 = cpuSeconds();
            QElapsedTimer c;
            c.start();
            result = Similar::find(*pyramid, sheet.templateBox);
            const double s = bench::seconds(c);
            if (s < tWarm) {
                tWarm = s;
                cpuWarm = cpuSeconds() - cpu0;
            }
        }
    });
    Similar::Options mirrored;
    mirrored.mirrored = true;
    const double tMirror = bench::bestOf(repeats, [&] { Similar::find(*pyramid, sheet.templateBox, mirrored); });
    Similar::Options visible;
    visible.area = QRect(W / 3, H / 3, 1900, 1000); // a screenful at 100 %
    const double tVisible = bench::bestOf(repeats, [&] { Similar::find(*pyramid, sheet.templateBox, visible); });

    // The same on one thread, both sides: what the work costs, whatever the machine has free.
    const int threads = cv::getNumThreads();
    cv::setNumThreads(1);
    double tRef1 = 0, tWarm1 = 0;
    {
        const cv::Mat bgra(img.height(), img.width(), CV_8UC4, const_cast<uchar *>(img.constBits()),
                           size_t(img.bytesPerLine()));
        cv::cvtColor(bgra, grey, cv::COLOR_BGRA2GRAY);
        tRef1 = bench::bestOf(1, [&] { cv::matchTemplate(grey, templ, map, cv::TM_CCOEFF_NORMED); });
        map.release();
        grey.release();
    }
    tWarm1 = bench::bestOf(repeats, [&] { Similar::find(*pyramid, sheet.templateBox); });
    cv::setNumThreads(threads);

    const Found f = score(sheet, result.matches, scale);
    std::printf("  %-46s %8.3f s\n", "image to grey (not counted below)", tGrey);
    bench::line("reference: plain matchTemplate, full resolution", tRef);
    bench::line("box to proposals, pyramid made first (cold)", tCold, tRef, "reference");
    bench::line("  of which the pyramid", tPyramid, tRef, "reference");
    bench::line("box to proposals, pyramid ready (warm)", tWarm, tRef, "reference");
    std::printf("  %-46s %8.3f s   (%.1f threads busy)\n", "  processor time of the warm search", cpuWarm,
                cpuWarm / std::max(1e-9, tWarm));
    bench::line("warm, mirror images too (8 turns)", tMirror, tRef, "reference");
    bench::line("warm, visible part only (1900 x 1000)", tVisible, tRef, "reference");
    bench::line("one thread: reference", tRef1);
    bench::line("one thread: box to proposals, warm", tWarm1, tRef1, "reference, one thread");
    std::printf("  memory at the peak above the image: reference %.0f MB; ours cold %.0f MB, warm %.0f MB "
                "(pyramid kept: %.0f MB)\n",
                memRef, memCold, memWarm, memPyramid);
    std::printf("  sockets %d, found %d at the default threshold %.2f, %d proposals in all; coarse level %d, "
                "%d turns, %d candidates\n",
                f.sockets, f.found, Similar::kDefaultThreshold, f.proposals, result.level, result.variants,
                result.candidates);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const QByteArray only = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    std::printf("Count Similar benchmark, %d OpenCV threads; coarse level: template side >= %d px\n",
                cv::getNumThreads(), Similar::Tuning::kMinCoarseSide);
    if (only.isEmpty() || only == "A1")
        runSheet("A1", 6623, 4678, 200, repeats, false);
    if (only.isEmpty() || only == "A0")
        runSheet("A0", 14043, 9933, 300, repeats, false);
    if (only.isEmpty() || only == "dense")
        runSheet("A1 dense", 6623, 4678, 200, repeats, true);
    return 0;
}
