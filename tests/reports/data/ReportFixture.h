#pragma once

#include <QImage>
#include <QString>

// Take-off projects for the report tests and benchmarks, written straight into the tables the
// reports read (PlanHeader, Plans, PlanSection, PlanItemGroup, PlanAss, PART, ASS, ASSDETAIL)
// on the shared connection.
namespace ReportFixture
{

// "BOQ Test": client, site, dates and estimator; plan 11 "Ground Floor" with sections 21
// "Power" and 22 "Lighting", plan 12 "First Floor" with section 23 "General".
//
// Catalogue: SP001 "Cable 2.5mm T&E" 1.20 Metre, sp001 "Twin cable (old code)" 1.25 Metre,
// SP002 "Socket outlet 13A" 4.50 Each, SP003 "Back box 35mm" 0.75 Each, SP006
// "Floor tile 300x300" 2.00 Sq. SP004 and SP005 have been deleted from it.
// Assembly 1 "Double socket kit", stored per item as SP002 x1 (0.25 h), SP003 x1 (0.10 h),
// SP001 x3 (0.05 h), SP004 x2 (0 h).
//
// Objects (ID: UN, description, qty, cost, time, unit):
//   plan 11 / section 21:
//     101 SP001 "Cable 2.5mm T&E" 10.5 1.20 0.10 Metre (a path)
//     102 sp001 "Twin cable run" 4 1.25 0.10 metre
//     103 ''    "Labour - testing" 2 30 1 Hr
//     104 NULL  "labour - TESTING" 1.5 30 1 Hr
//     105 kit 1 "Double socket kit" 3 8.85 0.5 Each (a single item, item 1005)
//     106 SP006 "Floor tile 300x300" 20 2.00 0.30 Sq (an area), with cut-out 107 of 5
//   plan 11 / section 22:
//     108 kit 1 "Double socket kit" 2 8.85 0.5 Each (a path, object 8 of items 1020 and 1021)
//     109 SP005 "Old fitting" 6 2.00 0.20 Each (part gone from the catalogue)
//   plan 12 / section 23:
//     110 SP002 "Socket outlet 13A" 5 4.50 0.25 Each
//     111 ''    "Labour - testing" 1 30 1 Hr
// Another project, "Other job", used assembly 1 later with SP002 x5 on its own path object 8.
inline const QString kProject = QStringLiteral("BOQ Test");
inline const QString kOtherProject = QStringLiteral("Other job");
constexpr int kPlanGround = 11;
constexpr int kPlanFirst = 12;
constexpr int kSectionPower = 21;
constexpr int kSectionLighting = 22;
constexpr int kSectionGeneral = 23;

void createBoqProject();

// Two projects for the widths of printed values and the scripts of names:
// kCjkProject, client, site and estimator in Chinese, Greek and Cyrillic: SP011
// "配电箱 Main distribution board" 1000 at 6420.90 (125.5 h) and a free-text "Ελληνικά Кириллица
// testing" 1 at 1.95 (0.25 h): the cost total is 6,420,901.95, the time total 125,500.25.
// kWideProject: the longest client, site and estimator names and two parts with the longest
// numbers and units the fields hold, all in the widest letter, 9999.9999 at 99999.9999 each (the
// same hours): 999,999,989.00 a row, 1,999,999,978.00 in total.
inline const QString kCjkProject = QStringLiteral("华南大厦 Tower 7");
inline const QString kWideProject = QStringLiteral("Widest values");
void createWideProjects();

// Inserts a PlanItemGroup row.
void addGroup(const QString &project, int id, int planId, int sectionId, int itemId, int objId, int kitId,
              const QVariant &un, const QString &description, const QString &qty, const QString &cost,
              const QString &fit, const QString &uom, int isRemovedArea = 0, int parentId = 0);
// Inserts the PlanAss rows of one take-off item of an assembly.
void addComponent(const QString &project, int planId, int sectionId, int itemId, int objId, int kitId,
                  const QString &un, const QString &qty, const QString &fit, const QString &planQty);
void addPart(const QString &un, const QString &description, const QString &net2, const QString &tom);

// A large project for the benchmarks: `objects` take-off objects over 4 plans of 5 sections,
// `parts` catalogue parts, `assemblies` assemblies of 4 to 10 parts; a quarter of the objects
// use an assembly (half of them paths of 3 items, each item storing the components again).
// Returns the number of PlanAss rows written.
int createLargeProject(const QString &project, int objects, int parts, int assemblies);

// A drawing-like picture with lines and text, for the plan export.
QImage planPicture(int width, int height);

} // namespace ReportFixture
