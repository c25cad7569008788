// The main window's measuring: the six tools of the "Measure" group, the Insert fields the next
// item takes, the plan's mouse and the mouse on drawn objects, the pen, the snap box and the
// cut-out command. The measuring itself is done by TMeasuring; this file hands it the window.
#include "TfrmMain.h"

#include "AppError.h"
#include "CatalogueItemPicker.h"
#include "ColourBox.h"
#include "ErrorBox.h"
#include "IniFile.h"
#include "Measuring.h"
#include "PlanView.h"
#include "Prompts.h"
#include "TTakeoffCatalogue.h"
#include "TdmPlan.h"
#include "VexaEditNum.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QRadioButton>

#include <cmath>

namespace
{

const QString kAreaAdvice = QStringLiteral(
    "When plotting the lines of an Area object, be sure the lines of that area object do not intersect. Non of the "
    "lines of an area object should cross over. For example, do not draw a figure eight type shape, instead make two "
    "separate area objects. If they do intersect then the calculation of the area could be inaccurate.\r\rDo you "
    "wish to receive this message in the future?");

const QString kSnapNotSet = QStringLiteral("To use this option, you need to set the angle to snap within on the "
                                           "defaults form - which has not been set as yet");

const QString kNoItemToMeasure =
    QStringLiteral("Choose what you are measuring first: pick an item on the Parts or Assemblies page, or untick "
                   "Use db Item and type a description in Desc.");

// A measure would be stored under the Desc field's own placeholder, with no cost and no part:
// nothing was picked and nothing typed.
bool describedByPlaceholder(const TItemEntry &e, TTool tool)
{
    const int shape = toolShapeType(tool);
    return shape >= 0 && itemAttributes(e.source, shape, 0).Description.trimmed() == CatalogueItemPicker::kNoItemSelected;
}

// The window as the measuring sees it, and the tool buttons' handlers.
class TMainMeasureHost final : public QObject, public TMeasureHost
{
public:
    explicit TMainMeasureHost(TfrmMain &w) : QObject(&w), w(w), measuring(*this)
    {
        setObjectName(QStringLiteral("measuring"));
    }

    TdmPlan &plan() override { return *w.dmPlan(); }
    TPlanObjects &objects() override { return view()->objects(); }
    TViewTransform viewTransform() const override { return view()->transform(); }
    const TPlanCalibration &calibration() const override { return w.FCalibration; }
    TItemEntry itemEntry() const override;
    bool projectOpen() const override { return w.projectOpen(); }
    int multiLineObjCount() const override { return w.FMultiLineObjCount; }
    void setMultiLineObjCount(int count) override { w.FMultiLineObjCount = count; }
    TRemoveArea removeArea() const override
    {
        TRemoveArea r;
        r.FRemoveArea = w.FRemoveArea;
        r.FRemoveArea_ParentID = w.FRemoveArea_ParentID;
        r.FRemoveArea_ParentQty = w.FRemoveArea_ParentQty;
        return r;
    }
    void setRemoveArea(const TRemoveArea &r) override
    {
        w.FRemoveArea = r.FRemoveArea;
        w.FRemoveArea_ParentID = r.FRemoveArea_ParentID;
        w.FRemoveArea_ParentQty = r.FRemoveArea_ParentQty;
        // The status bar says how to draw a cut-out from its start to its end.
        w.refreshPreview();
    }
    int storeKitComponents(int kitId, int itemId, int objId, const Decimal &planQty) override
    {
        if (!w.catalogue())
            return 0;
        return w.catalogue()->picker().StoreKitComponents(plan(), 1, kitId, itemId, objId, planQty);
    }
    void Calibrate(double pixels) override { w.Calibrate(pixels); }
    void selectTool(TTool tool) override;
    void setCrossCursor(bool cross) override
    {
        view()->viewport()->setCursor(cross ? Qt::CrossCursor : Qt::ArrowCursor);
    }
    void repaintPlan() override { view()->viewport()->update(); }

    QRadioButton *button(TTool tool) const;
    // A tool button became selected, or was clicked while selected: what choosing it does.
    void toolChosen(TTool tool);
    // The window's fields follow the measuring's points.
    void showPoints()
    {
        w.FStartPoint = measuring.startPoint();
        w.FEndPoint = measuring.endPoint();
    }

