#pragma once

#include "PlanItemRow.h"

#include <QImage>
#include <QList>

// A drawing-like plan (white, many thin lines: walls, grid, doors, dimension ticks) and a
// take-off spread over it, both made the same way every time.
QImage makeDrawing(int width, int height);
// About 70 % segments (paths and areas chained, single lines) and 30 % markers.
QList<TPlanItemRow> makeTakeoff(int count, int width, int height);
