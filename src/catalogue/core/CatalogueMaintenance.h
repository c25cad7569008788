#pragma once

#include "Decimal.h"

#include <QString>
#include <QVariant>

class TDataModuleData;

// The catalogue's writing steps that the Database window runs as single user actions: a new
// part with its part number, and the assemblies' new, rename and delete. Each is one
// transaction: all of it lands or none of it; a failure is passed on after the rollback.

// A part typed on the "New Part" page. Null QVariants stand for "none chosen".
struct TNewPartValues {
    QString Code;
    QString Description;    // empty: the code is used
    QVariant Manufacturer;  // MAN.CODE; none: 9000 "Specials"
    QVariant Range;         // MANSUB.SUBCODE; none: 0
    Decimal Cost;           // NET2
    Decimal FitHours;       // FIT1, decimal hours
    QString Measure;        // TOM
    QString Fix = QStringLiteral("1");
    QVariant MatType;       // none: 1
    QVariant LabType;       // none: 1
    QVariant Supplier;      // PREFSUP; none: null
    QString ItemType;       // "S", "I" or empty
};

// The group of parts that have no manufacturer group.
inline constexpr int kSpecialsGroup = 9000;
inline const QString kSpecialsShortDesc = QStringLiteral("Specials");

// Allocates the next user part number and inserts the part, in one transaction. Returns the
// new UN ("SP" and the number). Throws AppError with the database's message when refused. A
// post that met another seat's post on the counter is tried again for a while.
QString PostNewPart(TDataModuleData &data, const TNewPartValues &values);
// One try of the above.
QString PostNewPartOnce(TDataModuleData &data, const TNewPartValues &values);

// Minutes typed by a user as the hours stored, exact to four decimals (half to even).
Decimal MinutesToHours(const Decimal &minutes);

// A new assembly; returns its ID. The name is stored as given (callers trim it).
int InsertAssembly(const QString &name, const QString &uom);
// Renames an assembly; a duplicate name is refused by the database.
void RenameAssembly(int id, const QString &name);
// Deletes an assembly; its lines go with it.
void DeleteAssembly(int id);
