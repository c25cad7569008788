#include "MeasureTools.h"

std::unique_ptr<TMeasureTool> TMeasureTool::make(TTool tool, TMeasuring &m)
{
    switch (tool) {
    case TTool::Line:
        return std::make_unique<TLineTool>(m);
    case TTool::Path:
        return std::make_unique<TPathTool>(m);
    case TTool::Area:
        return std::make_unique<TAreaTool>(m);
    case TTool::Count:
    case TTool::Drop:
        return std::make_unique<TMarkerTool>(m, tool);
    case TTool::Off:
        break;
    }
    return std::make_unique<TOffTool>(m);
}

// --- Line ------------------------------------------------------------------------------------------

std::optional<QString> TLineTool::refusal() const
{
    // Without a scale a line would measure 0; the other tools still count and draw.
    if (m.host().calibration().canMeasureLines())
        return std::nullopt;
    return CalibrationText::LineRefused;
}

void TLineTool::release(QPointF start, QPointF end, double pixels)
{
    m.MakeLine(start, end, pixels);
}

// --- Path ------------------------------------------------------------------------------------------

void TPathTool::chosen()
{
    m.m_end.reset();
    m.host().setCrossCursor(true);
    // A new object: its number comes from the database with its first segment.
    m.host().setMultiLineObjCount(0);
}

void TPathTool::release(QPointF start, QPointF end, double pixels)
{
    m.MakeLine(start, end, pixels);
}

void TPathTool::finish()
{
    m.populate(false);
}

// --- Area ------------------------------------------------------------------------------------------

void TAreaTool::chosen()
{
    m.m_areaPoints.clear();
    m.m_areaStart.reset();
    m.m_end.reset();
    m.host().setCrossCursor(true);
    // A new object: its number comes from the database with its first segment.
    m.host().setMultiLineObjCount(0);
}

void TAreaTool::press(const TPlanPoint &p)
{
    if (!m.m_areaStart)
        m.m_areaStart = p;
    // Corners are kept where they lie on the plan, so a zoom or scroll between clicks does not
    // change the area; an undisturbed area gives the very view-pixel figures.
    m.m_areaPoints.append(TAreaCorner{qRound(p.zoomed.x()), qRound(p.zoomed.y()), p.zoomPercent});
}

void TAreaTool::release(QPointF start, QPointF end, double pixels)
{
    m.MakeLine(start, end, pixels);
}

void TAreaTool::finish()
{
    if (!m.m_areaLast)
        return;
    m.finishArea();
}

// --- Count and Drop --------------------------------------------------------------------------------

std::optional<QString> TMarkerTool::refusal() const
{
    if (m_kind == TTool::Drop && Decimal::fromDouble(m.host().itemEntry().depth).isZero())
        return kDropWithoutDepthText;
    return std::nullopt;
}

void TMarkerTool::release(QPointF start, QPointF, double)
{
    m.MakeCircle(start);
}
