// The main window's plans: opening and saving a plan, choosing, renaming and deleting plans and
// sections, and the take-off items of the section (shapes from their rows, delete, locate).
#include "TPlanCommands.h"

#include "TfrmMain.h"

#include "AppError.h"
#include "Calibration.h"
#include "Db.h"
#include "Measuring.h"
#include "DbGrid.h"
#include "DbLookupCombo.h"
#include "ErrorBox.h"
#include "PlanImage.h"
#include "PlanItemRow.h"
#include "PlanView.h"
#include "SectionWatch.h"
#include "IniFile.h"
#include "Prompts.h"
#include "TakeoffUndo.h"
#include "TdmPlan.h"
#include "TfrmResizeImg.h"

#include <QAction>
#include <QComboBox>
#include <QHash>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QSqlField>
#include <QSqlRecord>

#include <cmath>
#include <utility>

namespace
{

// The item dataset's rows from its current row to the end, as the objects are made from them.
QList<TPlanItemRow> itemRows(Dataset &ds)
{
    QList<TPlanItemRow> rows;
    if (!ds.isOpen() || ds.recNo() < 0)
        return rows;
    // One record holds a slot for each field, and columns maps each slot to its model column; a
    // field with no column (a negative index) is filled with a null value.
    const QStringList fields = ds.fieldNames();
    QSqlRecord record;
    QList<int> columns;
    for (const QString &f : fields) {
        record.append(QSqlField(f));
        columns.append(ds.columnOfField(f));
    }
    const int count = ds.rowCount();
    // Rows are read from the current row onward, not from row 0. For example, ten rows with recNo
    // 3 give rows 3 to 9, seven rows; a caller that wants every row must move to the first row
    // beforehand, as RefreshFromOtherSeats does.
    rows.reserve(count - ds.recNo());
    for (int r = ds.recNo(); r < count; ++r) {
        // The same record is filled again for each row with the EditRole value of every mapped
        // column, then turned into a row.
        for (int i = 0; i < fields.size(); ++i)
            record.setValue(i, columns[i] < 0 ? QVariant() : ds.data(ds.index(r, columns[i]), Qt::EditRole));
        rows.append(TPlanItemRow::fromRecord(record));
    }
    return rows;
}

// A null field gives the fallback in place of asInt's value. OpenPlan passes -1 for drawing scale
// and size, and 0 for the other whole-number settings.
int intOr(const Dataset &ds, const QString &field, int fallback)
{
    return ds.isNull(field) ? fallback : ds.asInt(field);
}

// A null factor stays absent rather than becoming 0, so the stored setting keeps "not set" apart
// from a factor of zero.
std::optional<double> factor(const Dataset &ds, const QString &field)
{
    if (ds.isNull(field))
        return std::nullopt;
    return ds.asDecimal(field).toDouble();
}

} // namespace

// The commands object takes the window as its QObject parent, so the window deletes it.
void TfrmMain::createPlanCommands()
{
    FPlanCommands = new TPlanCommands(*this);
}

TPlanCommands::TPlanCommands(TfrmMain &main) : QObject(&main), FMain(main)
{
    setObjectName(QStringLiteral("planCommands"));
    // This is the import's resize step: the dialog loads the file itself. A cancelled dialog or a
    // null image gives nullopt, so the caller receives no image.
    resizeImage = [this](const QString &file) -> std::optional<QImage> {
        TfrmResizeImg dlg(&FMain);
        dlg.FAutoLoadFile = file;
        dlg.FCreator = QStringLiteral("Import");
        connect(&dlg, &TfrmResizeImg::helpRequested, &FMain, &TfrmMain::ShowHelpTopic);
        if (dlg.exec() == QDialog::Accepted && !dlg.resultImage().isNull())
            return dlg.resultImage();
        return std::nullopt;
    };
    // wire runs only after resizeImage is set, so no command can reach an empty function.
    wire();
}

TPlanCommands::~TPlanCommands() = default;

TdmPlan &TPlanCommands::dm() const
{
    return *FMain.dmPlan();
}

