#pragma once

#include <QString>

class Report;

// The page layout values the Reports window applies to a take-off template after loading it:
// an overlay picture laid over the page, and the heights of the title, page top and page
// bottom areas. Whole millimetres.
struct TReportLayoutValues {
    QString OverlayImage;
    bool ShowOverlay = false;
    int MarginTop = 0;
    int MarginBottom = 0;
    int MarginTitle = 0;
    int OverlayTop = 0;
    int OverlayLeft = 0;
    int OverlayHeight = 292;
    int OverlayWidth = 210;
};

// [ReportSettings] of the program's settings file, with the stored defaults.
TReportLayoutValues ReadReportLayout(const QString &programIni);

// The overlay ("pOverlay": the file stretched over the given bounds, shown only when asked for
// and when the file exists) and the margins above 0 ("mPageTitle", "mPageHeader",
// "PageFooter1"); a template without one of these objects simply keeps its own.
void ApplyReportLayout(Report &report, const TReportLayoutValues &layout);

// The template stem for the kind of report and the columns shown: "qvxTakeoffCostTime" ...
// "qvxMaterials".
QString TakeoffTemplateStem(bool planItems, bool showCost, bool showTime);

// The report selection entries and the "HeaderText" each gives the report.
enum class TReportEntry { AllPlans = 1, SelectedPlan = 2, SelectedSection = 3 };
QString TakeoffHeaderText(TReportEntry entry, const QString &planText, const QString &sectionText);
