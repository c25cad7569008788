/*
 * Drives the export dialog, export, preview and print paths through real widgets, using a 40-row
 * bill of quantities that is prepared once in initTestCase and shared by every test. Modal dialogs
 * that open inside blocking calls are reached through onNextModal, which must be armed before the
 * call that opens them. The dialog tests instead build ReportExportDialog directly and accept or
 * reject it. PDF output is checked by counting page objects with pdfPages, and option changes are
 * checked on the ReportExporter that the dialog was given.
 */
#include "ReportExportDialog.h"
#include "ReportFixtures.h"
#include "ReportOutput.h"
#include "ScriptedPrompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Runs `act` on the next modal window once it shows.
void onNextModal(std::function<void(QWidget *)> act)
{
    // The closure holds a shared pointer to itself, so each retry can reschedule the same poll
    // every 10 ms until a modal appears; the timers fire inside the modal's own event loop, which
    // is why this must be armed before the blocking call.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [act, poll] {
        // Only a modal that is already visible is handed to act; otherwise polling continues.
        if (QWidget *w = QApplication::activeModalWidget(); w && w->isVisible())
            act(w);
        else
            QTimer::singleShot(10, *poll);
    };
    QTimer::singleShot(0, *poll);
}

// Counts page objects by matching /Type /Page not followed by an s, so the /Pages tree node is
// left out; returns -1 when the file cannot be opened.
int pdfPages(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return int(QString::fromLatin1(f.readAll()).count(QRegularExpression("/Type\\s*/Page[^s]")));
}

} // namespace

class TestReportEngineGui : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void optionsDialog_data();
    void optionsDialog();
    void browseAndEmptyName();
    void exportWithAndWithoutDialog();
    void previewAndPrint();

private:
    Report m_report;
    std::unique_ptr<QStandardItemModel> m_rows, m_header;
    QTemporaryDir m_dir;
};

void TestReportEngineGui::initTestCase()
{
    m_report.loadFromData(boqTemplate());
    QList<QVariantList> rows;
    for (int i = 0; i < 40; ++i)
        rows << QVariantList{"1", QStringLiteral("Item %1").arg(i + 1), "m", "2.5"};
    m_rows = makeDataset({"QTY", "DESCRIPTION", "UOM", "COST"}, rows);
    m_header = makeDataset({"CLIENT"}, {{"Acme"}});
    m_report.setDataset("frdsReport", m_rows.get());
    m_report.setDataset("frdsHeader", m_header.get());
    QVERIFY(prepareReport(m_report, nullptr));
    // Forty rows fill two pages, and every later test relies on that count.
    QCOMPARE(m_report.prepared().pageCount(), 2);
}

void TestReportEngineGui::optionsDialog_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("accept");
    for (bool accept : {true, false}) {
        const char *how = accept ? "ok" : "cancel";
        QTest::addRow("pdf %s", how) << int(ExportFormat::Pdf) << accept;
        QTest::addRow("jpeg %s", how) << int(ExportFormat::Jpeg) << accept;
        QTest::addRow("csv %s", how) << int(ExportFormat::Csv) << accept;
        QTest::addRow("rtf %s", how) << int(ExportFormat::Rtf) << accept;
        QTest::addRow("html %s", how) << int(ExportFormat::Html) << accept;
    }
}

void TestReportEngineGui::optionsDialog()
{
    QFETCH(int, format);
    QFETCH(bool, accept);
    ReportExporter e{ExportFormat(format)};
    // The preset name starts with a space after the folder, and the line edit must show it
    // unchanged.
    e.fileName = "/tmp/ All Plans - All Sections" + ReportExporter::extension(e.format);
    // A copy taken before the dialog, so that a rejected dialog can be checked to have left each
    // field as it was.
    const ReportExporter before = e;
    ReportExportDialog d(e, 2);
    auto *file = d.findChild<QLineEdit *>("fileName");
    QCOMPARE(file->text(), e.fileName); // the preset name, leading space and all
    file->setText("/tmp/other");
    // Each control is looked up by object name and set only if this format's dialog has it;
    // choosing page index 1 with from set to 2 must yield pages 2 to 2 for PDF.
    if (auto *pages = d.findChild<QComboBox *>("pages")) {
        pages->setCurrentIndex(1);
        d.findChild<QSpinBox *>("from")->setValue(2);
    }
    if (auto *dpi = d.findChild<QSpinBox *>("dpi"))
        dpi->setValue(96);
    if (auto *q = d.findChild<QSpinBox *>("quality"))
        q->setValue(50);
    if (auto *t = d.findChild<QLineEdit *>("title"))
        t->setText("Costs");
    // Separator index 1 is expected to give ';' in the CSV checks below.
    if (auto *s = d.findChild<QComboBox *>("separator"))
        s->setCurrentIndex(1);
    if (auto *c = d.findChild<QCheckBox *>("first"))
        c->setChecked(false);
    if (auto *c = d.findChild<QCheckBox *>("second"))
        c->setChecked(false);
    if (accept)
        d.accept();
    else
        d.reject();
    QCOMPARE(d.result(), accept ? int(QDialog::Accepted) : int(QDialog::Rejected));
    if (!accept) {
        QCOMPARE(e.fileName, before.fileName);
        QCOMPARE(e.pdf.imageDpi, before.pdf.imageDpi);
        QCOMPARE(e.csv.separator, before.csv.separator);
        QCOMPARE(e.html.pageBreaks, before.html.pageBreaks);
        return;
    }
    // Accepting copies each edited control back into e, which is checked per format below.
    QCOMPARE(e.fileName, QStringLiteral("/tmp/other"));
    switch (e.format) {
    case ExportFormat::Pdf:
        QCOMPARE(e.pdf.pages.from, 2);
        QCOMPARE(e.pdf.pages.to, 2);
        QCOMPARE(e.pdf.imageDpi, 96);
        QCOMPARE(e.pdf.title, QStringLiteral("Costs"));
        break;
    case ExportFormat::Jpeg:
        QCOMPARE(e.jpeg.pages.from, 2);
        QCOMPARE(e.jpeg.dpi, 96);
        QCOMPARE(e.jpeg.quality, 50);
        break;
    case ExportFormat::Csv:
        QCOMPARE(e.csv.separator, QChar(';'));
        QVERIFY(!e.csv.columnTitles && !e.csv.totals);
        break;
    case ExportFormat::Rtf:
        QVERIFY(!e.rtf.pictures && !e.rtf.pageBreaks);
        break;
    case ExportFormat::Html:
        QVERIFY(!e.html.pictures && !e.html.pageBreaks);
        break;
    }
}

