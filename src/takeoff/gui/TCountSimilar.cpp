/*
 * Runs a Count Similar session on the plan view. The user drags a box around one symbol; a worker
 * thread builds the plan's grey pyramid (or reuses the cached one) and searches it. The matches
 * are drawn as dashed boxes and filtered by the threshold slider, and clicks leave single ones out
 * or take them back. Accept places one Count or Drop marker per proposal in one write action and
 * one undo group. State runs Idle, Box, Searching, Proposing and back to Idle; cancel or a change
 * of plan ends it at any point. The GUI and the worker share only the cache pointer and the shared
 * Progress and Result, and a non-null m_thread means a worker is running.
 */
#include "TCountSimilar.h"

#include "TakeoffUndo.h"

#include "AppError.h"
#include "ItemAttributes.h"
#include "Measuring.h"
#include "PlanObjects.h"
#include "PlanView.h"
#include "Prompts.h"
#include "ShapeGeometry.h"
#include "TdmPlan.h"
#include "TfrmMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QSlider>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

// Reasons unavailableReason gives when the command cannot run; start shows them, and kPromptText
// also leads the status line in the Box state.
const QString TCountSimilar::kNoPlanText =
    QStringLiteral("Count Similar searches the plan on show: import a plan or choose one first.");
const QString TCountSimilar::kToolText =
    QStringLiteral("Count Similar places Count or Drop markers: choose the Count or the Drop tool first.");
const QString TCountSimilar::kItemText =
    QStringLiteral("Count Similar counts for the current item: pick it from the database, or clear Use db Item and "
                   "type its description, first.");
const QString TCountSimilar::kPromptText =
    QStringLiteral("Count Similar: drag a box around one symbol on the plan. Esc cancels.");

namespace
{

// A press and release closer than this (view pixels) is a click, not a box.
constexpr int kClickSlack = 4;
// Threshold steps of the Stricter and Looser buttons, in hundredths.
constexpr int kStep = 2;

// Outline colours: proposals, left-out proposals (also crossed out), and the boxed symbol or the
// box being dragged.
const QColor kProposed(230, 80, 0);
const QColor kLeftOut(120, 120, 120);
const QColor kBoxColour(0, 140, 160);

int percentOf(double threshold)
{
    // Turns a threshold fraction into the whole percent the slider works in, rounded to the
    // nearest, e.g. 0.75 gives 75.
    return int(std::lround(threshold * 100));
}

// The item the next Count or Drop marker takes, as the already-counted markers are compared.
struct CurrentItem {
    // -1 means the tool is neither Count nor Drop, and unavailableReason then gives kToolText.
    int shapeType = -1;
    QString description;
    // False when no item is chosen, so markers would have nothing to count with.
    bool set = false;
};

CurrentItem currentItem(TfrmMain &w)
{
    // The default result (no shape type, not set) is returned when there is no measuring or the
    // tool is not Count or Drop.
    CurrentItem c;
    TMeasuring *m = w.measuring();
    if (!m)
        return c;
    const TTool tool = m->tool();
    if (tool != TTool::Count && tool != TTool::Drop)
        return c;
    c.shapeType = toolShapeType(tool);
    const TItemEntry e = m->host().itemEntry();
    // A marker of no item is described by its own number: there is nothing to count it with.
    c.set =
        e.source.useDbItem ? e.source.grid != TSelectedGrid::NoGridSelected : !e.source.descText.trimmed().isEmpty();
    // Compared with each stored marker's Description in refreshCounted to find the symbols already
    // counted for this item.
    c.description = itemAttributes(e.source, c.shapeType, 0).Description;
    return c;
}

} // namespace

