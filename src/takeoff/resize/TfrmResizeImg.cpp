/*
 * A dialog that loads a picture file and then lets the user shrink or enlarge it to a typed width,
 * with the height following the proportions, or crop it to a dragged rectangle. It holds two
 * images: m_source, the loaded or last cropped picture, and m_result, the outcome of the last
 * resize or crop. m_showResult picks which of the two the ResizeCanvas inside the scroll area
 * draws. The canvas reads the owner's selection corners and flags directly, and it reports a
 * finished drag through selectionMade, which stores the corners that Crop uses. Save Changes
 * appears only after a resize or crop and accepts the dialog. done() then drops the source and
 * keeps m_result.
 */
#include "TfrmResizeImg.h"

#include "AppError.h"
#include "PlanImage.h"
#include "PlanImport.h"
#include "Prompts.h"
#include "ResizeBitmap.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{

// Side in pixels of the red squares drawn centred on each selection corner; the same squares are
// the hit area of the right click that hides them.
constexpr int MarkerSize = 10;

// The rectangle between two corners, both corner pixels included.
QRect between(const QPoint &a, const QPoint &b)
{
    // Normalised so the corners may come in any order; the two-point QRect includes both corners,
    // so a click without movement gives a 1 x 1 rectangle.
    return QRect(QPoint(qMin(a.x(), b.x()), qMin(a.y(), b.y())), QPoint(qMax(a.x(), b.x()), qMax(a.y(), b.y())));
}

// Holds the wait cursor for one scope, so the cursor is restored even when the guarded call
// throws.
struct BusyCursor {
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
};

} // namespace

// Shows the image at full size with the selection markers, and takes the selection clicks.
class ResizeCanvas : public QWidget
{
public:
    // Made without a parent; the scroll area's setWidget takes it over.
    explicit ResizeCanvas(TfrmResizeImg *owner) : QWidget(nullptr), m_owner(owner)
    {
        // paintEvent fills every exposed pixel itself, so Qt does not need to clear the background
        // first.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setObjectName(QStringLiteral("imgView"));
    }

    void setImage(const QImage &img)
    {
        m_image = img;
        // The widget is exactly the image's size, so canvas coordinates are image pixels and the
        // scroll area's bars span the whole picture; a null image leaves a 1 x 1 widget.
        setFixedSize(img.isNull() ? QSize(1, 1) : img.size());
        update();
    }

    QList<QRect> markerRects() const
    {
        if (!m_owner->m_markersVisible)
            return {};
        const QPoint a = m_owner->m_corner1, b = m_owner->m_corner2;
        QList<QRect> out;
        // The two stored corners plus the two that mix their x and y values give the rectangle's
        // four corners.
        for (const QPoint &p : {a, QPoint(b.x(), a.y()), QPoint(a.x(), b.y()), b})
            out << QRect(p.x() - MarkerSize / 2, p.y() - MarkerSize / 2, MarkerSize, MarkerSize);
        return out;
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        // Only the exposed part of the image is drawn, which for a plan larger than the viewport
        // is much less than the whole.
        const QRect r = event->rect();
        p.fillRect(r, Qt::white);
        if (!m_image.isNull())
            p.drawImage(r.topLeft(), m_image, r);
        // The dashed rubber band follows the mouse during a drag; the markers are painted last so
        // they stay on top.
        if (m_dragging) {
            p.setPen(QPen(Qt::red, 1, Qt::DashLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(between(m_press, m_current));
        }
        for (const QRect &m : markerRects())
            p.fillRect(m, Qt::red);
    }

    void mousePressEvent(QMouseEvent *e) override
    {
        const QPoint pos = e->position().toPoint();
        // A right click hides the markers only when it lands on one of them, and it never starts a
        // selection.
        if (e->button() == Qt::RightButton) {
            for (const QRect &m : markerRects())
                if (m.contains(pos)) {
                    m_owner->hideMarkers();
                    return;
                }
            return;
        }
        // Left drags count only after Select was pressed; selectionMade clears m_selecting, so
        // each press of Select allows one rectangle.
        if (e->button() != Qt::LeftButton || !m_owner->m_selecting)
            return;
        m_dragging = true;
        m_press = m_current = pos;
        update();
    }

    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (!m_dragging)
            return;
        m_current = e->position().toPoint();
        update();
    }

    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // A release of any other button during a drag is ignored, so the drag lasts until the left
        // button comes up.
        if (!m_dragging || e->button() != Qt::LeftButton)
            return;
        m_dragging = false;
        // The release point may lie outside the image; Crop clips the rectangle to the picture on
        // show.
        m_owner->selectionMade(m_press, e->position().toPoint());
    }

private:
    TfrmResizeImg *m_owner;
    QImage m_image;
    bool m_dragging = false;
    QPoint m_press;
    QPoint m_current;
};

