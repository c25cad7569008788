#pragma once

#include "TfrmContactSearch.h"

#include <memory>

class TDataModuleCustomer;

// "Customers": finds, maintains and picks clients. The main window opens it for maintenance
// with "Insert" hidden; New Project, Open Project and Estimate Search open it as a picker.
// After exec(), CustomerID above 0 means a client was chosen, and CustomerName, AccRef (its
// ACCOUNT) and NomRef (its NOMREF) belong to it.
class TfrmCustomerSearch : public TfrmContactSearch
{
    Q_OBJECT
public:
    explicit TfrmCustomerSearch(QWidget *parent = nullptr);
    ~TfrmCustomerSearch() override;

    TDataModuleCustomer *dmCustomer() const { return FdmCustomer.get(); }

    int CustomerID = 0;
    QString CustomerName;
    QString AccRef;
    QString NomRef;

    QLineEdit *edAccount = nullptr;
    QLineEdit *edNomRef = nullptr;
    QLineEdit *edAccContact = nullptr;
    QLineEdit *edAccEmail = nullptr;

protected:
    QString searchSql(int searchBy, bool indexed, bool hasText) const override;
    bool commitList() override;
    void writeList() override;
    void takeResults() override;
    void copyToClipboard() override;

private:
    std::unique_ptr<TDataModuleCustomer> FdmCustomer;
};
