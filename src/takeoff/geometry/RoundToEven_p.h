#pragma once

// Nearest integer, halves to even: pixel positions and sizes, the marker size. Values outside
// the 32-bit range are clamped; NaN gives 0. Kept in a namespace of its own so it never meets
// the plan view's helper of the same kind in one program.
namespace qvxgeo
{
int roundToEven(double v);
}
