// Lays out and writes a 20,000-row bill of quantities, and a plan picture of 9,900 x 7,000 pixels
// fitted on a page, printing the time of each step.
#include "Report.h"
#include "ReportExport.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstdio>

namespace {

// Report template for the bill, kept as XML. Column widths 20+100+15+30+25 add up to 190, which is
// A4's 210 less the two 10 margins. The MasterData band repeats once per row of dataset
// frdsReport, and its description memo stretches so long notes can wrap. The summary band totals
// COST and FIT with SUM, and the footer needs the total page count.
const char *kBoq = R"(<report name="qvxTakeoffCostTime">
  <page paper="A4" left="10" top="10" right="10" bottom="10"/>
  <font family="Arial" size="9"/>
  <variable name="HeaderText"/>
  <band type="ReportTitle" name="ReportTitle1" height="20">
    <memo name="Title" x="0" y="0" width="190" height="8" size="14" bold="true" align="center">Bill of Quantities</memo>
    <memo name="Header" x="0" y="10" width="190" height="6">[HeaderText]</memo>
  </band>
  <band type="PageHeader" name="PageHeader1" height="6">
    <memo x="0" width="20" height="6" bold="true" align="right" frame="bottom">Qty</memo>
    <memo x="20" width="100" height="6" bold="true" frame="bottom">Description</memo>
    <memo x="120" width="15" height="6" bold="true" frame="bottom">Uom</memo>
    <memo x="135" width="30" height="6" bold="true" align="right" frame="bottom">Cost</memo>
    <memo x="165" width="25" height="6" bold="true" align="right" frame="bottom">Time</memo>
  </band>
  <band type="MasterData" name="MasterData1" dataset="frdsReport" height="5">
    <memo x="0" width="20" height="5" align="right" format="0.00">[frdsReport."QTY"]</memo>
    <memo x="20" width="100" height="5" stretch="true">[frdsReport."DESCRIPTION"]</memo>
    <memo x="120" width="15" height="5">[frdsReport."UOM"]</memo>
    <memo x="135" width="30" height="5" align="right" format="#,##0.00">[frdsReport."COST"]</memo>
    <memo x="165" width="25" height="5" align="right" format="0.000">[frdsReport."FIT"]</memo>
  </band>
  <band type="Summary" name="Summary1" height="8">
    <line x1="0" y1="1" x2="190" y2="1"/>
    <memo x="20" y="2" width="100" height="6" bold="true">Total</memo>
    <memo x="135" y="2" width="30" height="6" bold="true" align="right" format="#,##0.00">[SUM(frdsReport."COST")]</memo>
    <memo x="165" y="2" width="25" height="6" bold="true" align="right" format="0.000">[SUM(frdsReport."FIT")]</memo>
  </band>
  <band type="PageFooter" name="PageFooter1" height="8">
    <memo x="0" y="2" width="190" height="6" align="center">Page [Page] of [TotalPages]</memo>
  </band>
</report>)";

// Template for the plan page: a single title band holding one picture, taken from field IMGEXPORT
// of dataset frxDBDataset1. The name in main must match. 277 x 190 is landscape A4 (297 x 210)
// less the 10 margins.
const char *kPlan = R"(<report name="JpgPdf">
  <page paper="A4" orientation="landscape" left="10" top="10" right="10" bottom="10"/>
  <band type="ReportTitle" name="ReportTitle1" height="190">
    <picture name="Plan" x="0" y="0" width="277" height="190" field='frxDBDataset1."IMGEXPORT"'/>
  </band>
</report>)";

// Returns the seconds since the timer last started and restarts it, so consecutive calls time
// consecutive steps. The timer must already have been started.
double step(QElapsedTimer &t)
{
    const double s = t.nsecsElapsed() / 1e9;
    t.restart();
    return s;
}