// The window's actions, the plan and section selectors, the rotate box and the item grid are
// connected here. The selector, rotate and grid handlers go through runReportingErrors.
void TPlanCommands::wire()
{
    const TfrmMain::TActions &a = FMain.actions();
    const TfrmMain::TControls &c = FMain.controls();
    const TfrmMain::TPages &p = FMain.pages();

    FMain.setCommand(a.acImportNonPdf, [this] {
        // Import turns the measuring tool off first, so no tool is left choosing points while the
        // new image arrives.
        FMain.controls().rbOff->setChecked(true);
        ImportImage();
    });
    FMain.setCommand(a.acImportPdf, [this] { ExtractAndImportPdfPlan(); });
    FMain.setCommand(a.acRenamePlan, [this] { RenamePlan(); });
    FMain.setCommand(a.acDeletePlan, [this] { DeletePlan(); });
    FMain.setCommand(a.acAddSection, [this] { AddNewSection(QString()); });
    FMain.setCommand(a.acDeleteSection, [this] { DeleteSection(); });
    FMain.setCommand(a.acRenameSection, [this] { RenameSection(); });
    FMain.setCommand(a.acDeleteItem, [this] { DeleteItem(); });
    FMain.setCommand(a.acExportBmp, [this] { ExportPlan(QStringLiteral("BMP")); });

    // The window reaches saving and opening through these hooks, without calling this class
    // directly.
    FMain.savePlanHook = [this] { SavePlan(); };
    FMain.openPlanHook = [this](int planId) { OpenPlan(planId); };

    connect(c.dbluPlan, &DbLookupCombo::closeUp, this, [this] { runReportingErrors([this] { dbluPlanCloseUp(); }); });
    connect(c.dbluSection, &DbLookupCombo::closeUp, this,
            [this] { runReportingErrors([this] { dbluSectionCloseUp(); }); });
    connect(c.cbRotate, &QComboBox::activated, this, [this] { runReportingErrors([this] { Rotate(); }); });
    connect(p.GridPlan, &DbGrid::rowReleased, this, [this] { runReportingErrors([this] { GridPlanMouseUp(); }); });
    // Each move of the item-group row decides again whether Cut Area is enabled.
    connect(&dm().qryItemGroup, &Dataset::currentChanged, this, [this] { dsItemGroupDataChange(); });
    // When the watch reports that the watched section changed elsewhere, the objects are rebuilt
    // from the database.
    m_sectionWatch = new TSectionWatch(dm(), this);
    connect(m_sectionWatch, &TSectionWatch::changedElsewhere, this,
            [this] { runReportingErrors([this] { RefreshFromOtherSeats(); }); });
}

// --- Opening and saving ----------------------------------------------------------------------------

void TPlanCommands::imageStored()
{
    // The cache key of the image shown now is remembered. SavePlan compares against it to skip
    // writing an image that did not change.
    m_storedImageKey = FMain.pages().planView->image().cacheKey();
}

bool TPlanCommands::imageUnchanged() const
{
    return FMain.pages().planView->image().cacheKey() == m_storedImageKey;
}

void TPlanCommands::clearPlanShown()
{
    // The drawn objects, the marker and the image all go, and the empty image is then recorded as
    // stored, so a save that follows writes no image.
    PlanView *view = FMain.pages().planView;
    FMain.FreeComponents();
    view->hideMarker();
    view->clearImage();
    imageStored();
}

// A plan size warning is new only once for each plan, project and size. The key is the plan id
// plus the project name as hex of its UTF-8, and the value is the sheet index, dpi and image size.
// For example, plan 7 of project "AB" at index 2, 150 dpi and 3000x2000 gives key 7_4142 and value
// 2|150|3000x2000. A stored value that matches returns false; otherwise the value is written and
// true is returned.
bool PlanSizeWarningIsNew(const QString &ini, const QString &project, int planId, int sizeIndex, int dpi, QSize image)
{
    // With no ini path nothing can be remembered, so every warning counts as new.
    if (ini.isEmpty())
        return true;
    IniFile file(ini);
    const QString section = QStringLiteral("PlanSizeWarnings");
    const QString key = QString::number(planId) + u'_' + QString::fromLatin1(project.toUtf8().toHex());
    const QString value = QStringLiteral("%1|%2|%3x%4").arg(sizeIndex).arg(dpi).arg(image.width()).arg(image.height());
    if (file.readString(section, key) == value)
        return false;
    file.writeString(section, key, value);
    return true;
}

