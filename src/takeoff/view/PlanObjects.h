#pragma once

#include "PlanItemRow.h"
#include "VexaShapes.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QRect>

#include <functional>
#include <memory>
#include <vector>

class TPlanObjects;

// Plain ordered owning list of drawn objects: add, get by index, remove, clear. Nothing sorts
// it. Removing an object frees it; clearing frees them all.
template <class T> class TShapeList
{
public:
    explicit TShapeList(TPlanObjects *owner) : m_owner(owner) {}
    TShapeList(const TShapeList &) = delete;
    TShapeList &operator=(const TShapeList &) = delete;
    ~TShapeList() { m_items.clear(); }

    // Takes the object over; it is painted on top of every object listed before it.
    int Add(T *shape);
    int Count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    T *Items(int index) const { return m_items.at(size_t(index)).get(); }
    T *operator[](int index) const { return Items(index); }
    T *Last() const { return m_items.empty() ? nullptr : m_items.back().get(); }
    int IndexOf(const T *shape) const;
    // Frees the object; false when it is not in this list.
    bool Remove(T *shape);
    void Delete(int index);
    void Clear();

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    TPlanObjects *m_owner;
    std::vector<std::unique_ptr<T>> m_items;
};

// The drawn objects of the open section and what keeps them in line with the view: the two
// owning lists, the object counter, the marker size, and loading from item rows.
class TPlanObjects : private TShapeHost
{
public:
    TPlanObjects();
    ~TPlanObjects() override;
    TPlanObjects(const TPlanObjects &) = delete;
    TPlanObjects &operator=(const TPlanObjects &) = delete;

    TShapeList<TVexaLine> FLines;     // every segment
    TShapeList<TVexaCircle> FCircles; // every marker
    int FObjCount = 0;                // objects created since the last Clear
    int FCircleSize = 10;             // marker diameter of the current plan, image pixels

    void setHost(TShapeHost *host) { m_host = host; }
    TShapeHost *host() const { return m_host; }

    // Frees every object and resets FObjCount.
    void Clear();

    // Called for every row whose ItemNo was rewritten, so the caller can post it; an
    // exception thrown here passes on to the caller of DrawShape/CreatePlanObjects.
    using PostItemNo = std::function<void(const TPlanItemRow &row)>;

    // Re-creates the objects of a section's rows, visiting them in ItemNo order (ties keep
    // the given order) and renumbering them 1, 2, 3... PlanID and SectionID are not used
    // otherwise. The lists are expected to be empty (Clear first).
    void CreatePlanObjects(int PlanID, int SectionID, QList<TPlanItemRow> &rows, const TViewTransform &view,
                           const PostItemNo &post = {});
    // Re-creates the object of one row and renumbers it: ITEMNO := FObjCount. A null
    // ShapeType creates nothing and is not renumbered (returns nullptr, row untouched); a code
    // outside 0..4 creates nothing but is still renumbered. Returns the new object.
    TVexaControl *DrawShape(TPlanItemRow &row, const TViewTransform &view, const PostItemNo &post = {});
    // Brings every object's view geometry in line with the zoom and bitmap origin.
    void UpdateObjects(const TViewTransform &view);

    // The topmost visible object under a view pixel, or nullptr.
    TVexaControl *ShapeAt(const QPointF &viewPos) const;
    // Paints the visible objects touching the exposed area, bottom to top, unsmoothed; given
    // `wanted`, only those whose paint area (view pixels) it accepts, the cut-outs' hatch always.
    void Paint(QPainter &painter, const QRect &exposed, const std::function<bool(const QRect &)> &wanted = {}) const;
    // Whether every visible object sets whole pixels of one opaque colour (solid opaque pens and
    // fills): drawn into a see-through layer and laid over the plan, they then give the very
    // pixels of drawing them on the plan.
    bool paintsOpaque() const;
    // Calls f(TVexaControl*) for every object, bottom to top.
    void forEachInPaintOrder(const std::function<void(TVexaControl *)> &f) const;

    // The last listed object of an item (the search runs from the end, as locating does).
    TVexaLine *FindLineByItemID(int itemID) const;
    TVexaCircle *FindCircleByItemID(int itemID) const;
    // Removes (frees) every segment of a multi-line object, last to first; returns how many.
    int RemoveLinesOfMultiLine(int multiLineID);

    // Batch changes: repaint requests are merged into one at the outermost EndUpdate.
    void BeginUpdate();
    void EndUpdate();
    bool isUpdating() const { return m_updating > 0; }

private:
    template <class T> friend class TShapeList;
    void attach(TVexaControl *shape);
    void detach(TVexaControl *shape);
    // The objects' own repaint requests come here and are batched.
    void shapeAreaChanged(const QRect &area) override;
    void shapeRemoved(const TVexaControl *) override {}
    // The marker drawn once into an image of its painted area, or null when it must be drawn.
    const QImage *markerSprite(const TVexaCircle &marker, const QRect &area) const;

    TShapeHost *m_host = nullptr;
    quint64 m_nextZ = 0;
    int m_updating = 0;
    bool m_pendingRepaint = false;
    // Markers look alike by the hundred: each look is drawn once and then copied.
    mutable QHash<QByteArray, QImage> m_markerSprites;
};

// Fills an object's stored geometry (image pixels) from its view geometry, as a freshly
// drawn object is stored: Scale := z, OrgLeft := round((|ox| + Left) / z), OrgWidth :=
// round(Width / z), and for a segment OrgSP/OrgEP := its local points / z, rounded.
void StoreOrgGeometry(TVexaControl &shape, const TViewTransform &view);

template <class T> int TShapeList<T>::Add(T *shape)
{
    m_items.emplace_back(shape);
    m_owner->attach(shape);
    return Count() - 1;
}

template <class T> int TShapeList<T>::IndexOf(const T *shape) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == shape)
            return int(i);
    return -1;
}

template <class T> bool TShapeList<T>::Remove(T *shape)
{
    const int i = IndexOf(shape);
    if (i < 0)
        return false;
    Delete(i);
    return true;
}

template <class T> void TShapeList<T>::Delete(int index)
{
    std::unique_ptr<T> gone = std::move(m_items.at(size_t(index)));
    m_items.erase(m_items.begin() + index);
    m_owner->detach(gone.get());
}

template <class T> void TShapeList<T>::Clear()
{
    if (m_items.empty())
        return;
    m_owner->BeginUpdate();
    std::vector<std::unique_ptr<T>> gone;
    gone.swap(m_items);
    for (auto &s : gone)
        m_owner->detach(s.get());
    gone.clear();
    m_owner->EndUpdate();
}
