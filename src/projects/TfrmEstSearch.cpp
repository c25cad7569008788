/*
 * Estimate picker dialog. The filter boxes, date range and order choice are gathered into
 * TDataModuleEstSearch::Filters, and BuildSearch turns them into a statement that Run() loads into
 * qryEstSearch for the grid. The current row's NOTE is shown below the grid as plain text. The
 * constructor builds the widgets, then FormCreate() opens the recent estimates and reads the saved
 * geometry, which changeEvent() applies on first activation and done() saves again. An event
 * filter on the dialog and its children handles Escape, Enter, F2 to F4 and right-click clearing.
 * Open() copies the current row's estimate, client, contact and site into members before
 * accepting.
 */
#include "TfrmEstSearch.h"

#include "DbGrid.h"
#include "FormSize.h"
#include "Initialise.h"
#include "RtfText.h"
#include "TfrmCustomerSearch.h"
#include "TfrmSiteSearch.h"
#include "WindowCommon.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

using WindowCommon::guarded;

namespace
{

// Creates a filter line edit owned by parent, named, and capped at maxLength characters.
QLineEdit *filterEdit(QWidget *parent, const char *name, int maxLength)
{
    auto *ed = new QLineEdit(parent);
    ed->setObjectName(QString::fromLatin1(name));
    ed->setMaxLength(maxLength);
    return ed;
}

// "01/01/00" in the user's date format.
const QDate kFirstDate(2000, 1, 1);

} // namespace

TfrmEstSearch::TfrmEstSearch(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEstSelect"));
    setWindowTitle(QStringLiteral("Estimate Search"));
    FdmEstSearch = std::make_unique<TDataModuleEstSearch>();
    // The widgets must exist before FormCreate(), which sizes the grid columns and reads
    // geometry() after buildWindow() has resized the window.
    buildWindow();
    guarded([this] { FormCreate(); });
}

TfrmEstSearch::~TfrmEstSearch() = default;

