#pragma once

#include "Initialise.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;

// "Default Report Layout and Image Options": the overlay picture, the page margins and the extra
// top margin of the title page, with the signature and title image settings kept alongside.
// Filled from [ReportSettings] of the settings file; closed only by the window's close box
// (or Esc), after which the caller reads the controls. With "Save Settings As New Default" the
// values are written back to the settings file as the window closes.
class TfrmReportLayout : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmReportLayout(const QString &programIni, QWidget *parent = nullptr);

    // The largest total of the three margins that still leaves a report room to show.
    static constexpr int kMaxMarginTotal = 140;

    // Help and tutorial hooks of the calling window (help topic; video page name).
    std::function<void(int topic)> showHelp;
    std::function<void(const QString &page)> doShellExecute;
    TEstVideos FEstVideos;

    QCheckBox *cbShowOverlay = nullptr;
    QLineEdit *edOverlayImage = nullptr;
    QPushButton *btnBrowseOverlayImage = nullptr;
    QSpinBox *seOverlayTop = nullptr;
    QSpinBox *seOverlayLeft = nullptr;
    QSpinBox *seOverlayHeight = nullptr;
    QSpinBox *seOverlayWidth = nullptr;
    QCheckBox *cbShowSignature = nullptr;
    QLineEdit *edSignatureImage = nullptr;
    QPushButton *btnBrowseSignature = nullptr;
    QSpinBox *seMarginTop = nullptr;
    QSpinBox *seMarginTitle = nullptr;
    QSpinBox *seMarginBottom = nullptr;
    QRadioButton *rbSaveSession = nullptr;
    QRadioButton *rbSaveDefault = nullptr;
    QPushButton *btnHelp = nullptr;
    QToolButton *btnVideo = nullptr;
    // Never shown; read and saved like the others.
    QCheckBox *cbShowTitleImage = nullptr;
    QLineEdit *edTitleImage = nullptr;
    QPushButton *btnBrowseTitleImage = nullptr;
    QSpinBox *seTitleImageLeft = nullptr;
    QSpinBox *seTitleImageHeight = nullptr;

    // True when the margins let the window close; otherwise says why and focuses the top margin.
    bool FormCloseQuery();
    // Writes the values as the new defaults when asked to.
    void FormClose();

    void btnBrowseOverlayImageClick();
    void btnBrowseSignatureClick();
    void btnBrowseTitleImageClick();
    void btnHelpClick();
    void btnVideoClick();

    // Every way of closing a dialog ends here (close box, Esc).
    void reject() override;
    void accept() override { reject(); }

private:
    void FormCreate();
    void browse(QLineEdit *edit);

    QString m_ini;
};
