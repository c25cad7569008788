#pragma once

#include <QDialog>
#include <memory>

class Dataset;
class DbGrid;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TDataModuleDefaults;
class TVexaEditNum;
class TdmPlan;

// "Default Settings": the take-off defaults (the Defaults_Plan row, through a plan data module of
// its own) and the estimate numbering shared with the estimating module (the Defaults row).
// Whatever the user changed is saved when the window closes, however it is closed; the main
// window re-reads the take-off defaults afterwards.
class TfrmDefault : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmDefault(QWidget *parent = nullptr);
    ~TfrmDefault() override;

    // Shows nothing when the rows could not be read (the failure was shown already).
    int exec() override;
    void done(int result) override;

    // Paper family items, in the order of the drop-down.
    static QString paperSizeForItem(int item);
    static int itemForPaperSize(const QString &paperSize);

    TDataModuleDefaults *dmDefaults() const { return FdmDefaults.get(); }
    TdmPlan *dmPlan() const { return FdmPlan.get(); }

    TVexaEditNum *edTolerance = nullptr;
    TVexaEditNum *edSnap = nullptr;
    TVexaEditNum *edMaxImgSize = nullptr;
    QLineEdit *edPdfImgExtractor = nullptr;
    QPushButton *btnPdfImgExtractor = nullptr;
    QComboBox *cbPaperSize = nullptr;
    DbGrid *grdPlanSize = nullptr;
    TVexaEditNum *edDPI = nullptr;
    // The preview of the measure being drawn: [Default] ShowMeasurePreview of the settings INI,
    // this seat's own choice rather than a row every seat shares.
    QCheckBox *cbShowMeasurePreview = nullptr;
    QCheckBox *cbAutoEstimateNo = nullptr;
    QLineEdit *edEstimatePrefix = nullptr;
    TVexaEditNum *edNextEstimateNo = nullptr;
    QPushButton *btnHelp = nullptr;
    QToolButton *btnVideo = nullptr;
    QPushButton *btnOK = nullptr;

    // The commands, callable directly.
    void PaperSizeChange(int item);
    void BrowseExtractor();

private:
    void buildWindow();
    void FormCreate();
    void FormClose();
    void loadFields();
    void writeField(Dataset *row, const char *column, const QVariant &value);
    void writeTakeoffField(const char *column, const QVariant &value);
    void writeDefaultsField(const char *column, const QVariant &value);
    void openSheets(const QString &sheet);

    std::unique_ptr<TDataModuleDefaults> FdmDefaults;
    std::unique_ptr<TdmPlan> FdmPlan;
    bool FShowMeasurePreview = true; // as the settings held it when the window opened
    bool FLoading = false;
    bool FClosed = false;
    bool FCreateFailed = false;
};
