#pragma once

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// "Count Similar": every place on a plan image where the symbol in a boxed rectangle appears
// again, also turned by 90, 180 or 270 degrees and, when asked, mirrored, at the same scale.
//
// The image is made grey and reduced into a pyramid once (Similar::Pyramid, cached per image);
// a search correlates the turned templates over a coarse level, refines each candidate at full
// resolution and keeps one match per symbol. Nothing here touches widgets: a search runs on a
// worker thread and reports through Similar::Progress, which the window polls and can cancel.
namespace Similar
{

// Scores run from 0 to 1. The default threshold keeps true copies, including those with a wall
// or a label across them, and leaves out symbols that differ by a stroke.
constexpr double kDefaultThreshold = 0.70;
// The loosest threshold the window offers; a search keeps everything down to it, so moving the
// threshold never needs a new search.
constexpr double kLoosestThreshold = 0.50;
// The strictest.
constexpr double kStrictestThreshold = 0.98;

// Shared between a search on a worker thread and the window: work done so far and a cancel flag.
class Progress
{
public:
    void cancel() { m_cancel.store(true, std::memory_order_relaxed); }
    bool cancelled() const { return m_cancel.load(std::memory_order_relaxed); }
    // 0 to 1000, of the step running now (making the pyramid, then the search).
    int permille() const { return m_permille.load(std::memory_order_relaxed); }

    // Called on the worker threads as the permille grows (optional; set before the work starts).
    std::function<void(int permille)> onAdvance;

    // Used by the work: the permille goes from `from` to `to` over `steps` equal steps.
    void beginStage(int from, int to, int steps);
    void step();
    void finish();
    void reset();

private:
    void advanceTo(int value);

    std::atomic<bool> m_cancel{false};
    std::atomic<int> m_permille{0};
    std::atomic<int> m_stageFrom{0}, m_stageTo{0}, m_stageSteps{1}, m_stageDone{0};
};

// The grey levels of one plan image. Built once per image and shared read-only by every search
// (and thread) on it; the image's pixels are shared with the caller's QImage, never copied.
class Pyramid
{
public:
    ~Pyramid();
    Pyramid(const Pyramid &) = delete;
    Pyramid &operator=(const Pyramid &) = delete;

    // Null when cancelled, or when the image is empty.
    static std::shared_ptr<const Pyramid> build(const QImage &image, Progress *progress = nullptr);

    const QImage &image() const;
    qint64 cacheKey() const { return image().cacheKey(); }
    // Memory held by the reduced levels (the image itself is the caller's).
    qint64 bytes() const;

    struct Private;
    const Private &impl() const { return *d; }

private:
    Pyramid();
    std::unique_ptr<Private> d;
};

// Keeps the pyramid of the last image searched, so that a second search on the same plan starts
// at once. Thread-safe.
class PyramidCache
{
public:
    // The pyramid of `image`: the cached one when it was made from this very image, else a new
    // one (null when cancelled).
    std::shared_ptr<const Pyramid> get(const QImage &image, Progress *progress = nullptr);
    // The cached pyramid when it belongs to `image`, without building one.
    std::shared_ptr<const Pyramid> cached(const QImage &image) const;
    void clear();

private:
    mutable std::mutex m_lock;
    std::shared_ptr<const Pyramid> m_pyramid;
};

struct Options {
    // Only matches whose centre lies in this image rectangle are kept; null: the whole plan.
    QRect area;
    // Also mirror images of the symbol (each turned the four ways).
    bool mirrored = false;
    // Matches scoring below this are dropped.
    double floor = kLoosestThreshold;
};

struct Match {
    QRect box;        // image pixels: the boxed rectangle, turned as the symbol is
    double score = 0; // 0 to 1
    int rotation = 0; // 0, 90, 180, 270: clockwise turn from the boxed symbol
    bool mirrored = false;

    QPointF centre() const { return QRectF(box).center(); }
};

struct Result {
    // Best score first; one match per symbol. The boxed symbol itself is among them.
    QList<Match> matches;
    // Empty on success; otherwise what to tell the user (the box is unusable).
    QString error;
    bool cancelled = false;
    // How the search went: the pyramid level of the coarse search, the distinct turns searched
    // and the coarse candidates compared at full resolution.
    int level = 0, variants = 0, candidates = 0;
};

// The messages of a box that cannot be searched for.
inline const QString kBoxTooSmall = QStringLiteral("The box is too small: drag it around one whole symbol.");
inline const QString kBoxTooLarge = QStringLiteral("The box is too large: drag it around one symbol only.");
inline const QString kBoxEmpty = QStringLiteral("The box holds no drawing: drag it around one symbol.");

// Smallest and largest side of a box, in image pixels.
constexpr int kMinBoxSide = 8;
constexpr int kMaxBoxSide = 1024;

// Searches `pyramid`'s image for the symbol in `box` (image pixels; clipped to the image).
Result find(const Pyramid &pyramid, const QRect &box, const Options &options = {}, Progress *progress = nullptr);

// What a threshold leaves of a search: matches scoring at least `threshold`, less those on a
// symbol already counted (a marker whose press point or centre lies in the match's box).
QList<Match> proposals(const QList<Match> &matches, double threshold, const QList<QRectF> &countedMarkers = {});

// True when the marker `marker` (image pixels: top-left at its press point) stands on `box`.
bool markerOn(const QRectF &marker, const QRect &box);

} // namespace Similar
