// Timings of the plan image on a 9,900 x 7,000 drawing-like picture (white, many thin lines):
// encode for storing, decode on opening, rotation, the import's resize and JPEG load, and
// plain zlib inflate/deflate of the same bitmap as the reference. Prints figures and ratios.
//
//     bench_images [repeats]

#include "PlanImage.h"
#include "ResizeBitmap.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{

QImage drawing(int width, int height)
{
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    QRandomGenerator rng(20240611);
    // A sheet border, a title block, a structural grid, walls and dimension lines.
    p.setPen(QPen(Qt::black, 6));
    p.drawRect(60, 60, width - 120, height - 120);
    p.drawRect(width - 2400, height - 900, 2340, 840);
    p.setPen(QPen(QColor(90, 90, 90), 1, Qt::DashDotLine));
    for (int x = 300; x < width - 300; x += 600)
        p.drawLine(x, 200, x, height - 200);
    for (int y = 300; y < height - 300; y += 600)
        p.drawLine(200, y, width - 200, y);
    for (int i = 0; i < 4000; ++i) {
        const int x = rng.bounded(200, width - 200), y = rng.bounded(200, height - 200);
        const bool level = rng.bounded(2) == 0;
        const int len = rng.bounded(50, 1200);
        p.setPen(QPen(i % 7 == 0 ? QColor(0, 0, 200) : Qt::black, rng.bounded(1, 4)));
        p.drawLine(x, y, level ? std::min(width - 200, x + len) : x, level ? y : std::min(height - 200, y + len));
    }
    p.setPen(QPen(Qt::black, 1));
    for (int i = 0; i < 600; ++i) {
        const int x = rng.bounded(200, width - 400), y = rng.bounded(200, height - 400);
        const int r = rng.bounded(10, 150);
        p.drawEllipse(QPoint(x, y), r, r);
        p.drawLine(x - r, y + r, x + r, y - r);
    }
    return img;
}

double bestOf(int repeats, const std::function<void()> &f)
{
    double best = 1e99;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e9);
    }
    return best;
}

void line(const char *what, double seconds, double reference = 0, const char *refName = nullptr)
{
    if (reference > 0)
        std::printf("  %-46s %8.3f s   %5.2fx %s\n", what, seconds, seconds / reference, refName);
    else
        std::printf("  %-46s %8.3f s\n", what, seconds);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const int W = 9900, H = 7000;

    std::printf("Plan image benchmark: %d x %d drawing, best of %d\n", W, H, repeats);
    QElapsedTimer t;
    t.start();
    const QImage img = drawing(W, H);
    std::printf("  (drawing made in %.1f s)\n", t.nsecsElapsed() / 1e9);

    QByteArray bmp;
    const double tBmp = bestOf(repeats, [&] { bmp = PlanImage::toBmp(img); });
    std::printf("  bitmap %.1f MB\n", bmp.size() / 1e6);

    // The reference: plain zlib on the same bitmap.
    QByteArray zblob;
    const double tZDeflate = bestOf(repeats, [&] {
        uLongf size = compressBound(uLong(bmp.size()));
        zblob = QByteArray(qsizetype(size), Qt::Uninitialized);
        compress2(reinterpret_cast<Bytef *>(zblob.data()), &size, reinterpret_cast<const Bytef *>(bmp.constData()),
                  uLong(bmp.size()), 6);
        zblob.truncate(qsizetype(size));
    });
    QByteArray blob;
    const double tEncode = bestOf(repeats, [&] { blob = PlanImage::encode(img); });
    std::printf("  stored blob %.2f MB (zlib level 6: %.2f MB, %+.1f %%)\n", blob.size() / 1e6, zblob.size() / 1e6,
                100.0 * (double(blob.size()) / double(zblob.size()) - 1));

    std::vector<char> out(size_t(bmp.size()));
    bool zOk = true;
    const double tZInflate = bestOf(repeats, [&] {
        uLongf size = uLongf(out.size());
        zOk = uncompress(reinterpret_cast<Bytef *>(out.data()), &size,
                         reinterpret_cast<const Bytef *>(blob.constData()), uLong(blob.size())) == Z_OK &&
              size == out.size();
    });
    const bool zReadsOurs = zOk && std::equal(out.begin(), out.end(), bmp.constData());
    libdeflate_decompressor *dec = libdeflate_alloc_decompressor();
    const double tRawInflate = bestOf(repeats, [&] {
        libdeflate_zlib_decompress(dec, blob.constData(), size_t(blob.size()), out.data(), out.size(), nullptr);
    });
    libdeflate_free_decompressor(dec);

    QImage decoded;
    const double tDecode = bestOf(repeats, [&] { decoded = PlanImage::decode(blob); });
    const bool sameBack = decoded == img;
    QImage fromZlib;
    const double tDecodeZ = bestOf(1, [&] { fromZlib = PlanImage::decode(zblob); });
    const bool readsZlib = fromZlib == img;

    QImage turned;
    const double tRot90 = bestOf(repeats, [&] { turned = PlanImage::rotated(img, 90); });
    const double tRot180 = bestOf(repeats, [&] { turned = PlanImage::rotated(img, 180); });
    const double tCloseRotated = bestOf(repeats, [&] { blob = PlanImage::encode(PlanImage::rotated(img, 90)); });

    QImage half;
    const double tResize = bestOf(1, [&] { half = resizedBmp(img, W / 2, H / 2); });

    QTemporaryDir dir;
    const QString jpeg = dir.filePath("page.jpg");
    {
        QImageWriter w(jpeg, "jpeg");
        w.setQuality(90);
        w.write(img);
    }
    QImage loaded;
    const double tLoadJpeg = bestOf(repeats, [&] { loaded = PlanImage::loadImageFile(jpeg); });
    const double tImport = bestOf(repeats, [&] { blob = PlanImage::encode(PlanImage::loadImageFile(jpeg)); });

    std::printf("\nStoring (close after a change, import):\n");
    line("toBmp into a QByteArray (export to memory)", tBmp);
    line("encode = bitmap + libdeflate level 6", tEncode, tZDeflate, "zlib deflate 6");
    line("zlib deflate level 6 (reference)", tZDeflate);
    line("rotate 90 + encode (close after a rotation)", tCloseRotated, tZDeflate, "zlib deflate 6");
    line("import: load JPEG + encode", tImport, tZDeflate, "zlib deflate 6");
    std::printf("\nOpening:\n");
    line("decode = libdeflate into place + flip", tDecode, tZInflate, "zlib inflate");
    line("libdeflate inflate alone", tRawInflate, tZInflate, "zlib inflate");
    line("zlib inflate into a sized buffer (reference)", tZInflate);
    line("decode of a zlib-written blob", tDecodeZ, tZInflate, "zlib inflate");
    std::printf("\nOther:\n");
    line("rotate 90", tRot90);
    line("rotate 180", tRot180);
    line("ResizeBmp to half size", tResize);
    line("load the drawing as a JPEG file", tLoadJpeg);
    std::printf("\nChecks: zlib inflates our blob to the bitmap: %s; decode gives the image back: %s; "
                "decode reads zlib's blob: %s\n",
                zReadsOurs ? "yes" : "NO", sameBack ? "yes" : "NO", readsZlib ? "yes" : "NO");
    return zReadsOurs && sameBack && readsZlib ? 0 : 1;
}
