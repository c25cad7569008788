#pragma once

#include <QImage>

// Area-averaging reduction of `source` into `result`, whose size the caller has set: every result
// pixel is the weighted mean of the source pixels its area covers. Both images are RGB32; the
// result's alpha byte is left opaque in memory (it is written as 0 in a stored bitmap).
// An unusable size throws AppError.
void ResizeBmp(const QImage &source, QImage &result);

// Convenience: the source averaged down (or up) to width x height.
QImage resizedBmp(const QImage &source, int width, int height);