void TPlanCommands::OpenPlan(int planId)
{
    // An id of zero or less is not a plan; the view is left exactly as it is.
    if (planId <= 0)
        return;
    TdmPlan &d = dm();
    PlanView *view = FMain.pages().planView;
    // 1. Nothing of the previous plan stays.
    clearPlanShown();
    // Settings go back to their defaults and rotation to zero before the plan's own are read, so a
    // plan that is not found leaves a blank view.
    FMain.InitialisePlanSetting();
    FRotation = 0;
    // 2.
    Dataset &plans = d.qryPlan;
    // The plan must be a row of the open plan list. If it is not, FPlanID becomes -1, which later
    // saves skip.
    if (!plans.isOpen() || !plans.locate(QStringLiteral("ID"), planId)) {
        d.FPlanID = -1;
        prompts().error(QStringLiteral("Plan Not Found"));
        return;
    }
    // 3. The plan's own settings.
    d.FPlanID = planId;
    // Paths and areas take their numbers from the database as they are stored.
    FMain.FMultiLineObjCount = 0;
    // ROTATION is stored as a double and rounded to the nearest integer; 89.6 gives 90.
    FRotation = int(std::lround(plans.asDouble(QStringLiteral("ROTATION"))));
    TStoredPlanSetting stored;
    stored.ScreenScale = plans.asDouble(QStringLiteral("SCREENSCALE"));
    // When a value is missing, CALIBRATED, DPI and RESIZED become 0, and DRAWINGSCALE and
    // DRAWINGSIZE become -1.
    stored.Calibrated = intOr(plans, QStringLiteral("CALIBRATED"), 0);
    stored.CalibrationFactorX = factor(plans, QStringLiteral("CALIBRATIONFACTORX"));
    stored.CalibrationFactorY = factor(plans, QStringLiteral("CALIBRATIONFACTORY"));
    stored.CalibrationFactorXY = factor(plans, QStringLiteral("CALIBRATIONFACTORXY"));
    stored.DrawingScale = intOr(plans, QStringLiteral("DRAWINGSCALE"), -1);
    stored.DrawingSize = intOr(plans, QStringLiteral("DRAWINGSIZE"), -1);
    stored.Dpi = intOr(plans, QStringLiteral("DPI"), 0);
    stored.Resized = intOr(plans, QStringLiteral("RESIZED"), 0);
    // 5. The image (read on its own: the plan list never carries the drawings).
    const QByteArray blob = d.readPlanImage(planId);
    // An empty blob leaves the cleared image in place. A damaged blob is reported by
    // AssignImageFieldToIPlan and also leaves the view empty.
    if (!blob.isEmpty())
        AssignImageFieldToIPlan(blob);
    // 4 and 6. Size and scale need the image's size; a stored calibration wins over them.
    const std::optional<QString> sizeMessage =
        FMain.FCalibration.restorePlanSetting(stored, view->image().size(), FMain.PlanSheets());
    FMain.ShowPlanSettings();
    // Without a drawing (none stored, or a damaged one already reported) there is no size to
    // compare with the sheet.
    if (sizeMessage && !view->image().isNull() &&
        PlanSizeWarningIsNew(FMain.folders().ProgramIni, d.FProject, planId, FMain.FCalibration.drawingSizeIndex,
                             FMain.FCalibration.FDpi, view->image().size()))
        prompts().information(*sizeMessage);
    // The settings just shown become the baseline that SavePlan hands to savePlan together with
    // the new settings.
    m_storedSettings = currentSettings();
    // 7. Its sections, the first one current.
    d.SelectPlanSections(d.FProject, planId);
    // This opens the preferred section, or else the first one, and draws its items.
    chooseCurrentSection();
}

