#pragma once

#include "Decimal.h"

#include <QDialog>
#include <QString>
#include <QVariant>
#include <memory>

class CatalogueItemPicker;
class DbLookupCombo;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class TDataModuleData;
class TDataModuleDefaults;
class TVexaCurrEdit;

// "New Database Part": a part the estimator needs while measuring, created in the catalogue and
// made at once the take-off's current item, its cost and unit as typed here. Works on the
// take-off window's catalogue lists; the mark-up group lists are its own.
class TfrmItemsNew : public QDialog
{
    Q_OBJECT
public:
    TfrmItemsNew(TDataModuleData &data, CatalogueItemPicker &picker, QWidget *parent = nullptr);
    ~TfrmItemsNew() override;

    static const QStringList kMeasures;
    static constexpr int kSpecials = 9000;

    // The commands, callable directly.
    void Insert();
    void SearchAddRange();
    void SearchAddSupplier();
    void SearchAddMaterialMarkup();
    void SearchAddLabourMarkup();
    // Leaving the Code field.
    void edCodeExit();

    // Range and Sub Range: the group (nothing for none) and its sub-range.
    void setRange(const QVariant &code, const QVariant &subCode = QVariant());

    // The part stored by the last Insert ("SP" + n), empty when none was.
    const QString &insertedUN() const { return FInsertedUN; }

    void done(int result) override;

    QLineEdit *edCode = nullptr;
    QLineEdit *edDescription = nullptr;
    DbLookupCombo *dbluRange = nullptr;
    DbLookupCombo *dbluSubRange = nullptr;
    DbLookupCombo *dbluSupplier = nullptr;
    QComboBox *cbMeasure = nullptr;
    QComboBox *cbFix = nullptr;
    TVexaCurrEdit *edCost = nullptr;
    TVexaCurrEdit *edTime = nullptr;
    DbLookupCombo *dbluMarkup = nullptr;
    DbLookupCombo *dbluLabourMarkup = nullptr;
    QRadioButton *rbMaterialAndLabour = nullptr;
    QRadioButton *rbMaterialOnly = nullptr;
    QRadioButton *rbLabourOnly = nullptr;
    QToolButton *btnSearchRange = nullptr;
    QToolButton *btnSearchSupplier = nullptr;
    QToolButton *btnSearchMaterialMarkup = nullptr;
    QToolButton *btnSearchLabourMarkup = nullptr;
    QPushButton *btnInsert = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnHelp = nullptr;
    QToolButton *btnVideo = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    void FormCreate();
    // The take-off's group list on the chosen group, and its sub-ranges with it.
    void positionRange();
    void reopenSuppliers();
    QString itemType() const;
    bool insertPart();
    void takeOver();

    TDataModuleData &FData;
    CatalogueItemPicker &FPicker;
    std::unique_ptr<TDataModuleDefaults> FdmDefaults;
    QString FInsertedUN;
    QString FCode;
    QString FDescription;
    int FManufacturer = kSpecials;
    Decimal FCost;
    Decimal FHours;
    bool FCodeMessage = false;
};
