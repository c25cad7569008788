// The take-off reports on a large project: 20,000 take-off objects, 2,000 catalogue parts and
// 200 assemblies. Times both consolidations, laying the bills out and writing them as PDF, and
// the plan export to PDF with a drawing of 7,000 x 5,000 pixels.
#include "Dataset.h"
#include "PlanExport.h"
#include "PlanExportImage.h"
#include "Report.h"
#include "ReportExport.h"
#include "ReportFixture.h"
#include "TakeoffReport.h"
#include "TdmPlan.h"
#include "TdmReport.h"
#include "TestDatabase.h"
#include "TestEnv.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>

namespace
{

// Returns the seconds since the last start or restart and restarts the timer, so each call times
// the step since the previous one.
double seconds(QElapsedTimer &t)
{
    const double s = double(t.nsecsElapsed()) / 1e9;
    t.restart();
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Object count comes from the first argument, default 20,000; text that is not a number gives
    // 0.
    const int objects = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20000;
    // QVX_REPORTS_DIR is a build-time macro naming the folder the templates are loaded from.
    const QString reports = QStringLiteral(QVX_REPORTS_DIR);

    TestEnv env;
    TestDatabase db;
    // Without a database connection the benchmark prints the error and exits with 1.
    if (!db.connect()) {
        std::fprintf(stderr, "no database: %s\n", qPrintable(db.errorString()));
        return 1;
    }
    const QString project = QStringLiteral("Bench job");
    QElapsedTimer t;
    t.start();
    // The return value is the number of stored components, which is printed with the project size.
    const int planAss = ReportFixture::createLargeProject(project, objects, 2000, 200);
    std::printf("project: %d objects, 2000 parts, 200 assemblies, %d stored components (%.2f s to write)\n", objects,
                planAss, seconds(t));

    // The header dataset filters PlanHeader by project and is bound as frdsHeader in both bills.
    Dataset header(QStringLiteral("qryHeader"));
    header.setSql(QStringLiteral("Select * From PlanHeader Where Project = :Project"));
    header.setParam(QStringLiteral("Project"), project);
    header.open();

    TdmReport dm;
    // Both consolidations run twice on the same project, so the first run can be compared with a
    // repeated one.
    for (int round = 0; round < 2; ++round) {
        t.restart();
        // The plan-items time also includes opening qryReport and fetching all its rows.
        dm.ConsolidatePlanItems({project, 0, 0});
        dm.qryReport.open();
        dm.qryReport.fetchAll();
        const double planItems = seconds(t);
        const int planItemRows = dm.qryReport.recordCount();
        dm.ConsolidateMaterials({project, 0, 0});
        const double materials = seconds(t);
        std::printf("%s: plan items %.3f s (%d rows), detailed materials %.3f s (%d rows)\n", round ? "again" : "first",
                    planItems, planItemRows, materials, dm.mtblReport.recordCount());
    }

    QTemporaryDir out;
    dm.qryReport.open(); // the detailed consolidation closed it
    // One pass per bill, with the template chosen by TakeoffTemplateStem. The plan-items bill
    // reads planItemsModel and the materials bill reads mtblReport. The prepare figure includes
    // loading the template.
    for (bool planItems : {true, false}) {
        Report r;
        t.restart();
        r.loadFromFile(Report::templatePath(reports, TakeoffTemplateStem(planItems, true, true)));
        r.setDataset(QStringLiteral("frdsHeader"), &header);
        r.setDataset(QStringLiteral("frdsReport"), planItems ? dm.planItemsModel() : &dm.mtblReport);
        r.prepare();
        const double prepare = seconds(t);
        ReportExporter pdf(ExportFormat::Pdf);
        pdf.fileName = out.filePath(planItems ? QStringLiteral("items.pdf") : QStringLiteral("materials.pdf"));
        pdf.run(r.prepared());
        std::printf("%s bill: prepared %.3f s (%d pages), PDF %.3f s (%lld KB)\n",
                    planItems ? "plan-items" : "materials", prepare, r.prepared().pageCount(), seconds(t),
                    QFileInfo(pdf.fileName).size() / 1024);
    }

    TdmPlan plan;
    plan.SelectHeader(project);
    // 5001 is the same plan id the step-by-step export below stores and clears.
    plan.FPlanID = 5001;
    TFolders folders;
    folders.ReportDir = reports;
    folders.ExportDir = out.path();
    // The drawing is made once, outside every timing.
    const QImage drawing = ReportFixture::planPicture(7000, 5000);
    {
        // The same steps one by one.
        t.restart();
        SaveExportImage(project, 5001, drawing);
        const double save = seconds(t);
        Dataset record(QStringLiteral("frxDBDataset1"));
        // The stored image is read back into a dataset named frxDBDataset1, which is the name the
        // JpgPdf template's picture field uses.
        SelectExportPlan(record, project, 5001);
        const double read = seconds(t);
        Report r;
        r.loadFromFile(Report::templatePath(reports, QStringLiteral("JpgPdf")));
        r.setDataset(QStringLiteral("frxDBDataset1"), &record);
        r.prepare();
        const double prepare = seconds(t);
        ReportExporter pdf(ExportFormat::Pdf);
        pdf.fileName = out.filePath(QStringLiteral("steps.pdf"));
        pdf.run(r.prepared());
        const double write = seconds(t);
        record.close();
        // Removes the image stored above; the trailing seconds(t) in the print is this clear time.
        DeleteExportImage(project, 5001);
        std::printf("plan export steps: store %.3f s, read back %.3f s, lay out %.3f s, PDF %.3f s, clear %.3f s\n",
                    save, read, prepare, write, seconds(t));
    }
    t.restart();
    // The whole export in one call, given the drawing through the lambda. The exit status is 1
    // when it returns no file.
    const QStringList files = ExportPlanToJpegPdf(
        plan, folders, ExportFormat::Pdf, [&] { return drawing; }, nullptr, false);
    std::printf("plan export to PDF (7000 x 5000, stored, laid out, written, cleared): %.3f s (%lld KB)\n", seconds(t),
                files.isEmpty() ? 0LL : QFileInfo(files.first()).size() / 1024);
    return files.isEmpty() ? 1 : 0;
}
