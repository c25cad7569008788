/*
 * Builds the texts and size rules the plan import shows or checks, from a pixel size, a failure
 * text or a file path. Every megabyte figure comes from PlanImage's width x height x 4 estimate,
 * so the question, the threshold test and the error text all quote the same number.
 */
#include "PlanImport.h"

#include "PlanImage.h"

#include <QFileInfo>

namespace PlanImport
{

QString imageFileFilter()
{
    // Entries are separated by double semicolons; the combined entry comes first so that all five
    // accepted types are listed together.
    return QStringLiteral("Image Files (*.bmp *.jpg *.jpeg *.png *.gif);;JPG (*.jpg);;JPEG (*.jpeg);;PNG (*.png);;"
                          "BMP (*.bmp);;GIF (*.gif)");
}

QString reduceSizeQuestion(const QSize &size)
{
    // For a 4000 x 3000 image the size part reads "48.000Mb.", since 4000 x 3000 x 4 / 1,000,000 =
    // 48.
    return QStringLiteral("This Image is ") + QString::number(size.width()) + QStringLiteral(" pixels Wide and ") +
           QString::number(size.height()) + QStringLiteral(" pixels High. ") + QStringLiteral("\r") +
           QStringLiteral("The Uncompressed size of this Image is ") + PlanImage::formatSizeMb(size) +
           QStringLiteral("Mb.") + QStringLiteral("\r\r") +
           QStringLiteral("Reducing the size before importing will reduce the amount of memory and storage resources "
                          "required. ") +
           QStringLiteral("Note that reducing the size will REQUIRE the plan to be Calibrated before use.") +
           QStringLiteral("\r\r") + QStringLiteral("Would you like to reduce the size ?");
}

bool aboveThreshold(const QSize &size, double maxMb)
{
    // Strictly greater: with maxMb 48, a 4000 x 3000 image (exactly 48.000) is not asked about.
    return PlanImage::sizeMb(size) > maxMb;
}

QString storingErrorText(const QString &failure, const QSize &size)
{
    // Matched as a substring because the failure text may carry more than that phrase; only an
    // allocation failure gets the inflated size added.
    if (failure.contains(QStringLiteral("Out of memory")))
        return QStringLiteral("Error Storing Image.\rInflated size of file is ") + PlanImage::formatSizeMb(size) +
               QStringLiteral("Mb.\r") + failure;
    return QStringLiteral("Error Storing Image. ") + failure;
}

QString proposedPlanName(const QString &file)
{
    // The last extension only: "Level 1.rev2.png" proposes "Level 1.rev2".
    return QFileInfo(file).completeBaseName();
}

} // namespace PlanImport
