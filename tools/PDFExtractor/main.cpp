// PDFExtractor: turns the pages of a PDF drawing into JPEG images for the plan import.
//
// Started without arguments it asks for the PDF and the resolution, shows its progress, records
// the base path of the pages in its settings file and exits. For scripts and tests:
//     PDFExtractor --pdf FILE [--dpi 150|200|300] [--out BASE] [--settings FILE]

#include "PdfPages.h"

#include "PdfExtractorSettings.h"
#include "Prompts.h"
#include "QtPrompts.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTextStream>

#include <memory>

namespace
{

// The only resolutions accepted, both from --dpi and in the dialog; their order is the order of
// the combo box entries.
const QList<int> Resolutions = {150, 200, 300};
constexpr int DefaultResolution = 200;

// These are returned from main; runBatch never returns Cancelled because its progress callback
// always returns true.
enum ExitCode { Done = 0, Cancelled = 1, Failed = 2, BadArguments = 3 };

// The work folder holds only this program's pages; older extractions are not needed once a new
// one starts, and plan drawings are large.
void clearWorkFolder()
{
    // Only *.jpg files directly in the work folder are removed; subfolders and other files stay.
    QDir dir(extractorWorkFolder());
    for (const QString &f : dir.entryList({QStringLiteral("*.jpg")}, QDir::Files))
        dir.remove(f);
}

// Nothing is imported from a run that did not finish: the importer reads an empty base.
void recordBase(const QString &settingsPath, PdfExtractorSettings settings, const QString &base)
{
    // `settings` is a copy, so each call writes the whole settings file with only the base
    // replaced, and the caller's copy keeps its old base.
    settings.lastExtractedFile = base;
    settings.write(settingsPath);
}

int runBatch(const QCommandLineParser &args, const QString &settingsPath)
{
    QTextStream err(stderr);
    QTextStream out(stdout);
    PdfExtractorSettings settings = PdfExtractorSettings::read(settingsPath);
    // The base is cleared before anything else, so bad arguments or a failed extraction leave an
    // empty base and the importer takes nothing from this run.
    recordBase(settingsPath, settings, QString());

    const QString pdf = args.value(QStringLiteral("pdf"));
    bool ok = true;
    // Without --dpi, `ok` stays true and 200 is used; "abc" sets `ok` false, and "250" parses but
    // fails the contains check.
    const int dpi =
        args.isSet(QStringLiteral("dpi")) ? args.value(QStringLiteral("dpi")).toInt(&ok) : DefaultResolution;
    if (!ok || !Resolutions.contains(dpi)) {
        err << "The resolution must be 150, 200 or 300 dpi.\n";
        return BadArguments;
    }
    QString base = args.value(QStringLiteral("out"));
    // Only the default base clears the work folder; an explicit --out leaves the folder's older
    // pages alone.
    if (base.isEmpty()) {
        clearWorkFolder();
        base = defaultBaseFor(pdf);
    }
    // The base is made absolute so the recorded path does not depend on the working directory of
    // whoever reads the settings.
    base = QFileInfo(base).absoluteFilePath();

    ExtractOptions options;
    // Without --threads, `options.threads` stays 0, meaning one thread per core.
    if (args.isSet(QStringLiteral("threads"))) {
        options.threads = args.value(QStringLiteral("threads")).toInt(&ok);
        if (!ok || options.threads < 1 || options.threads > 256) {
            err << "The number of threads must be 1 to 256.\n";
            return BadArguments;
        }
    }
    const ExtractResult r = extractPdf(
        pdf, dpi, base,
        [&](int done, int total) {
            // extractPdf also calls this after the last page with done == total, which prints
            // nothing; for 3 pages the calls (0,3), (1,3) and (2,3) print "Page 1" to "Page 3".
            if (done < total)
                out << "Page " << done + 1 << " of " << total << Qt::endl;
            return true;
        },
        options);
    if (!r.ok) {
        err << r.error << "\n";
        return Failed;
    }
    // Resolution and folder are stored only on success, in the same write that records the base.
    settings.resolution = dpi;
    settings.lastFolder = QFileInfo(pdf).absolutePath();
    recordBase(settingsPath, settings, base);
    out << r.pages << " page(s) written to " << base << "_<n>.jpg" << Qt::endl;
    return Done;
}

// Asks for the resolution; 0 when cancelled.
int askResolution(const QString &pdf, int preset)
{
    QDialog dlg;
    dlg.setWindowTitle(QStringLiteral("PDF Extractor"));
    auto *form = new QFormLayout(&dlg);
    form->addRow(QStringLiteral("PDF:"), new QLabel(QFileInfo(pdf).fileName(), &dlg));
    auto *cbResolution = new QComboBox(&dlg);
    for (int dpi : Resolutions)
        cbResolution->addItem(QStringLiteral("%1 dpi").arg(dpi), dpi);
    // indexOf gives -1 for a preset outside the list, and max turns that into index 0 (150 dpi).
    cbResolution->setCurrentIndex(std::max<qsizetype>(0, Resolutions.indexOf(preset)));
    cbResolution->setToolTip(QStringLiteral("Higher resolutions give sharper plans and larger images"));
    form->addRow(QStringLiteral("Resolution:"), cbResolution);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Extract"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    form->addRow(buttons);
    if (dlg.exec() != QDialog::Accepted)
        return 0;
    // The dpi comes from the item data stored with each entry, not from parsing the visible text.
    return cbResolution->currentData().toInt();
}

int runInteractive(const QString &settingsPath)
{
    QtPrompts qtPrompts;
    Prompts::install(&qtPrompts);
    // This unique_ptr acts as a scope guard: on every return it uninstalls the prompts, and
    // because it is declared after `qtPrompts` it runs before that object is destroyed.
    const std::unique_ptr<QtPrompts, void (*)(QtPrompts *)> uninstall(&qtPrompts,
                                                                      [](QtPrompts *) { Prompts::install(nullptr); });
    PdfExtractorSettings settings = PdfExtractorSettings::read(settingsPath);
    recordBase(settingsPath, settings, QString());

    Prompts::FileDialog dialog;
    dialog.title = QStringLiteral("Select the PDF to extract");
    dialog.directory = settings.lastFolder.isEmpty() ? QDir::homePath() : settings.lastFolder;
    dialog.filter = QStringLiteral("PDF files (*.pdf *.PDF);;All files (*)");
    const std::optional<QString> pdf = prompts().openFile(dialog);
    // A dialog result of nullopt and an empty path are both treated as a cancel.
    if (!pdf || pdf->isEmpty())
        return Cancelled;
    // A stored resolution outside the list, such as 0 in fresh settings, falls back to 200.
    const int preset = Resolutions.contains(settings.resolution) ? settings.resolution : DefaultResolution;
    const int dpi = askResolution(*pdf, preset);
    if (dpi == 0)
        return Cancelled;

    // The interactive run always writes to the work folder, so the folder is always cleared there.
    clearWorkFolder();
    const QString base = defaultBaseFor(*pdf);
    // The range 0..1 is a placeholder; the first callback replaces the maximum with the page
    // count.
    QProgressDialog progress(QStringLiteral("Opening %1 ...").arg(QFileInfo(*pdf).fileName()), QStringLiteral("Cancel"),
                             0, 1);
    progress.setWindowTitle(QStringLiteral("PDF Extractor"));
    progress.setMinimumDuration(0);
    progress.setMinimumWidth(380);
    progress.show();
    // The dialog is painted before extractPdf blocks the event loop.
    QApplication::processEvents();
    const ExtractResult r = extractPdf(*pdf, dpi, base, [&](int done, int total) {
        // The maximum is set on every call because the page count is only known from the callback.
        progress.setMaximum(total);
        progress.setValue(done);
        if (done < total)
            progress.setLabelText(
                QStringLiteral("Extracting page %1 of %2 at %3 dpi").arg(done + 1).arg(total).arg(dpi));
        // Processing events here lets a click on Cancel register; returning false makes extractPdf
        // remove the pages it wrote and report `cancelled`.
        QApplication::processEvents();
        return !progress.wasCanceled();
    });
    progress.close();
    // The cancelled flag is checked first, so a cancelled run ends without an error box.
    if (r.cancelled)
        return Cancelled;
    if (!r.ok) {
        prompts().error(r.error);
        return Failed;
    }
    settings.resolution = dpi;
    settings.lastFolder = QFileInfo(*pdf).absolutePath();
    recordBase(settingsPath, settings, base);
    return Done;
}

} // namespace

