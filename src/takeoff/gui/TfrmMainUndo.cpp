// The main window's comforts while measuring: Undo and Redo, Backspace and Esc while a path or
// area is drawn, the preview of the measure at the cursor with its running figure, and the
// Fit and Fit width zooms.
#include "TfrmMain.h"

#include "AppError.h"
#include "Dataset.h"
#include "ErrorBox.h"
#include "IniFile.h"
#include "Measuring.h"
#include "PlanView.h"
#include "Prompts.h"
#include "Ribbon.h"
#include "TakeoffUndo.h"

#include <QAction>
#include <QPainter>
#include <QRadioButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QStatusBar>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>

namespace
{

// Read from the settings file the Default Settings window writes it to. The window is wired
// before its folders are set, so it is not taken from them.
bool previewSetting()
{
    return IniFile(GetFolders().ProgramIni).readString(QStringLiteral("Default"), QStringLiteral("ShowMeasurePreview"),
                                   QStringLiteral("True")) != QLatin1String("False");
}

} // namespace

void TfrmMain::wireUndo()
{
    const TActions &a = FActions;
    PlanView *view = FPages.planView;
    TTakeoffUndo &undo = FMeasuring->undo();
    undo.changed = [this] { refreshUndoActions(); };

    setCommand(a.acUndo, [this] { UndoCommand(); });
    setCommand(a.acRedo, [this] { RedoCommand(); });
    setCommand(a.acFit, [this] { FPages.planView->fitToWindow(); });
    setCommand(a.acFitWidth, [this] { FPages.planView->fitWidth(); });

    // Keys while drawing, where the plan has the keyboard.
    view->setFocusPolicy(Qt::StrongFocus);
    auto *backspace = new QShortcut(QKeySequence(Qt::Key_Backspace), view);
    backspace->setObjectName(QStringLiteral("scTakeBackPoint"));
    backspace->setContext(Qt::WidgetWithChildrenShortcut);
    connect(backspace, &QShortcut::activated, this, [this] {
        runReportingErrors([this] { FMeasuring->takeBackPoint(); });
        FStartPoint = FMeasuring->startPoint();
        FEndPoint = FMeasuring->endPoint();
        refreshUndoActions();
        refreshPreview();
    });
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), view);
    escape->setObjectName(QStringLiteral("scEndMeasure"));
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        runReportingErrors([this] { FMeasuring->escape(); });
        FStartPoint = FMeasuring->startPoint();
        FEndPoint = FMeasuring->endPoint();
        refreshUndoActions();
        refreshPreview();
    });

    // The preview follows the mouse and every step of the measure.
    FShowMeasurePreview = previewSetting();
    view->setPreview([this](QPainter &painter, const QRect &exposed) {
        if (!FShowMeasurePreview || !FMeasuring->cursor())
            return;
        const TMeasurePreview pv = FMeasuring->preview();
        if (pv.visible && (exposed.intersects(pv.bounds) ||
                           exposed.intersects(pv.labelRect(painter.fontMetrics(), *FMeasuring->cursor()))))
            pv.paint(painter, *FMeasuring->cursor());
    });
    connect(view, &PlanView::planMouseMoved, this, [this] { refreshPreview(); });
    for (auto signal : {&PlanView::planMousePressed, &PlanView::planMouseReleased}) {
        connect(view, signal, this, [this] {
            refreshUndoActions();
            refreshPreview();
        });
    }
    for (auto signal : {&PlanView::objectPressed, &PlanView::objectReleased}) {
        connect(view, signal, this, [this] {
            refreshUndoActions();
            refreshPreview();
        });
    }
    for (QRadioButton *b : {FControls.rblinear, FControls.rbPath, FControls.rbCount, FControls.rbDrop,
                            FControls.rbArea, FControls.rbOff}) {
        connect(b, &QRadioButton::toggled, this, [this] {
            refreshUndoActions();
            refreshPreview();
        });
    }
    connect(view, &PlanView::viewTransformChanged, this, [this] { refreshPreview(); });
    // The Undo and Redo buttons keep one width whatever their captions say, so the ribbon does
    // not move under the mouse at every step; the captions are cut to two lines of it.
    for (QToolButton *b : FRibbon->findChildren<QToolButton *>()) {
        if (b->defaultAction() == a.acUndo || b->defaultAction() == a.acRedo) {
            b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("Undo Point of Area:")) + 16);
        }
    }
    // The Default Settings window may have turned the preview off or on.
    const std::function<void()> defaults = FCommands.value(a.acDefaultSettings);
    setCommand(a.acDefaultSettings, [this, defaults] {
        const auto reread = qScopeGuard([this] {
            FShowMeasurePreview = previewSetting();
            refreshPreview();
        });
        if (defaults)
            defaults();
    });
    refreshUndoActions();
}