void TestReportEngineGui::browseAndEmptyName()
{
    // prompts answers the dialog's file prompt with the queued name and records each prompt in
    // shown and each message in messages.
    ScriptedPrompts prompts;
    ReportExporter e(ExportFormat::Html);
    e.fileName = m_dir.filePath("report.htm");
    ReportExportDialog d(e, 1);
    prompts.file(m_dir.filePath("chosen.htm"));
    d.findChild<QPushButton *>("browse")->click();
    QCOMPARE(prompts.shown.size(), 1);
    // The browse prompt opens on the current name with the HTML filter.
    QCOMPARE(prompts.shown[0].file.fileName, m_dir.filePath("report.htm"));
    QCOMPARE(prompts.shown[0].file.filter, QStringLiteral("Hypertext Markup Language (*.htm)"));
    QCOMPARE(d.findChild<QLineEdit *>("fileName")->text(), m_dir.filePath("chosen.htm"));

    prompts.file(std::nullopt); // cancelled: the name stays
    d.findChild<QPushButton *>("browse")->click();
    QCOMPARE(d.findChild<QLineEdit *>("fileName")->text(), m_dir.filePath("chosen.htm"));

    // A blank name is refused on accept: a message is shown, the result stays Rejected, and e
    // keeps its original name.
    d.findChild<QLineEdit *>("fileName")->setText("  ");
    d.accept();
    QCOMPARE(prompts.messages(), QStringList{"Please enter a file name."});
    QCOMPARE(d.result(), int(QDialog::Rejected)); // still open
    QCOMPARE(e.fileName, m_dir.filePath("report.htm"));
    // unexpected must stay empty, meaning every prompt that was shown was one the test scripted.
    QVERIFY(prompts.unexpected.isEmpty());
}

void TestReportEngineGui::exportWithAndWithoutDialog()
{
    // Without the dialog the preset name is used as it is.
    ReportExporter e(ExportFormat::Pdf);
    e.fileName = m_dir.filePath(" All Plans - All Sections.pdf");
    // With showDialog off, exportReport returns the list of files written, and both prepared pages
    // are in the file.
    QCOMPARE(exportReport(m_report.prepared(), e, nullptr), QStringList{e.fileName});
    QCOMPARE(pdfPages(e.fileName), 2);

    // With it, the user's name and options win.
    e.showDialog = true;
    const QString changed = m_dir.filePath("changed.pdf");
    // Armed before exportReport, whose dialog runs modally; page index 1 with to set to 1 limits
    // the output to page 1.
    onNextModal([&](QWidget *w) {
        w->findChild<QLineEdit *>("fileName")->setText(changed);
        w->findChild<QComboBox *>("pages")->setCurrentIndex(1);
        w->findChild<QSpinBox *>("to")->setValue(1);
        static_cast<QDialog *>(w)->accept();
    });
    QCOMPARE(exportReport(m_report.prepared(), e, nullptr), QStringList{changed});
    QCOMPARE(pdfPages(changed), 1);

    // Cancelling the dialog writes nothing.
    const QString never = m_dir.filePath("never.csv");
    ReportExporter csv(ExportFormat::Csv);
    csv.fileName = never;
    csv.showDialog = true;
    onNextModal([](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
    QVERIFY(exportReport(m_report.prepared(), csv, nullptr).isEmpty());
    QVERIFY(!QFile::exists(never));
}

void TestReportEngineGui::previewAndPrint()
{
    int previewPages = -1;
    // Forces a render before reading the page count, then rejects the preview so that
    // previewReport returns.
    onNextModal([&](QWidget *w) {
        auto *preview = w->findChild<QPrintPreviewWidget *>();
        QVERIFY(preview);
        preview->updatePreview();
        previewPages = preview->pageCount();
        static_cast<QDialog *>(w)->reject();
    });
    previewReport(m_report.prepared(), nullptr);
    QCOMPARE(previewPages, 2);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_dir.filePath("printed.pdf"));
    // Printing to a PDF printer produces a file whose pages can be counted.
    QVERIFY(printReport(m_report.prepared(), printer, false, nullptr));
    QCOMPARE(pdfPages(printer.outputFileName()), 2);
    // The report's A5 page size is expected to be applied to the printer's layout.
    QCOMPARE(printer.pageLayout().pageSize().id(), QPageSize::A5);
}

QTEST_MAIN(TestReportEngineGui)
#include "tst_reportenginegui.moc"
