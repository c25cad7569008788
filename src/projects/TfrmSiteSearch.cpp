/*
 * Fits the shared contact search window to sites: it owns a TDataModuleSite and hands the base its
 * site and contract-type datasets with the column setup. It then answers the base's calls for the
 * search statement, for saving, for copying and for the chosen result.
 */
#include "TfrmSiteSearch.h"

#include "TDataModuleSite.h"
#include "WindowCommon.h"

TfrmSiteSearch::TfrmSiteSearch(QWidget *parent) : TfrmContactSearch(parent)
{
    FdmSite = std::make_unique<TDataModuleSite>();
    // The three five-entry lists keep one column order: name, contact, town, post code, phone.
    build({"frmSiteSearch",
           QStringLiteral("Sites"),
           {QStringLiteral("Name"), QStringLiteral("Contact"), QStringLiteral("Town"), QStringLiteral("Post Code"),
            QStringLiteral("Phone")},
           {QStringLiteral("NAME"), QStringLiteral("CONTACT"), QStringLiteral("TOWN"), QStringLiteral("POSTCODE"),
            QStringLiteral("PHONE")},
           {QStringLiteral("Name"), QStringLiteral("Contact"), QStringLiteral("Town"), QStringLiteral("Post Code"),
            QStringLiteral("Phone")},
           QStringLiteral("53"),
           QStringLiteral("EMai&l"),
           QStringLiteral("Mobile")},
          FdmSite->qrySite, FdmSite->qryContract_Type);
    resize(800, 560);
    // Contract types are opened before start is called, both after build has handed the base its
    // datasets.
    WindowCommon::guarded([this] {
        FdmSite->OpenContractTypes();
        start();
    });
}

TfrmSiteSearch::~TfrmSiteSearch() = default;

QString TfrmSiteSearch::searchSql(int searchBy, bool indexed, bool hasText) const
{
    return TDataModuleSite::SearchSql(searchBy, indexed, hasText);
}

bool TfrmSiteSearch::commitList()
{
    return FdmSite->CommitCache();
}

void TfrmSiteSearch::writeList()
{
    FdmSite->ApplyPending();
}

void TfrmSiteSearch::takeResults()
{
    const Dataset &ds = FdmSite->qrySite;
    const bool row = ds.isOpen() && ds.recNo() >= 0;
    // With no open dataset or no current row, ID is 0 and Name empty, which callers read as no
    // site chosen.
    ID = row ? ds.asInt(QStringLiteral("ID")) : 0;
    Name = row ? ds.asString(QStringLiteral("NAME")) : QString();
}

void TfrmSiteSearch::copyToClipboard()
{
    FdmSite->CopyToClipBoard();
}
