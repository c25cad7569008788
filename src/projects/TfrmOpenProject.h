#pragma once

#include <QDate>
#include <QDialog>
#include <memory>

class DbGrid;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class RecordNavigator;
class TdmPlan;

// "Select Plan Project": finds projects by the beginning of their code, client or site and by
// the range of their start date, and opens or deletes one. After exec() == Accepted,
// ProjectName() is the chosen project (empty when the list was empty). The window keeps a take-off
// data module of its own for the list and the delete.
class TfrmOpenProject : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmOpenProject(QWidget *parent = nullptr);
    ~TfrmOpenProject() override;

    QString ProjectName() const { return FProject; }
    int ProjectID() const { return FID; }

    // The statement and parameters of a search with the given filters (the filters only ever
    // travel as parameters).
    enum class Order { Project, Client, Date };
    struct Search {
        QString sql;
        QVariantMap params;
    };
    static Search BuildSearch(const QString &project, const QString &client, const QString &site, const QDate &from,
                              const QDate &to, Order order);

    // The commands, callable directly.
    void SearchProjects();
    void Clear();
    void Open();
    void Delete();
    void ClientClick();
    void SiteClick();

    TdmPlan *dmPlan() const { return FdmPlan.get(); }

    QLineEdit *edProject = nullptr;
    QLineEdit *edCustomer = nullptr;
    QLineEdit *edSite = nullptr;
    QDateEdit *edDateStart = nullptr;
    QDateEdit *edDateFinish = nullptr;
    QRadioButton *rbClient = nullptr;
    QRadioButton *rbDate = nullptr;
    QRadioButton *rbProject = nullptr;
    DbGrid *grdProjects = nullptr;
    RecordNavigator *navProjects = nullptr;
    QPushButton *btnSearch = nullptr;
    QPushButton *btnClear = nullptr;
    QPushButton *btnOpen = nullptr;
    QPushButton *btnDelete = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnHelp = nullptr;
    QToolButton *btnClient = nullptr;
    QToolButton *btnSite = nullptr;

private:
    void buildWindow();
    void FormCreate();
    void runQuery(const QString &sql, const QVariantMap &params);
    Order order() const;

    std::unique_ptr<TdmPlan> FdmPlan;
    int FID = 0;
    QString FProject;
    bool FCreating = true;
};
