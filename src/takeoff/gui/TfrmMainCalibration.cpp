// The main window's calibration and plan settings: the Calibrate command with its two measured
// runs, the Size and Scale lists, Zoom% (box and mouse wheel) and Dpi. The numbers are worked
// out by TPlanCalibration; ShowPlanSettings shows them.
#include "TfrmMain.h"

#include "AppError.h"
#include "Db.h"
#include "Measuring.h"
#include "PlanView.h"
#include "Prompts.h"
#include "TdmPlan.h"

#include <QAction>
#include <QComboBox>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>

void TfrmMain::wireCalibration()
{
    const TControls &c = FControls;
    setCommand(FActions.acCalibrate, [this] { CalibratePlan(); });

    // A typed zero or negative zoom is taken, and becomes 1.
    c.sbScale->setMinimum(-99999);
    connect(c.sbScale, &QSpinBox::valueChanged, this, [this](int value) {
        const int zoom = normalisedZoom(value);
        if (zoom != value) {
            const QSignalBlocker block(FControls.sbScale);
            FControls.sbScale->setValue(zoom);
        }
        FCalibration.setZoom(zoom);
        FScreen.Scale = float(zoom);
        // The view moves and resizes the drawn objects with it.
        FPages.planView->setZoomPercent(zoom);
    });
    // The mouse wheel zooms the view itself; the box and the lengths follow.
    connect(FPages.planView, &PlanView::zoomChanged, this, [this](int zoom) {
        FCalibration.setZoom(zoom);
        FScreen.Scale = float(zoom);
        const QSignalBlocker block(FControls.sbScale);
        FControls.sbScale->setValue(zoom);
    });
    // The resolution counts from the next size or scale chosen, or the next opening.
    connect(c.sbDpi, &QSpinBox::valueChanged, this, [this](int dpi) { FCalibration.FDpi = dpi; });

    connect(c.edDrawingSize, &QComboBox::currentIndexChanged, this, [this](int index) {
        try {
            const std::optional<QString> message =
                FCalibration.chooseDrawingSize(index, FPages.planView->image().size(), PlanSheets());
            ShowPlanSettings();
            if (message) {
                // Given here whatever was given before, and recorded so that the next opening
                // of the plan does not give it again.
                PlanSizeWarningIsNew(FFolders.ProgramIni, FdmPlan ? FdmPlan->FProject : QString(),
                                     FdmPlan ? FdmPlan->FPlanID : -1, FCalibration.drawingSizeIndex, FCalibration.FDpi,
                                     FPages.planView->image().size());
                prompts().information(*message);
            }
        } catch (const AppError &e) {
            prompts().error(e.message());
        }
        FControls.sbScale->setFocus();
    });
    connect(c.edDrawingScale, &QComboBox::currentIndexChanged, this, [this](int index) {
        try {
            FCalibration.chooseDrawingScale(index, PlanSheets());
            ShowPlanSettings();
        } catch (const AppError &e) {
            prompts().error(e.message());
        }
        FControls.sbScale->setFocus();
    });
}

const QList<TPlanSize> &TfrmMain::PlanSheets()
{
    if (!FPlanSheets) {
        QList<TPlanSize> sheets;
        QSqlQuery q = Db::exec(
            QStringLiteral("Select Sheet, Letter, M_Length, M_Width, I_Length, I_Width From PlanSize Order By ID"));
        while (q.next()) {
            TPlanSize s;
            s.Sheet = q.value(0).toString().trimmed();
            s.Letter = q.value(1).toString().trimmed();
            s.M_Length = q.value(2).toDouble();
            s.M_Width = q.value(3).toDouble();
            s.I_Length = q.value(4).toDouble();
            s.I_Width = q.value(5).toDouble();
            sheets.append(s);
        }
        FPlanSheets = sheets;
    }
    return *FPlanSheets;
}

void TfrmMain::CalibratePlan()
{
    if (!CheckProjectOpen())
        return;
    // A path or area being drawn ends here, as choosing the Line tool by hand would end it.
    FMeasuring->toolEntered();
    FCalibration.startCalibration();
    ShowPlanSettings();
    FControls.rblinear->setChecked(true);
    prompts().information(CalibrationText::StartX);
    FCalibration.StartCalibrationX();
}

double TfrmMain::Calibrate(double pixels)
{
    // The run was measured at the view's zoom; the tolerance is the defaults' as they are now.
    FCalibration.setZoom(FPages.planView->zoomPercent());
    FCalibration.FTolerance = FTolerance;
    const std::optional<QString> answer =
        prompts().inputText(FCalibration.calibrationInputTitle(), CalibrationText::InputPrompt, QString());
    const TCalibrationRun run = FCalibration.calibrationRun(pixels, answer);
    if (run.result != TCalibrationRun::Result::Confirm) {
        if (!run.errorText().isEmpty())
            prompts().error(run.errorText());
        return 0;
    }
    // No keeps the axis armed: the user measures it again.
    if (prompts().yes(run.confirmationText())) {
        const TCalibrationStep step = FCalibration.confirmCalibrationRun(run);
        ShowPlanSettings();
        if (step.information)
            prompts().information(*step.information);
        if (step.warning)
            prompts().warning(*step.warning);
    }
    return run.length;
}
