/*
 * Reads the report page settings from the program's ini file and applies them to a loaded take-off
 * template, and builds the template stem and header text the Reports window uses.
 * ApplyReportLayout takes the values ReadReportLayout returns and changes only the named objects
 * it finds in the template.
 */
#include "TakeoffReport.h"

#include "IniFile.h"
#include "Report.h"

#include <QFileInfo>

TReportLayoutValues ReadReportLayout(const QString &programIni)
{
    const IniFile ini(programIni);
    const QString s = QStringLiteral("ReportSettings");
    TReportLayoutValues v;
    v.OverlayImage = ini.readString(s, QStringLiteral("OverlayImageFile"), QString());
    // Only the exact text True turns the overlay on; any other value, "true" included, leaves it
    // off.
    v.ShowOverlay =
        ini.readString(s, QStringLiteral("ShowOverlayImage"), QStringLiteral("False")) == QLatin1String("True");
    v.MarginTop = ini.readInteger(s, QStringLiteral("MarginTop"), 0);
    v.MarginBottom = ini.readInteger(s, QStringLiteral("MarginBottom"), 0);
    v.MarginTitle = ini.readInteger(s, QStringLiteral("MarginTitle"), 0);
    v.OverlayTop = ini.readInteger(s, QStringLiteral("OverlayTop"), 0);
    v.OverlayLeft = ini.readInteger(s, QStringLiteral("OverlayLeft"), 0);
    // Defaults match those of TReportLayoutValues, in millimetres.
    v.OverlayHeight = ini.readInteger(s, QStringLiteral("OverlayHeight"), 292);
    v.OverlayWidth = ini.readInteger(s, QStringLiteral("OverlayWidth"), 210);
    return v;
}

void ApplyReportLayout(Report &report, const TReportLayoutValues &layout)
{
    // The engine works in millimetres, so the values go in as they are (a report unit of the
    // original templates is a millimetre / Report::kUnitsPerMm).
    if (layout.ShowOverlay) {
        ReportPicture *p = report.findPicture(QStringLiteral("pOverlay"));
        // Needs the pOverlay picture, a non-empty path and an existing regular file; otherwise the
        // template's picture is left as it is.
        if (p && !layout.OverlayImage.isEmpty() && QFileInfo(layout.OverlayImage).isFile()) {
            p->file = layout.OverlayImage;
            // The embedded image and dataset field are cleared so the picture takes its content
            // from the file alone.
            p->image = QImage();
            p->dataset.clear();
            p->field.clear();
            p->stretch = true;
            p->keepAspect = false;
            p->center = false;
            p->visible = true;
            // Left, top, width, height in millimetres, by default 0, 0, 210, 292.
            p->geometry = QRectF(layout.OverlayLeft, layout.OverlayTop, layout.OverlayWidth, layout.OverlayHeight);
        }
    }
    // Zero or negative margins leave the template's own heights.
    if (layout.MarginTitle > 0)
        if (ReportMemo *m = report.findMemo(QStringLiteral("mPageTitle")))
            m->geometry.setHeight(layout.MarginTitle);
    if (layout.MarginTop > 0)
        if (ReportMemo *m = report.findMemo(QStringLiteral("mPageHeader")))
            m->geometry.setHeight(layout.MarginTop);
    if (layout.MarginBottom > 0)
        if (ReportBand *b = report.findBand(QStringLiteral("PageFooter1")))
            b->height = layout.MarginBottom;
}

QString TakeoffTemplateStem(bool planItems, bool showCost, bool showTime)
{
    // Example: plan items with cost but not time gives "qvxTakeoffCost"; neither kind of column
    // gives "qvxMaterials".
    QString stem = planItems ? QStringLiteral("qvxTakeoff") : QStringLiteral("qvxMaterials");
    if (showCost)
        stem += QStringLiteral("Cost");
    if (showTime)
        stem += QStringLiteral("Time");
    return stem;
}

QString TakeoffHeaderText(TReportEntry entry, const QString &planText, const QString &sectionText)
{
    // Report variables here are plain values, so the text needs no quotes around it.
    switch (entry) {
    // All plans have no header text; a section gives e.g. "Plan: P1   Section: S2".
    case TReportEntry::AllPlans:
        return QString();
    case TReportEntry::SelectedPlan:
        return QStringLiteral("Plan: ") + planText + QStringLiteral("   All Sections");
    case TReportEntry::SelectedSection:
        return QStringLiteral("Plan: ") + planText + QStringLiteral("   Section: ") + sectionText;
    }
    // Reached only by a value outside the listed entries, which also gets empty text.
    return QString();
}
