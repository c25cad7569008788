#pragma once

#include "Measuring.h"

#include <memory>

// One tool of the "Measure" group: what choosing it, a press, a finished run and the end of
// the measure do beyond the drawing state TMeasuring keeps for all of them.
class TMeasureTool
{
public:
    explicit TMeasureTool(TMeasuring &m) : m(m) {}
    virtual ~TMeasureTool() = default;

    virtual TTool kind() const = 0;
    // Runs chain: each press continues from the end of the last run (Path, Area).
    virtual bool chains() const { return false; }
    // The tool was chosen.
    virtual void chosen() {}
    // A left press at a point the drawing state has taken.
    virtual void press(const TPlanPoint &) {}
    // Whether a run may not be measured now; the message to show.
    virtual std::optional<QString> refusal() const { return std::nullopt; }
    // A run from start to end, `pixels` long, was released: the item it makes.
    virtual void release(QPointF start, QPointF end, double pixels) = 0;
    // The measure ends (right press, another tool): the object's quantity.
    virtual void finish() {}

    static std::unique_ptr<TMeasureTool> make(TTool tool, TMeasuring &m);

protected:
    TMeasuring &m;
};

class TOffTool final : public TMeasureTool
{
public:
    using TMeasureTool::TMeasureTool;
    TTool kind() const override { return TTool::Off; }
    void release(QPointF, QPointF, double) override {}
};

// Line: press at the start, release at the end. Needs a scale or an armed calibration.
class TLineTool final : public TMeasureTool
{
public:
    using TMeasureTool::TMeasureTool;
    TTool kind() const override { return TTool::Line; }
    std::optional<QString> refusal() const override;
    void release(QPointF start, QPointF end, double pixels) override;
};

// Path: one click per point; the object's quantity is the sum of its segments.
class TPathTool final : public TMeasureTool
{
public:
    using TMeasureTool::TMeasureTool;
    TTool kind() const override { return TTool::Path; }
    bool chains() const override { return true; }
    void chosen() override;
    void release(QPointF start, QPointF end, double pixels) override;
    void finish() override;
};

// Area: one click per corner; the quantity is the enclosed area times the depth, and a
// cut-out takes its own off the area it was cut from.
class TAreaTool final : public TMeasureTool
{
public:
    using TMeasureTool::TMeasureTool;
    TTool kind() const override { return TTool::Area; }
    bool chains() const override { return true; }
    void chosen() override;
    void press(const TPlanPoint &p) override;
    void release(QPointF start, QPointF end, double pixels) override;
    void finish() override;
};

// Count and Drop: one marker per click, where the button went down.
class TMarkerTool final : public TMeasureTool
{
public:
    TMarkerTool(TMeasuring &m, TTool kind) : TMeasureTool(m), m_kind(kind) {}
    TTool kind() const override { return m_kind; }
    // A Drop of Depth 0 would measure nothing.
    std::optional<QString> refusal() const override;
    void release(QPointF start, QPointF end, double pixels) override;

private:
    TTool m_kind;
};