// The stored key is updated whether decoding succeeds or fails: on success it is the decoded
// image, on failure the cleared one. A failed image is therefore never counted as changed and
// saved over the stored drawing.
bool TPlanCommands::AssignImageFieldToIPlan(const QByteArray &blob)
{
    PlanView *view = FMain.pages().planView;
    try {
        const Db::BusyScope busy;
        view->clearImage();
        view->setImage(PlanImage::decode(blob));
        imageStored();
        return true;
    } catch (const AppError &e) {
        view->clearImage();
        imageStored();
        prompts().error(e.message());
    } catch (const std::bad_alloc &) {
        view->clearImage();
        imageStored();
        prompts().error(QStringLiteral("Out of memory"));
    }
    // false is returned only after an error has been shown.
    return false;
}

// Calibrated is saved as true only when both X and Y are calibrated. Drawing scale and drawing
// size are saved as combo box indexes, not as their texts.
TPlanSaveData TPlanCommands::currentSettings() const
{
    const TfrmMain::TControls &c = FMain.controls();
    const TPlanCalibration &cal = FMain.FCalibration;
    TPlanSaveData data;
    data.ScreenScale = c.sbScale->value();
    data.Rotation = FRotation;
    data.Calibrated = cal.FCalibratedX && cal.FCalibratedY;
    data.CalibrationFactorX = cal.FCalibrationFactorX;
    data.CalibrationFactorY = cal.FCalibrationFactorY;
    data.CalibrationFactorXY = cal.FCalibrationFactorXY;
    data.Resized = cal.FResized;
    data.DrawingScale = c.edDrawingScale->currentIndex();
    data.DrawingSize = c.edDrawingSize->currentIndex();
    data.Dpi = cal.FDpi;
    return data;
}

void TPlanCommands::SavePlan()
{
    TdmPlan &d = dm();
    // With no project or no plan there is nothing to save.
    if (d.FProject.isEmpty() || d.FPlanID <= 0)
        return;
    const Db::BusyScope busy;
    const TPlanSaveData data = currentSettings();
    // An image that did not change since it was loaded is neither compressed nor written again.
    const QImage &shown = FMain.pages().planView->image();
    std::optional<QByteArray> image;
    if (!imageUnchanged() && !shown.isNull()) {
        QByteArray blob = PlanImage::encode(shown);
        // An encoded blob of 500 bytes or less is not written, and the stored image stays as it
        // was.
        if (blob.size() > 500)
            image = std::move(blob);
    }
    // The previous settings go along with the new ones; an image is passed only when one was
    // encoded and is large enough.
    d.savePlan(d.FPlanID, data, m_storedSettings, image ? &*image : nullptr);
    // The saved data becomes the baseline for the next save. The image key moves only when an
    // image was written, so a blob skipped for its size still counts as changed next time.
    m_storedSettings = data;
    if (image)
        imageStored();
}

// --- Plans -------------------------------------------------------------------------------------------

void TPlanCommands::dbluPlanCloseUp()
{
    const QVariant key = FMain.controls().dbluPlan->keyValue();
    // An empty or null key means no plan was chosen.
    if (!key.isValid() || key.isNull())
        return;
    const int planId = key.toInt();
    // CloseDetailSavePlan runs while the old plan is still current, before FPlanID moves to the
    // new one.
    FMain.CloseDetailSavePlan();
    dm().FPlanID = planId;
    // The chosen plan stays current while the project's datasets are opened again.
    FMain.OpenFiles(planId, false);
    // The plan is opened only when a project is still set after OpenFiles.
    if (!dm().FProject.isEmpty())
        OpenPlan(planId);
}