TfrmResizeImg::TfrmResizeImg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmResizeImg"));
    setWindowTitle(QStringLiteral("Resize Image"));
    // The size it has when a window manager does not maximise it.
    resize(1100, 750);
    setWindowState(Qt::WindowMaximized);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    auto button = [this](const QString &name, const QString &text, const QString &hint = QString()) {
        auto *b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(hint);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        return b;
    };
    btnLoad = button(QStringLiteral("btnLoad"), QStringLiteral("Load"));
    edSetWidth = new QLineEdit(QStringLiteral("0"), this);
    edSetWidth->setObjectName(QStringLiteral("edSetWidth"));
    // Accepts 0 to 1,000,000. Width 0, the starting text, reaches resizedBmp as 0 x 0 and comes
    // back as its size error.
    edSetWidth->setValidator(new QIntValidator(0, 1000000, edSetWidth));
    edSetWidth->setMaximumWidth(90);
    edHeight = new QLineEdit(QStringLiteral("0"), this);
    edHeight->setObjectName(QStringLiteral("edHeight"));
    // Read only, because Resize computes the height from the width and the source's proportions.
    edHeight->setReadOnly(true);
    edHeight->setMaximumWidth(90);
    btnResize = button(QStringLiteral("btnResize"), QStringLiteral("Resize"));
    btnSelect =
        button(QStringLiteral("btnSelect"), QStringLiteral("Select"), QStringLiteral("Select rectangle to crop"));
    btnSelect->setCheckable(true);
    btnCrop = button(QStringLiteral("btnCrop"), QStringLiteral("Crop"), QStringLiteral("Crop selected area"));
    lblSize = new QLabel(QStringLiteral("Mb"), this);
    lblSize->setObjectName(QStringLiteral("lblSize"));
    lblSize->setMinimumWidth(110);
    btnSaveChanges = button(QStringLiteral("btnSaveChanges"), QStringLiteral("Save Changes"));
    // Hidden until a resize or crop produces something to keep.
    btnSaveChanges->hide();
    btnHelp = button(QStringLiteral("btnHelp"), QStringLiteral("Help"));

    auto *bar = new QHBoxLayout;
    bar->addWidget(btnLoad);
    bar->addSpacing(12);
    bar->addWidget(new QLabel(QStringLiteral("Set Width"), this));
    bar->addWidget(edSetWidth);
    bar->addWidget(new QLabel(QStringLiteral("Height"), this));
    bar->addWidget(edHeight);
    bar->addWidget(btnResize);
    bar->addSpacing(12);
    bar->addWidget(btnSelect);
    bar->addWidget(btnCrop);
    bar->addSpacing(12);
    bar->addWidget(lblSize);
    bar->addWidget(btnSaveChanges);
    bar->addStretch(1);
    bar->addWidget(btnHelp);

    m_canvas = new ResizeCanvas(this);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("sbImage"));
    m_scroll->setBackgroundRole(QPalette::Window);
    m_scroll->setWidget(m_canvas);
    m_scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_scroll, 1);

    connect(btnLoad, &QToolButton::clicked, this, &TfrmResizeImg::Load);
    connect(btnResize, &QToolButton::clicked, this, &TfrmResizeImg::Resize);
    connect(btnSelect, &QToolButton::clicked, this, &TfrmResizeImg::startSelect);
    connect(btnCrop, &QToolButton::clicked, this, &TfrmResizeImg::Crop);
    connect(btnSaveChanges, &QToolButton::clicked, this, &TfrmResizeImg::SaveChanges);
    // Help is not shown here; the dialog only emits HelpContext for its owner.
    connect(btnHelp, &QToolButton::clicked, this, [this] { emit helpRequested(HelpContext); });
}

TfrmResizeImg::~TfrmResizeImg() = default;

QImage TfrmResizeImg::displayed() const
{
    // Crop and the canvas both act on whichever image this returns.
    return m_showResult ? m_result : m_source;
}

void TfrmResizeImg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // showEvent runs on every show; the flag makes the automatic load happen only once.
    if (m_autoLoadStarted)
        return;
    m_autoLoadStarted = true;
    // Let the window appear before a large file keeps it busy.
    QTimer::singleShot(500, this, [this] {
        if (!FAutoLoadFile.isEmpty())
            loadFile(FAutoLoadFile);
    });
}

void TfrmResizeImg::done(int r)
{
    // Frees the source's memory on any close; the canvas keeps only the result, or nothing if no
    // resize or crop was made.
    m_source = QImage();
    m_canvas->setImage(m_showResult ? m_result : QImage());
    QDialog::done(r);
}

void TfrmResizeImg::Load()
{
    Prompts::FileDialog dialog;
    dialog.title = QStringLiteral("Open");
    dialog.filter = PlanImport::imageFileFilter();
    // Opens in the auto-load file's folder when there is one.
    if (!FAutoLoadFile.isEmpty())
        dialog.directory = QFileInfo(FAutoLoadFile).absolutePath();
    const std::optional<QString> file = prompts().openFile(dialog);
    if (!file || file->isEmpty())
        return;
    loadFile(*file);
}

