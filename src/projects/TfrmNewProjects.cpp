/*
 * Runs the "New Project" dialog, which creates one PlanHeader row from an estimate code,
 * estimator, two dates, client and site addresses and a note. buildWindow builds the widgets and
 * connections, then FormCreate fills defaults and reads whether the shared estimate numbering is
 * on. Insert is the main path: with Auto ticked it takes the next number from the Defaults row,
 * moves past codes that already exist, and then inserts the header through retryingConflicts,
 * looping when another seat takes the same code first. FWritingCode, FInCodeExit and FClosing stop
 * the code field's change and focus-out handlers from reacting to the dialog's own writes and
 * closing. The client and site groups can be filled from the search dialogs or an existing
 * estimate, or saved as new Customer or Site rows.
 */
#include "TfrmNewProjects.h"

#include "AppState.h"
#include "DataNames.h"
#include "Db.h"
#include "Initialise.h"
#include "Prompts.h"
#include "RtfText.h"
#include "TDataModuleCustomer.h"
#include "TDataModuleDefaults.h"
#include "TDataModuleSite.h"
#include "TfrmCustomerSearch.h"
#include "TfrmEstSearch.h"
#include "TfrmSiteSearch.h"
#include "WindowCommon.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTextEdit>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{

// Typed codes are limited to this; a code the numbering writes may be longer (prefix and number).
constexpr int kCodeLength = 10;
// The widest the code field is allowed to grow for a generated or imported code.
constexpr int kProjectColumnLength = 50;
// The contact name written to Client_Contact is cut to this many characters by clientContact.
constexpr int kContactColumnLength = 25;
// The numbers tried after a clash with the next automatic code.
constexpr int kAutoCodeTries = 100;

// The column list and kInsertValues are joined into one statement; each ":Name" parameter is bound
// from the map built in insertHeader, so a column added here needs a matching key there.
const char *const kInsertHeader =
    "Insert Into PlanHeader (Project, Dated, DateRequired, Estimator, client, client2, client3, client4, "
    "client5, client6, Client_Contact, Client_Phone, Client_Fax, Client_Email, Site, Site2, Site3, Site4, "
    "Site5, Site6, Site_Contact, Site_Phone, Site_Fax, Site_Email, Note)";
// The parameter names must match the keys of insertHeader's value map exactly.
const char *const kInsertValues =
    " Values(:Project, :Dated, :DateRequired, :Estimator, :client, :client2, :client3, :client4, :client5, "
    ":client6, :Client_Contact, :Client_Phone, :Client_Fax, :Client_Email, :Site, :Site2, :Site3, :Site4, "
    ":Site5, :Site6, :Site_Contact, :Site_Phone, :Site_Fax, :Site_Email, :Note)";

// How often a step is run again when another seat's transaction was in its way; each try
// first waits for that transaction to end.
constexpr int kConflictTries = 50;

// The engine's "deadlock - update conflicts with concurrent update" and lock conflicts: another
// seat changed the same row at the same moment.
bool isUpdateConflict(const AppError &e)
{
    // A database error is recognised first by its engine code; any other AppError falls through to
    // the text checks below.
    const auto *db = dynamic_cast<const DbError *>(&e);
    if (db && db->sqlCode() == -913)
        return true;
    // Matching on the message text, case-insensitively, also catches conflicts that reach here
    // without a DbError code.
    const QString &text = e.message();
    return text.contains(QLatin1String("update conflicts with concurrent update"), Qt::CaseInsensitive) ||
           text.contains(QLatin1String("lock conflict"), Qt::CaseInsensitive) ||
           text.contains(QLatin1String("deadlock"), Qt::CaseInsensitive);
}

// True when the insert was refused because the key already exists, found either by engine code or
// by the engine's message text.
bool isDuplicateKey(const AppError &e)
{
    // A DbError with the matching code is enough; other errors are judged by their message.
    const auto *db = dynamic_cast<const DbError *>(&e);
    if (db && db->sqlCode() == -803)
        return true;
    return e.message().contains(QLatin1String("violation of PRIMARY or UNIQUE KEY"), Qt::CaseInsensitive);
}

// Runs `step` as a step of its own, again when another seat's transaction was in its way. A
// person never sees the engine's conflict text: after the last try they are told plainly.
template <typename Step> decltype(auto) retryingConflicts(Step &&step)
{
    // The loop ends only by returning the step's result or by throwing; there is no exit after the
    // last try without an exception.
    for (int attempt = 1;; ++attempt) {
        try {
            // Each try is a separate write step, so a failed try leaves nothing behind before the
            // next one.
            return Db::writeStep(step);
        } catch (const AppError &e) {
            // Errors other than update conflicts, duplicate keys included, go to the caller
            // unchanged.
            if (!isUpdateConflict(e))
                throw;
            // Inside an enclosing step a retry here cannot help, so the conflict is reported at
            // once instead of being retried.
            if (attempt >= kConflictTries || Db::stepDepth() > 0)
                throw AppError(QStringLiteral("Another seat is using the shared estimate numbering at this moment. "
                                              "Please try again."));
            // A random pause of 2 to 19 milliseconds, so that two seats that clashed do not retry
            // in step and clash again.
            QThread::msleep(QRandomGenerator::global()->bounded(2, 20));
        }
    }
}

