#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstddef>
#include <functional>

// The plan image as the database keeps it (Plans.IMG): a 32-bit bottom-up Windows BMP
// (14-byte file header, 40-byte information header, BI_RGB, pixels blue, green, red, 0)
// compressed as one zlib stream. In memory a plan image is always QImage::Format_RGB32.
//
// Failures throw AppError with the text the user is shown; a failed allocation says
// "Out of memory" so the import can tell the user how large the image was.
namespace PlanImage
{

// Compresses an image into the stored format (zlib stream, level 6).
QByteArray encode(const QImage &image);

// Takes the stored format's bytes as they are made, in order.
using StreamWriter = std::function<void(const char *data, size_t n)>;
// encode() handing the stream out while it is made: `write` runs on the calling thread with
// each piece as soon as the pieces before it are out, while the cores compress the ones after
// it. A failure in `write` stops the compressing and is passed on.
void encodeTo(const QImage &image, const StreamWriter &write);

// Inflates a stored blob straight into the final pixel buffer and returns it as an RGB32 image
// that owns that buffer. Reads streams written by zlib or libdeflate; 32-bit and 24-bit BMPs,
// bottom-up or top-down. Corrupt or foreign data throws.
QImage decode(const QByteArray &blob);

// The uncompressed BMP of an image (also the plan export's file format).
QByteArray toBmp(const QImage &image);
// Writes toBmp(image) to a file, replacing it.
void saveBmp(const QImage &image, const QString &path);
// Reads an uncompressed 32-bit or 24-bit BMP held in memory.
QImage fromBmp(const QByteArray &bmp);

// Loads an image file (BMP, JPEG, PNG, GIF) as RGB32, whatever its size; transparent parts
// come out white, as on paper.
QImage loadImageFile(const QString &path);
// Converts any image to the plan's RGB32, transparent parts on white.
QImage toPlanFormat(const QImage &image);

// The size estimate: width x height x 4 / 1,000,000 megabytes (the uncompressed 32-bit size).
double sizeMb(qint64 width, qint64 height);
inline double sizeMb(const QSize &size)
{
    return sizeMb(size.width(), size.height());
}
// The estimate with 3 decimals and thousands separators: "24.000", "1,234.568".
QString formatSizeMb(qint64 width, qint64 height);
inline QString formatSizeMb(const QSize &size)
{
    return formatSizeMb(size.width(), size.height());
}

// The image turned clockwise by 90, 180 or 270 degrees; other angles return it unchanged.
QImage rotated(const QImage &image, int angle);
// The plan's rotation after turning it by `angle`: (previous + angle) mod 360 for the four
// right angles; any other previous value stays as it is.
int nextRotation(int previous, int angle);

} // namespace PlanImage
