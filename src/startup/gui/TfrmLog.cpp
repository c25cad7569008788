/*
 * Builds the logon dialog by hand, fills its connected-user list once it is shown, checks the
 * typed user name when the focus leaves that field, and on closing validates the entry and writes
 * or blanks the user's remembered password and role. The focus-out check is queued and flagged by
 * FExitPending so that done can run it first when a click closes the window. FClosing and
 * FCheckingUser keep the closing path and the name check from running twice. Run builds, prepares
 * and executes the window, and InstallLogonWindow registers Run.
 */
#include "TfrmLog.h"

#include "AppState.h"
#include "Cipher.h"
#include "DataModuleUser.h"
#include "HelpWindow.h"
#include "IniFile.h"
#include "Logon.h"
#include "Prompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The settings section holding the window-wide options ShowSaveOption and Save.
const QString kDefaults = QStringLiteral("Logon Defaults");

QString alreadyLoggedOn(const QString &name)
{
    return QStringLiteral("User '") + name + QStringLiteral("' is already logged on to the database. ") +
           QStringLiteral("Only one database connection, per user, is allowed.") + QStringLiteral("\r") +
           QStringLiteral("If you require concurrent access you may be able to logon as different user, ") +
           QStringLiteral("or create a new user name and log on as that user.") +
           QStringLiteral("Alternatively, close the other session Logged on as ") + name;
}

} // namespace

TfrmLog::TfrmLog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLog"));
    setWindowTitle(QStringLiteral("Logon..."));
    setModal(true);

    edUser = new QLineEdit(this);
    edUser->setObjectName(QStringLiteral("edUser"));
    edUser->setMaxLength(31);
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    edRole = new QComboBox(this);
    edRole->setObjectName(QStringLiteral("edRole"));
    edRole->setEditable(true);
    edRole->setInsertPolicy(QComboBox::NoInsert);
    edRole->addItems({QStringLiteral("SUPERVISOR"), QStringLiteral("ESTIMATOR")});
    // No role is selected at first, so FormCloseQuery refuses the entry until one of the two roles
    // is chosen or typed.
    edRole->setCurrentIndex(-1);
    cbSave = new QCheckBox(QStringLiteral("&Auto Entry of Password and Role on next Logon"), this);
    cbSave->setObjectName(QStringLiteral("cbSave"));
    cbSave->setToolTip(QStringLiteral("Pickup 'Password' and 'Role' on next logon"));
    mUser = new QPlainTextEdit(this);
    mUser->setObjectName(QStringLiteral("mUser"));
    mUser->setReadOnly(true);
    mUser->setFocusPolicy(Qt::NoFocus);
    mUser->setFixedHeight(96);
    btnLogon = new QPushButton(QStringLiteral("Logon"), this);
    btnLogon->setObjectName(QStringLiteral("btnLogon"));
    btnHelp = new QPushButton(QStringLiteral("Help"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    // Neither button is a default button: Return and Enter are handled by the event filter, which
    // accepts from any field.
    btnHelp->setAutoDefault(false);
    btnLogon->setAutoDefault(false);

    lblUser = new QLabel(QStringLiteral("Enter User &Name"), this);
    lblUser->setBuddy(edUser);
    lblPassword = new QLabel(QStringLiteral("Enter User &Password:"), this);
    lblPassword->setBuddy(edPassword);
    lblRole = new QLabel(QStringLiteral("Select &Role"), this);
    lblRole->setBuddy(edRole);
    lblConnected = new QLabel(QStringLiteral("Users Currently Connected :"), this);

    auto *grid = new QGridLayout;
    grid->addWidget(lblUser, 0, 0);
    grid->addWidget(edUser, 0, 1);
    grid->addWidget(lblPassword, 1, 0);
    grid->addWidget(edPassword, 1, 1);
    grid->addWidget(lblRole, 2, 0);
    grid->addWidget(edRole, 2, 1);
    grid->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnLogon);
    buttons->addWidget(btnHelp);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(cbSave);
    layout->addSpacing(4);
    layout->addWidget(lblConnected);
    layout->addWidget(mUser);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    grid->setColumnMinimumWidth(1, 240);
    setTabOrder(edUser, edPassword);
    setTabOrder(edPassword, edRole);
    setTabOrder(edRole, cbSave);
    setTabOrder(cbSave, btnLogon);
    setTabOrder(btnLogon, btnHelp);

    upperCase(edUser);
    upperCase(edRole->lineEdit());
    // accept goes through the done override, so the Logon button runs the name and close checks.
    connect(btnLogon, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnHelp, &QPushButton::clicked, this, &TfrmLog::btnHelpClick);

    // The window sees every key first.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
    installEventFilter(this);
}