TCountSimilar::TCountSimilar(TfrmMain &window) : QObject(&window), w(window)
{
    setObjectName(QStringLiteral("countSimilar"));
    createPanel();
    // While a worker runs, this timer refreshes the progress bar and status every 50 ms.
    m_poll = new QTimer(this);
    m_poll->setInterval(50);
    connect(m_poll, &QTimer::timeout, this, &TCountSimilar::pollProgress);
    // Escape is enabled only while a session is active, which setState controls.
    m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), &w);
    m_escape->setEnabled(false);
    connect(m_escape, &QShortcut::activated, this, &TCountSimilar::cancel);
    // The filter on the viewport lets the session take all mouse input on the plan while it is
    // active.
    w.pages().planView->viewport()->installEventFilter(this);

    // The command is offered while Count or Drop is the tool and an item is set.
    const TfrmMain::TControls &c = w.controls();
    // Each tool button reports both being switched off and on; only the one switched on acts, so
    // one change of tool acts once.
    for (QRadioButton *b : {c.rblinear, c.rbPath, c.rbCount, c.rbDrop, c.rbArea, c.rbOff})
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (!on)
                return;
            // Another tool ends the session: its markers are no longer what would be stored.
            if (active() &&
                (!w.measuring() || (w.measuring()->tool() != TTool::Count && w.measuring()->tool() != TTool::Drop)))
                cancel();
            updateAvailable();
        });
    // Ticking Use db Item or typing a description changes whether an item is set, and so whether
    // the command is offered.
    connect(c.cbDbItem, &QCheckBox::toggled, this, [this] { updateAvailable(); });
    connect(c.edDbItem, &QLineEdit::textChanged, this, [this] { updateAvailable(); });
    updateAvailable();
}

TCountSimilar::~TCountSimilar()
{
    // The worker uses m_cache through a pointer, so it is cancelled and waited for before this
    // object and its cache go away.
    stopWorker();
}

void TCountSimilar::createPanel()
{
    m_panel = new QWidget(&w);
    m_panel->setObjectName(QStringLiteral("pnlCountSimilar"));
    auto *h = new QHBoxLayout(m_panel);
    h->setContentsMargins(4, 0, 4, 0);
    h->setSpacing(6);
    m_count = new QLabel(m_panel);
    m_count->setObjectName(QStringLiteral("lblSimilarCount"));
    h->addWidget(m_count);
    m_bar = new QProgressBar(m_panel);
    m_bar->setObjectName(QStringLiteral("pbSimilar"));
    // The range 0 to 1000 matches Progress::permille, which pollProgress copies in.
    m_bar->setRange(0, 1000);
    m_bar->setMaximumWidth(160);
    m_bar->setTextVisible(false);
    h->addWidget(m_bar);
    m_looser = new QToolButton(m_panel);
    m_looser->setObjectName(QStringLiteral("btnSimilarLooser"));
    m_looser->setText(QStringLiteral("Looser"));
    m_looser->setToolTip(QStringLiteral("Propose also symbols less like the one boxed"));
    h->addWidget(m_looser);
    m_slider = new QSlider(Qt::Horizontal, m_panel);
    m_slider->setObjectName(QStringLiteral("slSimilarThreshold"));
    // Left is looser, right stricter, as the buttons either side say.
    m_slider->setRange(percentOf(Similar::kLoosestThreshold), percentOf(Similar::kStrictestThreshold));
    m_slider->setValue(percentOf(Similar::kDefaultThreshold));
    m_slider->setFixedWidth(140);
    m_slider->setToolTip(QStringLiteral("How similar a symbol must be to be proposed"));
    h->addWidget(m_slider);
    m_stricter = new QToolButton(m_panel);
    m_stricter->setObjectName(QStringLiteral("btnSimilarStricter"));
    m_stricter->setText(QStringLiteral("Stricter"));
    m_stricter->setToolTip(QStringLiteral("Propose only symbols closer to the one boxed"));
    h->addWidget(m_stricter);
    m_percent = new QLabel(m_panel);
    m_percent->setObjectName(QStringLiteral("lblSimilarThreshold"));
    m_percent->setMinimumWidth(40);
    h->addWidget(m_percent);
    m_mirrored = new QCheckBox(QStringLiteral("Mirror &images"), m_panel);
    m_mirrored->setObjectName(QStringLiteral("cbSimilarMirrored"));
    m_mirrored->setToolTip(QStringLiteral("Propose mirror images of the symbol too"));
    h->addWidget(m_mirrored);
    m_visibleOnly = new QCheckBox(QStringLiteral("&Visible part only"), m_panel);
    m_visibleOnly->setObjectName(QStringLiteral("cbSimilarVisibleOnly"));
    m_visibleOnly->setToolTip(QStringLiteral("Search only the part of the plan on show"));
    h->addWidget(m_visibleOnly);
    m_accept = new QPushButton(QStringLiteral("&Accept"), m_panel);
    m_accept->setObjectName(QStringLiteral("btnSimilarAccept"));
    m_accept->setToolTip(QStringLiteral("Store the proposals as items of the current item"));
    h->addWidget(m_accept);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), m_panel);
    m_cancel->setObjectName(QStringLiteral("btnSimilarCancel"));
    m_cancel->setToolTip(QStringLiteral("Store nothing and end Count Similar"));
    h->addWidget(m_cancel);

    connect(m_stricter, &QToolButton::clicked, this, &TCountSimilar::stricter);
    connect(m_looser, &QToolButton::clicked, this, &TCountSimilar::looser);
    // Only the threshold filter changes, so a repaint and a new status are enough; no new search
    // is run.
    connect(m_slider, &QSlider::valueChanged, this, [this] {
        w.pages().planView->viewport()->update();
        showStatus();
    });
    connect(m_mirrored, &QCheckBox::toggled, this, &TCountSimilar::setMirrored);
    connect(m_visibleOnly, &QCheckBox::toggled, this, &TCountSimilar::setVisibleOnly);
    connect(m_accept, &QPushButton::clicked, this, [this] { accept(); });
    connect(m_cancel, &QPushButton::clicked, this, &TCountSimilar::cancel);

    // The panel lives in the status bar and stays hidden until setState shows it for a session.
    w.statusBar()->addPermanentWidget(m_panel);
    m_panel->hide();
}

