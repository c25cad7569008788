/*
 * Builds the "Select Plan Project" window, lists PlanHeader rows through its own TdmPlan data
 * module, and narrows the list as the filters change. The constructor lays out and wires the
 * widgets, then FormCreate opens the module and shows the projects of the last twelve months. Only
 * after that is FCreating cleared, so SearchProjects stays idle until the window is made. Every
 * later search goes through BuildSearch, which turns the filter fields into a statement with
 * parameters, and runQuery, which reopens the one qryHeader dataset that the grid and navigator
 * share; Open and Delete act on that dataset's current row.
 */
#include "TfrmOpenProject.h"

#include "DbGrid.h"
#include "Prompts.h"
#include "RecordNavigator.h"
#include "TdmPlan.h"
#include "TfrmCustomerSearch.h"
#include "TfrmSiteSearch.h"
#include "WindowCommon.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

using WindowCommon::guarded;

TfrmOpenProject::TfrmOpenProject(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOpenPlanProject"));
    setWindowTitle(QStringLiteral("Select Plan Project"));
    buildWindow();
    // FCreating is cleared only after FormCreate, so nothing FormCreate sets off can start a
    // search before the data module and the first query are in place.
    guarded([this] { FormCreate(); });
    FCreating = false;
}

TfrmOpenProject::~TfrmOpenProject() = default;

