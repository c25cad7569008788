#pragma once

#include <QByteArray>
#include <QImage>

#include "PlanImage.h"

#include <cstddef>

namespace PlanImage::detail
{

// The bitmap is stored in pieces of this many bytes, each compressed apart and ended on a full
// flush. Large enough that the flushes cost nothing measurable (the stream comes out a tenth of
// a percent larger than one made whole), small enough that a piece and its compressor stay in a
// core's cache and every core gets many. decode() inflates pieces of this size apart, so plans
// stored with another size inflate on one core.
constexpr size_t PieceBytes = size_t(1) << 20;

// encode() with the bitmap cut into pieces of `chunkBytes` compressed on `threads` threads
// (0: one per core); the result is one zlib stream whatever the pieces.
QByteArray encodeInChunks(const QImage &image, size_t chunkBytes, int threads);
// encodeTo() with such pieces.
void encodeInChunksTo(const QImage &image, size_t chunkBytes, int threads, const StreamWriter &write);

// decode() with the stream taken as pieces of `chunkBytes` inflated on `threads` threads when it
// was written so; `inPieces` tells whether it was (otherwise it was inflated whole).
QImage decodeInChunks(const QByteArray &blob, size_t chunkBytes, int threads, bool *inPieces);

} // namespace PlanImage::detail