TfrmLog::~TfrmLog() = default;

TfrmLogi::TfrmLogi(QWidget *parent) : TfrmLog(parent)
{
    setObjectName(QStringLiteral("frmLogi"));
    setWindowTitle(QStringLiteral("Login..."));
    btnLogon->setText(QStringLiteral("Login"));
    btnHelp->hide();
}

// textEdited fires only for the user's typing, not for setText, so the handler does not run again
// on its own change; setText moves the cursor to the end, so it is put back. Typing 'a' after 'AB'
// with the cursor at 3 gives 'ABA' with the cursor still at 3.
void TfrmLog::upperCase(QLineEdit *edit)
{
    connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        const QString upper = text.toUpper();
        if (upper == text)
            return;
        const int pos = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(pos);
    });
}

void TfrmLog::Prepare(const TConnection &connection, const TUser &user, const QString &programIni)
{
    // dmUser stays alive as long as the window does.
    dmUser = std::make_unique<TdmUser>(connection, user);
    const QStringList authorised = dmUser->GetAuthorisedUsers();
    const QStringList connected = dmUser->GetConnectedUsers();
    Prepare(connection, user, programIni, authorised, connected);
}

void TfrmLog::Prepare(const TConnection &connection, const TUser &user, const QString &programIni,
                      const QStringList &authorisedUsers, const QStringList &connectedUsers)
{
    FConnection = connection;
    FUser = user;
    FAuthorisedUsers = authorisedUsers;
    FConnectedUsers = connectedUsers;
    Ini = std::make_unique<IniFile>(programIni);
    // Both values are compared exactly: only the text False hides the check box and only True
    // ticks it; Save is not read when the box is hidden.
    if (Ini->readString(kDefaults, QStringLiteral("ShowSaveOption"), QStringLiteral("True")) == QLatin1String("False"))
        cbSave->hide();
    else if (Ini->readString(kDefaults, QStringLiteral("Save"), QStringLiteral("False")) == QLatin1String("True"))
        cbSave->setChecked(true);
}

void TfrmLog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Reset so that a window shown again after closing can close again.
    FClosing = false;
    edUser->setFocus(Qt::OtherFocusReason);
    // The list is filled once the window is on screen.
    QMetaObject::invokeMethod(this, &TfrmLog::UMValidateUser, Qt::QueuedConnection);
}

void TfrmLog::UMValidateUser()
{
    try {
        // A throw here is reported through UMValidateFail, queued so it runs after this call
        // returns.
        mUser->setPlainText(FConnectedUsers.join(QLatin1Char('\n')));
    } catch (...) {
        QMetaObject::invokeMethod(this, &TfrmLog::UMValidateFail, Qt::QueuedConnection);
    }
}

// Tells the program to end and closes the window as rejected; FClosing is set first so no pending
// user-name check runs, and QDialog::done is called directly to skip the override's checks.
void TfrmLog::UMValidateFail()
{
    prompts().error(QStringLiteral("Error Logging on to Database! "));
    AppState::terminate();
    FClosing = true;
    QDialog::done(QDialog::Rejected);
}

bool TfrmLog::edUserExit()
{
    FExitPending = false;
    // A check already running answers true, so a nested call cannot stack a second message box.
    if (FCheckingUser)
        return true;
    FCheckingUser = true;
    bool accepted = false;
    const QString name = edUser->text();
    // The connected list is checked first, so a name on both lists is refused; matching is
    // case-sensitive against the field's upper-cased text.
    if (FConnectedUsers.contains(name)) {
        prompts().information(alreadyLoggedOn(name));
        edUser->setFocus(Qt::OtherFocusReason);
    } else if (FAuthorisedUsers.contains(name)) {
        // Remembered details live in a section named after the upper-cased user; role indexes 0
        // and 1 follow the order the roles were added in the constructor.
        if (Ini && Ini->readString(name.toUpper(), QStringLiteral("Save")) == QLatin1String("True")) {
            cbSave->setChecked(true);
            edPassword->setText(Vexa_Decrypt(Ini->readString(name.toUpper(), QStringLiteral("PW"))));
            const QString role = Ini->readString(name.toUpper(), QStringLiteral("Role"));
            if (role == QLatin1String("SUPERVISOR"))
                edRole->setCurrentIndex(0);
            else if (role == QLatin1String("ESTIMATOR"))
                edRole->setCurrentIndex(1);
        }
        edPassword->setFocus(Qt::OtherFocusReason);
        accepted = true;
    } else {
        prompts().information(QStringLiteral("'") + name + QStringLiteral("' not found or not a valid User Name. ") +
                              QStringLiteral("\r") + QStringLiteral("See your administrator to obtain a valid User Name."));
        edUser->setFocus(Qt::OtherFocusReason);
    }
    FCheckingUser = false;
    return accepted;
}