// Builds a named line edit whose input is limited to maxLength characters.
QLineEdit *lineEdit(QWidget *parent, const char *name, int maxLength)
{
    // Owned by parent, so it is deleted with the dialog.
    auto *ed = new QLineEdit(parent);
    ed->setObjectName(QString::fromLatin1(name));
    ed->setMaxLength(maxLength);
    return ed;
}

// Builds a named tool button with a caption and a tooltip.
QToolButton *toolButton(QWidget *parent, const char *name, const QString &text, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(hint);
    return b;
}

} // namespace

using WindowCommon::guarded;

// The object name and title are set before the widgets are built; defaults and database reads
// follow in FormCreate.
TfrmNewProjects::TfrmNewProjects(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmNewProj"));
    setWindowTitle(QStringLiteral("New Project"));
    buildWindow();
    // FormCreate reads the Defaults table, so it runs inside WindowCommon::guarded rather than
    // directly.
    guarded([this] { FormCreate(); });
}

TfrmNewProjects::~TfrmNewProjects() = default;

// The code is read from the field only after the dialog was accepted; a cancelled or closed dialog
// yields an empty name.
QString TfrmNewProjects::ProjectName() const
{
    return result() == QDialog::Accepted ? edEstimate->text() : QString();
}

void TfrmNewProjects::buildWindow()
{
    // The code comes first so that it takes the focus whenever it is enabled.
    edEstimate = lineEdit(this, "edEstimate", kCodeLength);
    // Disabled to match cbAuto, which starts ticked; AutoClick switches it on again when Auto is
    // unticked.
    edEstimate->setEnabled(false);
    edEstimate->setFixedWidth(130);
    // Ticked by default; FormCreate unticks it when the Defaults row turns automatic numbering
    // off.
    cbAuto = new QCheckBox(QStringLiteral("Use Shared auto Estimate numbering"), this);
    cbAuto->setObjectName(QStringLiteral("cbAuto"));
    cbAuto->setChecked(true);
    edEstimator = lineEdit(this, "edEstimator", 25);
    edDateStart = new QDateEdit(this);
    edDateStart->setObjectName(QStringLiteral("edDateStart"));
    edDateRequired = new QDateEdit(this);
    edDateRequired->setObjectName(QStringLiteral("edDateRequired"));
    // Both dates get the same calendar popup and width.
    for (QDateEdit *d : {edDateStart, edDateRequired}) {
        d->setCalendarPopup(true);
        d->setMinimumWidth(120);
    }
    btnImport = toolButton(this, "btnImport", QStringLiteral("Import..."),
                           QStringLiteral("Import header details from existing estimate"));

    auto *header = new QGridLayout;
    header->addWidget(new QLabel(QStringLiteral("Estimate Code"), this), 0, 0);
    auto *codeRow = new QHBoxLayout;
    codeRow->addWidget(edEstimate);
    codeRow->addWidget(cbAuto);
    codeRow->addStretch();
    codeRow->addWidget(btnImport);
    header->addLayout(codeRow, 0, 1, 1, 3);
    header->addWidget(new QLabel(QStringLiteral("Estimator"), this), 1, 0);
    header->addWidget(edEstimator, 1, 1, 1, 3);
    header->addWidget(new QLabel(QStringLiteral("Started"), this), 2, 0);
    auto *datesRow = new QHBoxLayout;
    datesRow->addWidget(edDateStart);
    datesRow->addSpacing(16);
    datesRow->addWidget(new QLabel(QStringLiteral("Required"), this));
    datesRow->addWidget(edDateRequired);
    datesRow->addStretch();
    header->addLayout(datesRow, 2, 1, 1, 3);
    // Only the field column stretches, so the labels keep their width as the window grows.
    header->setColumnStretch(1, 1);

    // Client.
    auto *client = new QGroupBox(QStringLiteral("Client"), this);
    auto *cf = new QFormLayout(client);
    edCName = lineEdit(client, "edCName", 50);
    btnClientSearch = toolButton(client, "btnClientSearch", QStringLiteral("Search"),
                                 QStringLiteral("Search (Alt+S from client name)"));
    btnClientAdd = toolButton(client, "btnClientAdd", QStringLiteral("Add"),
                              QStringLiteral("Add New Address to Clients database"));
    auto *cNameRow = new QHBoxLayout;
    cNameRow->addWidget(edCName, 1);
    cNameRow->addWidget(btnClientSearch);
    cNameRow->addWidget(btnClientAdd);
    cf->addRow(QStringLiteral("Name"), cNameRow);
    edCAdd1 = lineEdit(client, "edCAdd1", 50);
    edCAdd2 = lineEdit(client, "edCAdd2", 25);
    edCTown = lineEdit(client, "edCTown", 25);
    edCCounty = lineEdit(client, "edCCounty", 25);
    edCPostCode = lineEdit(client, "edCPostCode", 25);
    edCPhone = lineEdit(client, "edCPhone", 25);
    edCFax = lineEdit(client, "edCFax", 25);
    edCEmail = lineEdit(client, "edCEmail", 50);
    // Four characters match the title column that ClientAdd writes the title into.
    edCTitle = lineEdit(client, "edCTitle", 4); // as wide as a client's title
    edCFirst_Name = lineEdit(client, "edCFirst_Name", 25);
    edCLast_Name = lineEdit(client, "edCLast_Name", 25);
    lblCCounty = new QLabel(QStringLiteral("County"), client);
    lblCPostCode = new QLabel(QStringLiteral("Post Code"), client);
    cf->addRow(QStringLiteral("Address"), edCAdd1);
    cf->addRow(QString(), edCAdd2);
    cf->addRow(QStringLiteral("Town"), edCTown);
    cf->addRow(lblCCounty, edCCounty);
    cf->addRow(lblCPostCode, edCPostCode);
    cf->addRow(QStringLiteral("Phone"), edCPhone);
    cf->addRow(QStringLiteral("Fax"), edCFax);
    cf->addRow(QStringLiteral("E-mail"), edCEmail);
    edCTitle->setFixedWidth(50);
    auto *contactRow = new QHBoxLayout;
    contactRow->addWidget(edCTitle);
    contactRow->addWidget(edCFirst_Name, 1);
    contactRow->addWidget(edCLast_Name, 1);
    cf->addRow(QStringLiteral("Contact"), contactRow);
    edCTitle->setPlaceholderText(QStringLiteral("Title"));
    edCFirst_Name->setPlaceholderText(QStringLiteral("First Name"));
    edCLast_Name->setPlaceholderText(QStringLiteral("Last Name"));

    // Site.
    auto *site = new QGroupBox(QStringLiteral("Site"), this);
    auto *sf = new QFormLayout(site);
    edSName = lineEdit(site, "edSName", 50);
    btnSiteSearch =
        toolButton(site, "btnSiteSearch", QStringLiteral("Search"), QStringLiteral("Search (Alt+S from site name)"));
    btnSiteAdd =
        toolButton(site, "btnSiteAdd", QStringLiteral("Add"), QStringLiteral("Add New Address to Sites database"));
    auto *sNameRow = new QHBoxLayout;
    sNameRow->addWidget(edSName, 1);
    sNameRow->addWidget(btnSiteSearch);
    sNameRow->addWidget(btnSiteAdd);
    sf->addRow(QStringLiteral("Name"), sNameRow);
    edSAdd1 = lineEdit(site, "edSAdd1", 50);
    edSAdd2 = lineEdit(site, "edSAdd2", 25);
    edSTown = lineEdit(site, "edSTown", 25);
    edSCounty = lineEdit(site, "edSCounty", 25);
    edSPostCode = lineEdit(site, "edSPostCode", 25);
    edSPhone = lineEdit(site, "edSPhone", 25);
    edSFax = lineEdit(site, "edSFax", 25);
    edSContact = lineEdit(site, "edSContact", 25);
    edSEmail = lineEdit(site, "edSEmail", 50);
    lblSCounty = new QLabel(QStringLiteral("County"), site);
    lblSPostCode = new QLabel(QStringLiteral("Post Code"), site);
    sf->addRow(QStringLiteral("Address"), edSAdd1);
    sf->addRow(QString(), edSAdd2);
    sf->addRow(QStringLiteral("Town"), edSTown);
    sf->addRow(lblSCounty, edSCounty);
    sf->addRow(lblSPostCode, edSPostCode);
    sf->addRow(QStringLiteral("Phone"), edSPhone);
    sf->addRow(QStringLiteral("Fax"), edSFax);
    sf->addRow(QStringLiteral("Contact"), edSContact);
    sf->addRow(QStringLiteral("E-mail"), edSEmail);

    // The client and site groups share the width equally.
    auto *addresses = new QHBoxLayout;
    addresses->addWidget(client, 1);
    addresses->addWidget(site, 1);

    edNote = new QTextEdit(this);
    edNote->setObjectName(QStringLiteral("edNote"));
    // Pasted rich text becomes plain text, which is what the Note column receives.
    edNote->setAcceptRichText(false);
    edNote->setMinimumHeight(70);

    btnHelp = WindowCommon::helpButton(this, QStringLiteral("new"));
    btnVideo = WindowCommon::videoButton(this, QStringLiteral("Tutorial - Craeting new projects"),
                                         &TQvxVideos::CreateNewProject);
    btnInsert = new QPushButton(QStringLiteral("Insert"), this);
    btnInsert->setObjectName(QStringLiteral("btnInsert"));
    // The default button, so Enter in a line edit runs Insert.
    btnInsert->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Kept from becoming the default when it has the focus, so Enter still means Insert.
    btnCancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnHelp);
    buttons->addWidget(btnVideo);
    buttons->addStretch();
    buttons->addWidget(btnInsert);
    buttons->addWidget(btnCancel);

    auto *main = new QVBoxLayout(this);
    main->addLayout(header);
    main->addLayout(addresses);
    main->addWidget(new QLabel(QStringLiteral("Note"), this));
    main->addWidget(edNote, 1);
    main->addLayout(buttons);

    // These lists decide which fields answer the Insert key in eventFilter; the contact name
    // fields are not in FClientFields.
    FClientFields = {edCName, edCAdd1, edCAdd2, edCTown, edCCounty, edCPostCode, edCPhone, edCFax, edCEmail};
    FSiteFields = {edSName, edSAdd1, edSAdd2, edSTown, edSCounty, edSPostCode, edSPhone, edSFax, edSContact, edSEmail};
    // All address fields are watched for Alt+S and the Insert key; edEstimate is watched only for
    // losing the focus.
    for (QWidget *w : FClientFields + FSiteFields)
        w->installEventFilter(this);
    edEstimate->installEventFilter(this);

    // Ticking Auto disables and clears the code field; unticking enables it.
    connect(cbAuto, &QCheckBox::toggled, this, &TfrmNewProjects::AutoClick);
    // textChanged also fires for setText, so CodeChange relies on FWritingCode to skip the
    // dialog's own writes.
    connect(edEstimate, &QLineEdit::textChanged, this, &TfrmNewProjects::CodeChange);
    // textEdited fires only for the user's own edits, so an automatic code written by setCode
    // keeps its widened limit until the user types.
    connect(edEstimate, &QLineEdit::textEdited, this, [this](const QString &text) {
        // A long automatic code widened the field; typing brings the typed limit back.
        if (edEstimate->maxLength() > kCodeLength && text.size() <= kCodeLength)
            edEstimate->setMaxLength(kCodeLength);
    });
    // Insert runs through guarded, so an exception from the database step does not escape the
    // click handler.
    connect(btnInsert, &QPushButton::clicked, this, [this] { guarded([this] { Insert(); }); });
    // Cancel goes through reject, which marks the dialog as closing before the code field can lose
    // the focus.
    connect(btnCancel, &QPushButton::clicked, this, &TfrmNewProjects::Cancel);
    connect(btnClientSearch, &QToolButton::clicked, this, &TfrmNewProjects::ClientSearch);
    connect(btnSiteSearch, &QToolButton::clicked, this, &TfrmNewProjects::SiteSearch);
    // The add buttons use the same checks as the Insert key in eventFilter.
    connect(btnClientAdd, &QToolButton::clicked, this, [this] { guarded([this] { ClientAdd(); }); });
    connect(btnSiteAdd, &QToolButton::clicked, this, [this] { guarded([this] { SiteAdd(); }); });
    connect(btnImport, &QToolButton::clicked, this, &TfrmNewProjects::ImportEstimate);
}

