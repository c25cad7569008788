#pragma once

#include <QString>
#include <QtGlobal>

// The value rounded to `digits` decimals, halves to even. The value is first written with
// 15 significant digits and cut after digits + 3 decimals, which drops the floating-point
// noise in the far decimals before the final rounding: VexaRound(0.0625, 3) = 0.062,
// VexaRound(12.3456789, 3) = 12.346. Infinity and NaN come back unchanged; digits below 0
// count as 0.
double VexaRound(double value, int digits);

// The same rounding as exact decimal text ("12.346", "-0.062", "1234567"), '.' as point,
// no exponent and no trailing zeros. Empty for infinity and NaN.
QString vexaRoundText(double value, int digits);
