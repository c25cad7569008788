/*
 * Builds the description, unit text and assembly link of a new take-off item from the Insert
 * fields and the last catalogue pick. Typed Desc text wins when allowed; otherwise the picked
 * part's or assembly's text is used, or the shape-based name from defaultDescription.
 */
#include "ItemAttributes.h"

QString defaultDescription(int shapeType, int id)
{
    static const char *const prefixes[] = {"Line_Item_", "Path_Item_", "Area_Item_", "Count_Item_", "Drop_Item_"};
    // Codes outside 0..4 get the plain "Item_" prefix, so shapeType 7 with id 3 gives "Item_3".
    const char *prefix = shapeType >= 0 && shapeType <= 4 ? prefixes[shapeType] : "Item_";
    return QLatin1String(prefix) + QString::number(id);
}

TItemAttributes itemAttributes(const TItemSource &source, int shapeType, int id)
{
    TItemAttributes a;
    const bool typed = !source.descText.isEmpty();
    // Line, Path and Area (codes 0..2) count as segments; Count and Drop markers do not.
    const bool segment = shapeType >= 0 && shapeType <= 2;
    // Without a database item only the description is set; UN, Kit and KitID keep their empty and
    // zero defaults.
    if (!source.useDbItem) {
        a.Description = typed ? source.descText : defaultDescription(shapeType, id);
        return a;
    }
    switch (source.grid) {
    case TSelectedGrid::NoGridSelected:
        // The Desc field holds "No database item selected" until a pick; a marker never takes it.
        a.Description = typed && segment ? source.descText : defaultDescription(shapeType, id);
        break;
    case TSelectedGrid::Part:
        // An untyped part description joins the three part fields with single blanks, even when
        // one of them is empty.
        a.Description = typed ? source.descText
                              : source.partManDesc + QLatin1Char(' ') + source.partCatalogue + QLatin1Char(' ') +
                                    source.partDescription;
        a.UN = source.partUN;
        break;
    case TSelectedGrid::Assembly:
        a.Description = typed ? source.descText : source.assemblyName;
        a.Kit = 1;
        a.KitID = source.assemblyID;
        break;
    }
    return a;
}
