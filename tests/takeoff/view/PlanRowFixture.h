#pragma once

#include "PlanItemRow.h"

#include <QPointF>
#include <QRect>

// A row whose shape sits in `box`, its line running from `sp` to `ep` (points inside the box).
inline TPlanItemRow placedRow(int id, int shape, QRect box, QPointF sp, QPointF ep)
{
    TPlanItemRow r;
    r.ID = id;
    r.SHAPETYPE = shape;
    r.POSITIONX = box.x();
    r.POSITIONY = box.y();
    r.WIDTH = box.width();
    r.HEIGHT = box.height();
    r.STARTPOINTX = sp.x();
    r.STARTPOINTY = sp.y();
    r.ENDPOINTX = ep.x();
    r.ENDPOINTY = ep.y();
    return r;
}