bool TfrmLog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Keypad Enter carries KeypadModifier, so both Enter keys close the window; any other
        // modifier lets the key through.
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            if (key->key() == Qt::Key_Escape) {
                // reject also goes through done, so Escape runs the same checks and settings
                // writes as OK, only with a Rejected result.
                reject();
                return true;
            }
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                accept();
                return true;
            }
        }
    } else if (watched == edUser && event->type() == QEvent::FocusOut) {
        // The check is queued so it runs once the focus has settled; FExitPending marks it
        // outstanding, so done can run it first, and edUserExit clears it to stop a second run.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Another window taking the focus (a message box, the role list) is not leaving the
        // field; closing the window skips the checks.
        if (!FClosing && isVisible() && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            FExitPending = true;
            QMetaObject::invokeMethod(this, [this] {
                if (FExitPending && !FClosing && isVisible())
                    edUserExit();
            }, Qt::QueuedConnection);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmLog::btnHelpClick()
{
    if (helpHook) {
        helpHook(kHelpTopic);
        return;
    }
    // A help window already made is found among the children and reused.
    auto *help = findChild<HelpWindow *>();
    if (!help)
        help = new HelpWindow(programFolder() + QStringLiteral("/Help"), this);
    help->showTopic(kHelpTopic);
}

bool TfrmLog::FormCloseQuery()
{
    const QString name = edUser->text();
    const QString password = edPassword->text();
    // The typed role must match an item exactly; upper-casing the combo box's editor means typed
    // 'estimator' becomes ESTIMATOR, index 1.
    const int role = edRole->findText(edRole->currentText(), Qt::MatchExactly);
    if (name.isEmpty() || password.isEmpty() || role < 0) {
        // Yes keeps the window open; No ends the program, clears FUser and closes as rejected
        // directly, still returning false so done does not close again.
        if (prompts().confirm(QStringLiteral("You must enter User Name, Password and Role!\rWould you like to "
                                             "Re-Enter?\r\rSelect [Yes] or [No] to exit the Program"),
                              Prompts::Buttons::YesNo, Prompts::Kind::Error) == Prompts::Answer::Yes)
            return false;
        AppState::terminate();
        QThread::msleep(250);
        FUser = TUser();
        QDialog::done(QDialog::Rejected);
        return false;
    }
    // The upper-cased name is stored and also names the settings section.
    FUser.Username = name.toUpper();
    FUser.Password = password;
    FUser.Role = edRole->itemText(role);

    if (Ini) {
        const QString section = FUser.Username;
        // A password that already reads as enciphered text could not be told from one; it is
        // not remembered rather than kept in the clear.
        const bool save = cbSave->isChecked() && !password.startsWith(QLatin1String(JumblePrefix_v01));
        // Every key is written each time, blank when not saving, so unticking the box clears
        // previously remembered details.
        Ini->writeString(section, QStringLiteral("Save"), save ? QStringLiteral("True") : QStringLiteral("False"));
        Ini->writeString(section, QStringLiteral("User"), save ? FUser.Username : QString());
        Ini->writeString(section, QStringLiteral("Role"), save ? FUser.Role : QString());
        Ini->writeString(section, QStringLiteral("PW"), save ? Vexa_Encrypt(password) : QString());
    }
    return true;
}

void TfrmLog::done(int result)
{
    // A close already under way, or one ended by UMValidateFail or a No in FormCloseQuery, ignores
    // further close requests.
    if (FClosing)
        return;
    // The click that closes the window took the focus from the user name: its check comes
    // first, and a name it refuses keeps the window open.
    if (FExitPending && isVisible() && !edUserExit())
        return;
    FClosing = true;
    const bool close = FormCloseQuery();
    if (!close) {
        // Re-entering, or the program was told to end and the window has gone already.
        if (isVisible())
            FClosing = false;
        return;
    }
    QDialog::done(result);
}

std::optional<TUser> TfrmLog::Run(const TConnection &connection, const TUser &user, const QString &programIni,
                                  bool loginVariant, QWidget *parent)
{
    // The window is owned here and deleted when Run returns; an exception from Prepare means it is
    // never shown.
    std::unique_ptr<TfrmLog> f = loginVariant ? std::make_unique<TfrmLogi>(parent) : std::make_unique<TfrmLog>(parent);
    f->Prepare(connection, user, programIni);
    if (f->exec() != QDialog::Accepted)
        return std::nullopt;
    return f->FUser;
}

void InstallLogonWindow()
{
    SetLogonWindow([](const TLogonRequest &r) {
        return TfrmLog::Run(r.Connection, r.User, r.ProgramIni, r.LoginVariant);
    });
}