// Runs once from the constructor, after buildWindow, so every widget it touches exists.
void TfrmNewProjects::FormCreate()
{
    // Both dates start at today; an import may replace them later.
    edDateStart->setDate(QDate::currentDate());
    edDateRequired->setDate(QDate::currentDate());

    // For these LocaleIC values the labels read State and Zip Code; the fields and columns stay
    // the same.
    if (LocaleIC == QLatin1String("1") || LocaleIC == QLatin1String("01")) {
        for (QLabel *l : {lblCCounty, lblSCounty})
            l->setText(QStringLiteral("State"));
        for (QLabel *l : {lblCPostCode, lblSPostCode})
            l->setText(QStringLiteral("Zip Code"));
    }

    // Kept as a member, so the defaults data module lives as long as the dialog.
    FdmDefaults = std::make_unique<TDataModuleDefaults>();
    FdmDefaults->OpenDefault();
    // A value of 0 turns off the shared numbering; unticking Auto also runs AutoClick(false),
    // which enables the code field before it takes the focus.
    if (FdmDefaults->qryDefault.asInt(QStringLiteral("AUTO_ESTIMATE_NO")) == 0) {
        cbAuto->setChecked(false);
        edEstimate->setFocus();
    }
}

// Ticking Auto clears any typed code, because Insert writes the generated code itself.
void TfrmNewProjects::AutoClick(bool checked)
{
    if (checked) {
        edEstimate->setEnabled(false);
        // Written through setCode, so CodeChange does not react and untick Auto again at once.
        setCode(QString());
    } else {
        edEstimate->setEnabled(true);
    }
}