// --- The command ------------------------------------------------------------------------------

void TCountSimilar::updateAvailable()
{
    // The action is enabled exactly when no reason stands against it.
    w.actions().acCountSimilar->setEnabled(unavailableReason().isEmpty());
    // The pyramid of a plan no longer on show gives its memory back.
    if (!active() && !m_thread && !m_cache.cached(w.pages().planView->image()))
        m_cache.clear();
}

QString TCountSimilar::unavailableReason() const
{
    // The checks run in order and the first that fails gives the reason: project, plan image,
    // tool, item.
    if (!w.projectOpen())
        return QStringLiteral("[Open] or start a [New] project first");
    if (w.pages().planView->image().isNull())
        return kNoPlanText;
    const CurrentItem item = currentItem(w);
    if (item.shapeType < 0)
        return kToolText;
    if (!item.set)
        return kItemText;
    return {};
}

void TCountSimilar::start()
{
    const QString why = unavailableReason();
    if (!why.isEmpty()) {
        prompts().information(why);
        return;
    }
    // Starting again ends any session already running, storing nothing.
    if (active())
        cancel();
    // The image, plan and section are recorded so that stillOnSamePlan can tell later when the
    // plan on show has changed.
    m_image = w.pages().planView->image();
    m_planId = w.dmPlan()->FPlanID;
    m_sectionId = w.dmPlan()->FPlanSectionID;
    m_box.reset();
    m_matches.clear();
    m_left.clear();
    // -1 keeps the Idle status from reporting a stored count.
    m_stored = -1;
    w.pages().planView->setOverlay([this](QPainter &p, const QRect &exposed) { paintOverlay(p, exposed); });
    setState(State::Box);
    // The plan's grey pyramid is made while the user drags the box.
    if (!m_cache.cached(m_image))
        startWorker();
}

void TCountSimilar::search(const QRect &imageBox)
{
    if (!active())
        return;
    // Normalised, so a box dragged up or to the left searches the same area as one dragged down
    // and right.
    m_box = imageBox.normalized();
    runSearch();
}