    bool eventFilter(QObject *watched, QEvent *event) override;

    TfrmMain &w;
    TMeasuring measuring;
    bool pressedWhileChecked = false;
    bool areaAdviceGiven = false;

private:
    PlanView *view() const { return w.pages().planView; }
};

TItemEntry TMainMeasureHost::itemEntry() const
{
    const TfrmMain::TControls &c = w.controls();
    TItemEntry e;
    if (w.catalogue())
        e.source = w.catalogue()->picker().itemSource();
    // The Insert fields as they show now.
    e.source.useDbItem = c.cbDbItem->isChecked();
    e.source.grid = w.FSelectedGrid;
    e.source.descText = c.edDbItem->text();
    e.cost = Decimal::fromDouble(c.edCost->Value());
    e.fit = Decimal::fromDouble(c.edFit->Value());
    e.uom = c.edUOM->currentText();
    e.depth = c.edDrop->Value();
    e.pen = w.FStrokeBrush;
    e.snap = c.cbSnap->isChecked();
    e.snapAngle = w.FSnap;
    return e;
}

QRadioButton *TMainMeasureHost::button(TTool tool) const
{
    const TfrmMain::TControls &c = w.controls();
    switch (tool) {
    case TTool::Line:
        return c.rblinear;
    case TTool::Path:
        return c.rbPath;
    case TTool::Count:
        return c.rbCount;
    case TTool::Drop:
        return c.rbDrop;
    case TTool::Area:
        return c.rbArea;
    case TTool::Off:
        break;
    }
    return c.rbOff;
}

void TMainMeasureHost::selectTool(TTool tool)
{
    QRadioButton *b = button(tool);
    // Selecting the tool that is selected still starts it afresh.
    if (b->isChecked())
        toolChosen(tool);
    else
        b->setChecked(true);
}

void TMainMeasureHost::toolChosen(TTool tool)
{
    measuring.chooseTool(tool);
    showPoints();
    switch (tool) {
    case TTool::Off:
    case TTool::Line:
    case TTool::Count:
    case TTool::Drop:
        if (w.FWasSnapped)
            w.controls().cbSnap->setChecked(true);
        break;
    case TTool::Path:
        break;
    case TTool::Area:
        // Once a run: choosing Area again (every finished area does) does not repeat it.
        if (!w.FShowAreaInformation || areaAdviceGiven)
            break;
        areaAdviceGiven = true;
        if (prompts().confirm(kAreaAdvice, Prompts::Buttons::YesNo, Prompts::Kind::Information) ==
            Prompts::Answer::No) {
            IniFile(w.folders().ProgramIni)
                .writeString(QStringLiteral("Default"), QStringLiteral("ShowAreaInformation"), QStringLiteral("False"));
            w.FShowAreaInformation = false;
        }
        break;
    }
}

bool TMainMeasureHost::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        // The user moving to a tool button ends a path or area; the window getting the focus
        // back (after a message box, say) does not.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
            reason != Qt::MenuBarFocusReason) {
            runReportingErrors([this] { measuring.toolEntered(); });
            showPoints();
        }
    }
    return QObject::eventFilter(watched, event);
}

TMainMeasureHost *hostOf(TMeasuring *measuring)
{
    return static_cast<TMainMeasureHost *>(&measuring->host());
}

} // namespace

