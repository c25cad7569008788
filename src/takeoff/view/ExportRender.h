#pragma once

#include "PlanObjects.h"
#include "ShapeMath.h"

#include <QImage>

// The smallest marker in an export: about 2 mm on a sheet the drawing fills (a 150th of the
// image's long side), and at least what the screen shows at 100 %.
int ExportMarkerMinimum(const QSize &image);

// The marked-up plan at the image's own resolution, as the plan export writes it: a copy of
// the plan image (RGB32) with the cut-outs hatched (CutOutHatch.h, spaced in proportion to the
// image), then every marker, then every segment, drawn unsmoothed at its
// current view bounds converted back to image pixels. A marker smaller than
// ExportMarkerMinimum is drawn that wide about its centre. Segments run corner to corner of
// their converted box after the way they were drawn; with snapping on (snapAngle in degrees)
// nearly level and upright ones are straightened again.
QImage RenderExportImage(const QImage &plan, const TPlanObjects &objects, const TViewTransform &view, bool snap,
                         int snapAngle);