void TPlanCommands::RenamePlan()
{
    TdmPlan &d = dm();
    Dataset &plans = d.qryPlan;
    if (!plans.isOpen() || plans.isEmpty())
        return;
    const std::optional<QString> answer = prompts().inputText(
        QStringLiteral("Re-Name Plan"), QStringLiteral("Enter Replacement Plan Description:"), QString());
    // A cancelled or empty answer leaves the name unchanged.
    if (!answer || answer->isEmpty())
        return;
    // The id is taken from the current row before the list is selected again, and is used to find
    // that row afterwards.
    const int planId = plans.asInt(QStringLiteral("ID"));
    d.renamePlan(planId, *answer);
    d.SelectPlans(d.FProject);
    d.FPlanID = planId;
    plans.locate({QStringLiteral("PROJECT"), QStringLiteral("ID")}, {d.FProject, planId});
    DbLookupCombo *selector = FMain.controls().dbluPlan;
    // The key is cleared and then set again, so the selector takes up the renamed row.
    selector->clearValue();
    selector->setKeyValue(planId);
}

void TPlanCommands::DeletePlan()
{
    TdmPlan &d = dm();
    // Nothing to delete in a project without plans.
    if (d.FPlanID <= 0)
        return;
    if (!prompts().yes(QStringLiteral("Are you sure you wish to Delete this Plan ?")))
        return;
    d.deletePlan(d.FPlanID);
    // Plan and section ids are reset before the view is cleared and the lists refreshed, so
    // nothing that follows works on the deleted ids.
    d.FPlanID = -1;
    d.FPlanSectionID = -1;
    clearPlanShown();
    for (Dataset *ds : {&d.qryDetail, &d.qryItemGroup, &d.qryDetailAss, &d.qrySection, &d.qryPlan}) {
        if (ds->isOpen())
            ds->refresh();
    }
    DbLookupCombo *selector = FMain.controls().dbluPlan;
    // After the refresh, the plan list's current row is opened. With no plans left, the settings
    // are reset and the section becomes 0.
    if (d.qryPlan.isOpen() && !d.qryPlan.isEmpty()) {
        const int next = d.qryPlan.asInt(QStringLiteral("ID"));
        OpenPlan(next);
        selector->setKeyValue(next);
    } else {
        selector->clearValue();
        FMain.InitialisePlanSetting();
        d.FPlanSectionID = 0;
    }
}

// --- Sections ----------------------------------------------------------------------------------------

void TPlanCommands::chooseCurrentSection()
{
    // m_preferredSection is read and reset to 0 in a single step, so a preferred section applies
    // to one choice only. If locate fails, the current row stays where it was.
    Dataset &sections = dm().qrySection;
    // The section asked for, when this plan has it; otherwise the current row (the first).
    if (const int wanted = std::exchange(m_preferredSection, 0); wanted > 0 && sections.isOpen())
        sections.locate(QStringLiteral("ID"), wanted);
    // A closed or empty section list sets a null key, which dbluSectionCloseUp turns into section
    // 0.
    FMain.controls().dbluSection->setKeyValue(
        sections.isOpen() && !sections.isEmpty() ? sections.value(QStringLiteral("ID")) : QVariant());
    dbluSectionCloseUp();
}

void TPlanCommands::dbluSectionCloseUp()
{
    TdmPlan &d = dm();
    // A path or area being drawn gets its quantity while its own section is still current.
    if (FMain.measuring())
        FMain.measuring()->toolEntered();
    // An invalid or null key gives section 0, and openSection then selects the lists for section
    // 0.
    const QVariant key = FMain.controls().dbluSection->keyValue();
    d.FPlanSectionID = key.isValid() && !key.isNull() ? key.toInt() : 0;
    // The section list stands on the chosen section too.
    if (d.FPlanSectionID > 0 && d.qrySection.isOpen())
        d.qrySection.locate(QStringLiteral("ID"), d.FPlanSectionID);
    openSection();
}