// Writes a code without triggering CodeChange's cleaning and Auto unticking; without FWritingCode,
// writing a generated code would untick Auto and leave Insert treating it as typed.
void TfrmNewProjects::setCode(const QString &code)
{
    FWritingCode = true;
    // QLineEdit cuts text to its maximum length, so a longer code needs a wider limit first,
    // capped at 50; for example a 13-character prefix-and-number code raises a limit of 10 to 13.
    if (code.size() > edEstimate->maxLength())
        edEstimate->setMaxLength(std::min<int>(code.size(), kProjectColumnLength));
    edEstimate->setText(code);
    FWritingCode = false;
}

// Runs on every text change; it upper-cases the code, drops characters SanitiseDataNameFieldMsg
// removes, and unticks Auto as soon as a code has been typed.
void TfrmNewProjects::CodeChange()
{
    // Writes from setCode, including the one this function makes below, end here.
    if (FWritingCode)
        return;
    const QString text = edEstimate->text();
    // Codes are capitals, without the characters a data name may not hold.
    const QString clean = SanitiseDataNameFieldMsg(text.toUpper());
    // Only a changed text is written back; an unchanged one would otherwise reset the cursor on
    // every keystroke.
    if (clean != text) {
        // The cursor moves left by the number of characters removed; for a 5-character text with
        // the cursor at 5 and one character dropped, it lands at 4, clamped into the new text.
        const int cursor = edEstimate->cursorPosition() - int(text.size() - clean.size());
        setCode(clean);
        edEstimate->setCursorPosition(std::clamp(cursor, 0, int(clean.size())));
    }
    // A typed code means manual numbering; an empty field leaves Auto as it is.
    if (!clean.isEmpty())
        cbAuto->setChecked(false);
}

