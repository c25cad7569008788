// Opening and closing a project, the project-dependent commands and the recent projects.
#include "TfrmMain.h"

#include <QSignalBlocker>

#include "AppError.h"
#include "ColourBox.h"
#include "Db.h"
#include "DbLookupCombo.h"
#include "Measuring.h"
#include "PlanView.h"
#include "Prompts.h"
#include "Ribbon.h"
#include "TakeoffUndo.h"
#include "TdmPlan.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>

namespace
{

// How many projects the recent list shows.
constexpr int kRecentProjects = 10;

// Closes a dataset on the way out of a failed or finished project; what it still had to write
// has been reported by its own close, so a failure here must not stop the others closing.
void closeQuietly(Dataset &ds)
{
    // If the close throws, the exception stops here and beforeClose is set to null, so the dataset
    // is left without that callback while the caller goes on closing the rest.
    try {
        ds.close();
    } catch (const std::exception &) {
        ds.beforeClose = nullptr;
    }
}

} // namespace

// A project counts as open exactly when the data module holds a non-empty project name. OpenFiles
// clears that name when it fails, and CloseAllFiles clears it when it closes.
bool TfrmMain::projectOpen() const
{
    return !FdmPlan->FProject.isEmpty();
}

// These are the commands and controls that need an open project, and EnableComponents and
// DisableComponents switch them as one set. Open, New, the database commands, help, Undo and Redo
// are not in the list, so they keep whatever state they had.
QList<QObject *> TfrmMain::projectComponents() const
{
    const TActions &a = FActions;
    const TControls &c = FControls;
    return {a.acReports,      a.acExportBmp,     a.acExportJpeg,    a.acExportPdf, a.acImportPdf,  a.acImportNonPdf,
            a.acAddSection,   a.acDeleteSection, a.acRenameSection, a.acCalibrate, a.acDeletePlan, a.acCutArea,
            a.acRenamePlan,   a.acDeleteItem,    a.acNewDbItem,     a.acSaveTime,  a.acSaveCost,   c.edDrawingSize,
            c.edDrawingScale, c.cbColour,        c.sbScale,         c.cbRotate,    c.cbSnap,       c.sbDpi,
            c.dbluSection,    c.dbluPlan};
}

static void setComponentsEnabled(const QList<QObject *> &components, bool enabled)
{
    // Each entry is either an action or a widget, and qobject_cast picks the matching setter. An
    // object that is neither is left untouched.
    for (QObject *o : components) {
        if (auto *action = qobject_cast<QAction *>(o))
            action->setEnabled(enabled);
        else if (auto *widget = qobject_cast<QWidget *>(o))
            widget->setEnabled(enabled);
    }
}

void TfrmMain::EnableComponents()
{
    setComponentsEnabled(projectComponents(), true);
    // Wheel zoom follows the same switch as the commands, so the plan view zooms by wheel only
    // while a project is open.
    FPages.planView->setWheelZoomEnabled(true);
}

void TfrmMain::DisableComponents()
{
    setComponentsEnabled(projectComponents(), false);
    FPages.planView->setWheelZoomEnabled(false);
}

void TfrmMain::FreeComponents()
{
    // Drops the drawn objects from the view. The project's datasets are not touched here.
    FPages.planView->objects().Clear();
    // Another project, plan or section: what could be undone belongs to the one left.
    if (FMeasuring) {
        FMeasuring->undo().syncScope();
        // Brings the Undo and Redo commands in line with the undo scope that has just been synced.
        refreshUndoActions();
    }
}

void TfrmMain::ClearPlan()
{
    // Removes the marker and the picture and sets the measure tool back to Off. The drawn objects
    // are left for FreeComponents to clear.
    FPages.planView->hideMarker();
    FPages.planView->clearImage();
    FControls.rbOff->setChecked(true);
}

void TfrmMain::InitialisePlanSetting()
{
    TControls &c = FControls;
    c.rbOff->setChecked(true);
    {
        // The rotate box goes back to index 0 with its signals blocked, so the reset emits no
        // change signal for the plan being left.
        const QSignalBlocker block(c.cbRotate);
        c.cbRotate->setCurrentIndex(0);
    }
    // The calibration resets first, so ShowPlanSettings then shows its default values.
    FCalibration.InitialisePlanSetting();
    ShowPlanSettings();
    FStartPoint = FEndPoint = QPointF(-1, -1);
    // The hook is optional; when it is unset, the reset ends here.
    if (initialisePlanSettingHook)
        initialisePlanSettingHook();
}

