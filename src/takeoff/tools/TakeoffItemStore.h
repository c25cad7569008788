#pragma once

#include <functional>

class TdmPlan;
struct TPlanItemData;

// Stores one measured item: its PlanItem row, the component rows of its kit and its
// PlanItemGroup row (a path or area gets its one group row with its first segment).
//
// The three are written in one transaction (TdmPlan::WriteAction): they land together or not
// at all, also when the program is killed half-way, and a failure leaves none of them. Run
// inside another action (a segment and its path's quantity, an area's closing edge and its
// quantity) it becomes part of that action. `kitRows` adds the component rows and returns how
// many it added; it is called only for a kit (Kit 1 and KitID > 0).
void StoreTakeoffItem(TdmPlan &plan, const TPlanItemData &item, const std::function<int()> &kitRows = {});