void TPlanCommands::openSection()
{
    TdmPlan &d = dm();
    // The drawn objects go before the lists are selected again. The items must be selected before
    // CreatePlanObjects, which builds from the item list's current row onward.
    FMain.FreeComponents();
    FMain.pages().planView->hideMarker();
    d.SelectPlanItems(d.FProject, d.FPlanID, d.FPlanSectionID);
    d.SelectPlanItemGroups(d.FProject, d.FPlanID, d.FPlanSectionID);
    CreatePlanObjects(d.FPlanID, d.FPlanSectionID);
    d.SelectPlanAss(d.FProject, d.FPlanID, d.FPlanSectionID);
    // The watch follows the section just opened, so changes made elsewhere to it trigger
    // RefreshFromOtherSeats.
    m_sectionWatch->watch(d.FPlanSectionID);
    FMain.RememberProjectView();
}

void TPlanCommands::RefreshFromOtherSeats()
{
    TdmPlan &d = dm();
    if (d.FProject.isEmpty() || d.FPlanID <= 0 || d.FPlanSectionID <= 0 || !d.qryDetail.isOpen())
        return;
    // Rows this seat could not write yet stay where the user can still be asked about them, and
    // a press in the middle of a click is left to finish.
    for (Dataset *ds : {&d.qryDetail, &d.qryItemGroup, &d.qryDetailAss})
        if (ds->hasCachedChanges() || ds->state() != Dataset::State::Browse)
            return;
    // A drawing in progress is not interrupted by the refresh.
    if (FMain.measuring() && FMain.measuring()->FDrawing)
        return;
    Dataset &groups = d.qryItemGroup;
    // The item group's current id is kept so the same row can be found again after the lists
    // reload.
    const QVariant current = groups.recNo() >= 0 ? groups.value(QStringLiteral("ID")) : QVariant();
    PlanView *view = FMain.pages().planView;
    // The objects are drawn anew from the rows as they are now; their numbers are only the
    // order this seat shows them in, so none is written back.
    view->objects().Clear();
    d.ReloadSectionLists();
    // Every row, from the first: the list kept its place through the reading.
    d.qryDetail.fetchAll();
    d.qryDetail.first();
    QList<TPlanItemRow> rows = itemRows(d.qryDetail);
    // Unlike CreatePlanObjects, no callback is passed here, so no item numbers are collected or
    // written.
    if (!rows.isEmpty())
        view->CreatePlanObjects(d.FPlanID, d.FPlanSectionID, rows);
    if (current.isValid())
        groups.locate(QStringLiteral("ID"), current);
    view->viewport()->update();
}

void TPlanCommands::AddNewSection(const QString &name)
{
    if (!FMain.CheckProjectOpen())
        return;
    TdmPlan &d = dm();
    // A path or area being drawn is ended first, so it is stored in the section that was current.
    if (FMain.measuring())
        FMain.measuring()->toolEntered();
    // A section belongs to a plan; without one there is nothing to add it to.
    if (d.FPlanID <= 0)
        return;
    // A given name, such as "UnSpecified" from DeleteSection, skips the question.
    QString description = name;
    if (description.isEmpty()) {
        const std::optional<QString> answer = prompts().inputText(
            QStringLiteral("New Section"), QStringLiteral("Enter New Section Description:"), QString());
        if (!answer || answer->isEmpty())
            return;
        description = *answer;
    }
    d.insertSection(description);
    d.SelectPlanSections(d.FProject, d.FPlanID);
    Dataset &sections = d.qrySection;
    // The new section is found by its description, ignoring case. The located row becomes current,
    // and chooseCurrentSection then opens whichever row is current.
    if (sections.locate({QStringLiteral("PROJECT"), QStringLiteral("PLANID"), QStringLiteral("DESCRIPTION")},
                        {d.FProject, d.FPlanID, description}, Dataset::LocateOption::CaseInsensitive))
        d.FPlanSectionID = sections.asInt(QStringLiteral("ID"));
    chooseCurrentSection();
}

