// The main window's plan import: an image file, or the pages the PDF extractor wrote, each
// becoming a new plan with its "UnSpecified" section; and the plan's rotation.
#include "TPlanCommands.h"

#include "TfrmMain.h"

#include "AppError.h"
#include "Db.h"
#include "DbLookupCombo.h"
#include "ImageFileCheck.h"
#include "ImageResolution.h"
#include "Measuring.h"
#include "PdfExtractorSettings.h"
#include "PlanImage.h"
#include "PlanImport.h"
#include "PlanView.h"
#include "Prompts.h"
#include "TdmPlan.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStatusBar>

namespace
{

// Where the extractor is installed when the defaults name none and none is beside the program.
const char *const kInstalledExtractor = "/opt/Tavrino/PDFExtractor";
// The file name the import accepts for the extractor.
const char *const kExtractorName = "PDFExtractor";

// The buttons of a PDF page's name box besides OK.
const QString kAllRemainingPages = QStringLiteral("All Remaining Pages");
const QString kStopImport = QStringLiteral("Stop");
const QString kSkipPage = QStringLiteral("Skip Page");
// Every imported plan starts with this section.
const QString kFirstSection = QStringLiteral("UnSpecified");

// A small modal window saying what a long step is doing; the program repaints before the step
// starts and whenever the caller lets events run.
class ProgressWindow
{
public:
    ProgressWindow(QWidget *parent, const QString &text) : m_dialog(parent)
    {
        m_dialog.setObjectName(QStringLiteral("importProgress"));
        m_dialog.setWindowTitle(QStringLiteral("Quorvex"));
        m_dialog.setWindowModality(Qt::ApplicationModal);
        m_dialog.setCancelButton(nullptr);
        m_dialog.setRange(0, 0);
        m_dialog.setMinimumDuration(0);
        m_dialog.setMinimumWidth(360);
        m_dialog.setAutoClose(false);
        m_dialog.setAutoReset(false);
        m_dialog.setLabelText(text);
        m_dialog.show();
        repaint();
    }
    ~ProgressWindow() { m_dialog.close(); }
    ProgressWindow(const ProgressWindow &) = delete;
    ProgressWindow &operator=(const ProgressWindow &) = delete;

    static void repaint() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

private:
    QProgressDialog m_dialog;
};

} // namespace

// --- Import Non Pdf ----------------------------------------------------------------------------------

bool TPlanCommands::ImportImage()
{
    // The file comes first: cancelling the dialog leaves the open plan as it was.
    Prompts::FileDialog dialog;
    dialog.title = QStringLiteral("Import Non Pdf");
    dialog.filter = PlanImport::imageFileFilter();
    const std::optional<QString> file = prompts().openFile(dialog);
    if (!file || file->isEmpty())
        return false;
    return importImageFile(*file);
}