// True when some PlanHeader row already has this exact code.
bool TfrmNewProjects::projectExists(const QString &code) const
{
    return Db::scalar(QStringLiteral("Select ID From PlanHeader Where Project = :Project"),
                      {{QStringLiteral("Project"), code}})
        .isValid();
}

// Takes the next number and the code prefix from the Defaults row and moves the counter on; the
// number is consumed even when no project is made with it.
std::pair<int, QString> TfrmNewProjects::takeEstimateNo()
{
    try {
        // Taking the number is retried on conflicts like any other shared write.
        return retryingConflicts([] {
            // Read and moved on in one statement: two seats never get the same number.
            QSqlQuery q =
                Db::exec(QStringLiteral("Update Defaults Set NextEstimateNo = Coalesce(NextEstimateNo, 0) + 1 "
                                        "Returning Old.NextEstimateNo, Estimate_No_Prefix"));
            // No row returned means there is no Defaults row to number from.
            if (!q.next())
                throw AppError(QStringLiteral("The shared estimate numbering is missing from the Defaults."));
            // Old.NextEstimateNo is the value before the increment; with a counter of 41 this
            // returns 41 and leaves 42 behind.
            return std::pair<int, QString>(q.value(0).toInt(), q.value(1).toString());
        });
    } catch (...) {
        edEstimate->setFocus();
        throw;
    }
}

// Claims a chosen number by moving the counter to number + 1, but only while the counter has not
// already passed it; returns whether the Defaults row was changed.
bool TfrmNewProjects::claimEstimateNo(int number)
{
    try {
        return retryingConflicts([number] {
            // Only while no seat has been handed this number yet; the counter never goes back.
            QSqlQuery q =
                Db::exec(QStringLiteral("Update Defaults Set NextEstimateNo = :NEXTESTIMATENO Where "
                                        "Coalesce(NextEstimateNo, 0) <= :NUMBER"),
                         {{QStringLiteral("NEXTESTIMATENO"), number + 1}, {QStringLiteral("NUMBER"), number}});
            // No changed row means another seat already moved the counter past this number, so it
            // may have been handed out and is not used here.
            return q.numRowsAffected() > 0;
        });
    } catch (...) {
        edEstimate->setFocus();
        throw;
    }
}

// Tries after + 1 up to last and returns the first number whose code does not exist and that could
// be claimed; 0 means none was found, with after 41 and last 141 the numbers 42 to 141 are tried.
int TfrmNewProjects::nextFreeEstimateNo(const QString &prefix, int after, int last)
{
    for (int k = after + 1; k <= last; ++k)
        if (!projectExists(prefix + QString::number(k)) && claimEstimateNo(k))
            return k;
    return 0;
}

// Yes returns the focus to the code field to type another; No cancels the whole dialog.
void TfrmNewProjects::reEnterCode()
{
    if (prompts().confirm(QStringLiteral("Project already Exist. Re-Enter Code?"), Prompts::Buttons::YesNo,
                          Prompts::Kind::Information) == Prompts::Answer::Yes)
        edEstimate->setFocus();
    else
        Cancel();
}

// Checks the code when the field loses the focus: trims it and refuses a code that already exists.
void TfrmNewProjects::CodeExit()
{
    // FInCodeExit stops a second check while the prompt below moves the focus; FClosing stops
    // checks while the dialog is accepting or rejecting.
    if (FInCodeExit || FClosing)
        return;
    FInCodeExit = true;
    guarded([this] {
        const QString code = edEstimate->text().trimmed();
        // Written back only when trimming changed it; this setText runs CodeChange like a typed
        // change.
        if (code != edEstimate->text())
            edEstimate->setText(code);
        // An empty code is left for Insert to report.
        if (!code.isEmpty() && projectExists(code)) {
            // Cleared before asking, so a Yes starts the field empty.
            setCode(QString());
            reEnterCode();
        }
    });
    // Reset after guarded, so the flag is cleared even when the check failed.
    FInCodeExit = false;
}