void TPlanCommands::DeleteSection()
{
    TdmPlan &d = dm();
    if (d.FPlanSectionID <= 0)
        return;
    if (FMain.measuring())
        FMain.measuring()->toolEntered();
    if (!prompts().yes(QStringLiteral("Are you sure you wish to Delete this Section ?")))
        return;
    d.deleteSection(d.FPlanSectionID);
    // The section id is cleared before the list is selected again, so nothing refers to the
    // deleted section.
    d.FPlanSectionID = 0;
    FMain.FreeComponents();
    d.SelectPlanSections(d.FProject, d.FPlanID);
    // A plan always keeps a section.
    if (d.qrySection.isEmpty())
        AddNewSection(QStringLiteral("UnSpecified"));
    else
        chooseCurrentSection();
}

void TPlanCommands::RenameSection()
{
    TdmPlan &d = dm();
    // The id is kept because the list is selected again; FPlanSectionID and the selector are set
    // back to it afterwards.
    const int sectionId = d.FPlanSectionID;
    if (sectionId <= 0)
        return;
    const std::optional<QString> answer = prompts().inputText(
        QStringLiteral("Re-Name Section"), QStringLiteral("Enter Replacement Section Description:"), QString());
    if (!answer || answer->isEmpty())
        return;
    d.renameSection(sectionId, *answer);
    d.SelectPlanSections(d.FProject, d.FPlanID);
    d.FPlanSectionID = sectionId;
    d.qrySection.locate({QStringLiteral("PROJECT"), QStringLiteral("PLANID"), QStringLiteral("ID")},
                        {d.FProject, d.FPlanID, sectionId});
    DbLookupCombo *selector = FMain.controls().dbluSection;
    selector->clearValue();
    selector->setKeyValue(sectionId);
}

// --- Items -------------------------------------------------------------------------------------------

void TPlanCommands::CreatePlanObjects(int PlanID, int SectionID)
{
    Dataset &items = dm().qryDetail;
    QList<TPlanItemRow> rows = itemRows(items);
    if (rows.isEmpty())
        return;
    // before maps each row's id to its item number as read from the database.
    QHash<int, int> before;
    for (const TPlanItemRow &r : std::as_const(rows))
        before.insert(r.ID, r.ITEMNO);
    // Only the numbers that change are written, all in one step.
    QList<QPair<int, int>> renumbered;
    // The view reports each row with the number it gives that row. A row whose number differs from
    // before is collected; for example, a row read as 4 and reported as 3 gives the pair (its id,
    // 3).
    FMain.pages().planView->CreatePlanObjects(PlanID, SectionID, rows, [&](const TPlanItemRow &r) {
        if (before.value(r.ID) != r.ITEMNO)
            renumbered.append({r.ID, r.ITEMNO});
    });
    if (renumbered.isEmpty())
        return;
    // All the changed numbers are written in one call, then the item list is refreshed so it shows
    // them.
    dm().renumberItems(renumbered);
    items.refresh();
}

QString TPlanCommands::deleteItemQuestion(int shapeType)
{
    // Shape codes 0, 1 and 2 get the Line, Path and Area questions; any other code gets the
    // general one.
    switch (shapeType) {
    case 0:
        return QStringLiteral("Are you sure you wish to delete this Line item ?");
    case 1:
        return QStringLiteral("Are you sure you wish to delete this Path item ?");
    case 2:
        return QStringLiteral("Are you sure you wish to delete this Area item ?");
    default:
        return QStringLiteral("Are you sure you wish to delete this item ?");
    }
}

// Circles are searched for markers and lines for anything else, by Data.ID. Only the first match
// is returned, and null when there is none.
TVexaControl *TPlanCommands::firstObjectOfItem(bool marker, int itemId) const
{
    const TPlanObjects &o = FMain.pages().planView->objects();
    if (marker) {
        for (const auto &c : o.FCircles)
            if (c->Data.ID == itemId)
                return c.get();
    } else {
        for (const auto &l : o.FLines)
            if (l->Data.ID == itemId)
                return l.get();
    }
    return nullptr;
}

