#pragma once

#include "Decimal.h"

#include <QDialog>
#include <memory>

class Dataset;
class DbGrid;
class QLineEdit;
class QPushButton;
class RecordNavigator;
class TDataModuleDefaults;
class TVexaCurrEdit;

// A mark-up group picker: the groups in a grid with a navigator, the current (or new) group's
// fields beneath it, and "Insert", which hands the chosen group to the window that asked.
// New groups are added here; their ID comes from the database.
class TfrmMarkupGroup : public QDialog
{
    Q_OBJECT
public:
    enum class Kind { Labour, Material };

    explicit TfrmMarkupGroup(Kind kind, QWidget *parent = nullptr);
    ~TfrmMarkupGroup() override;

    Kind kind() const { return FKind; }
    TDataModuleDefaults &dmDefaults() const { return *FdmDefaults; }
    Dataset &groups() const;

    // The chosen group, after closing with OK.
    int ID = 0;
    QString Description;
    Decimal Markup;
    Decimal Rate; // labour only

    static const QString kDescriptionRequired;

    // "Insert" (also a double click on the grid): the current group is chosen.
    void Insert();

    void done(int result) override;

    DbGrid *grid = nullptr;
    RecordNavigator *navigator = nullptr;
    QLineEdit *edDescription = nullptr;
    TVexaCurrEdit *edMarkup = nullptr;
    TVexaCurrEdit *edRate = nullptr; // labour only
    QPushButton *btnInsert = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnHelp = nullptr;

private:
    void buildWindow();
    void showRow();
    void markNewGroup();
    void typed(const QString &field, const QVariant &value);
    int generatedId(const QString &description);

    Kind FKind;
    std::unique_ptr<TDataModuleDefaults> FdmDefaults;
    bool FShowing = false;
};

// "Labour Rate and Markup Groups".
class TfrmLabourMarkup : public TfrmMarkupGroup
{
public:
    explicit TfrmLabourMarkup(QWidget *parent = nullptr) : TfrmMarkupGroup(Kind::Labour, parent) {}
};

// "Material Markup Groups".
class TfrmMaterialMarkup : public TfrmMarkupGroup
{
public:
    explicit TfrmMaterialMarkup(QWidget *parent = nullptr) : TfrmMarkupGroup(Kind::Material, parent) {}
};

// Registers both dialogs as the catalogue's mark-up pickers.
void RegisterMarkupPickers();
