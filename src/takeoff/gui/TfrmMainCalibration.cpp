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
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStatusBar>

namespace
{

const QString kSetDpiFirst =
    QStringLiteral("Set the plan's Dpi first: the Size is measured on the image in dots per inch, and the plan has "
                   "none.\r\rThe Size stays chosen, and the plan is calibrated by sheet size and scale as soon as "
                   "its Dpi and Scale are set.");
const QString kMeasureX = QStringLiteral(
    "Horizontal calibration: press at one end of a horizontal run of known length, drag to its other end and release");
const QString kMeasureY = QStringLiteral(
    "Vertical calibration: press at one end of a vertical run of known length, drag to its other end and release");
const QString kCalibratedByRuns = QStringLiteral("The plan is calibrated by the measured runs");

} // namespace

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
    // A chosen size is measured with the new resolution at once; its sheet check waits for the
    // next size chosen or the next opening.
    connect(c.sbDpi, &QSpinBox::valueChanged, this, [this](int dpi) {
        try {
            FCalibration.setDpi(dpi, FCalibration.drawingSizeIndex >= 0 ? PlanSheets() : QList<TPlanSize>());
        } catch (const AppError &e) {
            FCalibration.FDpi = dpi;
            prompts().error(e.message());
        }
        FPages.planView->objects().FCircleSize = FCalibration.FCircleSize;
        ShowCalibrationIndicator();
    });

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
            if (FCalibration.sizeAwaitsDpi()) {
                prompts().information(kSetDpiFirst);
                FControls.sbDpi->setFocus();
                return;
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

    // The run being measured follows the mouse.
    PlanView *view = FPages.planView;
    connect(view, &PlanView::planMouseMoved, this, [this] { refreshCalibrationRun(); });
    connect(view, &PlanView::planMousePressed, this, [this] {
        m_calibrationRunTaken = false; // a new run starts
        refreshCalibrationRun();
    });
    connect(view, &PlanView::objectPressed, this, [this] {
        m_calibrationRunTaken = false; // a run may start on a drawn object too
        refreshCalibrationRun();
    });
    connect(view, &PlanView::planMouseReleased, this, [this] { refreshCalibrationRun(); });
    connect(view, &PlanView::viewTransformChanged, this, [this] { refreshCalibrationRun(); });
}

void TfrmMain::ShowCalibrationIndicator()
{
    QLabel *label = FControls.lblCalibration;
    const TIndicatorLook look = indicatorLook(FCalibration);
    label->setText(look.text);
    label->setToolTip(look.toolTip);
    QFont f = label->font();
    f.setBold(look.bold);
    label->setFont(f);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, look.colour);
    p.setColor(QPalette::Window,
               look.background.isValid() ? look.background : label->parentWidget()->palette().color(QPalette::Window));
    label->setPalette(p);
    label->setAutoFillBackground(look.background.isValid());
    label->setVisible(look.visible);
}

std::optional<QLineF> TfrmMain::calibrationRun() const
{
    if (!FMeasuring || m_calibrationRunTaken || !FCalibration.isCalibrating() || FMeasuring->tool() != TTool::Line ||
        !FMeasuring->FDrawing)
        return std::nullopt;
    const QPointF start = FMeasuring->startPoint();
    if (start == QPointF(-1, -1))
        return std::nullopt;
    if (m_calibrationAsking) {
        const QPointF end = FMeasuring->endPoint();
        if (end == QPointF(-1, -1))
            return std::nullopt;
        return QLineF(start, end);
    }
    if (!FMeasuring->cursor())
        return std::nullopt;
    return QLineF(start, *FMeasuring->cursor());
}

namespace
{

constexpr int kRunTick = 8; // half the end marks across the run, view pixels

QString runLabel(bool axisX)
{
    return axisX ? QStringLiteral("Horizontal calibration run") : QStringLiteral("Vertical calibration run");
}

QRect runLabelRect(const QFontMetrics &metrics, const QLineF &run, bool axisX)
{
    const QRect text = metrics.boundingRect(runLabel(axisX)).adjusted(-4, -2, 4, 2);
    return QRect(run.p2().toPoint() + QPoint(14, 14), text.size());
}

} // namespace