// Builds the code, makes sure it is free and inserts the project header; accepts the dialog only
// once the row exists.
void TfrmNewProjects::Insert()
{
    // 1. The code as typed, without surrounding spaces.
    {
        const QString code = edEstimate->text().trimmed();
        if (code != edEstimate->text())
            edEstimate->setText(code);
    }

    // 2. The next number of the shared numbering; it is used up whatever happens next.
    const bool automatic = cbAuto->isChecked();
    // number, prefix and lastTried stay 0 and empty for a typed code.
    int number = 0;
    QString prefix;
    int lastTried = 0;
    if (automatic) {
        // The number is taken before any check, so a cancel or a failure below still leaves it
        // used.
        std::tie(number, prefix) = takeEstimateNo();
        // Automatic codes move on at most 100 numbers past the one taken; with 41 taken the last
        // tried is 141.
        lastTried = number + kAutoCodeTries;
        // setCode keeps Auto ticked while the generated code is shown.
        setCode(prefix + QString::number(number));
    }

    // 3.
    if (edEstimate->text().isEmpty() && !automatic) {
        prompts().information(QStringLiteral("Project Name Required"));
        edEstimate->setFocus();
        return;
    }

    // 4.-7. A code that is taken; then the row. A code another seat creates at the same moment
    // is taken too: an automatic code then moves on to the next free number.
    for (;;) {
        // Checked again on each pass, because an insert that lost to another seat comes back here.
        if (projectExists(edEstimate->text())) {
            // A typed code that exists is never changed by the dialog; the user re-enters it or
            // cancels.
            if (!automatic) {
                setCode(QString());
                reEnterCode();
                return;
            }
            // The search starts after the current number, so each pass moves forward and never
            // retries a number.
            number = nextFreeEstimateNo(prefix, number, lastTried);
            // No free number within the range: the user can switch to a typed code, or cancel and
            // change the next number in the defaults.
            if (number == 0) {
                setCode(QString());
                if (prompts().confirm(QStringLiteral("Next Auto Estimate Code Already Exist. Would you like to enter "
                                                     "next estimate code Manually?#13(If not, you should edit the "
                                                     "next default estimate number to an acceptable value)"),
                                      Prompts::Buttons::YesNo, Prompts::Kind::Information) == Prompts::Answer::Yes) {
                    // Auto is still ticked, so the field is enabled here directly; a typed code
                    // then unticks Auto through CodeChange.
                    edEstimate->setEnabled(true);
                    edEstimate->setFocus();
                } else {
                    Cancel();
                }
                return;
            }
            setCode(prefix + QString::number(number));
        }
        // CodeTaken falls through and the loop runs again, where projectExists now finds the code.
        const InsertResult inserted = insertHeader();
        if (inserted == InsertResult::Inserted)
            break;
        if (inserted == InsertResult::Failed) {
            prompts().error(QStringLiteral("Error setting up Project"));
            return;
        }
    }
    // Set before accept, so the focus leaving the code field while closing does not run CodeExit.
    FClosing = true;
    accept();
}

// Inserts one PlanHeader row from the fields; the result tells Insert whether to finish, look for
// another code or give up.
TfrmNewProjects::InsertResult TfrmNewProjects::insertHeader()
{
    // Keys match the named parameters of kInsertValues; client to client6 and Site to Site6 take
    // name, two address lines, town, county and post code in that order.
    const QVariantMap values{
        {QStringLiteral("Project"), edEstimate->text()},
        {QStringLiteral("Dated"), edDateStart->date()},
        {QStringLiteral("DateRequired"), edDateRequired->date()},
        {QStringLiteral("Estimator"), edEstimator->text()},
        {QStringLiteral("client"), edCName->text()},
        {QStringLiteral("client2"), edCAdd1->text()},
        {QStringLiteral("client3"), edCAdd2->text()},
        {QStringLiteral("client4"), edCTown->text()},
        {QStringLiteral("client5"), edCCounty->text()},
        {QStringLiteral("client6"), edCPostCode->text()},
        {QStringLiteral("Client_Contact"), clientContact()},
        {QStringLiteral("Client_Phone"), edCPhone->text()},
        {QStringLiteral("Client_Fax"), edCFax->text()},
        {QStringLiteral("Client_Email"), edCEmail->text()},
        {QStringLiteral("Site"), edSName->text()},
        {QStringLiteral("Site2"), edSAdd1->text()},
        {QStringLiteral("Site3"), edSAdd2->text()},
        {QStringLiteral("Site4"), edSTown->text()},
        {QStringLiteral("Site5"), edSCounty->text()},
        {QStringLiteral("Site6"), edSPostCode->text()},
        {QStringLiteral("Site_Contact"), edSContact->text()},
        {QStringLiteral("Site_Phone"), edSPhone->text()},
        {QStringLiteral("Site_Fax"), edSFax->text()},
        {QStringLiteral("Site_Email"), edSEmail->text()},
        {QStringLiteral("Note"), edNote->toPlainText()},
    };
    // Update conflicts are retried inside retryingConflicts; a duplicate key is not retried and
    // reaches the handler below.
    try {
        retryingConflicts(
            [&values] { Db::exec(QString::fromLatin1(kInsertHeader) + QString::fromLatin1(kInsertValues), values); });
    } catch (const AppError &e) {
        // Another seat created the same code at this very moment.
        if (isDuplicateKey(e) && projectExists(edEstimate->text()))
            return InsertResult::CodeTaken;
        return InsertResult::Failed;
    }
    return InsertResult::Inserted;
}

// Joins title, first and last name with single spaces; empty parts still leave their spaces, so
// three empty fields give two spaces.
QString TfrmNewProjects::clientContact() const
{
    // Title, first and last name fit in the column only when short; the names themselves are
    // kept whole in their own fields of the client list.
    const QString contact =
        edCTitle->text() + QLatin1Char(' ') + edCFirst_Name->text() + QLatin1Char(' ') + edCLast_Name->text();
    // A 4-character title with 10- and 12-character names makes 28 characters, cut to 25, so the
    // last 3 letters of the last name are lost.
    return contact.left(kContactColumnLength);
}

// The Cancel button and the No answers in reEnterCode and Insert all end here.
void TfrmNewProjects::Cancel()
{
    reject();
}

// Also reached by Escape and the window's close button, so every way out marks the dialog as
// closing and clears the code.
void TfrmNewProjects::reject()
{
    FClosing = true;
    // Cleared without triggering CodeChange, so closing does not untick Auto.
    setCode(QString());
    // With the dialog rejected, ProjectName returns an empty string.
    QDialog::reject();
}

