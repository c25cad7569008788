#pragma once

#include <QSize>
#include <QString>

// Texts and small rules of the plan import that need no window.
namespace PlanImport
{

// The file dialog filter of the import and of the resize window's Load.
QString imageFileFilter();

// The question asked when an image is above the size threshold.
QString reduceSizeQuestion(const QSize &size);
// Whether an image of this size is above the threshold (in megabytes) and so asks.
bool aboveThreshold(const QSize &size, double maxMb);

// The error box text when preparing or storing the image failed.
QString storingErrorText(const QString &failure, const QSize &size);

// The plan name proposed for a file: its name without folder and extension.
QString proposedPlanName(const QString &file);

} // namespace PlanImport