void TfrmResizeImg::loadFile(const QString &path)
{
    const QFileInfo info(path);
    // A missing path or a folder returns without a message.
    if (!info.isFile())
        return;
    const QString ext = info.suffix().toLower();
    // The suffix is lower-cased, so "PLAN.PNG" passes; only the name is checked here, and the
    // contents are left to loadImageFile.
    if (ext == QLatin1String("wmf") || ext == QLatin1String("emf")) {
        prompts().error(QStringLiteral("Windows metafiles (WMF, EMF) cannot be loaded on this system. Save the drawing "
                                       "as PNG, JPEG, BMP or GIF and load that file instead."));
        return;
    }
    static const QStringList known = {QStringLiteral("bmp"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                      QStringLiteral("gif"), QStringLiteral("png")};
    if (!known.contains(ext)) {
        prompts().error(QStringLiteral("Unknown picture file extension (.%1)").arg(info.suffix()));
        return;
    }
    QImage loaded;
    try {
        // Scoped inside the try, so the normal cursor is back before any error box opens.
        BusyCursor busy;
        loaded = PlanImage::loadImageFile(path);
    } catch (const AppError &e) {
        prompts().error(e.message());
        return;
    }
    m_source = loaded;
    // A new picture starts over: an earlier result belongs to the previous one.
    m_result = QImage();
    m_showResult = false;
    btnSaveChanges->hide();
    // Corners drawn on the previous picture no longer apply.
    hideMarkers();
    showSize(m_source);
    showImage();
}

void TfrmResizeImg::showSize(const QImage &img)
{
    // The width box starts at the picture's own width, so Resize keeps that width until another is
    // typed.
    edSetWidth->setText(QString::number(img.width()));
    edHeight->setText(QString::number(img.height()));
    lblSize->setText(PlanImage::formatSizeMb(img.size()) + QStringLiteral(" Mb"));
}

void TfrmResizeImg::showImage()
{
    m_canvas->setImage(displayed());
}

void TfrmResizeImg::Resize()
{
    if (m_source.isNull())
        return;
    const int w = edSetWidth->text().toInt();
    // Proportional and truncated, in 64-bit so that height x width cannot overflow: 3000 x 2000
    // set to width 1000 gives 2000 x 1000 / 3000 = 666. A width small enough to give 0 is rejected
    // by resizedBmp.
    const int h = int(qint64(m_source.height()) * w / m_source.width());
    edHeight->setText(QString::number(h));
    QImage resized;
    try {
        BusyCursor busy;
        // Always made from m_source, so repeated resizes never average an earlier result again.
        resized = resizedBmp(m_source, w, h);
    } catch (const AppError &e) {
        prompts().error(QStringLiteral("An Error occurred resizing this image. Entering a smaller size may work.\r\r") +
                        e.message());
        return;
    } catch (const std::bad_alloc &) {
        // An allocation failure that surfaces as std::bad_alloc rather than AppError gets the same
        // text.
        prompts().error(QStringLiteral(
            "An Error occurred resizing this image. Entering a smaller size may work.\r\rOut of memory"));
        return;
    }
    m_result = resized;
    m_showResult = true;
    hideMarkers();
    showImage();
    // The label shows the result's size while the width box keeps the typed width.
    lblSize->setText(PlanImage::formatSizeMb(m_result.size()) + QStringLiteral(" Mb"));
    btnSaveChanges->show();
}

void TfrmResizeImg::startSelect()
{
    m_selecting = true;
    btnSelect->setChecked(true);
    m_canvas->setCursor(Qt::CrossCursor);
}

void TfrmResizeImg::selectionMade(const QPoint &press, const QPoint &release)
{
    // The Select mode and its cross cursor end with the release.
    m_selecting = false;
    btnSelect->setChecked(false);
    m_canvas->unsetCursor();
    setSelection(press, release);
}

void TfrmResizeImg::setSelection(const QPoint &first, const QPoint &second)
{
    m_corner1 = first;
    m_corner2 = second;
    m_markersVisible = true;
    m_canvas->update();
}

void TfrmResizeImg::hideMarkers()
{
    m_markersVisible = false;
    m_canvas->update();
}

void TfrmResizeImg::Crop()
{
    // Needs visible markers; a right click on a marker, a load or a resize clears them.
    if (!m_markersVisible)
        return;
    const QImage shown = displayed();
    // Clipped to the picture on show, so a drag past its edge crops at the edge, and a selection
    // wholly outside it does nothing.
    const QRect area = between(m_corner1, m_corner2).intersected(shown.rect());
    hideMarkers();
    if (area.isEmpty())
        return;
    const QImage cropped = shown.copy(area);
    if (cropped.isNull()) {
        prompts().error(QStringLiteral("Out of memory"));
        return;
    }
    m_result = cropped;
    // The crop also becomes the source, so a following Resize works from the cropped picture and
    // its proportions.
    m_source = cropped;
    m_showResult = true;
    showImage();
    showSize(m_result);
    btnSaveChanges->show();
}

void TfrmResizeImg::SaveChanges()
{
    // accept() goes through done(), which keeps only m_result.
    accept();
}
