#pragma once

#include "SendMail.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class Dataset;
class ContactFieldLinks;
class DbGrid;
class DbLookupCombo;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class RecordNavigator;

// What the "Customers" and "Sites" windows share: a "Search" page (search text, "Search By",
// "Indexed Search", the "Insert" button and the result grid) and an "Edit" page (navigator,
// Copy, Email, Help, Tutorial and the fields of the current row). The search text only ever
// reaches the statement as the parameter SearchText.
class TfrmContactSearch : public QDialog
{
    Q_OBJECT
public:
    ~TfrmContactSearch() override;

    // Whether the current statement has a condition (the box was not empty when it was built).
    bool SearchSQLHasWhere = false;

    // The commands, callable directly.
    void SetSQL();     // builds the statement for the box and the two choices
    void doSearch();   // runs it, rebuilding it when the box's emptiness changed
    void Insert();     // "Insert": posts a row being edited, takes the results, closes with OK
    void CopyClick();  // "Copy"
    void EmailClick(); // "Email"
    int SearchBy() const;
    bool Indexed() const;
    void setSearchBy(int index); // as clicking the choice
    void setIndexed(bool indexed);

    QTabWidget *pcContact = nullptr;
    QWidget *tsSearch = nullptr;
    QWidget *tsEdit = nullptr;
    QLineEdit *edSearch = nullptr;
    QGroupBox *rgSearchBy = nullptr;
    QList<QRadioButton *> rbSearchBy;
    QGroupBox *rgIndexed = nullptr;
    QRadioButton *rbIndexedYes = nullptr;
    QRadioButton *rbIndexedNo = nullptr;
    QPushButton *btnOk = nullptr;
    DbGrid *grdSearch = nullptr;

    RecordNavigator *navContact = nullptr;
    QPushButton *btnCopy = nullptr;
    QPushButton *btnEmail = nullptr;
    QPushButton *btnHelp = nullptr;
    QToolButton *btnVideo = nullptr;
    QLineEdit *edName = nullptr;
    QLineEdit *edAdd1 = nullptr;
    QLineEdit *edAdd2 = nullptr;
    QLineEdit *edTown = nullptr;
    QLineEdit *edCounty = nullptr;
    QLineEdit *edPostCode = nullptr;
    QLineEdit *edContact = nullptr;
    QLineEdit *edTitle = nullptr;
    QLineEdit *edFirst_Name = nullptr;
    QLineEdit *edLast_Name = nullptr;
    QLineEdit *edPhone = nullptr;
    QLineEdit *edPhone2 = nullptr;
    QLineEdit *edMobile = nullptr;
    QLineEdit *edFax = nullptr;
    QLineEdit *edEmail = nullptr;
    DbLookupCombo *dbluContract = nullptr;
    QLabel *lblCounty = nullptr;
    QLabel *lblPostCode = nullptr;

    // The mail program the "Email" button hands the address to.
    MailClient FMail;

protected:
    struct Layout {
        const char *objectName;
        QString caption;
        QStringList searchBy;   // the "Search By" choices, in order
        QStringList gridFields; // the grid's columns
        QStringList gridTitles; // and their titles
        QString helpKeyword;    // the help page
        QString emailLabel;     // the e-mail field's caption
        QString mobileLabel;
    };
    explicit TfrmContactSearch(QWidget *parent);

    // Builds the window over the list; the derived window calls it once its data module exists.
    void build(const Layout &layout, Dataset &list, Dataset &contractTypes);
    // Opens the list: every row in the order of the first "Search By" choice.
    void start();
    // The right-hand column of the "Edit" page, for fields of one window only.
    QFormLayout *rightForm() const { return FRightForm; }
    ContactFieldLinks *links() const { return FLinks; }

    // The statement for the choices (the data module's search table).
    virtual QString searchSql(int searchBy, bool indexed, bool hasText) const = 0;
    // Writes what the list has pending; false when the user keeps changes the database refused.
    virtual bool commitList() = 0;
    // Writes what the list has pending; a refusal is passed on and the changes stay pending.
    virtual void writeList() = 0;
    // Takes the results from the current row (empty ones on an empty list).
    virtual void takeResults() = 0;
    virtual void copyToClipboard() = 0;

    Dataset *FList = nullptr;

private:
    void SearchByChange();
    void IndexedChange();
    void gridDoubleClick();

    QFormLayout *FRightForm = nullptr;
    ContactFieldLinks *FLinks = nullptr;
    bool FBuilding = true;
};
