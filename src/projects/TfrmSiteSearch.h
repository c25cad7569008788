#pragma once

#include "TfrmContactSearch.h"

#include <memory>

class TDataModuleSite;

// "Sites": finds, maintains and picks sites, the twin of "Customers". After exec(), ID above 0
// means a site was chosen and Name is its name.
class TfrmSiteSearch : public TfrmContactSearch
{
    Q_OBJECT
public:
    explicit TfrmSiteSearch(QWidget *parent = nullptr);
    ~TfrmSiteSearch() override;

    TDataModuleSite *dm() const { return FdmSite.get(); }

    int ID = 0;
    QString Name;

protected:
    QString searchSql(int searchBy, bool indexed, bool hasText) const override;
    bool commitList() override;
    void writeList() override;
    void takeResults() override;
    void copyToClipboard() override;

private:
    std::unique_ptr<TDataModuleSite> FdmSite;
};
