// Timings of the plan image on a 9,900 x 7,000 drawing-like picture (white, many thin lines):
// encode for storing, decode on opening, rotation, the import's resize and JPEG load, and
// plain zlib inflate/deflate of the same bitmap as the reference. Prints figures and ratios.
//
//     bench_images [repeats]

#include "PlanImage.h"
#include "ResizeBitmap.h"

#include "DrawingBench.h"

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

using bench::bestOf;
using bench::drawing;
using bench::line;

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // The repeat count comes from the first argument and is at least 1, so a non-number, which
    // atoi reads as 0, still gives one run; the default is 3.
    const int repeats = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const int W = 9900, H = 7000;

    std::printf("Plan image benchmark: %d x %d drawing, best of %d\n", W, H, repeats);
    QElapsedTimer t;
    t.start();
    // The drawing is seeded with a fixed number, so every run times the same picture.
    const QImage img = drawing(W, H);
    std::printf("  (drawing made in %.1f s)\n", t.nsecsElapsed() / 1e9);

    QByteArray bmp;
    const double tBmp = bestOf(repeats, [&] { bmp = PlanImage::toBmp(img); });
    std::printf("  bitmap %.1f MB\n", bmp.size() / 1e6);

    // The reference: plain zlib on the same bitmap.
    QByteArray zblob;
    // compress2 needs a buffer of compressBound bytes up front; it then reports the real size,
    // which the blob is cut to.
    const double tZDeflate = bestOf(repeats, [&] {
        uLongf size = compressBound(uLong(bmp.size()));
        zblob = QByteArray(qsizetype(size), Qt::Uninitialized);
        compress2(reinterpret_cast<Bytef *>(zblob.data()), &size, reinterpret_cast<const Bytef *>(bmp.constData()),
                  uLong(bmp.size()), 6);
        zblob.truncate(qsizetype(size));
    });
    QByteArray blob;
    const double tEncode = bestOf(repeats, [&] { blob = PlanImage::encode(img); });
    // This is the stored size against zlib's; a 10 MB blob beside a 12 MB zlib one prints -16.7 %.
    std::printf("  stored blob %.2f MB (zlib level 6: %.2f MB, %+.1f %%)\n", blob.size() / 1e6, zblob.size() / 1e6,
                100.0 * (double(blob.size()) / double(zblob.size()) - 1));

    // The buffer is exactly the bitmap's size, so zlib counts as succeeding only when it fills it
    // completely.
    std::vector<char> out(size_t(bmp.size()));
    bool zOk = true;
    // Plain zlib inflates the program's blob, not zblob, which shows the stored format is a
    // standard zlib stream.
    const double tZInflate = bestOf(repeats, [&] {
        uLongf size = uLongf(out.size());
        zOk = uncompress(reinterpret_cast<Bytef *>(out.data()), &size,
                         reinterpret_cast<const Bytef *>(blob.constData()), uLong(blob.size())) == Z_OK &&
              size == out.size();
    });
    const bool zReadsOurs = zOk && std::equal(out.begin(), out.end(), bmp.constData());
    libdeflate_decompressor *dec = libdeflate_alloc_decompressor();
    // The result is ignored; this figure is only the libdeflate inflate time, into the same
    // buffer.
    const double tRawInflate = bestOf(repeats, [&] {
        libdeflate_zlib_decompress(dec, blob.constData(), size_t(blob.size()), out.data(), out.size(), nullptr);
    });
    libdeflate_free_decompressor(dec);

    QImage decoded;
    const double tDecode = bestOf(repeats, [&] { decoded = PlanImage::decode(blob); });
    const bool sameBack = decoded == img;
    QImage fromZlib;
    // Decoding the zlib-written blob is timed once; it serves mainly as the readsZlib check.
    const double tDecodeZ = bestOf(1, [&] { fromZlib = PlanImage::decode(zblob); });
    const bool readsZlib = fromZlib == img;

    QImage turned;
    const double tRot90 = bestOf(repeats, [&] { turned = PlanImage::rotated(img, 90); });
    const double tRot180 = bestOf(repeats, [&] { turned = PlanImage::rotated(img, 180); });
    // blob is overwritten here and again at the import, so anything that needs the encoded
    // original has to run before this line.
    const double tCloseRotated = bestOf(repeats, [&] { blob = PlanImage::encode(PlanImage::rotated(img, 90)); });

    QImage half;
    const double tResize = bestOf(1, [&] { half = resizedBmp(img, W / 2, H / 2); });

    QTemporaryDir dir;
    const QString jpeg = dir.filePath("page.jpg");
    {
        // The writer is scoped so the JPEG file is complete and closed before it is loaded back.
        QImageWriter w(jpeg, "jpeg");
        w.setQuality(90);
        w.write(img);
    }
    QImage loaded;
    const double tLoadJpeg = bestOf(repeats, [&] { loaded = PlanImage::loadImageFile(jpeg); });
    const double tImport = bestOf(repeats, [&] { blob = PlanImage::encode(PlanImage::loadImageFile(jpeg)); });

    std::printf("\nStoring (close after a change, import):\n");
    line("toBmp into a QByteArray (export to memory)", tBmp);
    // Ratios are time divided by the reference's time: 0.5 s against a 1.0 s reference prints
    // 0.50x.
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
    // The exit code is 0 only when all three checks hold, whatever the timings.
    return zReadsOurs && sameBack && readsZlib ? 0 : 1;
}
