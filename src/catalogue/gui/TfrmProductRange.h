#pragma once

#include <QDialog>
#include <memory>

class DbFieldEdit;
class DbGrid;
class DbLookupCombo;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class RecordNavigator;
class TDataModuleMan;

// "Product Ranges": the manufacturer groups with their sub-ranges, their default supplier and
// their contact details. Opened for maintenance from the main window (with "Insert" hidden) and
// as a picker by the catalogue windows: after "Insert", ID (the group's CODE, above 0) and SubId
// (the sub-range's SUBCODE) are the choice; closed any other way, both stay 0.
class TfrmProductRange : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmProductRange(QWidget *parent = nullptr);
    ~TfrmProductRange() override;

    // Registers the window as the catalogue's range picker.
    static void registerPicker();

    int ID = 0;
    int SubId = 0;

    // The commands, callable directly.
    void Insert(); // "Insert", and a double-click on either grid while it is shown
    void Search(); // "Search": the groups whose description starts with the Find text

    void done(int r) override;

    std::unique_ptr<TDataModuleMan> dmMan;

    QLineEdit *edFind = nullptr;
    QPushButton *btnSearch = nullptr;
    QPushButton *btnHelp = nullptr;
    QPushButton *btnInsert = nullptr;

    DbGrid *grdMan = nullptr;
    RecordNavigator *navMan = nullptr;
    DbFieldEdit *edCode = nullptr;
    QLabel *lblManState = nullptr;
    DbGrid *grdManSub = nullptr;
    // Where a new sub-range's description is typed while one is being inserted.
    DbFieldEdit *edSubNew = nullptr;
    RecordNavigator *navManSub = nullptr;
    DbFieldEdit *edSubCode = nullptr;
    QLabel *lblSubState = nullptr;

    DbFieldEdit *edDescription = nullptr; // "Range"
    DbFieldEdit *edShortDesc = nullptr;
    DbLookupCombo *dbluSupplier = nullptr;
    QGroupBox *rgRangeType = nullptr;
    QRadioButton *rbFullRange = nullptr;
    QRadioButton *rbSubRange = nullptr;
    DbFieldEdit *edAdd1 = nullptr;
    DbFieldEdit *edAdd2 = nullptr;
    DbFieldEdit *edTown = nullptr;
    DbFieldEdit *edCounty = nullptr;
    DbFieldEdit *edPostCode = nullptr;
    DbFieldEdit *edPhone = nullptr;
    DbFieldEdit *edFax = nullptr;
    DbFieldEdit *edContact = nullptr;
    DbFieldEdit *edEmail = nullptr;
    DbFieldEdit *edWeb = nullptr;
    QLabel *lblCounty = nullptr;
    QLabel *lblPostCode = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    void FormCreate();
    void showStates();
    void enableNames();
    void showSupplier();
    void supplierChosen();
    void groupButton(int which);
    void subButton(int which);
    void leaveShortDesc();

    bool FClosing = false;
};