void TfrmEstSearch::buildWindow()
{
    edEstimate = filterEdit(this, "edEstimate", 50);
    edEstimator = filterEdit(this, "edEstimator", 25);
    edEstimator->setToolTip(QStringLiteral("Case Sensitive"));
    edCustomer = filterEdit(this, "edCustomer", 50);
    edSite = filterEdit(this, "edSite", 50);
    EdStatus = filterEdit(this, "EdStatus", 50);
    btnClient = new QToolButton(this);
    btnClient->setObjectName(QStringLiteral("btnClient"));
    btnClient->setText(QStringLiteral("..."));
    btnClient->setToolTip(QStringLiteral("Customer search"));
    btnSite = new QToolButton(this);
    btnSite->setObjectName(QStringLiteral("btnSite"));
    btnSite->setText(QStringLiteral("..."));
    btnSite->setToolTip(QStringLiteral("Customer search"));
    // The range starts at kFirstDate and ends today, the same values Clear() restores.
    edDateStart = new QDateEdit(kFirstDate, this);
    edDateStart->setObjectName(QStringLiteral("edDateStart"));
    edDateFinish = new QDateEdit(QDate::currentDate(), this);
    edDateFinish->setObjectName(QStringLiteral("edDateFinish"));
    for (QDateEdit *d : {edDateStart, edDateFinish}) {
        d->setCalendarPopup(true);
        d->setMinimumWidth(120);
    }
    cbAutoClear = new QCheckBox(QStringLiteral("&Auto Clear"), this);
    cbAutoClear->setObjectName(QStringLiteral("cbAutoClear"));

    auto *filters = new QGridLayout;
    const auto label = [this](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    filters->addWidget(label(QStringLiteral("&Estimate"), edEstimate), 0, 0);
    filters->addWidget(edEstimate, 0, 1);
    filters->addWidget(label(QStringLiteral("Es&timator"), edEstimator), 0, 2);
    filters->addWidget(edEstimator, 0, 3);
    filters->addWidget(label(QStringLiteral("Stat&us"), EdStatus), 0, 4);
    filters->addWidget(EdStatus, 0, 5);
    filters->addWidget(label(QStringLiteral("&Client"), edCustomer), 1, 0);
    auto *clientRow = new QHBoxLayout;
    clientRow->addWidget(edCustomer, 1);
    clientRow->addWidget(btnClient);
    filters->addLayout(clientRow, 1, 1);
    filters->addWidget(label(QStringLiteral("S&ite"), edSite), 1, 2);
    auto *siteRow = new QHBoxLayout;
    siteRow->addWidget(edSite, 1);
    siteRow->addWidget(btnSite);
    filters->addLayout(siteRow, 1, 3);
    filters->addWidget(label(QStringLiteral("Started A&fter"), edDateStart), 2, 0);
    filters->addWidget(edDateStart, 2, 1, Qt::AlignLeft);
    filters->addWidget(label(QStringLiteral("And &Before"), edDateFinish), 2, 2);
    filters->addWidget(edDateFinish, 2, 3, Qt::AlignLeft);
    filters->addWidget(cbAutoClear, 2, 5);
    filters->setColumnStretch(1, 1);
    filters->setColumnStretch(3, 1);
    filters->setColumnStretch(5, 1);

    auto *orderBox = new QGroupBox(QStringLiteral("Order Report by"), this);
    orderBox->setObjectName(QStringLiteral("rgOrder"));
    auto *orderGroup = new QButtonGroup(orderBox);
    auto *orderLayout = new QHBoxLayout(orderBox);
    // The pointer is taken by reference, so each call fills in the named member as well as adding
    // the button to the group and the row.
    const auto orderButton = [&](QRadioButton *&rb, const char *name, const QString &text) {
        rb = new QRadioButton(text, orderBox);
        rb->setObjectName(QString::fromLatin1(name));
        orderGroup->addButton(rb);
        orderLayout->addWidget(rb);
    };
    orderButton(rbDate, "rbDate", QStringLiteral("Date"));
    orderButton(rbEstimator, "rbEstimator", QStringLiteral("Estimator"));
    orderButton(rbStatus, "rbStatus", QStringLiteral("Status"));
    orderButton(rbClient, "rbClient", QStringLiteral("Client"));
    orderButton(rbProfit, "rbProfit", QStringLiteral("Profit"));
    orderButton(rbEstimate, "rbEstimate", QStringLiteral("Estimate"));
    // Estimate starts checked; order() also falls back to Estimate when nothing is checked.
    rbEstimate->setChecked(true);

    btnSearch = new QPushButton(QStringLiteral("&Search"), this);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnClear = new QPushButton(QStringLiteral("C&lear"), this);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    // Search and Clear lose autoDefault, so Open stays the only default button.
    for (QPushButton *b : {btnSearch, btnClear})
        b->setAutoDefault(false);
    auto *orderRow = new QHBoxLayout;
    orderRow->addWidget(orderBox);
    orderRow->addStretch();
    orderRow->addWidget(btnSearch, 0, Qt::AlignBottom);
    orderRow->addWidget(btnClear, 0, Qt::AlignBottom);

    grdEstimates = new DbGrid(this);
    grdEstimates->setObjectName(QStringLiteral("grdEstimates"));
    grdEstimates->setReadOnly(true);
    grdEstimates->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdEstimates->setSelectionMode(QAbstractItemView::SingleSelection);
    grdEstimates->setMinimumHeight(200);
    grdEstimates->setStretchField(QStringLiteral("CLIENT"));

    memNote = new QTextEdit(this);
    memNote->setObjectName(QStringLiteral("memNote"));
    memNote->setReadOnly(true);
    memNote->setAcceptRichText(false);
    memNote->setMaximumHeight(110);

    btnHelp = WindowCommon::helpButton(this, QStringLiteral("330"));
    btnOpen = new QPushButton(QStringLiteral("&Open"), this);
    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    btnOpen->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnHelp);
    buttons->addStretch();
    buttons->addWidget(btnOpen);
    buttons->addWidget(btnCancel);

    auto *main = new QVBoxLayout(this);
    main->addLayout(filters);
    main->addLayout(orderRow);
    main->addWidget(grdEstimates, 1);
    main->addWidget(memNote);
    main->addLayout(buttons);

    Dataset &ds = FdmEstSearch->qryEstSearch;
    // Each pair gives a column and its title; this order is the grid's column order.
    const QList<QPair<const char *, const char *>> columns{
        {"ESTIMATE", "Estimate"},   {"STATUS", "Status"}, {"DATESTART", "Started"}, {"DATEREQUIRED", "Required"},
        {"ESTIMATOR", "Estimator"}, {"CLIENT", "Client"}, {"SITE", "Site"},         {"BUDGETCOST", "BudgetCost/Mtr"},
    };
    QStringList fields;
    for (const auto &[field, title] : columns) {
        fields.append(QString::fromLatin1(field));
        ds.setColumnTitle(QString::fromLatin1(field), QString::fromLatin1(title));
    }
    ds.setVisibleFields(fields);
    grdEstimates->setDataset(&ds);
    // The note is refreshed on each row move and on each model reset, so a new result never shows
    // the previous row's note.
    connect(&ds, &Dataset::currentChanged, this, [this] { showNote(); });
    connect(&ds, &QAbstractItemModel::modelReset, this, [this] { showNote(); });

    const auto autoSearch = [this] { AutoSearch(); };
    // Typing in Estimate, Estimator, Client or Site, or clicking an order choice, goes through
    // AutoSearch(). Status and the two dates wait for Search.
    for (QLineEdit *ed : {edEstimate, edEstimator, edCustomer, edSite})
        connect(ed, &QLineEdit::textChanged, this, autoSearch);
    connect(orderGroup, &QButtonGroup::buttonClicked, this, autoSearch);
    connect(btnSearch, &QPushButton::clicked, this, [this] { guarded([this] { SearchEstimates(); }); });
    connect(btnClear, &QPushButton::clicked, this, &TfrmEstSearch::Clear);
    connect(btnOpen, &QPushButton::clicked, this, &TfrmEstSearch::Open);
    connect(grdEstimates, &QAbstractItemView::doubleClicked, this, &TfrmEstSearch::Open);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnClient, &QToolButton::clicked, this, &TfrmEstSearch::ClientClick);
    connect(btnSite, &QToolButton::clicked, this, &TfrmEstSearch::SiteClick);

    // The window sees every key first, and the mouse in the filters.
    installEventFilter(this);
    // The filter covers the children that exist at this point, so a key press is seen here
    // wherever focus is in the window.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);

    resize(900, 600);
}

