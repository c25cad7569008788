#pragma once

#include "TdmDiscount.h"

#include <QDialog>
#include <QRect>
#include <QUrl>
#include <functional>
#include <memory>

class DbGrid;
class DbLookupCombo;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

// "Discount Administrator": the manufacturers with their Selected and band flags, the values
// list of their ranges and bands with the discounts to type, the update options, the sweep
// "Update Database" (supervisors only) and the exchange of the list with a spreadsheet.
class TfrmDiscount : public QDialog
{
    Q_OBJECT
public:
    // `programIni` holds the window's rectangle; `progDir` the Help folder with the video.
    explicit TfrmDiscount(const QString &programIni, const QString &progDir, QWidget *parent = nullptr);
    ~TfrmDiscount() override;

    TdmDiscount &dm() const { return *FdmDiscount; }

    // The options as the controls hold them.
    TDiscountOptions options() const;

    void done(int result) override;

    // The commands, callable directly.
    void UpdateSelectedValues();
    void UpdateDatabase();
    void ExportSelectedValues();
    void ImportDiscounts();
    void PlayVideo();

    // Hands a video file to the desktop; false when it could not be opened.
    std::function<bool(const QUrl &url)> urlOpener;

    static QString videoFile(const QString &progDir, const QString &extension);
    static const QString kVideoFailedText;

    DbGrid *grdMan = nullptr;
    DbGrid *grdValues = nullptr;
    QPushButton *btnUpdateSelected = nullptr;
    DbLookupCombo *dbluSupplier = nullptr;
    QSpinBox *seSupplierLevel = nullptr;
    DbLookupCombo *dbluMatType = nullptr;
    DbLookupCombo *dbluLabType = nullptr;
    QLineEdit *edFix = nullptr;
    QCheckBox *cbFavourites = nullptr;
    QCheckBox *cbUpdateMan = nullptr;
    QCheckBox *cbApplyDefault = nullptr;
    QPushButton *btnUpdateDatabase = nullptr;
    QLabel *lblProcessed = nullptr; // the count beside "Records Processed:"
    QCheckBox *cbExportDiscounts = nullptr;
    QPushButton *btnExport = nullptr;
    QPushButton *btnImport = nullptr;
    QToolButton *btnVideo = nullptr;
    QPushButton *btnHelp = nullptr;
    QPushButton *btnClose = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildWindow();
    void FormCreate();
    void saveRect();
    bool onPrimaryScreen() const;
    void fitFrameIntoWorkArea();

    QString FProgramIni;
    QString FProgDir;
    std::unique_ptr<TdmDiscount> FdmDiscount;
    QRect FRect;
    bool FRectApplied = false;
    bool FSaved = false;
    bool FFrameFitted = false;
};