// Fills the client fields from the customer chosen in the search dialog.
void TfrmNewProjects::ClientSearch()
{
    TfrmCustomerSearch f(this);
    f.exec();
    // A CustomerID of 0 or below means no customer was chosen, and the fields are left as they
    // are.
    if (f.CustomerID <= 0)
        return;
    guarded([&] {
        TDataModuleCustomer dm;
        // A customer that cannot be opened leaves the fields unchanged.
        if (!dm.OpenCustomer(f.CustomerID))
            return;
        const Dataset &c = dm.qryCustomer;
        const QList<QPair<QLineEdit *, const char *>> fields{
            {edCName, "NAME"},         {edCAdd1, "ADD1"},       {edCAdd2, "ADD2"},
            {edCTown, "TOWN"},         {edCCounty, "COUNTY"},   {edCPostCode, "POSTCODE"},
            {edCPhone, "PHONE"},       {edCFax, "FAX"},         {edCEmail, "EMAIL"},
            {edCFirst_Name, "FIRST_NAME"}, {edCLast_Name, "LAST_NAME"}, {edCTitle, "TITLE"},
        };
        // Each field gets the text of its column, including the title and names that clientContact
        // later joins.
        for (const auto &[ed, field] : fields)
            ed->setText(c.asString(QString::fromLatin1(field)));
    });
}

// Fills the site fields from the site chosen in the search dialog, like ClientSearch.
void TfrmNewProjects::SiteSearch()
{
    TfrmSiteSearch f(this);
    f.exec();
    // An ID of 0 or below means no site was chosen.
    if (f.ID <= 0)
        return;
    guarded([&] {
        TDataModuleSite dm;
        if (!dm.OpenSite(f.ID))
            return;
        const Dataset &s = dm.qrySite;
        const QList<QPair<QLineEdit *, const char *>> fields{
            {edSName, "NAME"},     {edSAdd1, "ADD1"},         {edSAdd2, "ADD2"},   {edSTown, "TOWN"},
            {edSCounty, "COUNTY"}, {edSPostCode, "POSTCODE"}, {edSPhone, "PHONE"}, {edSFax, "FAX"},
            {edSContact, "CONTACT"}, {edSEmail, "EMAIL"},
        };
        for (const auto &[ed, field] : fields)
            ed->setText(s.asString(QString::fromLatin1(field)));
    });
}

// Copies the header of an existing estimate chosen in the estimate search into this dialog; the
// code is copied too and can then be edited.
void TfrmNewProjects::ImportEstimate()
{
    TfrmEstSearch f(this);
    // Only an accepted search is imported; the chosen row is read while the search dialog f still
    // exists.
    if (f.exec() != QDialog::Accepted)
        return;
    const Dataset &h = f.qryEstSearch();
    // A closed dataset or no current row means the search list was empty.
    if (!h.isOpen() || h.recNo() < 0)
        return; // nothing was listed to copy
    // An estimate code may be longer than a typed one; it goes through the code field's own
    // checks, which untick Auto.
    const QString code = h.asString(QStringLiteral("ESTIMATE"));
    // Widened as in setCode, because setText would cut a longer code to the current limit.
    if (code.size() > edEstimate->maxLength())
        edEstimate->setMaxLength(std::min<int>(code.size(), kProjectColumnLength));
    // Written with setText rather than setCode, so CodeChange cleans the code and unticks Auto.
    edEstimate->setText(code);
    const QList<QPair<QLineEdit *, const char *>> fields{
        {edCName, "CLIENT"},        {edSName, "SITE"},
        {edCAdd1, "CLIENT2"},       {edCAdd2, "CLIENT3"},
        {edCTown, "CLIENT4"},       {edCCounty, "CLIENT5"},
        {edCPostCode, "CLIENT6"},   {edCFax, "CLIENT_FAX"},
        {edCEmail, "CLIENT_EMAIL"}, {edCTitle, "CLIENT_TITLE"},
        {edCFirst_Name, "CLIENT_FIRST_NAME"}, {edCLast_Name, "CLIENT_LAST_NAME"},
        {edSAdd1, "SITE2"},         {edSAdd2, "SITE3"},
        {edSTown, "SITE4"},         {edSCounty, "SITE5"},
        {edSPostCode, "SITE6"},     {edSFax, "SITE_FAX"},
        {edSEmail, "SITE_EMAIL"},   {edSContact, "SITE_CONTACT"},
        {edEstimator, "ESTIMATOR"},
    };
    // Every field listed here is overwritten, with empty text when its column is empty.
    for (const auto &[ed, field] : fields)
        ed->setText(h.asString(QString::fromLatin1(field)));
    // A date is copied only when the estimate has one; otherwise the current date stays.
    if (!h.isNull(QStringLiteral("DATESTART")))
        edDateStart->setDate(h.value(QStringLiteral("DATESTART")).toDate());
    if (!h.isNull(QStringLiteral("DATEREQUIRED")))
        edDateRequired->setDate(h.value(QStringLiteral("DATEREQUIRED")).toDate());
    // A note kept as rich text shows its words; the project stores the plain text.
    edNote->setPlainText(RtfText::ToPlainText(h.asString(QStringLiteral("NOTE"))));
}

