#pragma once

#include <QDialog>
#include <memory>
#include <utility>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QToolButton;
class TDataModuleDefaults;

// "New Project": collects the project code (typed, or drawn from the estimate numbering shared
// with the estimating module), the estimator, the dates, the client and site and a note, and
// inserts the PlanHeader row. After exec() == Accepted, ProjectName() is the project created.
class TfrmNewProjects : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmNewProjects(QWidget *parent = nullptr);
    ~TfrmNewProjects() override;

    // The code of the project created; empty unless the window closed with OK.
    QString ProjectName() const;

    // The commands, callable directly.
    void Insert();         // button "Insert", and Enter
    void Cancel();         // empties the code and closes as cancelled
    void CodeExit();       // the code field lost the focus
    void ClientSearch();   // Alt+S in the client name
    void SiteSearch();     // Alt+S in the site name
    void ClientAdd();      // Insert key in a client field
    void SiteAdd();        // Insert key in a site field
    void ImportEstimate(); // copy the header of an existing estimate

    void reject() override;

    QLineEdit *edEstimate = nullptr;
    QCheckBox *cbAuto = nullptr;
    QLineEdit *edEstimator = nullptr;
    QDateEdit *edDateStart = nullptr;
    QDateEdit *edDateRequired = nullptr;

    QLineEdit *edCName = nullptr;
    QLineEdit *edCAdd1 = nullptr;
    QLineEdit *edCAdd2 = nullptr;
    QLineEdit *edCTown = nullptr;
    QLineEdit *edCCounty = nullptr;
    QLineEdit *edCPostCode = nullptr;
    QLineEdit *edCPhone = nullptr;
    QLineEdit *edCFax = nullptr;
    QLineEdit *edCEmail = nullptr;
    QLineEdit *edCTitle = nullptr;
    QLineEdit *edCFirst_Name = nullptr;
    QLineEdit *edCLast_Name = nullptr;
    QLabel *lblCCounty = nullptr;
    QLabel *lblCPostCode = nullptr;

    QLineEdit *edSName = nullptr;
    QLineEdit *edSAdd1 = nullptr;
    QLineEdit *edSAdd2 = nullptr;
    QLineEdit *edSTown = nullptr;
    QLineEdit *edSCounty = nullptr;
    QLineEdit *edSPostCode = nullptr;
    QLineEdit *edSPhone = nullptr;
    QLineEdit *edSFax = nullptr;
    QLineEdit *edSContact = nullptr;
    QLineEdit *edSEmail = nullptr;
    QLabel *lblSCounty = nullptr;
    QLabel *lblSPostCode = nullptr;

    QTextEdit *edNote = nullptr;

    QPushButton *btnInsert = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnHelp = nullptr;
    QToolButton *btnVideo = nullptr;
    QToolButton *btnImport = nullptr;
    QToolButton *btnClientSearch = nullptr;
    QToolButton *btnClientAdd = nullptr;
    QToolButton *btnSiteSearch = nullptr;
    QToolButton *btnSiteAdd = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    void FormCreate();
    void AutoClick(bool checked);
    void CodeChange();
    void setCode(const QString &code); // written by the window itself: Auto stays as it is
    bool projectExists(const QString &code) const;
    // The next number of the shared numbering and its prefix; the counter moves on at once.
    std::pair<int, QString> takeEstimateNo();
    // Takes `number` after a clash when no seat has been handed it yet.
    bool claimEstimateNo(int number);
    // The first number after `after`, up to `last`, whose code is free and that could be taken; 0
    // when none.
    int nextFreeEstimateNo(const QString &prefix, int after, int last);
    enum class InsertResult { Inserted, CodeTaken, Failed };
    // The PlanHeader row of the code in the code field.
    InsertResult insertHeader();
    void reEnterCode();
    QString clientContact() const;

    std::unique_ptr<TDataModuleDefaults> FdmDefaults;
    QList<QWidget *> FClientFields;
    QList<QWidget *> FSiteFields;
    bool FWritingCode = false;
    bool FInCodeExit = false;
    bool FClosing = false;
};
