#pragma once

// Nearest integer, halves to even: pixel positions and sizes, the marker size. Values outside
// the 32-bit range are clamped; NaN gives 0. The plan view rounds with it too (roundHalfEven),
// so what is stored and what is drawn never differ by a pixel.
namespace qvxgeo
{
int roundToEven(double v);
}
