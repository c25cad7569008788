#include "SimilarSearch.h"
#include "SimilarTuning_p.h"

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
#include <vector>

using namespace Similar::Tuning;

namespace Similar
{

// ---------------------------------------------------------------------------------------------
// Progress

void Progress::beginStage(int from, int to, int steps)
{
    m_stageFrom.store(from, std::memory_order_relaxed);
    m_stageTo.store(to, std::memory_order_relaxed);
    m_stageSteps.store(std::max(1, steps), std::memory_order_relaxed);
    m_stageDone.store(0, std::memory_order_relaxed);
    advanceTo(from);
}

void Progress::step()
{
    const int done = m_stageDone.fetch_add(1, std::memory_order_relaxed) + 1;
    const int steps = m_stageSteps.load(std::memory_order_relaxed);
    const int from = m_stageFrom.load(std::memory_order_relaxed), to = m_stageTo.load(std::memory_order_relaxed);
    advanceTo(from + int(qint64(to - from) * std::min(done, steps) / steps));
}

void Progress::finish()
{
    advanceTo(1000);
}

void Progress::reset()
{
    m_permille.store(0, std::memory_order_relaxed);
}

void Progress::advanceTo(int value)
{
    // Several threads step at once: the figure only grows.
    int seen = m_permille.load(std::memory_order_relaxed);
    while (value > seen && !m_permille.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
    }
    if (value > seen && onAdvance)
        onAdvance(value);
}

namespace
{

bool cancelled(const Progress *progress)
{
    return progress && progress->cancelled();
}

void step(Progress *progress)
{
    if (progress)
        progress->step();
}

// Grey of an RGB32 pixel: 0.30 R + 0.59 G + 0.11 B, in 256ths of a level.
inline uint weighted(QRgb p)
{
    return ((p >> 16) & 0xff) * 77 + ((p >> 8) & 0xff) * 150 + (p & 0xff) * 29;
}
inline uchar greyOf(QRgb p)
{
    return uchar((weighted(p) + 128) >> 8);
}

// How much ink a grey value holds on paper of grey `paper`: nothing until kInkFloor levels
// darker than the paper, a full stroke kInkSpan levels further.
cv::Mat inkTable(int paper)
{
    cv::Mat lut(1, 256, CV_32F);
    for (int g = 0; g < 256; ++g)
        lut.at<float>(g) = std::clamp(float(paper - g - kInkFloor) / float(kInkSpan), 0.0f, 1.0f);
    return lut;
}

cv::Mat inkOf(const cv::Mat &grey, const cv::Mat &table)
{
    cv::Mat ink(grey.size(), CV_32F);
    const float *t = table.ptr<float>();
    for (int y = 0; y < grey.rows; ++y) {
        const uchar *g = grey.ptr<uchar>(y);
        float *k = ink.ptr<float>(y);
        for (int x = 0; x < grey.cols; ++x)
            k[x] = t[g[x]];
    }
    return ink;
}

// Each pixel of the result is the darkest of a 2 x 2 block, so that a one-pixel line stays
// whole at every level (a mean would fade it into the paper). An odd last row or column is
// kept on its own with paper beside it.
cv::Mat darkestHalf(const cv::Mat &level, bool roundUp = false)
{
    cv::Mat src = level;
    if (roundUp && (level.cols % 2 || level.rows % 2))
        cv::copyMakeBorder(level, src, 0, level.rows % 2, 0, level.cols % 2, cv::BORDER_CONSTANT, cv::Scalar(255));
    cv::Mat out(src.rows / 2, src.cols / 2, CV_8U);
    cv::parallel_for_(cv::Range(0, out.rows), [&](const cv::Range &r) {
        for (int y = r.start; y < r.end; ++y) {
            const uchar *a = src.ptr<uchar>(2 * y), *b = src.ptr<uchar>(2 * y + 1);
            uchar *o = out.ptr<uchar>(y);
            for (int x = 0; x < out.cols; ++x)
                o[x] = std::min(std::min(a[2 * x], a[2 * x + 1]), std::min(b[2 * x], b[2 * x + 1]));
        }
    });
    return out;
}

// A 2 x 2 block is set when any of its pixels is (masks).
cv::Mat anyHalf(const cv::Mat &mask)
{
    cv::Mat inverted = 255 - mask * 255;
    return darkestHalf(inverted, true) == 0;
}

// The most common grey of a level: the paper.
int paperOf(const cv::Mat &level)
{
    std::vector<qint64> hist(256, 0);
    for (int y = 0; y < level.rows; ++y) {
        const uchar *g = level.ptr<uchar>(y);
        for (int x = 0; x < level.cols; ++x)
            ++hist[g[x]];
    }
    return int(std::max_element(hist.begin(), hist.end()) - hist.begin());
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Pyramid

// The full-resolution grey, made tile by tile as searches first look at each part of the plan,
// so that it is converted once and only where symbols are compared.
class GreyTiles
{
public:
    static constexpr int kSide = 128;

    GreyTiles() = default;
    GreyTiles(const GreyTiles &) = delete;
    GreyTiles &operator=(const GreyTiles &) = delete;
    ~GreyTiles()
    {
        for (size_t i = 0; i < count(); ++i)
            delete[] m_tiles[i].load(std::memory_order_relaxed);
    }

    void reset(const QImage &image)
    {
        m_image = image;
        m_cols = (image.width() + kSide - 1) / kSide;
        m_rows = (image.height() + kSide - 1) / kSide;
        m_tiles = std::make_unique<std::atomic<uchar *>[]>(count());
        for (size_t i = 0; i < count(); ++i)
            m_tiles[i].store(nullptr, std::memory_order_relaxed);
    }

    // The grey of an image rectangle; what lies outside the image is white paper.
    cv::Mat grey(const QRect &r) const
    {
        cv::Mat out(r.height(), r.width(), CV_8U, cv::Scalar(255));
        const QRect inside = r & m_image.rect();
        if (inside.isEmpty())
            return out;
        for (int ty = inside.top() / kSide; ty <= inside.bottom() / kSide; ++ty)
            for (int tx = inside.left() / kSide; tx <= inside.right() / kSide; ++tx) {
                const QRect tileRect(tx * kSide, ty * kSide, kSide, kSide);
                const QRect part = tileRect & inside;
                const uchar *t = tile(tx, ty);
                for (int y = part.top(); y <= part.bottom(); ++y)
                    std::memcpy(out.ptr<uchar>(y - r.y()) + (part.x() - r.x()),
                                t + (y - tileRect.y()) * kSide + (part.x() - tileRect.x()), size_t(part.width()));
            }
        return out;
    }

    qint64 bytes() const
    {
        qint64 n = 0;
        for (size_t i = 0; i < count(); ++i)
            if (m_tiles[i].load(std::memory_order_relaxed))
                n += kSide * kSide;
        return n;
    }

private:
    size_t count() const { return size_t(m_cols) * size_t(m_rows); }

    const uchar *tile(int tx, int ty) const
    {
        std::atomic<uchar *> &slot = m_tiles[size_t(ty) * size_t(m_cols) + size_t(tx)];
        if (uchar *t = slot.load(std::memory_order_acquire))
            return t;
        auto *made = new uchar[kSide * kSide];
        std::memset(made, 255, kSide * kSide);
        const QRect r = QRect(tx * kSide, ty * kSide, kSide, kSide) & m_image.rect();
        for (int y = 0; y < r.height(); ++y) {
            const QRgb *in = reinterpret_cast<const QRgb *>(m_image.constScanLine(r.y() + y)) + r.x();
            uchar *o = made + y * kSide;
            for (int x = 0; x < r.width(); ++x)
                o[x] = greyOf(in[x]);
        }
        // Two threads may make the same tile at once; the first one stored is kept.
        uchar *expected = nullptr;
        if (!slot.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) {
            delete[] made;
            return expected;
        }
        return made;
    }

    QImage m_image;
    int m_cols = 0, m_rows = 0;
    std::unique_ptr<std::atomic<uchar *>[]> m_tiles;
};

struct Pyramid::Private {
    QImage image;               // RGB32, shared with the caller's
    GreyTiles full;             // level 0, made where it is needed
    std::vector<cv::Mat> level; // [l]: the darkest grey of each 2^l x 2^l block; [0] unused
    std::vector<int> paper;     // [l]: the paper's grey at level l
};

Pyramid::Pyramid() : d(std::make_unique<Private>()) {}
Pyramid::~Pyramid() = default;

const QImage &Pyramid::image() const
{
    return d->image;
}

qint64 Pyramid::bytes() const
{
    qint64 n = d->full.bytes();
    for (const cv::Mat &m : d->level)
        n += qint64(m.total() * m.elemSize());
    return n;
}

std::shared_ptr<const Pyramid> Pyramid::build(const QImage &image, Progress *progress)
{
    if (image.isNull() || image.width() < 2 || image.height() < 2)
        return {};
    std::shared_ptr<Pyramid> p(new Pyramid);
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        p->d->image = image;
        break;
    default:
        p->d->image = image.convertToFormat(QImage::Format_RGB32);
    }
    const QImage &img = p->d->image;
    p->d->full.reset(img);

    // Level 1 straight from the colour pixels.
    const int w1 = img.width() / 2, h1 = img.height() / 2;
    cv::Mat level1(h1, w1, CV_8U);
    constexpr int kRowsPerStep = 32;
    const int steps = (h1 + kRowsPerStep - 1) / kRowsPerStep;
    if (progress)
        progress->beginStage(0, 900, steps);
    std::atomic<bool> stop{false};
    cv::parallel_for_(cv::Range(0, steps), [&](const cv::Range &range) {
        for (int s = range.start; s < range.end; ++s) {
            if (stop.load(std::memory_order_relaxed) || cancelled(progress)) {
                stop = true;
                return;
            }
            for (int y = s * kRowsPerStep; y < std::min(h1, (s + 1) * kRowsPerStep); ++y) {
                const QRgb *a = reinterpret_cast<const QRgb *>(img.constScanLine(2 * y));
                const QRgb *b = reinterpret_cast<const QRgb *>(img.constScanLine(2 * y + 1));
                uchar *o = level1.ptr<uchar>(y);
                for (int x = 0; x < w1; ++x)
                    o[x] = std::min(std::min(greyOf(a[2 * x]), greyOf(a[2 * x + 1])),
                                    std::min(greyOf(b[2 * x]), greyOf(b[2 * x + 1])));
            }
            step(progress);
        }
    });
    if (stop || cancelled(progress))
        return {};
    auto &levels = p->d->level;
    levels.resize(2);
    levels[1] = std::move(level1);
    while (int(levels.size()) <= kMaxLevel && levels.back().cols >= 32 && levels.back().rows >= 32)
        levels.push_back(darkestHalf(levels.back()));
    p->d->paper.assign(levels.size(), 255);
    for (size_t l = 1; l < levels.size(); ++l)
        p->d->paper[l] = paperOf(levels[l]);
    p->d->paper[0] = p->d->paper[1];
    if (progress)
        progress->finish();
    return p;
}

// ---------------------------------------------------------------------------------------------
// PyramidCache

std::shared_ptr<const Pyramid> PyramidCache::get(const QImage &image, Progress *progress)
{
    if (auto p = cached(image))
        return p;
    auto p = Pyramid::build(image, progress);
    if (p) {
        std::lock_guard lock(m_lock);
        m_pyramid = p;
    }
    return p;
}

std::shared_ptr<const Pyramid> PyramidCache::cached(const QImage &image) const
{
    std::lock_guard lock(m_lock);
    if (m_pyramid && !image.isNull() && m_pyramid->cacheKey() == image.cacheKey())
        return m_pyramid;
    return {};
}

void PyramidCache::clear()
{
    std::lock_guard lock(m_lock);
    m_pyramid.reset();
}

// ---------------------------------------------------------------------------------------------
// Search

namespace
{

// Turns `m` clockwise after mirroring it left to right. The pixels are never changed in place:
// the matrix may share them with others.
void turn(cv::Mat &m, int rotation, bool mirrored)
{
    cv::Mat src, out;
    if (mirrored)
        cv::flip(m, src, 1);
    else
        src = m;
    switch (rotation) {
    case 90:
        cv::rotate(src, out, cv::ROTATE_90_CLOCKWISE);
        break;
    case 180:
        cv::rotate(src, out, cv::ROTATE_180);
        break;
    case 270:
        cv::rotate(src, out, cv::ROTATE_90_COUNTERCLOCKWISE);
        break;
    default:
        out = src.clone();
    }
    m = out;
}

// Marks in `mask` the pixels of horizontal ink runs of `grey` at least `minRun` long. Only rows
// `rows` of `grey` are looked at; `mask` covers columns [x0, x0 + mask.cols) of those rows.
void markRowRuns(const cv::Mat &grey, int minRun, cv::Range rows, int x0, cv::Mat &mask)
{
    for (int y = rows.start; y < rows.end; ++y) {
        const uchar *row = grey.ptr<uchar>(y);
        uchar *m = mask.ptr<uchar>(y - rows.start);
        int x = 0;
        while (x < grey.cols) {
            if (row[x] >= kInk) {
                ++x;
                continue;
            }
            int e = x;
            while (e < grey.cols && row[e] < kInk)
                ++e;
            if (e - x >= minRun)
                for (int i = std::max(x, x0); i < std::min(e, x0 + mask.cols); ++i)
                    m[i - x0] = 1;
            x = e;
        }
    }
}

// The same for vertical runs: `mask` covers rows [y0, y0 + mask.rows) of columns `cols`.
void markColumnRuns(const cv::Mat &grey, int minRun, cv::Range cols, int y0, cv::Mat &mask)
{
    // One run start per column, kept while walking down the rows.
    std::vector<int> start(size_t(cols.size()), -1);
    auto close = [&](int x, int end) {
        const int s = start[size_t(x - cols.start)];
        start[size_t(x - cols.start)] = -1;
        if (end - s < minRun)
            return;
        for (int y = std::max(s, y0); y < std::min(end, y0 + mask.rows); ++y)
            mask.at<uchar>(y - y0, x - cols.start) = 1;
    };
    for (int y = 0; y < grey.rows; ++y) {
        const uchar *row = grey.ptr<uchar>(y);
        for (int x = cols.start; x < cols.end; ++x) {
            if (row[x] < kInk) {
                if (start[size_t(x - cols.start)] < 0)
                    start[size_t(x - cols.start)] = y;
            } else if (start[size_t(x - cols.start)] >= 0) {
                close(x, y);
            }
        }
    }
    for (int x = cols.start; x < cols.end; ++x)
        if (start[size_t(x - cols.start)] >= 0)
            close(x, grey.rows);
}

// The pixels of a whole grey map on straight horizontal or vertical runs of at least `minRun`.
cv::Mat longRuns(const cv::Mat &grey, int minRun)
{
    cv::Mat mask(grey.size(), CV_8U, cv::Scalar(0));
    cv::parallel_for_(cv::Range(0, (grey.rows + 63) / 64), [&](const cv::Range &r) {
        for (int b = r.start; b < r.end; ++b) {
            const cv::Range rows(b * 64, std::min(grey.rows, b * 64 + 64));
            cv::Mat part = mask.rowRange(rows);
            markRowRuns(grey, minRun, rows, 0, part);
        }
    });
    cv::Mat down(grey.size(), CV_8U, cv::Scalar(0));
    cv::parallel_for_(cv::Range(0, (grey.cols + 255) / 256), [&](const cv::Range &r) {
        for (int b = r.start; b < r.end; ++b) {
            const cv::Range cols(b * 256, std::min(grey.cols, b * 256 + 256));
            cv::Mat part = down.colRange(cols);
            markColumnRuns(grey, minRun, cols, 0, part);
        }
    });
    return mask | down;
}

// The pixels of `r` on straight horizontal or vertical ink runs of at least `minRun` pixels:
// walls and grid lines passing by. Runs are measured beyond `r` by `minRun` along their own
// direction, so a wall that only clips a corner of `r` is still seen whole.
cv::Mat passingLines(const GreyTiles &tiles, const QRect &r, int minRun)
{
    cv::Mat mask(r.height(), r.width(), CV_8U, cv::Scalar(0));
    const cv::Mat across = tiles.grey(r.adjusted(-minRun, 0, minRun, 0));
    markRowRuns(across, minRun, cv::Range(0, across.rows), minRun, mask);
    const cv::Mat down = tiles.grey(r.adjusted(0, -minRun, 0, minRun));
    cv::Mat vertical(r.height(), r.width(), CV_8U, cv::Scalar(0));
    markColumnRuns(down, minRun, cv::Range(0, down.cols), minRun, vertical);
    return mask | vertical;
}

// A piece of the plan at full resolution as the comparison sees it: its grey with passing lines
// whitened, those lines' mask, and the ink of each pixel as is and spread by a pixel.
struct Patch {
    cv::Mat grey;    // CV_8U
    cv::Mat mask;    // CV_8U, 1 on passing lines
    cv::Mat ink;     // CV_32F, 0 paper to 1 a full stroke
    cv::Mat inkNear; // CV_32F, the darkest ink within a pixel
    cv::Mat open;    // CV_32F, 0 on passing lines, else 1

