#pragma once

#include <QString>

// "Line_Item_12", "Count_Item_7": the description of an item nothing else describes.
// shapeType is the ShapeType code: 0 Line, 1 Path, 2 Area, 3 Count, 4 Drop.
QString defaultDescription(int shapeType, int id);

// The catalogue grid the user last picked from.
enum class TSelectedGrid { NoGridSelected, Part, Assembly };

// What the Insert fields and the catalogue selection offer the next item.
struct TItemSource {
    bool useDbItem = true; // "Use db Item" ticked
    TSelectedGrid grid = TSelectedGrid::NoGridSelected;
    QString descText; // the Desc field
    // current part row
    QString partManDesc, partCatalogue, partDescription, partUN;
    // current assembly row
    QString assemblyName;
    int assemblyID = 0;
};

struct TItemAttributes {
    QString Description;
    QString UN;
    int Kit = 0;
    int KitID = 0;
};

// Description, part number and assembly of a new item with ID `id`.
TItemAttributes itemAttributes(const TItemSource &source, int shapeType, int id);