void TfrmMain::wireMeasuring()
{
    auto *host = new TMainMeasureHost(*this);
    FMeasuring = &host->measuring;
    const TControls &c = FControls;
    PlanView *view = FPages.planView;

    const struct {
        QRadioButton *button;
        TTool tool;
    } tools[] = {{c.rblinear, TTool::Line}, {c.rbPath, TTool::Path}, {c.rbCount, TTool::Count},
                 {c.rbDrop, TTool::Drop},   {c.rbArea, TTool::Area}, {c.rbOff, TTool::Off}};
    for (const auto &t : tools) {
        t.button->installEventFilter(host);
        const TTool tool = t.tool;
        connect(t.button, &QRadioButton::toggled, host, [host, tool](bool on) {
            if (on)
                runReportingErrors([&] { host->toolChosen(tool); });
        });
        // A click on the selected Path or Area starts a new one, as choosing it does: the
        // corners and the number of the one just ended must not carry over.
        QRadioButton *b = t.button;
        connect(b, &QRadioButton::pressed, host, [host, b] { host->pressedWhileChecked = b->isChecked(); });
        connect(b, &QRadioButton::clicked, host, [host, tool] {
            const bool wasChecked = host->pressedWhileChecked;
            host->pressedWhileChecked = false;
            if (wasChecked && (tool == TTool::Path || tool == TTool::Area)) {
                runReportingErrors([&] {
                    host->measuring.toolEntered();
                    host->toolChosen(tool);
                });
            }
        });
    }

    connect(view, &PlanView::planMousePressed, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint v, QPointF) { IPlanMouseDown(b, m, v); });
    connect(view, &PlanView::planMouseMoved, this,
            [this](Qt::MouseButtons b, Qt::KeyboardModifiers m, QPoint v, QPointF) { IPlanMouseMove(b, m, v); });
    connect(view, &PlanView::planMouseReleased, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint v, QPointF) { IPlanMouseUp(b, m, v); });
    connect(view, &PlanView::objectPressed, this,
            [this, host](TVexaControl *shape, Qt::MouseButton b, Qt::KeyboardModifiers, QPoint v) {
                if (b == Qt::LeftButton && host->measuring.tool() != TTool::Off && refuseMeasureWithoutItem())
                    return;
                runReportingErrors([&] { host->measuring.objectPressed(shape, b, v); });
                host->showPoints();
            });
    connect(view, &PlanView::objectReleased, this,
            [host](TVexaControl *shape, Qt::MouseButton b, Qt::KeyboardModifiers, QPoint v) {
                runReportingErrors([&] { host->measuring.objectReleased(shape, b, v); });
                host->showPoints();
            });
    connect(view, &PlanView::objectEntered, this,
            [host](TVexaControl *shape) { runReportingErrors([&] { host->measuring.objectEntered(shape); }); });

    // The pen of the next objects; those drawn keep theirs.
    connect(c.edLineFill, &QLineEdit::textChanged, this,
            [this] { FStrokeBrush.setWidth(std::max(0, int(std::lround(FControls.edLineFill->Value())))); });
    connect(c.cbColour, &ColourBox::colourChosen, this,
            [this](const QColor &colour) { FStrokeBrush.setColor(colour); });
    // A pen is never narrower than nothing.
    c.edLineFill->setAllowNegative(false);

    connect(c.cbSnap, &QCheckBox::clicked, this, [this] {
        if (FSnap < 1)
            prompts().information(kSnapNotSet);
    });

    setCommand(FActions.acCutArea, [this] { RemoveAreaWithinSelectedObjectClick(); });
}

bool TfrmMain::refuseMeasureWithoutItem()
{
    TMainMeasureHost *host = hostOf(FMeasuring);
    if (!host->projectOpen() || host->calibration().isCalibrating() ||
        !describedByPlaceholder(host->itemEntry(), host->measuring.tool()))
        return false;
    prompts().information(kNoItemToMeasure);
    return true;
}

void TfrmMain::IPlanMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, QPoint pos)
{
    TMainMeasureHost *host = hostOf(FMeasuring);
    if (button == Qt::LeftButton && FMeasuring->tool() != TTool::Off && refuseMeasureWithoutItem())
        return;
    runReportingErrors([&] { FMeasuring->IPlanMouseDown(button, pos); });
    host->showPoints();
}

void TfrmMain::IPlanMouseMove(Qt::MouseButtons, Qt::KeyboardModifiers, QPoint pos)
{
    runReportingErrors([&] { FMeasuring->IPlanMouseMove(pos); });
}

void TfrmMain::IPlanMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers, QPoint pos)
{
    TMainMeasureHost *host = hostOf(FMeasuring);
    runReportingErrors([&] { FMeasuring->IPlanMouseUp(button, pos); });
    host->showPoints();
}

QString TfrmMain::CutOutStatusText()
{
    return QStringLiteral("Click the corners of the part to cut out; right-click to finish");
}

void TfrmMain::RemoveAreaWithinSelectedObjectClick()
{
    FMeasuring->RemoveAreaWithinSelectedObjectClick();
    hostOf(FMeasuring)->showPoints();
}