int main(int argc, char **argv)
{
    // Decide the mode before creating the application: batch runs need no display.
    bool batch = false;
    // The raw argv is scanned because a QApplication needs a display; --help and --version count
    // as batch so they print without one, while --dpi alone still starts the dialogs.
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--pdf" || a.startsWith("--pdf=") || a == "--help" || a == "-h" || a == "--version")
            batch = true;
    }
    // Both application kinds are held through QCoreApplication, so the code below does not depend
    // on which one was chosen.
    std::unique_ptr<QCoreApplication> app;
    if (batch)
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("PDFExtractor"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QVX_VERSION));

    QCommandLineParser args;
    args.setApplicationDescription(QStringLiteral("Renders the pages of a PDF to <base>_1.jpg, <base>_2.jpg ... "
                                                  "and records <base> for the plan import."));
    args.addHelpOption();
    args.addVersionOption();
    args.addOption(
        {QStringLiteral("pdf"), QStringLiteral("The PDF to extract (no questions asked)."), QStringLiteral("file")});
    args.addOption(
        {QStringLiteral("dpi"), QStringLiteral("Resolution: 150, 200 (default) or 300."), QStringLiteral("dpi")});
    args.addOption({QStringLiteral("out"),
                    QStringLiteral("Base path of the page images (default: the work folder and the PDF's name)."),
                    QStringLiteral("base")});
    args.addOption({QStringLiteral("threads"),
                    QStringLiteral("Threads rendering each page (default: one per core)."), QStringLiteral("n")});
    args.addOption({QStringLiteral("settings"),
                    QStringLiteral("Settings file (default: %1).").arg(PdfExtractorSettings::defaultPath()),
                    QStringLiteral("file")});
    // process() itself prints help or the version and exits, and it also exits on unknown options.
    args.process(*app);
    if (!args.positionalArguments().isEmpty()) {
        QTextStream(stderr) << "Unexpected argument: " << args.positionalArguments().first() << "\n";
        return BadArguments;
    }

    const QString settingsPath = args.isSet(QStringLiteral("settings")) ? args.value(QStringLiteral("settings"))
                                                                        : PdfExtractorSettings::defaultPath();
    // Any run reaching runInteractive had no --pdf, --help or --version, so `app` is the
    // QApplication that the dialogs need.
    if (args.isSet(QStringLiteral("pdf")))
        return runBatch(args, settingsPath);
    return runInteractive(settingsPath);
}
