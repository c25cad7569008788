#pragma once

#include <QDialog>
#include <QImage>
#include <QPoint>

class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class ResizeCanvas;

// The resize window: loads an image, reduces it by area averaging or crops a selected
// rectangle, and hands the result back to its caller (Save Changes closes it with OK).
//
//     TfrmResizeImg dlg(parent);
//     dlg.FAutoLoadFile = file;
//     dlg.FCreator = "Import";
//     if (dlg.exec() == QDialog::Accepted && !dlg.resultImage().isNull()) use(dlg.resultImage());
class TfrmResizeImg : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmResizeImg(QWidget *parent = nullptr);
    ~TfrmResizeImg() override;

    // Loaded shortly after the window is shown, when set.
    QString FAutoLoadFile;
    // Who opened the window ("Import" for the plan import).
    QString FCreator;

    // The resized or cropped image; null until one of those was done.
    QImage resultImage() const { return m_result; }
    QImage source() const { return m_source; }
    // The image on screen (the result once there is one).
    QImage displayed() const;

    // The commands of the tool bar, callable directly.
    void Load();                        // asks for a file and loads it
    void loadFile(const QString &path); // Load without the file dialog
    void Resize();
    void startSelect(); // the next press and release mark the corners
    void Crop();
    void SaveChanges();

    // The two marked corners in image pixels, and whether the markers are showing.
    void setSelection(const QPoint &first, const QPoint &second);
    bool hasSelection() const { return m_markersVisible; }
    QPoint corner1() const { return m_corner1; }
    QPoint corner2() const { return m_corner2; }
    void hideMarkers();

    QLineEdit *edSetWidth = nullptr;
    QLineEdit *edHeight = nullptr;
    QLabel *lblSize = nullptr;
    QToolButton *btnLoad = nullptr;
    QToolButton *btnResize = nullptr;
    QToolButton *btnSelect = nullptr;
    QToolButton *btnCrop = nullptr;
    QToolButton *btnSaveChanges = nullptr;
    QToolButton *btnHelp = nullptr;

    static constexpr int HelpContext = 815;

signals:
    void helpRequested(int context);

protected:
    void showEvent(QShowEvent *event) override;
    void done(int r) override;

private:
    friend class ResizeCanvas;
    void showImage();
    void showSize(const QImage &img);
    void selectionMade(const QPoint &press, const QPoint &release);

    QImage m_source;
    QImage m_result;
    bool m_showResult = false;
    bool m_selecting = false;
    bool m_markersVisible = false;
    bool m_autoLoadStarted = false;
    QPoint m_corner1;
    QPoint m_corner2;
    QScrollArea *m_scroll = nullptr;
    ResizeCanvas *m_canvas = nullptr;
};