// Builds an uncompressed 32-bit BMP in memory: a 14-byte file header and a 40-byte info header (54
// bytes), then w*h pixels of 4 bytes. The size is computed in 64 bits so that larger pictures
// cannot overflow int; 9900 x 7000 gives 277,200,054 bytes.
QByteArray planBmp(int w, int h)
{
    QByteArray b(54 + qint64(w) * h * 4, '\0');
    auto *d = reinterpret_cast<uchar *>(b.data());
    d[0] = 'B';
    d[1] = 'M';
    // Offsets follow the BMP layout: file size at 2, pixel offset 54 at 10, header size 40 at 14,
    // width at 18, height at 22, one plane at 26 and 32 bits per pixel at 28. Every other field
    // keeps the zero fill from the constructor, and a zero compression field means uncompressed.
    qToLittleEndian<quint32>(quint32(b.size()), d + 2);
    qToLittleEndian<quint32>(54, d + 10);
    qToLittleEndian<quint32>(40, d + 14);
    qToLittleEndian<qint32>(w, d + 18);
    qToLittleEndian<qint32>(h, d + 22);
    qToLittleEndian<quint16>(1, d + 26);
    qToLittleEndian<quint16>(32, d + 28);
    // Pixel i lies in row i / w and column i % w. The first 2 of every 200 rows or columns are
    // black and the rest white, so row 400 is black, while row 5, column 450 (5 and 50 after %
    // 200) is white.
    auto *px = reinterpret_cast<quint32 *>(d + 54);
    for (qint64 i = 0; i < qint64(w) * h; ++i)
        px[i] = ((i / w) % 200 < 2 || (i % w) % 200 < 2) ? 0x00000000u : 0x00ffffffu; // a grid of lines
    return b;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // Row count comes from the first argument; atoi gives 0 for text that is not a number, and the
    // bill then has no data rows.
    const int rows = argc > 1 ? std::atoi(argv[1]) : 20000;
    QTemporaryDir dir;
    QElapsedTimer t;

    // Field names go into the horizontal header under Qt::UserRole + 1, spelled and ordered as the
    // template's frdsReport fields.
    QStandardItemModel model(rows, 5);
    const QStringList fields{"QTY", "DESCRIPTION", "UOM", "COST", "FIT"};
    for (int c = 0; c < 5; ++c)
        model.setHeaderData(c, Qt::Horizontal, fields[c], Qt::UserRole + 1);
    for (int r = 0; r < rows; ++r) {
        // Values are strings that vary with r. Row 12345 has QTY "26.2345" (12345 % 97 and 12345 %
        // 10000 padded to 4 digits). Every 7th description gets a long note that wraps, UOM is
        // "No" on multiples of 3 and "m" otherwise, and row 7 has COST "7.2500" and FIT "0.0007".
        model.setData(model.index(r, 0), QStringLiteral("%1.%2").arg(r % 97).arg(r % 10000, 4, 10, QLatin1Char('0')), Qt::EditRole);
        model.setData(model.index(r, 1), QStringLiteral("Part %1 - cable tray bracket, galvanised%2").arg(r).arg(r % 7 == 0 ? ", with a longer note that wraps onto a second line of the description column" : ""), Qt::EditRole);
        model.setData(model.index(r, 2), r % 3 ? "m" : "No", Qt::EditRole);
        model.setData(model.index(r, 3), QStringLiteral("%1.2500").arg(r % 5000), Qt::EditRole);
        model.setData(model.index(r, 4), QStringLiteral("0.%1").arg(r % 1000, 4, 10, QLatin1Char('0')), Qt::EditRole);
    }

    Report report;
    t.start();
    // The load time covers parsing the template and binding the dataset and variable.
    report.loadFromData(kBoq);
    report.setDataset("frdsReport", &model);
    report.setVariable("HeaderText", "Plan: Ground floor   All Sections");
    const double load = step(t);
    report.prepare();
    const double layout = step(t);
    // All four exporters write the one prepared report, so their times leave out layout.
    const PreparedReport &p = report.prepared();
    ReportExporter pdf(ExportFormat::Pdf);
    pdf.fileName = dir.filePath("boq.pdf");
    pdf.run(p);
    const double pdfTime = step(t);
    ReportExporter csv(ExportFormat::Csv);
    csv.fileName = dir.filePath("boq.csv");
    csv.run(p);
    const double csvTime = step(t);
    ReportExporter html(ExportFormat::Html);
    html.fileName = dir.filePath("boq.htm");
    html.run(p);
    const double htmlTime = step(t);
    ReportExporter rtf(ExportFormat::Rtf);
    rtf.fileName = dir.filePath("boq.rtf");
    rtf.run(p);
    const double rtfTime = step(t);
    std::printf("bill of quantities, %d rows, %d A4 pages\n", rows, p.pageCount());
    std::printf("  load template      %8.3f s\n", load);
    std::printf("  layout             %8.3f s\n", layout);
    std::printf("  PDF                %8.3f s  %8.1f MB\n", pdfTime, QFileInfo(pdf.fileName).size() / 1e6);
    std::printf("  CSV                %8.3f s  %8.1f MB\n", csvTime, QFileInfo(csv.fileName).size() / 1e6);
    std::printf("  HTML               %8.3f s  %8.1f MB\n", htmlTime, QFileInfo(html.fileName).size() / 1e6);
    std::printf("  RTF                %8.3f s  %8.1f MB\n", rtfTime, QFileInfo(rtf.fileName).size() / 1e6);

    // The plan export: a 277 MB bitmap from a blob field, fitted on a landscape A4 page.
    QStandardItemModel plans(1, 1);
    // The single cell holds the raw BMP bytes, so prepare has to decode the picture; that is why
    // the layout figure below is labelled decode and layout.
    plans.setHeaderData(0, Qt::Horizontal, "IMGEXPORT", Qt::UserRole + 1);
    plans.setData(plans.index(0, 0), planBmp(9900, 7000), Qt::EditRole);
    Report plan;
    t.restart();
    plan.loadFromData(kPlan);
    plan.setDataset("frxDBDataset1", &plans);
    plan.prepare();
    const double planLayout = step(t);
    ReportExporter planPdf(ExportFormat::Pdf);
    planPdf.fileName = dir.filePath("plan.pdf");
    planPdf.run(plan.prepared());
    const double planPdfTime = step(t);
    ReportExporter planJpg(ExportFormat::Jpeg);
    planJpg.fileName = dir.filePath("plan.jpg");
    // Only the JPEG exporter is given a resolution here.
    planJpg.jpeg.dpi = 200;
    planJpg.run(plan.prepared());
    const double planJpgTime = step(t);
    std::printf("plan picture 9900 x 7000 (BMP blob) on A4\n");
    std::printf("  decode and layout  %8.3f s\n", planLayout);
    std::printf("  PDF (300 dpi)      %8.3f s  %8.1f MB\n", planPdfTime, QFileInfo(planPdf.fileName).size() / 1e6);
    std::printf("  JPEG (200 dpi)     %8.3f s  %8.1f MB\n", planJpgTime, QFileInfo(planJpg.fileName).size() / 1e6);
    return 0;
}