// Adds the client fields as a new Customer row, unless the name is blank or a customer with the
// same name exists.
void TfrmNewProjects::ClientAdd()
{
    // A client without a name cannot be found again.
    if (edCName->text().trimmed().isEmpty()) {
        edCName->setFocus();
        return;
    }
    // Only whether a row with this exact name exists is used; the other columns are not read.
    const QVariant found = Db::scalar(
        QStringLiteral("Select Name, ID, Area_ID, CONTRACT_TYPE From Customer Where Name = :Name Order By Name"),
        {{QStringLiteral("Name"), edCName->text()}});
    if (found.isValid()) {
        prompts().information(QStringLiteral("Customer already Exist. Re-Enter Name"));
        edCName->setFocus();
        return;
    }
    const QVariantMap values{
        {QStringLiteral("NAME"), edCName->text()},           {QStringLiteral("ADD1"), edCAdd1->text()},
        {QStringLiteral("ADD2"), edCAdd2->text()},           {QStringLiteral("TOWN"), edCTown->text()},
        {QStringLiteral("COUNTY"), edCCounty->text()},       {QStringLiteral("POSTCODE"), edCPostCode->text()},
        {QStringLiteral("PHONE"), edCPhone->text()},         {QStringLiteral("FAX"), edCFax->text()},
        {QStringLiteral("EMAIL"), edCEmail->text()},         {QStringLiteral("CONTACT"), clientContact()},
        {QStringLiteral("TITLE"), edCTitle->text()},         {QStringLiteral("FIRST_NAME"), edCFirst_Name->text()},
        {QStringLiteral("LAST_NAME"), edCLast_Name->text()},
    };
    // A single write step with no conflict retries; a failure goes to the guarded caller.
    Db::writeStep([&values] {
        Db::exec(QStringLiteral("Insert Into Customer (NAME, ADD1, ADD2, TOWN, COUNTY, POSTCODE, PHONE, FAX, EMAIL, "
                                "CONTACT, TITLE, FIRST_NAME, LAST_NAME) Values (:NAME, :ADD1, :ADD2, :TOWN, :COUNTY, "
                                ":POSTCODE, :PHONE, :FAX, :EMAIL, :CONTACT, :TITLE, :FIRST_NAME, :LAST_NAME)"),
                 values);
    });
}

// Adds the site fields as a new Site row, with the same name checks as ClientAdd.
void TfrmNewProjects::SiteAdd()
{
    if (edSName->text().trimmed().isEmpty()) {
        edSName->setFocus();
        return;
    }
    // As in ClientAdd, only the presence of a row with the same name matters.
    const QVariant found = Db::scalar(
        QStringLiteral("Select Name, ID, Area_ID, CONTRACT_TYPE, VISIT From Site Where Name = :Name Order By Name"),
        {{QStringLiteral("Name"), edSName->text()}});
    if (found.isValid()) {
        prompts().information(QStringLiteral("Site already Exist. Re-Enter Name"));
        edSName->setFocus();
        return;
    }
    const QVariantMap values{
        {QStringLiteral("NAME"), edSName->text()},       {QStringLiteral("ADD1"), edSAdd1->text()},
        {QStringLiteral("ADD2"), edSAdd2->text()},       {QStringLiteral("TOWN"), edSTown->text()},
        {QStringLiteral("COUNTY"), edSCounty->text()},   {QStringLiteral("POSTCODE"), edSPostCode->text()},
        {QStringLiteral("PHONE"), edSPhone->text()},     {QStringLiteral("FAX"), edSFax->text()},
        {QStringLiteral("CONTACT"), edSContact->text()}, {QStringLiteral("EMAIL"), edSEmail->text()},
    };
    // Written in one write step without retries, like the customer insert.
    Db::writeStep([&values] {
        Db::exec(QStringLiteral("Insert Into Site (NAME, ADD1, ADD2, TOWN, COUNTY, POSTCODE, PHONE, FAX, CONTACT, "
                                "EMAIL) Values (:NAME, :ADD1, :ADD2, :TOWN, :COUNTY, :POSTCODE, :PHONE, :FAX, "
                                ":CONTACT, :EMAIL)"),
                 values);
    });
}

// Runs the code check when the code field loses the focus, and handles Alt+S and Insert in the
// address fields.
bool TfrmNewProjects::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edEstimate && event->type() == QEvent::FocusOut) {
        // Switching to another program is not leaving the field.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Losing the focus to another window or to a popup does not run the check; any other move
        // away does.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            CodeExit();
        // Returning false lets the code field handle its own focus-out as usual.
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    auto *widget = qobject_cast<QWidget *>(watched);
    // Alt+S opens a search only from the two name fields; elsewhere the key goes on as usual.
    if (key->key() == Qt::Key_S && key->modifiers() == Qt::AltModifier) {
        if (watched == edCName) {
            ClientSearch();
            return true;
        }
        if (watched == edSName) {
            SiteSearch();
            return true;
        }
    }
    // Insert with no modifier in any watched client or site field adds that group's address; the
    // event is consumed either way.
    if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier) {
        if (FClientFields.contains(widget)) {
            guarded([this] { ClientAdd(); });
            return true;
        }
        if (FSiteFields.contains(widget)) {
            guarded([this] { SiteAdd(); });
            return true;
        }
    }
    // Keys not handled above pass on to the normal handling.
    return QDialog::eventFilter(watched, event);
}
