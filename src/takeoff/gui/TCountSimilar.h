#pragma once

#include "SimilarSearch.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QRect>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QPainter;
class QProgressBar;
class QPushButton;
class QShortcut;
class QSlider;
class QThread;
class QTimer;
class QToolButton;
class QWidget;
class TfrmMain;

// "Count Similar" on the main window's plan: the user drags a box around one symbol, every
// place where it appears again (turned, and mirrored when asked) is proposed with a dashed
// outline and counted in the status bar; the threshold moves live, a click leaves a proposal out
// or takes it back, and Accept stores what is left as Count (or Drop) markers of the current
// item, all in one action. Cancel stores nothing. Symbols already counted with the item are not
// proposed. The search runs on a worker thread; the plan keeps painting and the search can be
// cancelled.
class TCountSimilar : public QObject
{
    Q_OBJECT
public:
    enum class State { Idle, Box, Searching, Proposing };

    explicit TCountSimilar(TfrmMain &window);
    ~TCountSimilar() override;

    State state() const { return m_state; }
    bool active() const { return m_state != State::Idle; }

    // Why the command cannot run now (no project, no plan, not Count or Drop, no item); empty
    // when it can.
    QString unavailableReason() const;
    // The command: starts a session, or says why it cannot.
    void start();
    // Searches for the symbol in an image rectangle, as a box dragged on the plan does.
    void search(const QRect &imageBox);
    // Waits for a running search (tests); false when it did not end in time.
    bool waitForSearch(int milliseconds = 60000);

    // The threshold in hundredths, from Similar::kLoosestThreshold to kStrictestThreshold.
    int threshold() const;
    void setThreshold(int percent);
    void stricter();
    void looser();
    void setMirrored(bool on);
    void setVisibleOnly(bool on);

    const QList<Similar::Match> &matches() const { return m_matches; }
    // What Accept would store: over the threshold, not left out, not counted already.
    QList<Similar::Match> proposals() const;
    // Leaves out (or takes back) the proposal under an image point; false when there is none.
    bool toggleAt(const QPointF &imagePoint);

    // Stores the proposals; returns how many (0 when it failed and said so).
    int accept();
    void cancel();

    QWidget *panel() const { return m_panel; }
    QString statusText() const;

    // Texts of the command.
    static const QString kNoPlanText;
    static const QString kToolText;
    static const QString kItemText;
    static const QString kPromptText;

signals:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createPanel();
    void setState(State state);
    void showStatus();
    void runSearch();
    void startWorker();
    void workerFinished();
    void pollProgress();
    void stopWorker();
    void refreshCounted();
    void paintOverlay(QPainter &painter, const QRect &exposed);
    bool stillOnSamePlan() const;
    void updateAvailable();
    QRect visibleImageRect() const;

    TfrmMain &w;
    State m_state = State::Idle;

    Similar::PyramidCache m_cache;
    QImage m_image; // the plan image the session searches (shared, not copied)
    int m_planId = -1, m_sectionId = 0;

    std::optional<QRect> m_box;     // the box of the current (or next) search
    std::optional<QPointF> m_press; // view position of a press on the plan
    QPointF m_dragNow;
    bool m_dragging = false;

    QThread *m_thread = nullptr;
    std::shared_ptr<Similar::Progress> m_progress;
    std::shared_ptr<Similar::Result> m_result;
    bool m_preparing = false; // the worker is making the pyramid
    bool m_searchAgain = false;

    QList<Similar::Match> m_matches;
    QSet<int> m_left;        // indexes into m_matches left out by a click
    QList<QRectF> m_counted; // markers of the current item already on the plan, image pixels
    int m_stored = -1;       // markers stored by the last Accept
    QString m_lastError;

    QWidget *m_panel = nullptr;
    QLabel *m_count = nullptr;
    QToolButton *m_stricter = nullptr;
    QToolButton *m_looser = nullptr;
    QSlider *m_slider = nullptr;
    QLabel *m_percent = nullptr;
    QCheckBox *m_mirrored = nullptr;
    QCheckBox *m_visibleOnly = nullptr;
    QProgressBar *m_bar = nullptr;
    QPushButton *m_accept = nullptr;
    QPushButton *m_cancel = nullptr;
    QTimer *m_poll = nullptr;
    QShortcut *m_escape = nullptr;
};
