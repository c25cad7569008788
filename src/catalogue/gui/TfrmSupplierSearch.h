#pragma once

#include <QDialog>
#include <memory>

class DbFieldEdit;
class DbGrid;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class RecordNavigator;
class TDataModuleSupplier;

// "Suppliers": finds suppliers by name, contact, town, post code or phone and maintains them on
// the "Edit" page. Opened for maintenance from the main window (with "Insert" hidden) and as a
// picker by the catalogue windows: after "Insert", SupplierID (above 0) and SupplierName are the
// chosen supplier; closed any other way, SupplierID stays 0.
class TfrmSupplierSearch : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSupplierSearch(QWidget *parent = nullptr);
    ~TfrmSupplierSearch() override;

    // Registers the window as the catalogue's supplier picker.
    static void registerPicker();

    int SupplierID = 0;
    QString SupplierName;

    // The commands, callable directly.
    void Insert();   // "Insert" and a double-click in the grid while it is shown
    void doSearch(); // runs the search with the box and the two choices
    void Email();    // "Email": a new message to the supplier's address

    void setSearchBy(int searchBy); // as clicking a "Search By" choice
    void setIndexed(bool indexed);  // as clicking "Indexed Search"
    int searchBy() const;
    bool indexed() const;

    void done(int r) override;

    std::unique_ptr<TDataModuleSupplier> dmSupplier;

    QTabWidget *pcSupplier = nullptr;
    QWidget *tsSearch = nullptr;
    QWidget *tsEdit = nullptr;

    QLineEdit *edSearch = nullptr;
    QButtonGroup *rgSearchBy = nullptr;
    QButtonGroup *rgIndexed = nullptr;
    QRadioButton *rbPostCode = nullptr; // the fourth "Search By" choice
    QPushButton *btnOk = nullptr;       // "Insert"
    DbGrid *grdSupplier = nullptr;

    RecordNavigator *navSupplier = nullptr;
    QPushButton *btnHelp = nullptr;
    QPushButton *btnEmail = nullptr;
    QToolButton *btnVideo = nullptr;
    DbFieldEdit *edID = nullptr;
    DbFieldEdit *edName = nullptr;
    DbFieldEdit *edShortDesc = nullptr;
    DbFieldEdit *edAdd1 = nullptr;
    DbFieldEdit *edAdd2 = nullptr;
    DbFieldEdit *edTown = nullptr;
    DbFieldEdit *edCounty = nullptr;
    DbFieldEdit *edPostCode = nullptr;
    DbFieldEdit *edPhone = nullptr;
    DbFieldEdit *edFax = nullptr;
    DbFieldEdit *edEmail = nullptr;
    DbFieldEdit *edContact = nullptr;
    DbFieldEdit *edTitle = nullptr;
    DbFieldEdit *edFirstName = nullptr;
    DbFieldEdit *edLastName = nullptr;
    QLabel *lblCounty = nullptr;
    QLabel *lblPostCode = nullptr;

private:
    void buildWindow();
    QWidget *buildSearchPage();
    QWidget *buildEditPage();
    void searchByClicked();
    void showPosted(int id);

    bool FSearching = false;
    bool FClosing = false;
};