    // Works out inkNear and open from ink and mask.
    void finish()
    {
        cv::dilate(ink, inkNear, cv::Mat());
        mask.convertTo(open, CV_32F, -1.0, 1.0);
    }
    void turn(int rotation, bool mirrored)
    {
        for (cv::Mat *m : {&grey, &mask, &ink, &inkNear, &open})
            Similar::turn(*m, rotation, mirrored);
    }
};

// The paper of a piece of plan is its median grey: most of a box around a symbol is paper.
int medianOf(const cv::Mat &grey)
{
    int hist[256] = {};
    for (int y = 0; y < grey.rows; ++y) {
        const uchar *g = grey.ptr<uchar>(y);
        for (int x = 0; x < grey.cols; ++x)
            ++hist[g[x]];
    }
    for (int v = 0, n = 0; v < 256; ++v) {
        n += hist[v];
        if (2 * qint64(n) >= qint64(grey.total()))
            return v;
    }
    return 255;
}

// `lines`: whether passing lines may cross `r` (false when the coarse level saw none there).
Patch patchOf(const GreyTiles &tiles, const QRect &r, int minRun, bool lines = true)
{
    Patch p;
    p.grey = tiles.grey(r);
    if (lines) {
        p.mask = passingLines(tiles, r, minRun);
        p.grey.setTo(255, p.mask);
    } else {
        p.mask = cv::Mat(r.height(), r.width(), CV_8U, cv::Scalar(0));
    }
    p.ink = inkOf(p.grey, inkTable(medianOf(p.grey)));
    p.finish();
    return p;
}

// A rectangle of a pyramid level; what lies outside is paper.
cv::Mat paddedPart(const cv::Mat &level, const cv::Rect &r)
{
    const cv::Rect inside = r & cv::Rect(0, 0, level.cols, level.rows);
    if (inside == r)
        return level(r).clone();
    cv::Mat out(r.size(), CV_8U, cv::Scalar(255));
    if (inside.area() > 0)
        level(inside).copyTo(out(inside - r.tl()));
    return out;
}

// The same as patchOf for a window of a reduced level (level pixels), its paper given by `table`.
Patch levelPatch(const cv::Mat &level, const cv::Rect &r, int minRun, bool lines, const cv::Mat &table)
{
    Patch p;
    p.grey = paddedPart(level, r);
    p.mask = cv::Mat(r.size(), CV_8U, cv::Scalar(0));
    if (lines) {
        const cv::Mat across = paddedPart(level, cv::Rect(r.x - minRun, r.y, r.width + 2 * minRun, r.height));
        markRowRuns(across, minRun, cv::Range(0, across.rows), minRun, p.mask);
        const cv::Mat down = paddedPart(level, cv::Rect(r.x, r.y - minRun, r.width, r.height + 2 * minRun));
        cv::Mat vertical(r.size(), CV_8U, cv::Scalar(0));
        markColumnRuns(down, minRun, cv::Range(0, down.cols), minRun, vertical);
        p.mask |= vertical;
        p.grey.setTo(255, p.mask);
    }
    p.ink = inkOf(p.grey, table);
    p.finish();
    return p;
}

// How a template sits on a piece of plan at one spot: the share of the template's ink that finds
// ink within a pixel on the plan, and the share of the plan's ink there that the template
// explains within a pixel. Passing lines on either side are left out of both: what they cover
// cannot be seen, and they are no part of the symbol.
struct Fit {
    double found = 0, explained = 0;
    double exact = 0; // the share of the template's ink on ink at the very same pixel

