/*
 * Customer version of the contact search dialog. The constructor creates the customer data module,
 * calls build() with the customer Search By choices and grid columns over qryCustomer and
 * qryContract_Type, and adds four account fields to the Edit page. It then opens the contract
 * types and calls start(). The overrides hand statement building, commits, pending writes and
 * clipboard copies to the data module, and takeResults() copies the current row's ID, NAME,
 * ACCOUNT and NOMREF into the public result fields.
 */
#include "TfrmCustomerSearch.h"

#include "ContactFieldLinks.h"
#include "TDataModuleCustomer.h"
#include "WindowCommon.h"

#include <QFormLayout>
#include <QLineEdit>

TfrmCustomerSearch::TfrmCustomerSearch(QWidget *parent) : TfrmContactSearch(parent)
{
    // The data module must exist before build(), because build() keeps pointers to its qryCustomer
    // and qryContract_Type datasets.
    FdmCustomer = std::make_unique<TDataModuleCustomer>();
    // The Search By order fixes the indexes that SearchSql receives: 0 Name, 1 Contact, 2 Town, 3
    // Post Code (relabelled by the base for zip-code locales), 4 Phone, 5 Acc Ref.
    build({"frmCustomerSearch",
           QStringLiteral("Customers"),
           {QStringLiteral("Name"), QStringLiteral("Contact"), QStringLiteral("Town"), QStringLiteral("Post Code"),
            QStringLiteral("Phone"), QStringLiteral("Acc Ref")},
           {QStringLiteral("NAME"), QStringLiteral("CONTACT"), QStringLiteral("TOWN"), QStringLiteral("POSTCODE"),
            QStringLiteral("PHONE"), QStringLiteral("ACCOUNT")},
           {QStringLiteral("Name"), QStringLiteral("Contact"), QStringLiteral("Town"), QStringLiteral("PostCode"),
            QStringLiteral("Phone"), QStringLiteral("Account")},
           QStringLiteral("50"),
           QStringLiteral("E&Mai&l"),
           QStringLiteral("&Mobile")},
          FdmCustomer->qryCustomer, FdmCustomer->qryContract_Type);

    edAccount = new QLineEdit(tsEdit);
    edAccount->setObjectName(QStringLiteral("edAccount"));
    edAccount->setMaxLength(15);
    edNomRef = new QLineEdit(tsEdit);
    edNomRef->setObjectName(QStringLiteral("edNomRef"));
    edNomRef->setMaxLength(15);
    edAccContact = new QLineEdit(tsEdit);
    edAccContact->setObjectName(QStringLiteral("edAccContact"));
    edAccContact->setMaxLength(50);
    edAccEmail = new QLineEdit(tsEdit);
    edAccEmail->setObjectName(QStringLiteral("edAccEmail"));
    edAccEmail->setMaxLength(50);
    // These rows go under the base's Email row; rightForm() is only non-null after build() has
    // run.
    rightForm()->addRow(QStringLiteral("Acco&unt"), edAccount);
    rightForm()->addRow(QStringLiteral("Nom Ref"), edNomRef);
    rightForm()->addRow(QStringLiteral("Acc. Contact"), edAccContact);
    rightForm()->addRow(QStringLiteral("Acc. Email"), edAccEmail);
    // Bound the same way as the base's fields, so the account columns follow the current row as
    // well.
    links()->addEdit(edAccount, QStringLiteral("ACCOUNT"));
    links()->addEdit(edNomRef, QStringLiteral("NOMREF"));
    links()->addEdit(edAccContact, QStringLiteral("ACCOUNTS_CONTACT"));
    links()->addEdit(edAccEmail, QStringLiteral("ACCOUNTS_EMAIL"));

    resize(800, 627);
    // The contract types are opened before start() opens the customer list, so the contract combo
    // has its choices when the first row shows.
    WindowCommon::guarded([this] {
        FdmCustomer->OpenContractTypes();
        start();
    });
}

TfrmCustomerSearch::~TfrmCustomerSearch() = default;

QString TfrmCustomerSearch::searchSql(int searchBy, bool indexed, bool hasText) const
{
    // The statement depends only on the three arguments, through the data module's static builder.
    return TDataModuleCustomer::SearchSql(searchBy, indexed, hasText);
}

bool TfrmCustomerSearch::commitList()
{
    return FdmCustomer->CommitCache();
}

void TfrmCustomerSearch::writeList()
{
    FdmCustomer->ApplyPending();
}

void TfrmCustomerSearch::takeResults()
{
    const Dataset &ds = FdmCustomer->qryCustomer;
    // A row exists only when the list is open and recNo() is not negative. Otherwise every result
    // is reset, to 0 or empty, so a CustomerID of 0 means no client was chosen.
    const bool row = ds.isOpen() && ds.recNo() >= 0;
    CustomerID = row ? ds.asInt(QStringLiteral("ID")) : 0;
    CustomerName = row ? ds.asString(QStringLiteral("NAME")) : QString();
    AccRef = row ? ds.asString(QStringLiteral("ACCOUNT")) : QString();
    NomRef = row ? ds.asString(QStringLiteral("NOMREF")) : QString();
}

void TfrmCustomerSearch::copyToClipboard()
{
    FdmCustomer->CopyToClipBoard();
}