void TCountSimilar::runSearch()
{
    // Without a box there is nothing to search.
    if (!m_box)
        return;
    // Old matches are dropped at once; m_left holds indices into m_matches, so it goes with them.
    m_matches.clear();
    m_left.clear();
    if (m_thread) {
        // A search under way is given up for this one; a pyramid being made is waited for.
        if (!m_preparing)
            m_progress->cancel();
        m_searchAgain = true;
        setState(State::Searching);
        return;
    }
    startWorker();
    setState(State::Searching);
}

void TCountSimilar::startWorker()
{
    m_progress = std::make_shared<Similar::Progress>();
    m_result = std::make_shared<Similar::Result>();
    // With no box yet, the worker only builds the pyramid.
    m_preparing = !m_box.has_value();
    Similar::Options options;
    // The options are read when the worker starts, so changing a checkbox later needs a new
    // search, which setMirrored and setVisibleOnly start.
    options.mirrored = m_mirrored->isChecked();
    if (m_visibleOnly->isChecked())
        options.area = visibleImageRect();
    Similar::PyramidCache *cache = &m_cache;
    // The worker gets its own copies of the image, box, options and shared pointers, so it touches
    // this object only through the cache pointer.
    const QImage image = m_image;
    const std::optional<QRect> box = m_box;
    auto progress = m_progress;
    auto result = m_result;
    m_thread = QThread::create([cache, image, box, options, progress, result] {
        const auto pyramid = cache->get(image, progress.get());
        // A null pyramid is reported as a cancelled run.
        if (!pyramid) {
            result->cancelled = true;
            return;
        }
        if (!box)
            return;
        // Progress restarts at zero, so the bar shows the search alone after the pyramid was
        // built.
        progress->reset();
        *result = Similar::find(*pyramid, *box, options, progress.get());
    });
    m_thread->setObjectName(QStringLiteral("Count Similar"));
    // A finished signal counts only for the worker that is still current; one already replaced is
    // ignored.
    QThread *thread = m_thread;
    connect(thread, &QThread::finished, this, [this, thread] {
        if (thread == m_thread)
            workerFinished();
    });
    m_thread->start();
    m_poll->start();
}

void TCountSimilar::stopWorker()
{
    // Blocks until the worker returns after being told to cancel, then deletes it at once; the
    // poll timer stops with it.
    if (!m_thread)
        return;
    m_progress->cancel();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_poll->stop();
}

