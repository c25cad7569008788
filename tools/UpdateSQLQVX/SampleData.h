#pragma once

#include <QImage>
#include <QSqlDatabase>

// A small sample catalogue of an electrical installation trade (manufacturer groups and
// sub-ranges, suppliers, commodity groups, about fifty parts, three assemblies), a client,
// a site, an estimate and a take-off project with one plan drawing, so that a new user sees
// the program working at once.
namespace SampleData {

// The sample project's code (PlanHeader.PROJECT).
inline constexpr const char *kProject = "SAMPLE-01";
// The plan drawing: an office unit at 1:50 on an ISO A4 sheet, scanned at this resolution.
inline constexpr int kDpi = 200;

// Adds what is missing of the sample in one transaction on `db` (an open connection with no
// transaction running). Catalogue rows that already exist are left as they are. Returns false,
// changing nothing, when the sample project is already there. Throws AppError on failure,
// with everything rolled back.
bool add(QSqlDatabase db);

// The sample floor plan as an RGB32 image (2338 x 1654 pixels).
QImage drawPlan();

// Changes whenever this code is rebuilt, so cached sample databases can be told apart.
QByteArray fingerprint();

} // namespace SampleData
