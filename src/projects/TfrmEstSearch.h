#pragma once

#include "TDataModuleEstSearch.h"

#include <QDialog>
#include <QRect>
#include <memory>

class DbGrid;
class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTextEdit;
class QToolButton;

// "Estimate Search": finds estimates of the estimating module by code, estimator, client, site,
// status and start date. After exec() == Accepted, FEstimate, FClient, FClient_Contact and FSite
// hold the chosen estimate's code, client, client contact and site (empty when the list was
// empty), and every column of the chosen row can be read from qryEstSearch() while the window
// exists.
class TfrmEstSearch : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmEstSearch(QWidget *parent = nullptr);
    ~TfrmEstSearch() override;

    QString FEstimate;
    QString FClient;
    QString FClient_Contact;
    QString FSite;

    // Searches run while the user types, clicks or chooses (the main window's FAutoSearch).
    bool FAutoSearch = true;

    Dataset &qryEstSearch() const { return FdmEstSearch->qryEstSearch; }
    TDataModuleEstSearch::Order order() const;

    // The commands, callable directly.
    void SearchEstimates(); // "Search"
    void AutoSearch();      // a search the typing or clicking asks for: only while FAutoSearch
    void Clear();           // "Clear", and after each search while "Auto Clear" is ticked
    void Open();            // "Open", a double click on the grid, Enter
    void ClientClick();
    void SiteClick();

    QLineEdit *edEstimate = nullptr;
    QLineEdit *edEstimator = nullptr;
    QLineEdit *edCustomer = nullptr;
    QLineEdit *edSite = nullptr;
    QLineEdit *EdStatus = nullptr;
    QDateEdit *edDateStart = nullptr;
    QDateEdit *edDateFinish = nullptr;
    QCheckBox *cbAutoClear = nullptr;
    QRadioButton *rbDate = nullptr;
    QRadioButton *rbEstimator = nullptr;
    QRadioButton *rbStatus = nullptr;
    QRadioButton *rbClient = nullptr;
    QRadioButton *rbProfit = nullptr;
    QRadioButton *rbEstimate = nullptr;
    QToolButton *btnClient = nullptr;
    QToolButton *btnSite = nullptr;
    QPushButton *btnSearch = nullptr;
    QPushButton *btnClear = nullptr;
    QPushButton *btnOpen = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnHelp = nullptr;
    DbGrid *grdEstimates = nullptr;
    QTextEdit *memNote = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void done(int result) override;

private:
    void buildWindow();
    void FormCreate();
    void showNote();
    bool onPrimaryScreen() const;
    void fitFrameIntoWorkArea();

    std::unique_ptr<TDataModuleEstSearch> FdmEstSearch;
    QRect FRect;
    bool FRectApplied = false;
};