void TfrmMain::ShowPlanSettings()
{
    TControls &c = FControls;
    const TPlanCalibration &cal = FCalibration;
    {
        // The four controls are filled from the calibration with their signals blocked. Showing
        // stored settings therefore does not come back in as if the user had edited them.
        const QSignalBlocker b1(c.sbScale), b2(c.edDrawingSize), b3(c.edDrawingScale), b4(c.sbDpi);
        c.sbScale->setValue(cal.zoomPercent);
        c.edDrawingSize->setCurrentIndex(cal.drawingSizeIndex);
        c.edDrawingScale->setCurrentIndex(cal.drawingScaleIndex);
        c.sbDpi->setValue(cal.FDpi);
    }
    // Size and Scale are editable only when the calibration allows it and a project is open. Both
    // conditions are checked again each time the settings are shown.
    c.edDrawingSize->setEnabled(cal.sizeAndScaleEnabled() && projectOpen());
    c.edDrawingScale->setEnabled(cal.sizeAndScaleEnabled() && projectOpen());
    ShowCalibrationIndicator();
    PlanView *view = FPages.planView;
    view->objects().FCircleSize = cal.FCircleSize;
    // The zoom is set only when it differs, so showing unchanged settings does not re-zoom the
    // view.
    if (view->zoomPercent() != cal.zoomPercent)
        view->setZoomPercent(cal.zoomPercent);
}

// --- Opening ---------------------------------------------------------------------------------------

void TfrmMain::OpenFiles(int planId, bool openPlan)
{
    TdmPlan &dm = *FdmPlan;
    // The Plan tab and the project commands come up before loading starts, and the catch below
    // turns both back if any step fails.
    FRibbon->setCurrentIndex(tabPlan);
    EnableComponents();
    try {
        // Loading runs header, plans, sections, items, groups, then assemblies. Each later Select
        // takes dm.FPlanID and dm.FPlanSectionID as the steps before it left them.
        dm.SelectHeader(dm.FProject);
        // A project that is not there opens nothing.
        if (dm.FProject.isEmpty())
            throw AppError(QString());
        // The AppError above has no text, so a missing project takes the failure path without
        // showing a second message.
        dm.SelectPlans(dm.FProject);
        // A requested plan is used only if it is one of this project's plans. Otherwise FPlanID
        // stays at whatever the earlier steps left, for example -1 set by openChosenProject.
        if (planId > 0 && dm.qryPlan.locate(QStringLiteral("ID"), planId))
            dm.FPlanID = planId;
        // The plan lookup shows the plan row the query stands on, or nothing when the project has
        // no plans. The section lookup follows the same rule.
        FControls.dbluPlan->setKeyValue(dm.qryPlan.isEmpty() ? QVariant() : dm.qryPlan.value(QStringLiteral("ID")));
        dm.SelectPlanSections(dm.FProject, dm.FPlanID);
        FControls.dbluSection->setKeyValue(dm.qrySection.isEmpty() ? QVariant()
                                                                   : dm.qrySection.value(QStringLiteral("ID")));
        dm.SelectPlanItems(dm.FProject, dm.FPlanID, dm.FPlanSectionID);
        // openPlanHook runs only when openPlan is set, a plan with a positive id is current and
        // the hook is set. It runs before groups and assemblies are selected.
        if (openPlan && dm.FPlanID > 0 && openPlanHook)
            openPlanHook(dm.FPlanID);
        dm.SelectPlanItemGroups(dm.FProject, dm.FPlanID, dm.FPlanSectionID);
        dm.SelectPlanAss(dm.FProject, dm.FPlanID, dm.FPlanSectionID);
    } catch (const std::exception &) {
        // The failing step has shown its message.
        dm.FProject.clear();
        dm.FPlanID = -1;
        dm.FPlanSectionID = 0;
        for (Dataset *ds :
             {&dm.qryDetailAss, &dm.qryItemGroup, &dm.qryDetail, &dm.qrySection, &dm.qryPlan, &dm.qryHeader})
            closeQuietly(*ds);
        FRibbon->setCurrentIndex(tabFile);
        DisableComponents();
        ShowProjectState();
        return;
    }
    // Only a successful open reaches this point to set the caption.
    FRibbon->setCaption(QStringLiteral("Project: ") + dm.FProject);
    ShowProjectState();
}

void TfrmMain::CloseAllFiles()
{
    TdmPlan &dm = *FdmPlan;
    // A path or area being drawn gets its quantity while its section is still current.
    if (FMeasuring && !dm.FProject.isEmpty())
        FMeasuring->toolEntered();
    FRibbon->setCaption(QString());
    if (!dm.FProject.isEmpty()) {
        // Stamps the project with the close time. LoadRecentFiles orders by this column, so the
        // project just closed moves to the top of the recent list.
        Db::writeStep([&] {
            Db::exec(QStringLiteral("Update PlanHeader Set LASTOPENED = :LASTOPENED Where Project = :Project"),
                     {{QStringLiteral("LASTOPENED"), QDateTime::currentDateTime()},
                      {QStringLiteral("Project"), dm.FProject}});
        });
        LoadRecentFiles();
    }
    // The item and section datasets close before the save hook runs, and qryPlan closes only after
    // it. The hook therefore still sees the current plan row.
    dm.qryItemGroup.close();
    dm.qryDetail.close();
    dm.qryDetailAss.close();
    dm.qrySection.close();
    if (dm.qryPlan.isOpen() && !dm.qryPlan.isEmpty() && savePlanHook)
        savePlanHook();
    dm.qryPlan.close();
    dm.qryHeader.close();
    // This is the no-project state that projectOpen tests.
    dm.FProject.clear();
    dm.FPlanID = -1;
    dm.FPlanSectionID = 0;
    // The view is cleared and the project commands are disabled only after all data is closed.
    ClearPlan();
    FreeComponents();
    DisableComponents();
    ShowProjectState();
}

