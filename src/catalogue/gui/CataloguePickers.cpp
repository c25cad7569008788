/*
 * Keeps one registered callback per catalogue picker in a function-local static; the set functions
 * fill it and the pick functions call it. A pick with no callback shows an information prompt
 * naming the window and returns an empty choice (ID 0, or supplier 0), which callers treat as
 * nothing chosen. Setting a picker again replaces the earlier callback.
 */
#include "CataloguePickers.h"

#include "Prompts.h"

namespace CataloguePickers {
namespace {

struct TPickers {
    RangePicker range;
    SupplierPicker supplier;
    GroupPicker labour;
    GroupPicker material;
};

TPickers &pickers()
{
    // The static is created on first use, so registering before or after other statics makes no
    // difference.
    static TPickers p;
    return p;
}

void notThere(const char *window)
{
    prompts().information(QStringLiteral("The %1 window is not available yet.").arg(QLatin1String(window)));
}

} // namespace

void setRangePicker(RangePicker picker) { pickers().range = std::move(picker); }
void setSupplierPicker(SupplierPicker picker) { pickers().supplier = std::move(picker); }
void setLabourMarkupPicker(GroupPicker picker) { pickers().labour = std::move(picker); }
void setMaterialMarkupPicker(GroupPicker picker) { pickers().material = std::move(picker); }

TRangeChoice pickRange(QWidget *parent)
{
    if (pickers().range)
        return pickers().range(parent);
    notThere("Product Ranges");
    return {};
}

int pickSupplier(QWidget *parent)
{
    if (pickers().supplier)
        return pickers().supplier(parent);
    notThere("Suppliers");
    return 0;
}

TGroupChoice pickLabourMarkup(QWidget *parent)
{
    if (pickers().labour)
        return pickers().labour(parent);
    notThere("Labour Rate and Markup Groups");
    return {};
}

TGroupChoice pickMaterialMarkup(QWidget *parent)
{
    if (pickers().material)
        return pickers().material(parent);
    notThere("Material Markup Groups");
    return {};
}

} // namespace CataloguePickers
