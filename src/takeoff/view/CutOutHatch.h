#pragma once

#include "PlanObjects.h"

#include <QColor>
#include <QList>
#include <QPolygon>

#include <functional>

class QPainter;

// Cut-outs are hatched so they are told from the areas they are cut from (areas show as
// outlines only). The view and the plan export draw them with the same code, each with its own
// segment ends and hatch spacing.

// The outline of one cut-out: its corners in the order drawn, and the item's colour.
struct TCutOutline {
    int multiLineId = 0;
    QPolygon corners;
    QColor colour;
};

// The visible cut-out segments grouped into outlines (in the order their first segment is
// listed), each corner the start of a segment; an outline still being drawn is closed from its
// last end back to its first corner. `ends` gives a segment's start and end as drawn.
QList<TCutOutline> CutOutOutlines(const TShapeList<TVexaLine> &lines,
                                  const std::function<QLine(const TVexaLine &)> &ends);

// Diagonal hatch lines inside the outline, `spacing` apart and `width` wide, in its colour,
// anchored at its first corner so they move with the plan. Only lines meeting `clip` are drawn.
void PaintCutOutHatch(QPainter &painter, const TCutOutline &outline, int spacing, int width, const QRect &clip);

// The view's hatch: 8 pixels apart, 1 wide, whatever the zoom.
inline constexpr int kCutOutHatchSpacing = 8;