void TPlanCommands::DeleteItem()
{
    TdmPlan &d = dm();
    Dataset &groups = d.qryItemGroup;
    if (!groups.isOpen() || groups.recNo() < 0)
        return;
    const int shape = groups.asInt(QStringLiteral("SHAPETYPE"));
    const int itemId = groups.asInt(QStringLiteral("ITEMID"));
    const int objId = groups.asInt(QStringLiteral("OBJID"));
    // An ISMULTILINE value of exactly 1 marks a path or area, which is deleted by OBJID; anything
    // else is deleted by ITEMID.
    const bool multiLine = groups.asInt(QStringLiteral("ISMULTILINE")) == 1;
    // Only OK deletes; closing the box any other way keeps the item.
    if (prompts().confirm(deleteItemQuestion(shape), Prompts::Buttons::Ok) != Prompts::Answer::Ok)
        return;

    // What the delete takes, so that undo can give it back.
    std::optional<TObjectRows> before;
    // Rows are read for undo only when there is an id to delete by, so undo records nothing when
    // nothing is deleted.
    if ((multiLine && objId > 0) || (!multiLine && itemId > 0))
        before = TObjectRows::read(d, multiLine ? objId : itemId, multiLine);
    // The object's rows go in one action; its drawn objects only once they are gone.
    if (multiLine && objId > 0)
        d.DeleteTakeoffObject(objId, true);
    else if (!multiLine && itemId > 0)
        d.DeleteTakeoffObject(itemId, false);

    PlanView *view = FMain.pages().planView;
    view->beginUpdate();
    // The scope guard pairs endUpdate with beginUpdate, even when a removal throws.
    const auto resume = qScopeGuard([view] { view->endUpdate(); });
    TPlanObjects &o = view->objects();
    if (isMarkerShapeCode(shape)) {
        if (auto *c = static_cast<TVexaCircle *>(firstObjectOfItem(true, itemId)))
            o.FCircles.Remove(c);
    } else if (isSegmentShapeCode(shape)) {
        // A Line shape removes only its single object, even when it is marked as multi-line.
        if (shape != int(TShapeType::Line) && multiLine) {
            // Every segment of the path or area goes at once.
            if (objId > 0)
                o.RemoveLinesOfMultiLine(objId);
        } else if (auto *l = static_cast<TVexaLine *>(firstObjectOfItem(false, itemId))) {
            o.FLines.Remove(l);
        }
    }
    groups.refresh();
    // The delete is recorded for undo only when rows were read and measuring exists; the undo
    // actions then follow the new state.
    if (before && FMain.measuring()) {
        FMain.measuring()->undo().objectDeleted(*before);
        FMain.refreshUndoActions();
    }
}

void TPlanCommands::GridPlanMouseUp()
{
    PlanView *view = FMain.pages().planView;
    // The marker is hidden first, so a row with no drawn object shows no marker.
    view->hideMarker();
    Dataset &groups = dm().qryItemGroup;
    if (!groups.isOpen() || groups.recNo() < 0 || groups.isNull(QStringLiteral("SHAPETYPE")))
        return;
    const int shape = groups.asInt(QStringLiteral("SHAPETYPE"));
    const int itemId = groups.asInt(QStringLiteral("ITEMID"));
    const TPlanObjects &o = view->objects();
    const TVexaControl *found = nullptr;
    if (isMarkerShapeCode(shape))
        found = o.FindCircleByItemID(itemId);
    else if (isSegmentShapeCode(shape))
        found = o.FindLineByItemID(itemId);
    if (found)
        view->showMarkerAt(QPoint(found->Left(), found->Top()), found);
}

void TPlanCommands::dsItemGroupDataChange()
{
    Dataset &groups = dm().qryItemGroup;
    if (!groups.isOpen())
        return;
    // Cut Area is enabled only when the current row is an Area. A closed dataset leaves the action
    // as it was.
    const bool area = groups.recNo() >= 0 && !groups.isNull(QStringLiteral("SHAPETYPE")) &&
                      groups.asInt(QStringLiteral("SHAPETYPE")) == int(TShapeType::Area);
    FMain.actions().acCutArea->setEnabled(area);
}
