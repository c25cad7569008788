#pragma once

#include <QString>
#include <functional>

class QWidget;

// The catalogue's search-and-add dialogs, as the windows that use them as pickers see them
// (the Database window's edit and new pages, the new item dialog). Each dialog registers itself
// once at start-up; until one is registered, asking for it says plainly that the window is not
// there and chooses nothing. Tests put scripted pickers in their place.
namespace CataloguePickers {

// "Product Ranges": a manufacturer group and a sub-range; ID 0 or less means nothing chosen.
struct TRangeChoice {
    int ID = 0;
    int SubId = 0;
};

// A labour or material mark-up group; ID 0 or less means nothing chosen.
struct TGroupChoice {
    int ID = 0;
    QString Description;
};

using RangePicker = std::function<TRangeChoice(QWidget *parent)>;
using SupplierPicker = std::function<int(QWidget *parent)>; // the SupplierID, 0 or less for none
using GroupPicker = std::function<TGroupChoice(QWidget *parent)>;

void setRangePicker(RangePicker picker);
void setSupplierPicker(SupplierPicker picker);
void setLabourMarkupPicker(GroupPicker picker);
void setMaterialMarkupPicker(GroupPicker picker);

TRangeChoice pickRange(QWidget *parent);
int pickSupplier(QWidget *parent);
TGroupChoice pickLabourMarkup(QWidget *parent);
TGroupChoice pickMaterialMarkup(QWidget *parent);

} // namespace CataloguePickers