void TfrmEstSearch::FormCreate()
{
    Dataset &ds = FdmEstSearch->qryEstSearch;
    // Loads the recent estimates for today's date, and last() puts the current row on the final
    // one.
    FdmEstSearch->OpenRecent(QDate::currentDate());
    ds.last();
    grdEstimates->resizeColumnsToContents();
    // The rectangle is only read here; changeEvent() applies it once the window is first active.
    FRect = GetFormSizeAndPosition(this, geometry(), GetFolders().ProgramIni);
}

// The choices are checked in a fixed sequence, and the first checked one wins.
TDataModuleEstSearch::Order TfrmEstSearch::order() const
{
    using Order = TDataModuleEstSearch::Order;
    if (rbDate->isChecked())
        return Order::Date;
    if (rbEstimator->isChecked())
        return Order::Estimator;
    if (rbStatus->isChecked())
        return Order::Status;
    if (rbClient->isChecked())
        return Order::Client;
    if (rbProfit->isChecked())
        return Order::Profit;
    return Order::Estimate;
}

// Every filter is read here, Status and the dates included, whether or not the change came from
// AutoSearch().
void TfrmEstSearch::SearchEstimates()
{
    setWindowTitle(QStringLiteral("Open Estimate - Displaying: Current Seletion Criteria"));
    TDataModuleEstSearch::Filters f;
    f.estimate = edEstimate->text();
    f.estimator = edEstimator->text();
    f.client = edCustomer->text();
    f.site = edSite->text();
    f.status = EdStatus->text();
    f.from = edDateStart->date();
    f.to = edDateFinish->date();
    f.order = order();
    FdmEstSearch->Run(TDataModuleEstSearch::BuildSearch(f));
    grdEstimates->resizeColumnsToContents();
    grdEstimates->setStretchField(QStringLiteral("CLIENT")); // sizing to contents let it go
    // Auto Clear empties the filters only after the search has run, so the results stay on screen
    // and the next search starts from the defaults.
    if (cbAutoClear->isChecked())
        Clear();
}

// Runs a search only while FAutoSearch is set. Text changes, order clicks and mouse presses on
// filters all arrive here.
void TfrmEstSearch::AutoSearch()
{
    if (FAutoSearch)
        guarded([this] { SearchEstimates(); });
}

void TfrmEstSearch::Clear()
{
    // Emptying the filters does not search again: the list stays as the last search left it.
    for (QLineEdit *ed : {edEstimate, edEstimator}) {
        // Blocking textChanged keeps each clear() from setting off AutoSearch(). The date setters
        // below are not blocked, because no search is connected to them.
        const QSignalBlocker block(ed);
        ed->clear();
    }
    edDateStart->setDate(kFirstDate);
    edDateFinish->setDate(QDate::currentDate());
}

void TfrmEstSearch::Open()
{
    const Dataset &ds = FdmEstSearch->qryEstSearch;
    // With no current row, the members keep whatever they held before, and the dialog still
    // accepts.
    if (ds.isOpen() && ds.recNo() >= 0) {
        FEstimate = ds.asString(QStringLiteral("ESTIMATE"));
        FClient = ds.asString(QStringLiteral("CLIENT"));
        FClient_Contact = ds.asString(QStringLiteral("CLIENT_CONTACT"));
        FSite = ds.asString(QStringLiteral("SITE"));
    }
    accept();
}

// Each click builds a new customer dialog, which opens its own list. A positive CustomerID means a
// client was taken, and setting the text then fires AutoSearch() through textChanged.
void TfrmEstSearch::ClientClick()
{
    TfrmCustomerSearch f(this);
    f.exec();
    if (f.CustomerID > 0)
        edCustomer->setText(f.CustomerName);
}