void TfrmMain::paintCalibrationRun(QPainter &painter, const QRect &exposed) const
{
    const std::optional<QLineF> run = calibrationRun();
    if (!run)
        return;
    const bool axisX = FCalibration.FCalibratingX;
    const QRect label = runLabelRect(painter.fontMetrics(), *run, axisX);
    const QRect bounds = QRectF(run->p1(), run->p2()).normalized().toAlignedRect().adjusted(-12, -12, 12, 12);
    if (!exposed.intersects(bounds) && !exposed.intersects(label))
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Light under dark, so the run reads on any drawing.
    const QColor runColour(200, 0, 120);
    QLineF tick = run->length() > 0 ? run->normalVector() : QLineF(run->p1(), run->p1() + QPointF(0, 1));
    tick.setLength(kRunTick);
    const QPointF across = tick.p2() - tick.p1();
    for (const auto &[colour, width] : {std::pair{QColor(255, 255, 255, 220), 5}, std::pair{runColour, 2}}) {
        painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(*run);
        for (const QPointF &end : {run->p1(), run->p2()})
            painter.drawLine(end - across, end + across);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 225, 235));
    painter.drawRect(label);
    painter.setPen(runColour);
    painter.drawText(label, Qt::AlignCenter, runLabel(axisX));
    painter.restore();
}

void TfrmMain::refreshCalibrationRun()
{
    PlanView *view = FPages.planView;
    QRect area;
    if (const std::optional<QLineF> run = calibrationRun()) {
        const QRect label = runLabelRect(view->viewport()->fontMetrics(), *run, FCalibration.FCalibratingX);
        area = QRectF(run->p1(), run->p2()).normalized().toAlignedRect().adjusted(-12, -12, 12, 12).united(
            label.adjusted(-2, -2, 2, 2));
    }
    const QRect dirty = m_calibrationRunArea.united(area);
    if (!dirty.isEmpty())
        view->viewport()->update(dirty);
    m_calibrationRunArea = area;
}

// What the user does next, in the status bar: measure the armed axis, or nothing more.
void TfrmMain::showCalibrationStep()
{
    if (FCalibration.isCalibrating())
        statusBar()->showMessage(FCalibration.FCalibratingX ? kMeasureX : kMeasureY);
    else if (FCalibration.FUseCalibration)
        statusBar()->showMessage(kCalibratedByRuns, 10000);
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
    ShowCalibrationIndicator();
    // Count Similar leaves the overlay empty when it ends; the run is drawn there meanwhile.
    FPages.planView->setOverlay([this](QPainter &painter, const QRect &exposed) { paintCalibrationRun(painter, exposed); });
    showCalibrationStep();
}

double TfrmMain::Calibrate(double pixels)
{
    // The run was measured at the view's zoom; the tolerance is the defaults' as they are now.
    FCalibration.setZoom(FPages.planView->zoomPercent());
    FCalibration.FTolerance = FTolerance;
    // The run stays drawn while its length is asked, and for as many tries as the user needs.
    m_calibrationAsking = true;
    m_calibrationRunTaken = false;
    refreshCalibrationRun();
    const auto taken = [this] {
        m_calibrationAsking = false;
        m_calibrationRunTaken = true;
        // The run is over: the boxes that follow must not show it as a line being measured.
        FMeasuring->FDrawing = false;
        refreshCalibrationRun();
        showCalibrationStep();
    };
    const auto shown = qScopeGuard(taken);
    QString typed;
    for (;;) {
        const std::optional<QString> answer =
            prompts().inputText(FCalibration.calibrationInputTitle(), CalibrationText::InputPrompt, typed);
        // Cancelled: the run is dropped and the status bar asks for the axis again.
        if (!answer)
            return 0;
        const TCalibrationRun run = FCalibration.calibrationRun(pixels, answer);
        if (run.result == TCalibrationRun::Result::InvalidEntry) {
            prompts().error(run.errorText());
            typed = *answer;
            continue;
        }
        if (run.result != TCalibrationRun::Result::Confirm) {
            if (!run.errorText().isEmpty())
                prompts().error(run.errorText());
            return 0;
        }
        // No keeps the axis armed: the user measures it again.
        if (prompts().yes(run.confirmationText())) {
            const TCalibrationStep step = FCalibration.confirmCalibrationRun(run);
            taken(); // the next axis's instruction is not about this run
            ShowPlanSettings();
            if (step.information)
                prompts().information(*step.information);
            if (step.warning)
                prompts().warning(*step.warning);
        }
        return run.length;
    }
}
