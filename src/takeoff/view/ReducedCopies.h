#pragma once

#include <QImage>

#include <atomic>
#include <vector>

// Reduced copies of a plan image for painting at low zoom: halves, quarters, eighths... each
// averaged from the one above, so thin lines and text fade instead of breaking into speckle as
// they do when every fourth or tenth pixel is picked.
namespace ReducedCopies
{

// The image at half its size (rounded up): each pixel the average of the 2 x 2 pixels it
// covers, or of those that exist along an odd right or bottom edge. RGB32 in and out.
QImage halved(const QImage &image);

// Halves of the image, of its half and so on, until the next would be under `smallest` pixels
// on its shorter side; [0] is the half. Stops early, returning what it has, once `cancel` is set.
std::vector<QImage> build(const QImage &image, const std::atomic<bool> *cancel = nullptr, int smallest = 64);

// Which copy to paint from at a zoom (0: the image itself, k: the copy reduced 2^k times): the
// smallest that is still at least as large as the view, so painting never enlarges a copy.
int levelFor(int zoomPercent, int levels);

} // namespace ReducedCopies