bool TCountSimilar::waitForSearch(int milliseconds)
{
    // Runs the event loop until no worker runs and the state has left Searching, so the finished
    // signal is handled; returns false if `milliseconds` pass first.
    QElapsedTimer t;
    t.start();
    while (m_thread || m_state == State::Searching) {
        if (t.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

void TCountSimilar::pollProgress()
{
    if (m_progress)
        m_bar->setValue(m_progress->permille());
    showStatus();
}

void TCountSimilar::workerFinished()
{
    m_poll->stop();
    QThread *thread = m_thread;
    m_thread = nullptr;
    // The thread has signalled finished; waiting makes sure it has returned before deleteLater and
    // before m_result is read.
    thread->wait();
    thread->deleteLater();
    const bool wasSearch = !m_preparing;
    m_preparing = false;
    // After cancel the result is no longer wanted.
    if (!active())
        return;
    // A search asked for while this worker ran starts now with the current box and options.
    if (m_searchAgain) {
        m_searchAgain = false;
        startWorker();
        setState(State::Searching);
        return;
    }
    // A preparation run leaves the state as Box; the status only drops its Preparing part.
    if (!wasSearch) {
        showStatus();
        return;
    }
    const Similar::Result result = *m_result;
    if (!result.error.isEmpty()) {
        // After an error the box is dropped and the user is asked for a new one.
        m_box.reset();
        setState(State::Box);
        prompts().information(result.error);
        return;
    }
    if (result.cancelled) {
        setState(State::Box);
        return;
    }
    m_matches = result.matches;
    m_left.clear();
    // Markers already stored for this item are gathered again, so the proposals on them are
    // hidden.
    refreshCounted();
    setState(State::Proposing);
}

// --- Threshold and options --------------------------------------------------------------------

int TCountSimilar::threshold() const
{
    return m_slider->value();
}

void TCountSimilar::setThreshold(int percent)
{
    // QSlider keeps the value within its range, so Stricter at the strictest setting and Looser at
    // the loosest change nothing.
    m_slider->setValue(percent);
}

void TCountSimilar::stricter()
{
    // Each press moves the threshold by kStep whole percent, e.g. 80 to 82.
    setThreshold(threshold() + kStep);
}

void TCountSimilar::looser()
{
    setThreshold(threshold() - kStep);
}

void TCountSimilar::setMirrored(bool on)
{
    // Called both by the checkbox and directly: a different value sets the box, whose toggled
    // signal comes back here with equal values and runs the search once.
    if (m_mirrored->isChecked() != on)
        m_mirrored->setChecked(on); // comes back here
    else if (m_box && active())
        runSearch();
}

void TCountSimilar::setVisibleOnly(bool on)
{
    if (m_visibleOnly->isChecked() != on)
        m_visibleOnly->setChecked(on);
    else if (m_box && active())
        runSearch();
}

QRect TCountSimilar::visibleImageRect() const
{
    const PlanView *view = w.pages().planView;
    // The viewport rectangle is mapped into image coordinates, widened to whole pixels and cut to
    // the image, so the area never lies outside the plan.
    const QRectF shown = view->transform().viewToImage(QRectF(view->viewport()->rect()));
    return shown.toAlignedRect() & view->image().rect();
}

// --- Proposals --------------------------------------------------------------------------------

void TCountSimilar::refreshCounted()
{
    // Collects in image coordinates, from the stored Org fields, the Count or Drop markers of the
    // current shape type and description.
    m_counted.clear();
    const CurrentItem item = currentItem(w);
    const TPlanObjects &objects = w.pages().planView->objects();
    for (int i = 0; i < objects.FCircles.Count(); ++i) {
        const TVexaShapeData &d = objects.FCircles[i]->Data;
        if (int(d.ShapeType) == item.shapeType && d.Description == item.description)
            m_counted << QRectF(d.OrgLeft, d.OrgTop, d.OrgWidth, d.OrgHeight);
    }
}

// The matches the user sees now: at or above the threshold, not left out, and not under a marker
// already stored.
QList<Similar::Match> TCountSimilar::proposals() const
{
    QList<Similar::Match> out;
    const double t = threshold() / 100.0;
    for (int i = 0; i < m_matches.size(); ++i) {
        const Similar::Match &m = m_matches[i];
        // The 1e-9 slack keeps a score equal to the threshold from being lost when the percent is
        // divided by 100.
        if (m.score + 1e-9 < t || m_left.contains(i) ||
            std::any_of(m_counted.begin(), m_counted.end(),
                        [&](const QRectF &marker) { return Similar::markerOn(marker, m.box); }))
            continue;
        out << m;
    }
    return out;
}

bool TCountSimilar::toggleAt(const QPointF &imagePoint)
{
    // Clicks toggle only while proposals are shown; in other states a click does nothing.
    if (m_state != State::Proposing)
        return false;
    const double t = threshold() / 100.0;
    for (int i = 0; i < m_matches.size(); ++i) {
        const Similar::Match &m = m_matches[i];
        // Matches are tried in order and only the first one under the point is toggled; matches
        // left out still count here, so a click takes them back.
        if (m.score + 1e-9 < t || !QRectF(m.box).contains(imagePoint))
            continue;
        if (std::any_of(m_counted.begin(), m_counted.end(),
                        [&](const QRectF &marker) { return Similar::markerOn(marker, m.box); }))
            continue;
        if (m_left.contains(i))
            m_left.remove(i);
        else
            m_left.insert(i);
        w.pages().planView->viewport()->update();
        showStatus();
        emit changed();
        return true;
    }
    // False when no shown match lies under the point.
    return false;
}

bool TCountSimilar::stillOnSamePlan() const
{
    const TdmPlan *dm = w.dmPlan();
    // The image's cacheKey also catches a plan image replaced under the same plan and section IDs.
    return w.projectOpen() && dm->FPlanID == m_planId && dm->FPlanSectionID == m_sectionId &&
           w.pages().planView->image().cacheKey() == m_image.cacheKey();
}

// Returns how many markers were stored, or 0 when nothing was stored.
int TCountSimilar::accept()
{
    if (m_state != State::Proposing)
        return 0;
    // A session on a plan no longer shown ends without storing anything.
    if (!stillOnSamePlan()) {
        cancel();
        return 0;
    }
    if (const QString why = unavailableReason(); !why.isEmpty()) {
        prompts().information(why);
        return 0;
    }
    QList<Similar::Match> chosen = proposals();
    // With every proposal left out or filtered away, the session ends with nothing stored.
    if (chosen.isEmpty()) {
        cancel();
        return 0;
    }
    // The same refusal as a Drop placed by hand; the proposals stay for when Depth is set.
    if (w.measuring()->tool() == TTool::Drop && Decimal::fromDouble(w.measuring()->host().itemEntry().depth).isZero()) {
        prompts().information(kDropWithoutDepthText);
        return 0;
    }
    // Numbered down the sheet, then across, as a hand count usually goes.
    std::sort(chosen.begin(), chosen.end(), [](const Similar::Match &a, const Similar::Match &b) {
        return std::make_pair(a.centre().y(), a.centre().x()) < std::make_pair(b.centre().y(), b.centre().x());
    });
    PlanView *view = w.pages().planView;
    TPlanObjects &objects = view->objects();
    TdmPlan &dm = *w.dmPlan();
    TMeasuring &measuring = *w.measuring();
    // Kept so a failure can remove the circles it added and restore the object count.
    const int circles = objects.FCircles.Count();
    const int objCount = objects.FObjCount;
    const TViewTransform t = view->transform();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guards restore the cursor and end the view update on every way out, including the
    // failure returns.
    const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    view->beginUpdate();
    const auto endUpdate = qScopeGuard([view] { view->endUpdate(); });
    QString failure;
    try {
        // A marker's press point is its top-left corner: pressed half a marker up and left of
        // the symbol's centre, each marker is drawn on its symbol. All in one action.
        const QSize marker =
            MakeCircleGeometry(QPointF(), measuring.host().calibration().FCircleSize, t.zoomPercent(), t.origin())
                .box.size();
        const QPointF half(marker.width() / 2.0, marker.height() / 2.0);
        // One undo step for the lot, there only once the action has committed.
        TTakeoffUndo &undo = measuring.undo();
        undo.beginGroup(QStringLiteral("Count Similar"));
        // Ends the group with false if WriteAction throws; after the action returns, the guard is
        // dismissed and the group ends with true.
        auto group = qScopeGuard([&undo] { undo.endGroup(false); });
        dm.WriteAction([&] {
            for (const Similar::Match &m : std::as_const(chosen))
                measuring.MakeCircle(t.imageToView(m.centre()) - half);
        });
        group.dismiss();
        undo.endGroup(true);
    } catch (const AbortOperation &) {
        // A marker that an aborted operation leaves out of the error box, while the markers drawn
        // are still removed.
        failure = QStringLiteral("-");
    } catch (const AppError &e) {
        failure = e.message();
    } catch (const std::exception &e) {
        failure = QString::fromLocal8Bit(e.what());
    }
    if (!failure.isEmpty()) {
        // Nothing was stored: nor is anything drawn.
        while (objects.FCircles.Count() > circles)
            objects.FCircles.Delete(objects.FCircles.Count() - 1);
        objects.FObjCount = objCount;
        if (failure != QLatin1String("-"))
            prompts().error(failure);
        return 0;
    }
    // Kept for the Idle status line, which reports how many were stored.
    m_stored = int(chosen.size());
    m_matches.clear();
    m_left.clear();
    setState(State::Idle);
    return m_stored;
}

void TCountSimilar::cancel()
{
    // The worker is stopped before the state changes, so no result arrives for the ended session.
    stopWorker();
    m_matches.clear();
    m_left.clear();
    m_box.reset();
    m_stored = -1;
    setState(State::Idle);
}

// --- State and painting -----------------------------------------------------------------------

void TCountSimilar::setState(State state)
{
    m_state = state;
    const bool on = state != State::Idle;
    PlanView *view = w.pages().planView;
    // Leaving for Idle removes the overlay and forgets any press or drag in progress.
    if (!on) {
        view->setOverlay({});
        m_dragging = false;
        m_press.reset();
    }
    view->viewport()->setCursor(state == State::Box ? Qt::CrossCursor : Qt::ArrowCursor);
    m_panel->setVisible(on);
    m_escape->setEnabled(on);
    const bool proposing = state == State::Proposing;
    // Threshold controls and Accept work only on proposals; the two option checkboxes stay usable
    // in every active state.
    for (QWidget *c : {static_cast<QWidget *>(m_stricter), static_cast<QWidget *>(m_looser),
                       static_cast<QWidget *>(m_slider), static_cast<QWidget *>(m_accept)})
        c->setEnabled(proposing);
    // The bar shows during a search, and in Box while the pyramid is still being built.
    m_bar->setVisible(state == State::Searching || (state == State::Box && m_thread));
    m_bar->setValue(0);
    view->viewport()->update();
    showStatus();
    emit changed();
}

QString TCountSimilar::statusText() const
{
    switch (m_state) {
    case State::Idle:
        if (m_stored >= 0) {
            // The kind follows the tool at the time of display, e.g. 3 gives "3 Count items
            // stored." and 1 gives "1 Count item stored.".
            const QString kind = w.measuring() && w.measuring()->tool() == TTool::Drop ? QStringLiteral("Drop")
                                                                                       : QStringLiteral("Count");
            return QStringLiteral("Count Similar: %1 %2 item%3 stored.")
                .arg(m_stored)
                .arg(kind, m_stored == 1 ? QString() : QStringLiteral("s"));
        }
        return {};
    case State::Box:
        if (m_thread && m_progress)
            return kPromptText + QStringLiteral(" (Preparing the plan: %1 %)").arg(m_progress->permille() / 10);
        return kPromptText;
    case State::Searching: {
        const int p = m_progress ? m_progress->permille() / 10 : 0;
        // A search that also has to build the pyramid, since it was not yet cached, is reported as
        // preparing.
        return m_preparing || (m_thread && !m_cache.cached(m_image))
                   ? QStringLiteral("Count Similar: preparing the plan... %1 %").arg(p)
                   : QStringLiteral("Count Similar: searching... %1 %").arg(p);
    }
    case State::Proposing: {
        // The count is of proposals after the threshold, left-out and counted filters.
        const int shown = int(proposals().size());
        QString text = QStringLiteral("Count Similar: %1 proposal%2 at %3 % similarity")
                           .arg(shown)
                           .arg(shown == 1 ? QString() : QStringLiteral("s"))
                           .arg(threshold());
        if (!m_left.isEmpty())
            text += QStringLiteral(", %1 left out").arg(m_left.size());
        return text + QStringLiteral(". A click leaves one out or takes it back; Accept stores them.");
    }
    }
    return {};
}

void TCountSimilar::showStatus()
{
    // The percent label follows the slider in every state.
    m_percent->setText(QStringLiteral("%1 %").arg(threshold()));
    if (m_state == State::Proposing) {
        const int shown = int(proposals().size());
        m_count->setText(QStringLiteral("%1 proposal%2").arg(shown).arg(shown == 1 ? QString() : QStringLiteral("s")));
    } else {
        m_count->clear();
    }
    const QString text = statusText();
    if (text.isEmpty())
        w.statusBar()->clearMessage();
    else
        w.statusBar()->showMessage(text);
}

void TCountSimilar::paintOverlay(QPainter &painter, const QRect &exposed)
{
    // Cancelling here would replace the overlay from inside its own paint call, so it is left for
    // the event loop and checked again then.
    if (!stillOnSamePlan()) {
        // The plan or section changed under the session: it ends, storing nothing.
        QTimer::singleShot(0, this, [this] {
            if (active() && !stillOnSamePlan())
                cancel();
        });
        return;
    }
    const PlanView *view = w.pages().planView;
    const TViewTransform t = view->transform();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    if (m_state == State::Proposing) {
        const double threshold = this->threshold() / 100.0;
        QPen proposed(kProposed, 2, Qt::DashLine);
        QPen leftOut(kLeftOut, 1, Qt::DashLine);
        QPen crossOut(kLeftOut, 2);
        for (int i = 0; i < m_matches.size(); ++i) {
            const Similar::Match &m = m_matches[i];
            if (m.score + 1e-9 < threshold)
                continue;
            // Grown 2 pixels each side so the outline clears the symbol; boxes outside the exposed
            // area are not drawn.
            const QRect r = t.imageToView(QRectF(m.box)).toAlignedRect().adjusted(-2, -2, 2, 2);
            if (!r.intersects(exposed))
                continue;
            // A match under a stored marker is already counted and is not drawn.
            if (std::any_of(m_counted.begin(), m_counted.end(),
                            [&](const QRectF &marker) { return Similar::markerOn(marker, m.box); }))
                continue;
            if (m_left.contains(i)) {
                painter.setPen(leftOut);
                painter.drawRect(r);
                painter.setPen(crossOut);
                painter.drawLine(r.topLeft(), r.bottomRight());
                painter.drawLine(r.topRight(), r.bottomLeft());
            } else {
                painter.setPen(proposed);
                painter.drawRect(r);
            }
        }
    }
    // The searched box is drawn once a search has been asked for; in the Box state only the box
    // being dragged is shown.
    if (m_box && m_state != State::Box) {
        painter.setPen(QPen(kBoxColour, 1));
        painter.drawRect(t.imageToView(QRectF(*m_box)).toAlignedRect());
    }
    if (m_dragging && m_press) {
        painter.setPen(QPen(kBoxColour, 1, Qt::DashLine));
        // m_press and m_dragNow are view positions, so the drag box needs no transform.
        painter.drawRect(QRectF(*m_press, m_dragNow).normalized());
    }
    painter.restore();
}

// --- The mouse on the plan ------------------------------------------------------------------------

bool TCountSimilar::eventFilter(QObject *watched, QEvent *event)
{
    // Events for other objects, and all events while no session runs, go on as usual.
    if (!active() || watched != w.pages().planView->viewport())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() == Qt::LeftButton) {
            // Only the left button starts a box or a click; presses of any button are taken all
            // the same.
            m_press = e->position();
            m_dragNow = e->position();
            m_dragging = false;
        }
        return true; // nothing reaches the measuring while Count Similar runs
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (m_press && (e->buttons() & Qt::LeftButton)) {
            m_dragNow = e->position();
            // The drag begins once the pointer moves more than kClickSlack pixels (horizontal plus
            // vertical) from the press.
            if ((m_dragNow - *m_press).manhattanLength() > kClickSlack)
                m_dragging = true;
            if (m_dragging)
                w.pages().planView->viewport()->update();
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *e = static_cast<QMouseEvent *>(event);
        // A release with no recorded left press is taken and ignored.
        if (e->button() != Qt::LeftButton || !m_press)
            return true;
        const QPointF from = *m_press;
        m_press.reset();
        const QPointF to = e->position();
        const TViewTransform t = w.pages().planView->transform();
        // Press (10, 10) released at (12, 13) moves 5 > 4 and is a box; at (12, 12) it moves 4 and
        // is a click. A box in any active state starts a new search.
        if (m_dragging || (to - from).manhattanLength() > kClickSlack) {
            m_dragging = false;
            search(t.viewToImage(QRectF(from, to).normalized()).toAlignedRect());
        } else {
            toggleAt(t.viewToImage(to));
        }
        w.pages().planView->viewport()->update();
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void TfrmMain::wireCountSimilar()
{
    // The object is parented to the window, and the command starts a session each time it is run.
    FCountSimilar = new TCountSimilar(*this);
    setCommand(FActions.acCountSimilar, [this] { FCountSimilar->start(); });
}
