#pragma once

// The search's working figures, in one place so that the benchmark can report them.
namespace Similar::Tuning
{

// The coarse level is the deepest pyramid level at which the template's shorter side keeps at
// least this many pixels, and never deeper than kMaxLevel.
constexpr int kMinCoarseSide = 8;
constexpr int kMaxLevel = 4;
// The coarse level sees strokes a pixel or two off; a candidate goes on to full resolution when
// it scores at least the floor less this.
constexpr double kCoarseSlack = 0.15;
// At the coarse level ink a pixel off counts this much: full credit would make a plateau of
// equal scores around each symbol, none at all would lose the strokes that fall across a
// block boundary.
constexpr float kCoarseNear = 0.5f;
// Among spots that score alike (the spread ink makes small plateaus) the one where the ink
// meets most exactly wins; this weight keeps that a tie-break.
constexpr double kExactWeight = 0.05;
// Going down the pyramid, a candidate is dropped at a reduced level when it scores below the
// floor less this, and at full resolution below the floor.
constexpr double kLevelSlack = 0.15;
// One level below the coarse one a candidate may lie this many pixels off (the coarse peak
// is a pixel or so out); lower down one pixel, at full resolution two.
constexpr int kFirstReach = 3;
// Coarse correlation runs over horizontal bands of this many result rows (cancel and progress
// points; the bands spread over the threads).
constexpr int kBandRows = 192;
// Ink: a pixel this much darker than the paper starts to count, this much more is a full stroke.
constexpr int kInkFloor = 40;
constexpr int kInkSpan = 110;
// The score: 1 less these weights times the share of the symbol's ink missing on the plan and
// the share of the plan's ink the symbol does not explain. A missing stroke makes another symbol;
// ink added is mostly a label or a line across it, so it weighs less.
constexpr double kMissingWeight = 2.5;
constexpr double kExtraWeight = 0.5;
// A box holding less ink than this many full-stroke pixels holds no symbol.
constexpr double kMinInk = 12;
// Grey values darker than this are ink when looking for long lines.
constexpr int kInk = 170;
// A straight horizontal or vertical ink run longer than the template's longer side times this
// is a wall or a grid line passing by, not part of the symbol: it is left out of the comparison.
constexpr double kLongRun = 1.15;
// Two matches closer than this share of the template's shorter side are one symbol.
constexpr double kSameSymbol = 0.5;
// Turned or mirrored templates that score this well on each other are searched once
// (symmetric symbols).
constexpr double kSameVariant = 0.95;

} // namespace Similar::Tuning