void TfrmMain::UndoCommand()
{
    if (FMeasuring->canTakeBackPoint())
        FMeasuring->takeBackPoint();
    else
        FMeasuring->undo().undo();
    FStartPoint = FMeasuring->startPoint();
    FEndPoint = FMeasuring->endPoint();
    refreshUndoActions();
    refreshPreview();
}

void TfrmMain::RedoCommand()
{
    if (FMeasuring->canRedoPoint())
        FMeasuring->redoPoint();
    else if (!FMeasuring->canTakeBackPoint()) // an earlier object never goes back in the middle of one
        FMeasuring->undo().redo();
    FStartPoint = FMeasuring->startPoint();
    FEndPoint = FMeasuring->endPoint();
    refreshUndoActions();
    refreshPreview();
}

void TfrmMain::refreshUndoActions()
{
    if (!FMeasuring || !FActions.acUndo)
        return;
    const QUndoStack &stack = FMeasuring->undo().stack();
    const bool open = projectOpen();
    QString undoText, redoText;
    if (FMeasuring->canTakeBackPoint())
        undoText = FMeasuring->pointCaption();
    else if (stack.canUndo())
        undoText = stack.undoText();
    if (FMeasuring->canRedoPoint())
        redoText = FMeasuring->pointCaption();
    else if (!FMeasuring->canTakeBackPoint() && stack.canRedo())
        redoText = stack.redoText();
    FActions.acUndo->setEnabled(open && !undoText.isEmpty());
    FActions.acRedo->setEnabled(open && !redoText.isEmpty());
    // Long descriptions are cut short on the buttons and in the menu, to what two lines of the
    // buttons hold; the tip has them whole.
    const QToolButton *button = nullptr;
    for (const QToolButton *b : FRibbon->findChildren<QToolButton *>())
        if (b->defaultAction() == FActions.acUndo)
            button = b;
    const auto caption = [button](const QString &verb, const QString &what) {
        if (what.isEmpty())
            return verb;
        constexpr int kLongest = 40;
        QString text = verb + QLatin1Char(' ') +
                       (what.size() > kLongest ? what.left(kLongest - 3).trimmed() + QStringLiteral(" ...") : what);
        if (!button)
            return text;
        // Each line as the ribbon wraps a large caption (at the blank nearest its middle) must
        // fit the button.
        const QFontMetrics fm = button->fontMetrics();
        const int room = button->width() - 12;
        const auto fits = [&](const QString &t) {
            int best = -1;
            for (int i = 0; i < t.size(); ++i)
                if (t.at(i) == QLatin1Char(' ') && (best < 0 || std::abs(i - t.size() / 2) < std::abs(best - t.size() / 2)))
                    best = i;
            const QStringList lines = best < 0 ? QStringList{t} : QStringList{t.left(best), t.mid(best + 1)};
            return std::all_of(lines.cbegin(), lines.cend(),
                               [&](const QString &line) { return fm.horizontalAdvance(line) <= room; });
        };
        for (int keep = int(what.size()) - 1; keep > 3 && !fits(text); --keep)
            text = verb + QLatin1Char(' ') + what.left(keep).trimmed() + QStringLiteral(" ...");
        return text;
    };
    FActions.acUndo->setText(caption(QStringLiteral("Undo"), undoText));
    FActions.acRedo->setText(caption(QStringLiteral("Redo"), redoText));
    FActions.acUndo->setToolTip(undoText.isEmpty() ? QStringLiteral("Undo") : QStringLiteral("Undo ") + undoText);
    FActions.acRedo->setToolTip(redoText.isEmpty() ? QStringLiteral("Redo") : QStringLiteral("Redo ") + redoText);
}

void TfrmMain::refreshPreview()
{
    if (!FMeasuring)
        return;
    PlanView *view = FPages.planView;
    const TMeasurePreview pv = FShowMeasurePreview ? FMeasuring->preview() : TMeasurePreview();
    QRect area;
    if (pv.visible) {
        area = pv.bounds.united(pv.labelRect(view->viewport()->fontMetrics(), *FMeasuring->cursor()))
                   .adjusted(-2, -2, 2, 2);
    }
    // Only what the preview covered and covers now is painted again.
    const QRect dirty = m_previewArea.united(area);
    if (!dirty.isEmpty())
        view->viewport()->update(dirty);
    m_previewArea = area;
    QString message = pv.visible ? pv.text() : QString();
    // While a cut-out is drawn the status bar keeps saying how, beside the running figure.
    if (FRemoveArea == 1)
        message = message.isEmpty() ? CutOutStatusText() : CutOutStatusText() + QStringLiteral("      ") + message;
    if (!message.isEmpty()) {
        statusBar()->showMessage(message);
        m_previewMessage = true;
    } else if (m_previewMessage) {
        statusBar()->clearMessage();
        m_previewMessage = false;
    }
}