// Unlike CloseAllFiles, this leaves the project, its header, qryPlan and qryItemGroup open. Only
// the plan's detail, assembly and section datasets close, and the plan is saved through the hook.
void TfrmMain::CloseDetailSavePlan()
{
    TdmPlan &dm = *FdmPlan;
    if (FMeasuring && !dm.FProject.isEmpty())
        FMeasuring->toolEntered();
    // Whatever happens on the way, no plan is current afterwards.
    const auto noPlan = qScopeGuard([&dm] {
        dm.FPlanID = -1;
        dm.FPlanSectionID = 0;
    });
    dm.qryDetailAss.close();
    dm.qryDetail.close();
    dm.qrySection.close();
    if (dm.qryPlan.isOpen() && !dm.qryPlan.isEmpty() && savePlanHook)
        savePlanHook();
    ClearPlan();
    FreeComponents();
    // Ends with the plan settings back at their defaults, ready for the next plan.
    InitialisePlanSetting();
}

// --- New, Open, recent -----------------------------------------------------------------------------

void TfrmMain::NewProject()
{
    openChosenProject(newProjectDialog, FActions.acNewProject);
}

void TfrmMain::OpenProject()
{
    openChosenProject(openProjectDialog, FActions.acOpenProject);
}

// New and Open: close the open project, let the window choose, open what it chose.
void TfrmMain::openChosenProject(const std::function<std::optional<QString>(QWidget *)> &dialog, QAction *command)
{
    // Without a dialog, the command is reported as not available. Nothing has been closed yet, so
    // the open project stays open.
    if (!dialog) {
        notAvailable(command);
        return;
    }
    // The open project closes before the dialog shows, so cancelling the dialog leaves no project
    // open.
    CloseAllFiles();
    const std::optional<QString> project = dialog(this);
    TdmPlan &dm = *FdmPlan;
    dm.FPlanID = -1;
    dm.FPlanSectionID = 0;
    // An empty name is treated as cancelled, the same as no value at all.
    if (project && !project->isEmpty()) {
        dm.FProject = *project;
        OpenProjectWhereLeft();
    } else {
        dm.FProject.clear();
        // The window may have deleted projects the recent lists still name.
        LoadRecentFiles();
    }
}

void TfrmMain::OpenRecentProject(const QString &project)
{
    // This matches openChosenProject's success path, except that the name comes from the recent
    // list instead of a dialog.
    CloseAllFiles();
    TdmPlan &dm = *FdmPlan;
    dm.FPlanID = -1;
    dm.FPlanSectionID = 0;
    dm.FProject = project;
    OpenProjectWhereLeft();
}

void TfrmMain::LoadRecentFiles()
{
    FRecentProjects.clear();
    FRecentDetails.clear();
    // Rows come oldest first, and each one is moved to the front, so the list ends newest first.
    // For example, A, B, C opened at times 1, 2, 3 give the order C, B, A.
    QSqlQuery q = Db::exec(QStringLiteral("Select Project, Client, Site, LastOpened From PlanHeader Order By LASTOPENED"));
    QHash<QString, TRecentProject> details;
    while (q.next()) {
        const QString name = q.value(0).toString();
        // removeAll before prepend keeps each name only once even if rows repeat it. The later,
        // newer row wins, in details as well, because insert overwrites.
        FRecentProjects.removeAll(name);
        FRecentProjects.prepend(name);
        details.insert(name, {name, q.value(1).toString(), q.value(2).toString(), q.value(3).toDateTime()});
    }
    // Keeps the kRecentProjects newest names and drops the older ones from the end.
    while (FRecentProjects.size() > kRecentProjects)
        FRecentProjects.removeLast();
    // FRecentDetails is built in the same order as FRecentProjects, so index i refers to the same
    // project in both lists.
    for (const QString &name : std::as_const(FRecentProjects))
        FRecentDetails.append(details.value(name));
    ShowRecentOnStartScreen();

    QMenu *menu = FPages.miRecent;
    menu->clear();
    for (const QString &name : std::as_const(FRecentProjects)) {
        QString caption = name;
        // A single & in a menu caption marks a shortcut letter. Doubling it makes a name like "A &
        // B" show as written.
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction *entry = menu->addAction(caption);
        // Each entry captures its own project name by value. The entries are deleted and rebuilt
        // on every reload.
        connect(entry, &QAction::triggered, this, [this, name] { OpenRecentChecked(name); });
    }
    // An empty list disables the Recent Projects menu.
    menu->setEnabled(!FRecentProjects.isEmpty());
}