void TfrmOpenProject::buildWindow()
{
    edProject = new QLineEdit(this);
    edProject->setObjectName(QStringLiteral("edProject"));
    edProject->setMaxLength(50);
    edCustomer = new QLineEdit(this);
    edCustomer->setObjectName(QStringLiteral("edCustomer"));
    edCustomer->setMaxLength(50);
    edSite = new QLineEdit(this);
    edSite->setObjectName(QStringLiteral("edSite"));
    edSite->setMaxLength(50);
    btnClient = new QToolButton(this);
    btnClient->setObjectName(QStringLiteral("btnClient"));
    btnClient->setText(QStringLiteral("Client..."));
    btnClient->setToolTip(QStringLiteral("Choose the client from the client list"));
    btnSite = new QToolButton(this);
    btnSite->setObjectName(QStringLiteral("btnSite"));
    btnSite->setText(QStringLiteral("Site..."));
    btnSite->setToolTip(QStringLiteral("Choose the site from the site list"));
    for (QToolButton *b : {btnClient, btnSite})
        b->setMinimumWidth(70);

    edDateStart = new QDateEdit(QDate(2000, 1, 2), this);
    edDateStart->setObjectName(QStringLiteral("edDateStart"));
    edDateFinish = new QDateEdit(QDate::currentDate(), this);
    edDateFinish->setObjectName(QStringLiteral("edDateFinish"));
    for (QDateEdit *d : {edDateStart, edDateFinish}) {
        d->setCalendarPopup(true);
        d->setMinimumWidth(120);
    }

    auto *orderBox = new QGroupBox(QStringLiteral("Order By"), this);
    rbProject = new QRadioButton(QStringLiteral("Project"), orderBox);
    rbProject->setObjectName(QStringLiteral("rbProject"));
    rbClient = new QRadioButton(QStringLiteral("Client"), orderBox);
    rbClient->setObjectName(QStringLiteral("rbClient"));
    rbDate = new QRadioButton(QStringLiteral("Date"), orderBox);
    rbDate->setObjectName(QStringLiteral("rbDate"));
    rbProject->setChecked(true);
    auto *orderLayout = new QHBoxLayout(orderBox);
    orderLayout->addWidget(rbProject);
    orderLayout->addWidget(rbClient);
    orderLayout->addWidget(rbDate);

    btnSearch = new QPushButton(QStringLiteral("&Search"), this);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    // Search and Clear are not auto-default, so Enter in a filter field goes to Open, the default
    // button, and not to whichever of these has the focus.
    btnSearch->setAutoDefault(false);
    btnClear = new QPushButton(QStringLiteral("C&lear"), this);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    btnClear->setAutoDefault(false);

    auto *filters = new QGridLayout;
    filters->addWidget(new QLabel(QStringLiteral("Project"), this), 0, 0);
    filters->addWidget(edProject, 0, 1);
    filters->addWidget(btnClient, 0, 2);
    filters->addWidget(edCustomer, 0, 3);
    filters->addWidget(btnSite, 0, 4);
    filters->addWidget(edSite, 0, 5);
    filters->addWidget(new QLabel(QStringLiteral("Started After"), this), 1, 0);
    auto *dates = new QHBoxLayout;
    dates->addWidget(edDateStart);
    dates->addSpacing(16);
    dates->addWidget(new QLabel(QStringLiteral("And Before"), this));
    dates->addWidget(edDateFinish);
    dates->addStretch();
    filters->addLayout(dates, 1, 1, 1, 5);
    filters->setColumnStretch(1, 1);
    filters->setColumnStretch(3, 2);
    filters->setColumnStretch(5, 2);

    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(orderBox);
    searchRow->addStretch();
    searchRow->addWidget(btnSearch);
    searchRow->addWidget(btnClear);

    grdProjects = new DbGrid(this);
    grdProjects->setObjectName(QStringLiteral("grdProjects"));
    grdProjects->setReadOnly(true);
    grdProjects->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdProjects->setSelectionMode(QAbstractItemView::SingleSelection);
    grdProjects->setMinimumHeight(220);

    navProjects = new RecordNavigator(this);
    navProjects->setObjectName(QStringLiteral("navProjects"));
    navProjects->setVisibleButtons(RecordNavigator::Moves);

    btnHelp = WindowCommon::helpButton(this, QStringLiteral("open"));
    btnDelete = new QPushButton(QStringLiteral("&Delete"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnDelete->setAutoDefault(false);
    btnDelete->setToolTip(QStringLiteral("Delete the selected project with its plans and take-off"));
    btnOpen = new QPushButton(QStringLiteral("&Open"), this);
    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    btnOpen->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(navProjects);
    buttons->addSpacing(12);
    buttons->addWidget(btnHelp);
    buttons->addStretch();
    buttons->addWidget(btnDelete);
    buttons->addSpacing(12);
    buttons->addWidget(btnOpen);
    buttons->addWidget(btnCancel);

    auto *main = new QVBoxLayout(this);
    main->addLayout(filters);
    main->addLayout(searchRow);
    main->addWidget(grdProjects, 1);
    main->addLayout(buttons);

    // Each keystroke in the three text fields, each order button click and the Search button run a
    // new search through this wrapper. A date typed into a date field searches only when a
    // calendar pick or Search follows.
    const auto search = [this] { guarded([this] { SearchProjects(); }); };
    connect(edProject, &QLineEdit::textChanged, this, search);
    connect(edCustomer, &QLineEdit::textChanged, this, search);
    connect(edSite, &QLineEdit::textChanged, this, search);
    // A date picked in the calendar searches once the picker has taken it.
    for (QDateEdit *d : {edDateStart, edDateFinish}) {
        connect(d->calendarWidget(), &QCalendarWidget::clicked, this, search, Qt::QueuedConnection);
        connect(d->calendarWidget(), &QCalendarWidget::activated, this, search, Qt::QueuedConnection);
    }
    for (QRadioButton *rb : {rbProject, rbClient, rbDate})
        connect(rb, &QRadioButton::clicked, this, search);
    connect(btnSearch, &QPushButton::clicked, this, search);
    connect(btnClear, &QPushButton::clicked, this, [this] { guarded([this] { Clear(); }); });
    connect(btnOpen, &QPushButton::clicked, this, &TfrmOpenProject::Open);
    // A double click in the grid runs the same Open as the button.
    connect(grdProjects, &QAbstractItemView::doubleClicked, this, &TfrmOpenProject::Open);
    connect(btnDelete, &QPushButton::clicked, this, [this] { guarded([this] { Delete(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnClient, &QToolButton::clicked, this, &TfrmOpenProject::ClientClick);
    connect(btnSite, &QToolButton::clicked, this, &TfrmOpenProject::SiteClick);

    resize(860, 560);
}

void TfrmOpenProject::FormCreate()
{
    edDateFinish->setDate(QDate::currentDate());
    // If the module cannot be made, FdmPlan stays null; SearchProjects, Open and Delete each check
    // for that before touching qryHeader.
    FdmPlan = std::make_unique<TdmPlan>();
    Dataset &ds = FdmPlan->qryHeader;
    // Only these four columns are shown, titled instead of named by field; the other fields, such
    // as ID, are still in each row for Open to read.
    ds.setVisibleFields(
        {QStringLiteral("PROJECT"), QStringLiteral("DATED"), QStringLiteral("CLIENT"), QStringLiteral("SITE")});
    ds.setColumnTitle(QStringLiteral("PROJECT"), QStringLiteral("Project"));
    ds.setColumnTitle(QStringLiteral("DATED"), QStringLiteral("Dated"));
    ds.setColumnTitle(QStringLiteral("CLIENT"), QStringLiteral("Client"));
    ds.setColumnTitle(QStringLiteral("SITE"), QStringLiteral("Site"));
    grdProjects->setDataset(&ds);
    navProjects->setDataset(&ds);

    // The first list ignores the filter widgets: only projects dated strictly after today less
    // twelve months, ordered by code.
    runQuery(QStringLiteral("Select * From PlanHeader Where ") + QStringLiteral("DATED > :PERIOD ") +
                 QStringLiteral("ORDER BY PROJECT "),
             {{QStringLiteral("PERIOD"), QDate::currentDate().addMonths(-12)}});
    // Moving to the last row makes the highest project code current, so Open straight away picks
    // it.
    ds.last();
    setWindowTitle(QStringLiteral("Search - Displaying Projects Opened In The Last 12 Months"));
}

void TfrmOpenProject::runQuery(const QString &sql, const QVariantMap &params)
{
    Dataset &ds = FdmPlan->qryHeader;
    ds.close();
    ds.setSql(sql);
    // Parameters are cleared each time, so one from an earlier search, such as Project after the
    // project field was emptied, is not left bound.
    ds.clearParams();
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        ds.setParam(it.key(), it.value());
    ds.open();
    // Widths are fitted after the dataset opens, when the new rows can be measured; the last
    // column then stretches to the grid's width.
    grdProjects->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grdProjects->resizeColumnsToContents();
    grdProjects->horizontalHeader()->setStretchLastSection(true);
}

TfrmOpenProject::Order TfrmOpenProject::order() const
{
    // Date wins over Client, and Project is the fallback when neither is checked.
    if (rbDate->isChecked())
        return Order::Date;
    if (rbClient->isChecked())
        return Order::Client;
    return Order::Project;
}

TfrmOpenProject::Search TfrmOpenProject::BuildSearch(const QString &project, const QString &client, const QString &site,
                                                     const QDate &from, const QDate &to, Order order)
{
    Search s;
    // A filter adds a clause only when its text is not empty, and piece says whether an AND must
    // come first; the date range is always added, so the statement never ends at Where. Project
    // "QX", no client, site "acme" and Order::Client give "Project Starting With :Project AND
    // UPPER(Site) Starting With :SITE AND Dated >= :DATESTARTFROM AND Dated <= :DATESTARTTO Order
    // by CLIENT", with Project = QX and SITE = ACME.
    s.sql = QStringLiteral("Select *  From PlanHeader Where ");
    bool piece = false;
    if (!project.isEmpty()) {
        s.sql += QStringLiteral("Project Starting With :Project ");
        s.params.insert(QStringLiteral("Project"), project);
        piece = true;
    }
    if (!client.isEmpty()) {
        if (piece)
            s.sql += QStringLiteral("AND ");
        // The column and the value are both upper-cased, so client and site match in any case; the
        // project code is compared as typed.
        s.sql += QStringLiteral("UPPER(Client) Starting With :CLIENT ");
        s.params.insert(QStringLiteral("CLIENT"), client.toUpper());
        piece = true;
    }
    if (!site.isEmpty()) {
        if (piece)
            s.sql += QStringLiteral("AND ");
        s.sql += QStringLiteral("UPPER(Site) Starting With :SITE ");
        s.params.insert(QStringLiteral("SITE"), site.toUpper());
        piece = true;
    }
    if (piece)
        s.sql += QStringLiteral("AND ");
    s.sql += QStringLiteral("Dated >= :DATESTARTFROM AND Dated <= :DATESTARTTO ");
    s.params.insert(QStringLiteral("DATESTARTFROM"), from);
    s.params.insert(QStringLiteral("DATESTARTTO"), to);
    switch (order) {
    case Order::Date:
        s.sql += QStringLiteral("Order by DATED");
        break;
    case Order::Client:
        s.sql += QStringLiteral("Order by CLIENT");
        break;
    case Order::Project:
        s.sql += QStringLiteral("Order by PROJECT");
        break;
    }
    return s;
}

void TfrmOpenProject::SearchProjects()
{
    // Calls that come before FormCreate has finished, or when the data module was never made, do
    // nothing.
    if (FCreating || !FdmPlan)
        return;
    const Search s = BuildSearch(edProject->text(), edCustomer->text(), edSite->text(), edDateStart->date(),
                                 edDateFinish->date(), order());
    runQuery(s.sql, s.params);
    setWindowTitle(QStringLiteral("Open Project - Displaying: Current Seletion Criteria"));
}

void TfrmOpenProject::Clear()
{
    {
        // The signal is blocked so that emptying the field does not start a search of its own; the
        // SearchProjects call below runs one.
        const QSignalBlocker block(edProject);
        edProject->clear();
    }
    SearchProjects();
    edDateStart->setDate(QDate(2000, 1, 1));
    edDateFinish->setDate(QDate::currentDate());
}

void TfrmOpenProject::Open()
{
    // Without an open dataset and a current row, the window still closes as accepted, but FID and
    // FProject keep the values they had, zero and empty unless an earlier Open set them.
    if (FdmPlan && FdmPlan->qryHeader.isOpen() && FdmPlan->qryHeader.recNo() >= 0) {
        FID = FdmPlan->qryHeader.asInt(QStringLiteral("ID"));
        FProject = FdmPlan->qryHeader.asString(QStringLiteral("PROJECT"));
    }
    accept();
}

void TfrmOpenProject::Delete()
{
    // With no current row there is nothing to delete, and no question is asked.
    if (!FdmPlan || !FdmPlan->qryHeader.isOpen() || FdmPlan->qryHeader.recNo() < 0)
        return;
    // A whole project with its plans and take-off goes at once: one slip must not lose it.
    if (!prompts().yes(QStringLiteral("Are you sure you wish to Delete this Project ?")))
        return;
    // The project goes by its PROJECT code, not its ID; refresh then brings the grid up to date.
    FdmPlan->DeleteProject(FdmPlan->qryHeader.asString(QStringLiteral("PROJECT")));
    FdmPlan->qryHeader.refresh();
}

void TfrmOpenProject::ClientClick()
{
    TfrmCustomerSearch f(this);
    f.exec();
    if (f.CustomerID > 0)
        edCustomer->setText(f.CustomerName); // which searches
}

void TfrmOpenProject::SiteClick()
{
    // Setting the text fires textChanged and searches just as typing does; an ID of 0, which
    // takeResults leaves when no row was current, changes nothing.
    TfrmSiteSearch f(this);
    f.exec();
    if (f.ID > 0)
        edSite->setText(f.Name);
}
