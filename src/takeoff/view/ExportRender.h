#pragma once

#include "PlanObjects.h"
#include "ShapeMath.h"

#include <QImage>

// The marked-up plan at the image's own resolution, as the plan export writes it: a copy of
// the plan image (RGB32) with every marker, then every segment, drawn unsmoothed at its
// current view bounds converted back to image pixels. Segments run corner to corner of their
// converted box after the way they were drawn; with snapping on (snapAngle in degrees) nearly
// level and upright ones are straightened again.
QImage RenderExportImage(const QImage &plan, const TPlanObjects &objects, const TViewTransform &view, bool snap,
                         int snapAngle);
