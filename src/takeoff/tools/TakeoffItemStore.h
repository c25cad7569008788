#pragma once

#include <functional>

class TdmPlan;
struct TPlanItemData;

// Stores one measured item: its PlanItem row, the component rows of its kit and its
// PlanItemGroup row (a path or area gets its one group row with its first segment).
//
// The three are one step: the datasets each commit what they write, so when any part fails
// the rows this item already wrote (its item, its components, the group it created) are taken
// out again before the failure is passed on. `kitRows` adds the component rows and returns
// how many it added; it is called only for a kit (Kit 1 and KitID > 0).
void StoreTakeoffItem(TdmPlan &plan, const TPlanItemData &item, const std::function<int()> &kitRows = {});