bool TPlanCommands::importImageFile(const QString &file)
{
    TdmPlan &d = dm();
    PlanView *view = FMain.pages().planView;
    const TfrmMain::TControls &c = FMain.controls();
    TPlanCalibration &cal = FMain.FCalibration;
    const QString page = m_importPage.isEmpty() ? QString() : m_importPage + QStringLiteral(": ");

    // A file cut short is refused before anything changes, the open plan included.
    if (const std::optional<QString> why = ImageFileCheck::structuralDamage(file))
        throw AppError(ImageFileCheck::damagedText(file, *why));

    // 1. The current plan is saved and closed.
    FMain.CloseDetailSavePlan();
    c.dbluPlan->clearValue();
    c.dbluSection->clearValue();
    FRotation = 0;

    // 3. Resolution and pixels from the file.
    QImage image;
    {
        const Db::BusyScope busy;
        const ProgressWindow progress(&FMain, page + QStringLiteral("Loading ") + QFileInfo(file).fileName());
        cal.FDpi = GetJpegDpi(file);
        FMain.ShowPlanSettings();
        image = PlanImage::loadImageFile(file);
    }

    // 4 and 5. A large image may be reduced first; a reduced plan must be calibrated by measuring.
    const QSize loaded = image.size();
    if (PlanImport::aboveThreshold(loaded, FMain.FMaxImgSize) &&
        prompts().confirm(PlanImport::reduceSizeQuestion(loaded), Prompts::Buttons::YesNo,
                          Prompts::Kind::Information) == Prompts::Answer::Yes) {
        image = QImage();
        if (std::optional<QImage> reduced = resizeImage(file); reduced && !reduced->isNull()) {
            image = PlanImage::toPlanFormat(*reduced);
            cal.FResized = true;
            cal.drawingSizeIndex = -1;
            cal.drawingScaleIndex = -1;
            cal.FDrawingSize.clear();
            cal.FDrawingScale = 0;
            FMain.ShowPlanSettings();
        }
        if (image.isNull()) {
            const Db::BusyScope busy;
            const ProgressWindow progress(&FMain, page + QStringLiteral("Loading ") + QFileInfo(file).fileName());
            image = PlanImage::loadImageFile(file);
        }
    }

    // 6.
    view->clearImage();
    view->setImage(image);
    image = QImage(); // the view holds the only copy
    const QSize size = view->image().size();

    // A PDF page is its page box at the extraction's resolution: that tells its sheet, so the
    // plan measures as soon as its scale is chosen.
    if (!m_importPage.isEmpty() && !cal.FResized) {
        const int sheet = drawingSizeOfImage(size, cal.FDpi, FMain.PlanSheets());
        if (sheet >= 0) {
            cal.chooseDrawingSize(sheet, size, FMain.PlanSheets());
            FMain.ShowPlanSettings();
            FMain.statusBar()->showMessage(
                QStringLiteral("Size %1 at %2 dpi taken from the PDF page: choose the drawing's Scale to measure")
                    .arg(drawingSizeText(sheet))
                    .arg(cal.FDpi),
                30000);
        }
    }

    // 7. The plan's name; an empty answer asks again. A cancelled box keeps the proposal, as
    // the input box always did; with nothing to propose it ends the import.
    const QString proposal = PlanImport::proposedPlanName(file).left(kPlanNameLength);
    QString name;
    if (!m_importPage.isEmpty()) {
        // A page of a PDF: its name may be taken for it and the pages after it, the page may be
        // skipped, or the import stopped.
        m_pageAnswer = PageAnswer::Named;
        if (m_pagesNamed)
            name = proposal;
        while (name.isEmpty()) {
            const Prompts::InputChoice answer = prompts().inputTextChoice(
                QStringLiteral("Plan Description - ") + m_importPage, QStringLiteral("Accept or Edit Filename:"),
                proposal, {kAllRemainingPages, kStopImport}, kSkipPage);
            if (answer.button < 0 || answer.button == 2) {
                m_pageAnswer = answer.button < 0 ? PageAnswer::Skipped : PageAnswer::Stopped;
                view->clearImage();
                imageStored();
                return false;
            }
            m_pagesNamed = answer.button == 1;
            name = answer.text.trimmed().isEmpty() && m_pagesNamed ? proposal : answer.text;
        }
    }
    while (name.isEmpty()) {
        const std::optional<QString> answer = prompts().inputText(QStringLiteral("Plan Description"),
                                                                  QStringLiteral("Accept or Edit Filename:"), proposal);
        if (!answer && proposal.isEmpty()) {
            view->clearImage();
            imageStored();
            return false;
        }
        name = answer ? *answer : proposal;
    }

    // 8 and 9. The row with its image; a failure leaves no plan and says why.
    int planId = 0;
    try {
        const Db::BusyScope busy;
        const ProgressWindow progress(&FMain, page + QStringLiteral("Storing the plan image"));
        // The image goes into the database as it is compressed, with the plan's first section.
        planId = d.insertPlan(
            name, c.sbScale->value(), [view](const auto &write) { PlanImage::encodeTo(view->image(), write); },
            kFirstSection);
    } catch (const std::exception &e) {
        const QString failure = dynamic_cast<const AppError *>(&e)
                                    ? static_cast<const AppError &>(e).message()
                                    : (dynamic_cast<const std::bad_alloc *>(&e) ? QStringLiteral("Out of memory")
                                                                                : QString::fromUtf8(e.what()));
        view->clearImage();
        imageStored();
        d.FPlanID = -1;
        prompts().error(PlanImport::storingErrorText(failure, size));
        return false;
    }

    // 10. The new plan is current, with its first section. Its row holds only the zoom so far:
    // the next save writes the settings found on the way (Dpi, reduced, size and scale).
    imageStored();
    m_storedSettings = TPlanSaveData();
    m_storedSettings.ScreenScale = c.sbScale->value();
    FMain.FMultiLineObjCount = 0;
    d.SelectPlans(d.FProject);
    d.FPlanID = planId;
    d.qryPlan.locate(QStringLiteral("ID"), planId);
    c.dbluPlan->setKeyValue(planId);
    if (FMain.measuring())
        FMain.measuring()->toolEntered();
    d.SelectPlanSections(d.FProject, planId);
    if (!d.qrySection.isEmpty())
        d.FPlanSectionID = d.qrySection.asInt(QStringLiteral("ID"));
    chooseCurrentSection();
    return true;
}

