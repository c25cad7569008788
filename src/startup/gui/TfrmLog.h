#pragma once

#include "Initialise.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <optional>
#include <memory>

class IniFile;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TdmUser;

// The logon window: user name, password and role, the users already connected, and whether
// the password and role are filled in next time. Closing it in any way checks the entry and
// saves or clears the user's section of the settings file.
class TfrmLog : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmLog(QWidget *parent = nullptr);
    ~TfrmLog() override;

    // Gives the window its connection, initial user and settings file, and reads the server's
    // users and the attached users under the administration user. Errors pass on: the window
    // is then not shown.
    void Prepare(const TConnection &connection, const TUser &user, const QString &programIni);
    // The same with the two lists given (the settings file is read as in Prepare).
    void Prepare(const TConnection &connection, const TUser &user, const QString &programIni,
                 const QStringList &authorisedUsers, const QStringList &connectedUsers);

    // Shows the window modally: the chosen user when it closed with OK.
    static std::optional<TUser> Run(const TConnection &connection, const TUser &user, const QString &programIni,
                                    bool loginVariant, QWidget *parent = nullptr);

    TUser FUser;
    TConnection FConnection;
    QStringList FConnectedUsers;
    QStringList FAuthorisedUsers;
    std::unique_ptr<IniFile> Ini;
    std::unique_ptr<TdmUser> dmUser;

    QLabel *lblUser = nullptr;
    QLabel *lblPassword = nullptr;
    QLabel *lblRole = nullptr;
    QLabel *lblConnected = nullptr;
    QLineEdit *edUser = nullptr;
    QLineEdit *edPassword = nullptr;
    QComboBox *edRole = nullptr;
    QCheckBox *cbSave = nullptr;
    QPlainTextEdit *mUser = nullptr;
    QPushButton *btnLogon = nullptr;
    QPushButton *btnHelp = nullptr;

    // Opens a help topic; by default the help window of the program's Help folder.
    std::function<void(int topic)> helpHook;

    static constexpr int kHelpTopic = 56;

    // The checks made when the focus leaves the user name; false when the name was refused
    // (the focus is back on it).
    bool edUserExit();

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

    // The closing check: false keeps the window open.
    bool FormCloseQuery();

private:
    void UMValidateUser();
    void UMValidateFail();
    void btnHelpClick();
    void upperCase(QLineEdit *edit);

    bool FClosing = false;
    bool FCheckingUser = false;
    bool FExitPending = false;
};

// The same window worded "Login..." with no Help button.
class TfrmLogi : public TfrmLog
{
    Q_OBJECT
public:
    explicit TfrmLogi(QWidget *parent = nullptr);
};

// Registers the windows with the logon (Logon.h).
void InstallLogonWindow();
