#pragma once

#include <QByteArray>
#include <QImage>

#include <cstddef>

namespace PlanImage::detail
{

// encode() with the bitmap cut into pieces of `chunkBytes` compressed on `threads` threads
// (0: one per core); the result is one zlib stream whatever the pieces.
QByteArray encodeInChunks(const QImage &image, size_t chunkBytes, int threads);

} // namespace PlanImage::detail