// --- Import Pdf Plan ---------------------------------------------------------------------------------

QString TPlanCommands::extractorNotFoundText(const QString &path)
{
    return QStringLiteral("Program not found. ") + path + QStringLiteral("\r\r") +
           QStringLiteral("You need to install a PDF Extractor and set the path in the [Default Settings] to use "
                          "this option.") +
           QStringLiteral("\r") +
           QStringLiteral("A free PDF Extractor can be downloaded from the Downloads page of the Tavrino web site.");
}

QString TPlanCommands::extractorPath() const
{
    const QString set = FMain.FPdfImgExtractor.trimmed();
    if (!set.isEmpty())
        return set;
    const QString beside = FMain.FFolders.ProgDir + QLatin1Char('/') + QLatin1String(kExtractorName);
    if (QFileInfo::exists(beside))
        return beside;
    const QString installed = QString::fromLatin1(kInstalledExtractor);
    if (QFileInfo::exists(installed))
        return installed;
    return QString();
}

void TPlanCommands::ExtractAndImportPdfPlan()
{
    FMain.controls().rbOff->setChecked(true);
    if (!FMain.CheckProjectOpen())
        return;
    const QString path = extractorPath();
    const QFileInfo program(path);
    if (path.isEmpty() || !program.exists()) {
        prompts().information(extractorNotFoundText(path));
        return;
    }
    if (program.fileName() != QLatin1String(kExtractorName))
        return;

    // The extractor is started as the program itself, never through a shell, and the window
    // keeps repainting (but takes no input) until it ends.
    QProcess extractor;
    extractor.setProgram(path);
    extractor.start();
    if (!extractor.waitForStarted(-1))
        throw AppError(extractor.errorString());
    {
        const ProgressWindow progress(&FMain, QStringLiteral("Waiting for the PDF Extractor to finish"));
        QEventLoop wait;
        connect(&extractor, &QProcess::finished, &wait, &QEventLoop::quit);
        if (extractor.state() != QProcess::NotRunning)
            wait.exec(QEventLoop::ExcludeUserInputEvents);
    }
    ImportImages();
}

bool TPlanCommands::ImportImages()
{
    const QString base = readLastExtractedFile(FMain.FFolders.PdfExtractorXml);
    if (base.isEmpty())
        return false;
    const QStringList pages = extractedPageFiles(base);
    const Db::BusyScope busy;
    bool added = false;
    const auto label = qScopeGuard([this] {
        m_importPage.clear();
        m_pagesNamed = false;
    });
    m_pagesNamed = false;
    int lastStored = 0;
    for (qsizetype n = 0; n < pages.size(); ++n) {
        m_importPage = QStringLiteral("Page %1 of %2").arg(n + 1).arg(pages.size());
        m_pageAnswer = PageAnswer::Named;
        if (importImageFile(pages.at(n))) {
            added = true;
            lastStored = dm().FPlanID;
            continue;
        }
        if (m_pageAnswer == PageAnswer::Skipped)
            continue;
        // Stopped, or a page that could not be stored: the next would most likely fail too.
        break;
    }
    // A page skipped or stopped at last leaves nothing shown: the last page stored is.
    if (lastStored > 0 && dm().FPlanID != lastStored) {
        FMain.controls().dbluPlan->setKeyValue(lastStored);
        OpenPlan(lastStored);
    }
    return added;
}

// --- Rotate ------------------------------------------------------------------------------------------

void TPlanCommands::Rotate()
{
    const TfrmMain::TControls &c = FMain.controls();
    bool number = false;
    const int angle = c.cbRotate->currentText().trimmed().toInt(&number);
    if (!number) {
        prompts().error(QStringLiteral("Make sure you enter a number only"));
        return;
    }
    if (angle == 90 || angle == 180 || angle == 270) {
        const Db::BusyScope busy;
        PlanView *view = FMain.pages().planView;
        view->setImage(PlanImage::rotated(view->image(), angle));
        FRotation = PlanImage::nextRotation(FRotation, angle);
    }
    c.sbScale->setFocus();
}