void TfrmEstSearch::SiteClick()
{
    TfrmSiteSearch f(this);
    f.exec();
    // Only a positive ID copies the site's Name into the filter, which also fires AutoSearch().
    if (f.ID > 0)
        edSite->setText(f.Name);
}

void TfrmEstSearch::showNote()
{
    const Dataset &ds = FdmEstSearch->qryEstSearch;
    // Shows an empty note when the list is closed or has no current row; the stored note is passed
    // through RtfText::ToPlainText before display.
    const QString note = ds.isOpen() && ds.recNo() >= 0 ? ds.asString(QStringLiteral("NOTE")) : QString();
    memNote->setPlainText(RtfText::ToPlainText(note));
}

bool TfrmEstSearch::eventFilter(QObject *watched, QEvent *event)
{
    // Marks the four filter boxes whose mouse presses clear or search; Status is not among them.
    const bool filter = watched == edEstimate || watched == edEstimator || watched == edCustomer || watched == edSite;
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        // Ctrl and Alt combinations pass through to the base, so mnemonics such as Alt+S still
        // reach their buttons.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            break;
        switch (key->key()) {
        case Qt::Key_Escape:
            reject();
            return true;
        // Return or Enter opens the current row from any widget, the filter boxes included,
        // instead of reaching that widget.
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Open();
            return true;
        case Qt::Key_F2:
            grdEstimates->setFocus();
            return true;
        case Qt::Key_F3:
            memNote->setFocus();
            return true;
        case Qt::Key_F4:
            edEstimate->setFocus();
            return true;
        default:
            break;
        }
        break;
    }
    // A right press on a filter empties it. Any other press on Estimate or Estimator runs
    // AutoSearch(), and the press still goes on to the box.
    case QEvent::MouseButtonPress:
        if (filter) {
            if (static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
                auto *ed = static_cast<QLineEdit *>(watched);
                const bool wasEmpty = ed->text().isEmpty();
                ed->clear(); // a field that held text searches as it empties
                // Worked case: a box holding "A12" emits textChanged when cleared, which already
                // calls AutoSearch(). An already empty box emits nothing, so Estimate and
                // Estimator call it here. Client and Site do not search in that case.
                if (wasEmpty && (watched == edEstimate || watched == edEstimator))
                    AutoSearch();
                return true;
            }
            if (watched == edEstimate || watched == edEstimator)
                AutoSearch();
        }
        break;
    case QEvent::ContextMenu:
        if (filter)
            return true; // the right button empties the field instead
        break;
    default:
        break;
    }
    // Everything not handled above goes to the base filter unchanged.
    return QDialog::eventFilter(watched, event);
}

bool TfrmEstSearch::onPrimaryScreen() const
{
    // Geometry is applied and saved only while the window is on the primary screen.
    return screen() == QGuiApplication::primaryScreen();
}

void TfrmEstSearch::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // The saved rectangle is applied once, when the window first becomes active: a later
    // activation (back from the client list) keeps where the user has put it since.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !FRectApplied) {
        // The flag is set before the screen test, so a window first made active on another screen
        // never applies FRect.
        FRectApplied = true;
        if (onPrimaryScreen()) {
            SetFormSizeAndPosition(this, FRect);
            fitFrameIntoWorkArea();
        }
    }
}

void TfrmEstSearch::fitFrameIntoWorkArea()
{
    // The rectangle is the window's inside; with the title bar and borders around it a window
    // as large as the work area would reach past the screen's bottom, hiding Open and Cancel.
    const QRect area = screen()->availableGeometry();
    const QRect frame = frameGeometry();
    // Nothing changes when the frame already fits, or when the screen reports no usable area.
    if (area.isEmpty() || area.contains(frame))
        return;
    // The frame minus the inside gives the border size. With a 920x640 frame around 900x600,
    // extraHeight is 40; in a 620-high work area the inside shrinks to min(600, 580) = 580.
    const int extraWidth = frame.width() - width();
    const int extraHeight = frame.height() - height();
    resize(std::min(width(), area.width() - extraWidth), std::min(height(), area.height() - extraHeight));
    // frameGeometry() is read again after the resize. std::max keeps each upper bound at or above
    // area.left() or area.top(), so clamp still gets a valid range when the frame is larger than
    // the area.
    move(std::clamp(frame.x(), area.left(), std::max(area.left(), area.right() + 1 - frameGeometry().width())),
         std::clamp(frame.y(), area.top(), std::max(area.top(), area.bottom() + 1 - frameGeometry().height())));
}

void TfrmEstSearch::done(int result)
{
    // Runs for accept and reject alike, and saves before the base hides the window, so isVisible()
    // still holds.
    if (isVisible() && onPrimaryScreen())
        SaveFormSizeAndPosition(this, GetFolders().ProgramIni);
    QDialog::done(result);
}