    // Spots that the spread ink scores alike are told apart by how exactly the ink meets.
    double rank() const;
};

double scoreOf(double found, double explained)
{
    return std::clamp(1 - kMissingWeight * (1 - found) - kExtraWeight * (1 - explained), 0.0, 1.0);
}

double Fit::rank() const
{
    return scoreOf(found, explained) + kExactWeight * exact;
}

// The lesser of two, without a branch, so that the loop below runs on vectors.
inline float lesser(float a, float b)
{
    return 0.5f * (a + b - std::fabs(a - b));
}

Fit fitAt(const Patch &t, const Patch &w, cv::Point at)
{
    double found = 0, inkT = 0, explained = 0, inkW = 0, exact = 0;
    for (int y = 0; y < t.grey.rows; ++y) {
        const float *ot = t.open.ptr<float>(y), *ow = w.open.ptr<float>(y + at.y) + at.x;
        const float *kt = t.ink.ptr<float>(y), *nt = t.inkNear.ptr<float>(y);
        const float *kw = w.ink.ptr<float>(y + at.y) + at.x, *nw = w.inkNear.ptr<float>(y + at.y) + at.x;
        // Rows are short: float sums are exact enough and let the loop run on vectors.
        float rowT = 0, rowFound = 0, rowExact = 0, rowW = 0, rowExplained = 0;
        const int n = t.grey.cols;
#pragma omp simd reduction(+ : rowT, rowFound, rowExact, rowW, rowExplained)
        for (int x = 0; x < n; ++x) {
            const float open = ot[x] * ow[x];
            rowT += kt[x] * open;
            rowFound += lesser(kt[x], nw[x]) * open;
            rowExact += lesser(kt[x], kw[x]) * open;
            rowW += kw[x] * open;
            rowExplained += lesser(kw[x], nt[x]) * open;
        }
        inkT += rowT;
        found += rowFound;
        exact += rowExact;
        inkW += rowW;
        explained += rowExplained;
    }
    Fit f;
    f.found = inkT > 0 ? found / inkT : 0;
    f.explained = inkW > 0 ? explained / inkW : 0;
    f.exact = inkT > 0 ? exact / inkT : 0;
    return f;
}

// How alike two turned copies of the template are: the score of the one on the other, the
// best over shifts of up to two pixels (a box is seldom centred on its symbol to the pixel), the
// lower of both ways round. Copies this alike (a round symbol) are searched once.
double sameness(const Patch &a, const Patch &b)
{
    constexpr int kShift = 2;
    auto oneWay = [](const Patch &t, const Patch &o) {
        const int padX = kShift + std::max(0, t.grey.cols - o.grey.cols);
        const int padY = kShift + std::max(0, t.grey.rows - o.grey.rows);
        Patch w;
        cv::copyMakeBorder(o.grey, w.grey, padY, padY, padX, padX, cv::BORDER_CONSTANT, cv::Scalar(255));
        cv::copyMakeBorder(o.mask, w.mask, padY, padY, padX, padX, cv::BORDER_CONSTANT, cv::Scalar(0));
        cv::copyMakeBorder(o.ink, w.ink, padY, padY, padX, padX, cv::BORDER_CONSTANT, cv::Scalar(0));
        cv::copyMakeBorder(o.inkNear, w.inkNear, padY, padY, padX, padX, cv::BORDER_CONSTANT, cv::Scalar(0));
        cv::copyMakeBorder(o.open, w.open, padY, padY, padX, padX, cv::BORDER_CONSTANT, cv::Scalar(1));
        double best = 0;
        for (int y = 0; y + t.grey.rows <= w.grey.rows; ++y)
            for (int x = 0; x + t.grey.cols <= w.grey.cols; ++x) {
                const Fit f = fitAt(t, w, cv::Point(x, y));
                best = std::max(best, scoreOf(f.found, f.explained));
            }
        return best;
    };
    return std::min(oneWay(a, b), oneWay(b, a));
}

// The score of every spot of a template of ink `t` (spread: `tNear`, total `tSum`) over a map of
// ink `ink` (spread: `near`), by correlation: found = sum(t x near) / sum(t), explained =
// sum(ink x tNear) / sum(ink) over the template's window. Spots that cannot reach `threshold`
// even with all their ink explained get -1.
cv::Mat scoreMap(const cv::Mat &ink, const cv::Mat &near, const cv::Mat &t, const cv::Mat &tNear, double tSum,
                 float threshold)
{
    cv::Mat found, integral;
    cv::matchTemplate(near, t, found, cv::TM_CCORR);
    cv::integral(ink, integral, CV_64F);
    // The found share a spot needs for the threshold at best.
    const double foundNeeded = tSum * (1 - (1 - threshold) / kMissingWeight);
    std::vector<cv::Point> open;
    for (int y = 0; y < found.rows; ++y) {
        const float *f = found.ptr<float>(y);
        for (int x = 0; x < found.cols; ++x)
            if (f[x] >= foundNeeded)
                open.emplace_back(x, y);
    }
    // Where few spots are left, their explained share is summed for them alone; else one more
    // correlation over the whole map is cheaper.
    cv::Mat explained;
    const bool correlate = open.size() * size_t(t.total()) > found.total() * 64;
    if (correlate)
        cv::matchTemplate(ink, tNear, explained, cv::TM_CCORR);
    cv::Mat score(found.size(), CV_32F, cv::Scalar(-1));
    for (const cv::Point &p : open) {
        double e;
        if (correlate) {
            e = explained.at<float>(p);
        } else {
            float sum = 0;
            for (int y = 0; y < t.rows; ++y) {
                const float *k = ink.ptr<float>(p.y + y) + p.x, *n = tNear.ptr<float>(y);
                float row = 0;
#pragma omp simd reduction(+ : row)
                for (int x = 0; x < t.cols; ++x)
                    row += k[x] * n[x];
                sum += row;
            }
            e = sum;
        }
        const double *i0 = integral.ptr<double>(p.y), *i1 = integral.ptr<double>(p.y + t.rows);
        const double inkSum = i1[p.x + t.cols] - i1[p.x] - i0[p.x + t.cols] + i0[p.x];
        const double fr = std::min(1.0, double(found.at<float>(p)) / tSum);
        const double ex = inkSum > 1e-3 ? std::min(1.0, e / inkSum) : 0.0;
        score.at<float>(p) = float(1 - kMissingWeight * (1 - fr) - kExtraWeight * (1 - ex));
    }
    return score;
}

struct Variant {
    int rotation = 0;
    bool mirrored = false;
    std::vector<Patch> level;   // [l]: the template at pyramid level l, up to the coarse one
    cv::Mat coarse, coarseNear; // ink at the coarse level for the correlation, as is and spread
    double coarseSum = 0;
};

struct Candidate {
    int variant;
    cv::Point at; // top-left, coarse pixels of the image
    float score;
};

// Local maxima of a score map at or above `threshold`.
void peaks(const cv::Mat &map, float threshold, int variant, cv::Point offset, std::vector<Candidate> &out)
{
    cv::Mat dil;
    cv::dilate(map, dil, cv::Mat());
    for (int y = 0; y < map.rows; ++y) {
        const float *m = map.ptr<float>(y), *d = dil.ptr<float>(y);
        for (int x = 0; x < map.cols; ++x)
            if (m[x] >= threshold && m[x] >= d[x])
                out.push_back({variant, cv::Point(x, y) + offset, m[x]});
    }
}

// Per variant, the best coarse peak within `radius` coarse pixels stands for its neighbours.
std::vector<Candidate> strongest(std::vector<Candidate> all, int radius)
{
    std::sort(all.begin(), all.end(), [](const Candidate &a, const Candidate &b) {
        if (a.score != b.score)
            return a.score > b.score;
        return std::make_tuple(a.variant, a.at.y, a.at.x) < std::make_tuple(b.variant, b.at.y, b.at.x);
    });
    QHash<quint64, QList<int>> grid;
    auto key = [](int v, int cx, int cy) {
        return (quint64(quint8(v)) << 48) | (quint64(quint16(cx)) << 24) | quint64(quint16(cy));
    };
    auto cell = [radius](int c) { return c >= 0 ? c / radius : -((-c + radius - 1) / radius); };
    std::vector<Candidate> kept;
    for (const Candidate &c : all) {
        const int cx = cell(c.at.x), cy = cell(c.at.y);
        bool near = false;
        for (int dy = -1; dy <= 1 && !near; ++dy)
            for (int dx = -1; dx <= 1 && !near; ++dx)
                for (int k : grid.value(key(c.variant, cx + dx, cy + dy))) {
                    const cv::Point d = kept[size_t(k)].at - c.at;
                    if (d.x * d.x + d.y * d.y <= radius * radius) {
                        near = true;
                        break;
                    }
                }
        if (near)
            continue;
        grid[key(c.variant, cx, cy)].append(int(kept.size()));
        kept.push_back(c);
    }
    return kept;
}

// Best first, a match is dropped when its centre lies within `radius` of one already kept.
QList<Match> oneEach(std::vector<Match> all, double radius)
{
    std::sort(all.begin(), all.end(), [](const Match &a, const Match &b) {
        if (a.score != b.score)
            return a.score > b.score;
        return std::make_pair(a.box.y(), a.box.x()) < std::make_pair(b.box.y(), b.box.x());
    });
    const double cell = std::max(1.0, radius);
    QHash<quint64, QList<int>> grid;
    auto key = [](qint64 cx, qint64 cy) { return (quint64(quint32(cx)) << 32) | quint32(cy); };
    QList<Match> kept;
    for (const Match &m : all) {
        const QPointF c = m.centre();
        const qint64 cx = qint64(std::floor(c.x() / cell)), cy = qint64(std::floor(c.y() / cell));
        bool near = false;
        for (qint64 dy = -1; dy <= 1 && !near; ++dy)
            for (qint64 dx = -1; dx <= 1 && !near; ++dx)
                for (int k : grid.value(key(cx + dx, cy + dy))) {
                    const QPointF o = kept[k].centre();
                    if (std::hypot(o.x() - c.x(), o.y() - c.y()) < radius) {
                        near = true;
                        break;
                    }
                }
        if (near)
            continue;
        grid[key(cx, cy)].append(int(kept.size()));
        kept.append(m);
    }
    return kept;
}

} // namespace

Result find(const Pyramid &pyramid, const QRect &boxIn, const Options &options, Progress *progress)
{
    Result result;
    const Pyramid::Private &pd = pyramid.impl();
    const QImage &image = pd.image;
    const QRect box = boxIn.normalized() & image.rect();
    if (box.width() < kMinBoxSide || box.height() < kMinBoxSide) {
        result.error = kBoxTooSmall;
        return result;
    }
    if (box.width() > kMaxBoxSide || box.height() > kMaxBoxSide) {
        result.error = kBoxTooLarge;
        return result;
    }
    const int minRun = int(std::ceil(std::max(box.width(), box.height()) * kLongRun));
    const Patch templ = patchOf(pd.full, box, minRun);
    if (cv::sum(templ.ink)[0] < kMinInk) {
        result.error = kBoxEmpty;
        return result;
    }

    // The coarse level: the deepest at which the template keeps enough pixels.
    int L = 0;
    while (L + 1 < int(pd.level.size()) && (std::min(box.width(), box.height()) >> (L + 1)) >= kMinCoarseSide)
        ++L;
    const int scale = 1 << L;
    const cv::Mat coarseTable = inkTable(pd.paper[size_t(L)]);

    // The turned (and mirrored) templates, each distinct one once.
    std::vector<Variant> variants;
    for (bool mirrored : {false, true}) {
        if (mirrored && !options.mirrored)
            break;
        for (int rotation : {0, 90, 180, 270}) {
            Variant v;
            v.rotation = rotation;
            v.mirrored = mirrored;
            Patch full = templ;
            full.turn(rotation, mirrored);
            if (std::any_of(variants.begin(), variants.end(),
                            [&](const Variant &o) { return sameness(o.level[0], full) >= kSameVariant; }))
                continue;
            v.level.push_back(std::move(full));
            for (int l = 1; l <= L; ++l) {
                const Patch &above = v.level.back();
                Patch p;
                p.grey = darkestHalf(above.grey, true);
                p.mask = anyHalf(above.mask);
                p.ink = inkOf(p.grey, inkTable(pd.paper[size_t(l)]));
                p.finish();
                v.level.push_back(std::move(p));
            }
            v.coarse = inkOf(v.level[size_t(L)].grey, coarseTable);
            cv::dilate(v.coarse, v.coarseNear, cv::Mat());
            v.coarseNear = cv::max(v.coarse, v.coarseNear * kCoarseNear);
            v.coarseSum = cv::sum(v.coarse)[0];
            if (v.coarseSum > 0)
                variants.push_back(std::move(v));
        }
    }

    // Where to look: matches whose centre lies in the area; their boxes reach beyond it.
    const QRect area = options.area.isNull() ? image.rect() : (options.area.normalized() & image.rect());
    if (area.isEmpty() || variants.empty())
        return result;
    // Walls are told by their length, measured over minRun beyond that.
    const int reach = std::max(box.width(), box.height());
    const int margin0 = reach + minRun;
    const QRect region0 = area.adjusted(-margin0, -margin0, margin0, margin0) & image.rect();

    // The coarse ink of the region. Beyond the sheet's edges lies paper, so that a symbol at the
    // edge is found although its box sticks out.
    cv::Rect regionL;
    cv::Mat inner;
    if (L == 0) {
        inner = pd.full.grey(region0);
        regionL = cv::Rect(region0.x(), region0.y(), region0.width(), region0.height());
    } else {
        const cv::Mat &level = pd.level[size_t(L)];
        regionL = cv::Rect(cv::Point(region0.left() / scale, region0.top() / scale),
                           cv::Point(std::min(level.cols, region0.right() / scale + 1),
                                     std::min(level.rows, region0.bottom() / scale + 1)));
        inner = level(regionL);
    }
    const int pad = (reach / scale + 1) / 2;
    const int padLeft = region0.left() == 0 ? pad : 0, padTop = region0.top() == 0 ? pad : 0;
    const int padRight = region0.right() == image.width() - 1 ? pad : 0;
    const int padBottom = region0.bottom() == image.height() - 1 ? pad : 0;
    cv::Mat searched;
    cv::copyMakeBorder(inner, searched, padTop, padBottom, padLeft, padRight, cv::BORDER_CONSTANT, cv::Scalar(255));
    const cv::Point origin(regionL.x - padLeft, regionL.y - padTop); // coarse pixels
    // Walls and grid lines passing by are left out here too: no ink of their own, and where
    // they run the symbol's ink may be under them.
    // A run of minRun at full resolution spans at least minRun / scale blocks here.
    const cv::Mat lines = longRuns(searched, std::max(2, minRun / scale));
    cv::Mat ink = inkOf(searched, coarseTable);
    ink.setTo(0.0f, lines);
    cv::Mat near;
    cv::dilate(ink, near, cv::Mat());
    near = cv::max(ink, near * kCoarseNear);
    near.setTo(1.0f, lines);

    // Coarse search: every variant over bands of the coarse level.
    struct Job {
        int variant;
        int row0, rows; // result rows
    };
    std::vector<Job> jobs;
    for (int v = 0; v < int(variants.size()); ++v) {
        const int resultRows = ink.rows - variants[size_t(v)].coarse.rows + 1;
        const int resultCols = ink.cols - variants[size_t(v)].coarse.cols + 1;
        if (resultRows <= 0 || resultCols <= 0)
            continue;
        for (int r = 0; r < resultRows; r += kBandRows)
            jobs.push_back({v, r, std::min(kBandRows, resultRows - r)});
    }
    const float coarseThreshold = float(options.floor - kCoarseSlack);
    std::vector<std::vector<Candidate>> found(jobs.size());
    if (progress)
        progress->beginStage(0, 250, int(jobs.size()));
    cv::parallel_for_(cv::Range(0, int(jobs.size())), [&](const cv::Range &range) {
        for (int j = range.start; j < range.end; ++j) {
            if (cancelled(progress))
                return;
            const Job &job = jobs[size_t(j)];
            const Variant &v = variants[size_t(job.variant)];
            const cv::Rect band(0, job.row0, ink.cols, job.rows + v.coarse.rows - 1);
            const cv::Mat map = scoreMap(ink(band), near(band), v.coarse, v.coarseNear, v.coarseSum, coarseThreshold);
            peaks(map, coarseThreshold, job.variant, origin + cv::Point(0, job.row0), found[size_t(j)]);
            step(progress);
        }
    });
    if (cancelled(progress)) {
        result.cancelled = true;
        return result;
    }
    std::vector<Candidate> candidates;
    for (auto &f : found)
        candidates.insert(candidates.end(), f.begin(), f.end());
    candidates = strongest(std::move(candidates), std::max(1, std::min(box.width(), box.height()) / scale / 3));
    result.candidates = int(candidates.size());
    result.level = L;
    result.variants = int(variants.size());

    // Each candidate followed down the pyramid to full resolution: at each level the best spot
    // next to where the level above put it, dropped as soon as it scores too low.
    std::vector<cv::Mat> levelTables(size_t(L) + 1);
    for (int l = 1; l <= L; ++l)
        levelTables[size_t(l)] = inkTable(pd.paper[size_t(l)]);
    std::vector<Match> refined(candidates.size());
    std::vector<char> ok(candidates.size(), 0);
    constexpr int kChunk = 16;
    const int chunks = int((candidates.size() + kChunk - 1) / kChunk);
    if (progress)
        progress->beginStage(250, 990, chunks);
    cv::parallel_for_(cv::Range(0, chunks), [&](const cv::Range &range) {
        for (int chunk = range.start; chunk < range.end; ++chunk) {
            if (cancelled(progress))
                return;
            for (size_t i = size_t(chunk) * kChunk; i < std::min(candidates.size(), size_t(chunk + 1) * kChunk); ++i) {
                const Candidate &c = candidates[i];
                const Variant &v = variants[size_t(c.variant)];
                // Passing lines only where the coarse level saw some.
                const cv::Size tL = v.level[size_t(L)].grey.size();
                const cv::Rect around = cv::Rect(c.at - origin - cv::Point(2, 2), tL + cv::Size(4, 4)) &
                                        cv::Rect(0, 0, lines.cols, lines.rows);
                const bool crossed = around.area() > 0 && cv::countNonZero(lines(around)) > 0;
                cv::Point at = c.at;
                double score = 0;
                bool kept = true;
                for (int l = L == 0 ? 0 : L - 1; l >= 0 && kept; --l) {
                    const int spread = L > 0 && l == L - 1 ? kFirstReach : l == 0 ? 2 : 1;
                    if (L > 0)
                        at *= 2;
                    const Patch &t = v.level[size_t(l)];
                    // One pixel more all round, so that the spread ink at the edge is right.
                    const cv::Rect win(at - cv::Point(spread + 1, spread + 1),
                                       t.grey.size() + cv::Size(2 * spread + 2, 2 * spread + 2));
                    const Patch w = l == 0
                                        ? patchOf(pd.full, QRect(win.x, win.y, win.width, win.height), minRun, crossed)
                                        : levelPatch(pd.level[size_t(l)], win, std::max(2, minRun >> l), crossed,
                                                     levelTables[size_t(l)]);
                    // Uphill from where the level above points, never beyond the spread.
                    const int side = 2 * spread + 1;
                    std::vector<double> rankAt(size_t(side * side), -1e9);
                    auto rankOf = [&](cv::Point d) {
                        double &r = rankAt[size_t((d.y + spread) * side + d.x + spread)];
                        if (r == -1e9) {
                            const Fit f = fitAt(t, w, cv::Point(spread + 1, spread + 1) + d);
                            r = f.rank();
                        }
                        return r;
                    };
                    cv::Point d(0, 0);
                    for (bool moved = true; moved;) {
                        moved = false;
                        cv::Point next = d;
                        for (int dy = -1; dy <= 1; ++dy)
                            for (int dx = -1; dx <= 1; ++dx) {
                                const cv::Point q = d + cv::Point(dx, dy);
                                if (std::abs(q.x) > spread || std::abs(q.y) > spread)
                                    continue;
                                if (rankOf(q) > rankOf(next))
                                    next = q;
                            }
                        moved = next != d;
                        d = next;
                    }
                    const Fit f = fitAt(t, w, cv::Point(spread + 1, spread + 1) + d);
                    at += d;
                    score = scoreOf(f.found, f.explained);
                    kept = score >= options.floor - (l > 0 ? kLevelSlack : 0.0);
                }
                if (!kept)
                    continue;
                const cv::Size t0 = v.level[0].grey.size();
                Match m;
                m.box = QRect(at.x, at.y, t0.width, t0.height);
                m.score = score;
                m.rotation = v.rotation;
                m.mirrored = v.mirrored;
                refined[i] = m;
                ok[i] = 1;
            }
            step(progress);
        }
    });
    if (cancelled(progress)) {
        result.cancelled = true;
        return result;
    }
    std::vector<Match> all;
    for (size_t i = 0; i < refined.size(); ++i)
        if (ok[i] && area.contains(refined[i].centre().toPoint()))
            all.push_back(refined[i]);
    result.matches = oneEach(std::move(all), std::min(box.width(), box.height()) * kSameSymbol);
    if (progress)
        progress->finish();
    return result;
}

bool markerOn(const QRectF &marker, const QRect &box)
{
    const QRectF b(box);
    return b.contains(marker.topLeft()) || b.contains(marker.center());
}

QList<Match> proposals(const QList<Match> &matches, double threshold, const QList<QRectF> &countedMarkers)
{
    QList<Match> out;
    for (const Match &m : matches) {
        if (m.score < threshold)
            continue;
        if (std::any_of(countedMarkers.begin(), countedMarkers.end(),
                        [&](const QRectF &marker) { return markerOn(marker, m.box); }))
            continue;
        out.append(m);
    }
    return out;
}

} // namespace Similar
