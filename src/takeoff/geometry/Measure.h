#pragma once

#include <QPointF>

// Distance of two view points in pixels: the straight run when both dx and dy are non-zero,
// else the one that is, else 0.
double GetLengthFromCoOrdinates(QPointF start, QPointF end);

// Direction of a run in degrees, 0 (level) to 90 (upright). It does not tell left from right
// or up from down; equal points give 0.
double GetAngleFromCoOrdinates(QPointF start, QPointF end);

// The angle reduced into [0, 360). Infinity and NaN give 0.
double fix_angle(double angle);
