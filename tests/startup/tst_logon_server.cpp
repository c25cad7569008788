#include "AppState.h"
#include "Cipher.h"
#include "DataModuleConnection.h"
#include "DataModuleUser.h"
#include "Db.h"
#include "FbClient.h"
#include "IniFile.h"
#include "Logon.h"
#include "SampleData.h"
#include "SchemaUpdater.h"
#include "ScriptedPrompts.h"
#include "Secrets.h"
#include "TdmDiscount.h"
#include "TestEnv.h"
#include "TfrmLog.h"
#include "UserList.h"
#include "VersionInfo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QtTest>

using Answer = Prompts::Answer;
Q_DECLARE_METATYPE(Prompts::Answer)

// The logon against a Firebird server on loopback, with users made for the run: the
// administration user and its rights, which user a start-up chooses with and without the
// logon window, the attached users, the window's checks, its closing question and what it
// keeps in iSettings.ini, and a new seat started with nothing but its own user.
// QVX_TEST_SERVER names the server ("host/port"), QVX_TEST_DATA a folder it writes to and
// QVX_SYSDBA_PASSWORD its administrator's password (scripts/fbserver starts one).
class TestLogonServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void administrationUserHasJustItsRights();
    void updaterSetsUpTheAdministrationUser();
    void logonWithoutWindow_data();
    void logonWithoutWindow();
    void windowWhenNobodyIsNamed();
    void attachedUsersAreListedPerAttachment();
    void authorisedUsers();
    void userNameChecks_data();
    void userNameChecks();
    void closing_data();
    void closing();
    void hiddenSaveOptionStillFillsAndSaves();
    void chosenUserConnects_data();
    void chosenUserConnects();
    void newSeatWithItsOwnUserOnly();
    void supervisorOnlyOperations_data();
    void supervisorOnlyOperations();

private:
    QString iniPath() const { return m_env->documents() + QStringLiteral("/Tavrino/iSettings.ini"); }
    TConnection connection() const;
    void admin(const QString &sql, const QString &database = QString());
    // Opens and keeps an attachment to the test database.
    void attach(const QString &user, const QString &password, const QString &role = QString());
    void detachAll();
    // A logon window on the server's lists, shown and active.
    std::unique_ptr<TfrmLog> openWindow();
    void leaveUserField(TfrmLog &f, const QString &name);

    std::unique_ptr<TestEnv> m_env;
    QString m_server, m_data, m_path, m_tag;
    QString m_est, m_estPw, m_sup, m_supPw;
    QString m_vexadbaPw;
    QStringList m_attached;
    QList<TLogonRequest> m_windows;
    std::function<std::optional<TUser>(const TLogonRequest &)> m_window;
};

void TestLogonServer::initTestCase()
{
    m_server = qEnvironmentVariable("QVX_TEST_SERVER");
    m_data = qEnvironmentVariable("QVX_TEST_DATA");
    if (m_server.isEmpty() || m_data.isEmpty())
        QSKIP("No test server (QVX_TEST_SERVER, QVX_TEST_DATA)");
    m_env = std::make_unique<TestEnv>();
    m_tag = QUuid::createUuid().toString(QUuid::Id128).left(8).toUpper();
    m_path = m_data + "/logon-" + m_tag + ".fdb";
    // Every test program of a run that sets the administration user up derives the same
    // password from the server's, so they never undo each other.
    m_vexadbaPw = QCryptographicHash::hash((Secrets::sysdbaPassword() + "/VEXADBA").toUtf8(), QCryptographicHash::Sha256)
                      .toHex()
                      .left(20);
    qputenv("QVX_VEXADBA_PASSWORD", m_vexadbaPw.toUtf8());
    try {
        SchemaUpdater updater({m_server, m_path, "SYSDBA", Secrets::sysdbaPassword()});
        updater.run();
        updater.setUpAdministrationUser(m_vexadbaPw);
        // Set up once, there is nothing more to do.
        QVERIFY(!updater.setUpAdministrationUser(m_vexadbaPw));
        QVERIFY(SampleData::add(updater.database()));
        updater.close();
    } catch (const AppError &e) {
        QFAIL(qPrintable(e.message()));
    }
    m_est = "EST" + m_tag;
    m_estPw = "est-" + m_tag.toLower();
    m_sup = "SUP" + m_tag;
    m_supPw = "sup-" + m_tag.toLower();
    admin(QStringLiteral("Create User %1 Password '%2'").arg(m_est, m_estPw));
    admin(QStringLiteral("Grant ESTIMATOR To %1").arg(m_est));
    admin(QStringLiteral("Create User %1 Password '%2'").arg(m_sup, m_supPw));
    admin(QStringLiteral("Grant SUPERVISOR To %1").arg(m_sup));
    IniFile ini(iniPath());
    ini.writeString("fbServer", "Address", m_server);
    ini.writeString("Database", "VexaEst", m_path);

    SetLogonWindow([this](const TLogonRequest &r) -> std::optional<TUser> {
        m_windows << r;
        return m_window ? m_window(r) : std::nullopt;
    });
}

void TestLogonServer::init()
{
    m_windows.clear();
    m_window = nullptr;
    qputenv("QVX_VEXADBA_PASSWORD", m_vexadbaPw.toUtf8());
}

void TestLogonServer::cleanup()
{
    detachAll();
    AppState::reset();
    IniFile ini(iniPath());
    for (const QString &section : {m_est, m_sup, QStringLiteral("Logon Defaults")})
        ini.eraseSection(section);
}

void TestLogonServer::cleanupTestCase()
{
    SetLogonWindow(nullptr);
    if (m_server.isEmpty())
        return;
    for (const QString &user : {m_est, m_sup})
        admin(QStringLiteral("Drop User %1").arg(user));
}

TConnection TestLogonServer::connection() const
{
    TConnection c;
    c.ServerAddress = m_server;
    c.Database = m_path;
    c.Protocol = "Local";
    c.CharacterSet = "utf8";
    return c;
}

void TestLogonServer::admin(const QString &sql, const QString &database)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE", "admin");
        db.setHostName(m_server);
        db.setDatabaseName(database.isEmpty() ? m_path : database);
        db.setUserName("SYSDBA");
        db.setPassword(Secrets::sysdbaPassword());
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        QVERIFY2(q.exec(sql), qPrintable(sql + ": " + q.lastError().text()));
        db.close();
    }
    QSqlDatabase::removeDatabase("admin");
}

void TestLogonServer::attach(const QString &user, const QString &password, const QString &role)
{
    const QString name = QStringLiteral("attached%1").arg(m_attached.size());
    QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE", name);
    db.setHostName(m_server);
    db.setDatabaseName(m_path);
    db.setUserName(user);
    db.setPassword(password);
    if (!role.isEmpty())
        db.setConnectOptions("ISC_DPB_SQL_ROLE_NAME=" + role);
    QVERIFY2(db.open(), qPrintable(db.lastError().text()));
    m_attached << name;
}

void TestLogonServer::detachAll()
{
    for (const QString &name : std::as_const(m_attached)) {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
    m_attached.clear();
}

std::unique_ptr<TfrmLog> TestLogonServer::openWindow()
{
    auto f = std::make_unique<TfrmLog>();
    f->Prepare(connection(), TUser{}, iniPath());
    f->show();
    if (!QTest::qWaitForWindowActive(f.get()))
        qWarning("The logon window did not become active");
    f->edUser->setFocus();
    return f;
}

void TestLogonServer::leaveUserField(TfrmLog &f, const QString &name)
{
    f.edUser->setFocus();
    f.edUser->setText(name);
    QTest::keyClick(f.edUser, Qt::Key_Tab);
    // The check runs once the focus has moved.
    QTest::qWait(20);
    QCoreApplication::processEvents();
}

// The administration user lists the attachments of the program's database, but is no user
// administrator of the server, and has no rights in other databases.
void TestLogonServer::administrationUserHasJustItsRights()
{
    attach(m_est, m_estPw, "ESTIMATOR");
    TdmUser dm(connection(), TUser{});
    QCOMPARE(dm.GetConnectedUsers(), QStringList{m_est});

    ServiceAnswer answer = ServiceAnswer::Failed;
    QCOMPARE(FbServerUsers(connection(), "VEXADBA", m_vexadbaPw, &answer), QStringList{"VEXADBA"});
    QCOMPARE(answer, ServiceAnswer::Listed);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE", "vexadba");
        db.setHostName(m_server);
        db.setDatabaseName(m_path);
        db.setUserName("VEXADBA");
        db.setPassword(m_vexadbaPw);
        db.setConnectOptions("ISC_DPB_SQL_ROLE_NAME=RDB$ADMIN");
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        // User statements fail only when their transaction commits: look at the outcome.
        QSqlQuery q(db);
        q.exec(QStringLiteral("Create User QVXINTRUDER%1 Password 'x'").arg(m_tag));
        q.exec(QStringLiteral("Alter User %1 Password 'taken'").arg(m_est));
        q = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase("vexadba");
    QCOMPARE(FbServerUsers(connection(), "SYSDBA", Secrets::sysdbaPassword()).filter("QVXINTRUDER"), QStringList());
    QString error;
    QVERIFY2(FbClient::canAttach(m_server, m_path, m_est, m_estPw, &error), qPrintable(error));

    // In a database it was not set up for it sees only itself.
    const QString other = m_data + "/logon-other-" + m_tag + ".fdb";
    FbClient::createDatabase(m_server, other, "SYSDBA", Secrets::sysdbaPassword());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE", "other");
        db.setHostName(m_server);
        db.setDatabaseName(other);
        db.setUserName(m_est);
        db.setPassword(m_estPw);
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        TConnection c = connection();
        c.Database = other;
        QCOMPARE(TdmUser(c, TUser{}).GetConnectedUsers(), QStringList());
        QCOMPARE(TdmUser(connection(), TUser{}).GetConnectedUsers(), QStringList{m_est});
        db.close();
    }
    QSqlDatabase::removeDatabase("other");
}

// UpdateSQLQVX run as the server administrator with the administration password configured
// makes the administration user of a new database, and says so without showing the password.
void TestLogonServer::updaterSetsUpTheAdministrationUser()
{
    const QString program = qEnvironmentVariable("QVX_PROG_DIR") + "/UpdateSQLQVX";
    if (!QFileInfo(program).isExecutable())
        QSKIP("UpdateSQLQVX is not built");
    const QString file = m_data + "/logon-updater-" + m_tag + ".fdb";
    QProcess updater;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QVX_VEXADBA_PASSWORD", m_vexadbaPw);
    env.insert("QVX_SYSDBA_PASSWORD", Secrets::sysdbaPassword());
    updater.setProcessEnvironment(env);
    updater.start(program, {"--server", m_server, "--database", file});
    QVERIFY(updater.waitForFinished(300000));
    const QByteArray output = updater.readAllStandardOutput() + updater.readAllStandardError();
    QVERIFY2(updater.exitCode() == 0, output.constData());
    QVERIFY(output.contains("The administration user VEXADBA is set up."));
    QVERIFY(!output.contains(m_vexadbaPw.toUtf8()));

    TConnection c = connection();
    c.Database = file;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE", "updated");
        db.setHostName(m_server);
        db.setDatabaseName(file);
        db.setUserName(m_est);
        db.setPassword(m_estPw);
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QCOMPARE(TdmUser(c, TUser{}).GetConnectedUsers(), QStringList{m_est});
        db.close();
    }
    QSqlDatabase::removeDatabase("updated");
}

void TestLogonServer::logonWithoutWindow_data()
{
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<QString>("administrator"); // "right", "wrong" or "none": the seat's VEXADBA password
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("expected"); // "given", "fallback" or "empty"
    QTest::newRow("named, administrator accepted") << true << "right" << "EST" << "given";
    QTest::newRow("named, administrator refused") << true << "wrong" << "EST" << "given";
    QTest::newRow("named, no administrator password") << true << "none" << "EST" << "given";
    QTest::newRow("named with a wrong password") << true << "none" << "EST-wrong" << "given";
    QTest::newRow("nobody named, administrator refused") << true << "wrong" << "" << "fallback";
    QTest::newRow("NONAME named, no administrator password") << true << "none" << "NONAME" << "fallback";
    QTest::newRow("named, server unreachable") << false << "right" << "EST" << "empty";
    QTest::newRow("nobody named, server unreachable") << false << "right" << "" << "fallback";
}

// A name on the command line never shows the window. Where the server refuses the
// administration user (the seat does not hold its password) the named user is taken as given
// and the server judges its password when the program connects; where the server cannot be
// reached at all, only the fallback user remains.
void TestLogonServer::logonWithoutWindow()
{
    QFETCH(bool, reachable);
    QFETCH(QString, administrator);
    QFETCH(QString, given);
    QFETCH(QString, expected);
    qputenv("QVX_VEXADBA_PASSWORD", administrator == "right"   ? m_vexadbaPw.toUtf8()
                                    : administrator == "wrong" ? QByteArray("not-the-password")
                                                               : QByteArray());
    qputenv("QVX_NONAME_PASSWORD", "noname-pw");
    TUser cmd;
    if (given == "EST")
        cmd = TUser{m_est, m_estPw, "ESTIMATOR"};
    else if (given == "EST-wrong")
        cmd = TUser{m_est, "wrong", "ESTIMATOR"};
    else
        cmd = TUser{given, QString(), QString()};
    TConnection c = connection();
    if (!reachable)
        c.ServerAddress = "127.0.0.1/1";
    const TUser u = Logon(c.Database, c, cmd, iniPath(), QString());
    QCOMPARE(m_windows.size(), 0);
    if (expected == "given") {
        QCOMPARE(u.Username, cmd.Username);
        QCOMPARE(u.Password, cmd.Password);
        QCOMPARE(u.Role, cmd.Role);
    } else if (expected == "fallback") {
        QCOMPARE(u.Username, QStringLiteral("NONAME"));
        QCOMPARE(u.Password, QStringLiteral("noname-pw"));
        QCOMPARE(u.Role, QStringLiteral("SUPERVISOR"));
    } else {
        QCOMPARE(u.Username, QString());
        QCOMPARE(u.Password, QString());
        QCOMPARE(u.Role, QString());
    }
    qunsetenv("QVX_NONAME_PASSWORD");
}

void TestLogonServer::windowWhenNobodyIsNamed()
{
    m_window = [this](const TLogonRequest &) { return TUser{m_sup, m_supPw, "SUPERVISOR"}; };
    TUser u = Logon(m_path, connection(), TUser{}, iniPath(), QString());
    QCOMPARE(m_windows.size(), 1);
    QCOMPARE(m_windows.first().ProgramIni, iniPath());
    QCOMPARE(m_windows.first().Connection.Database, m_path);
    QCOMPARE(m_windows.first().Connection.ServerAddress, m_server);
    QCOMPARE(m_windows.first().LoginVariant, UsesLoginVariant(VersionInfo::internalName()));
    QCOMPARE(u.Username, m_sup);
    QCOMPARE(u.Role, QStringLiteral("SUPERVISOR"));

    // Closed any other way than OK: nobody.
    m_window = nullptr;
    u = Logon(m_path, connection(), TUser{}, iniPath(), QString());
    QCOMPARE(m_windows.size(), 2);
    QCOMPARE(u.Username, QString());
    QCOMPARE(u.Password, QString());
    QCOMPARE(u.Role, QString());
}

void TestLogonServer::attachedUsersAreListedPerAttachment()
{
    attach(m_est, m_estPw, "ESTIMATOR");
    attach(m_sup, m_supPw, "SUPERVISOR");
    attach(m_est, m_estPw, "ESTIMATOR");
    attach("SYSDBA", Secrets::sysdbaPassword());
    TdmUser dm(connection(), TUser{});
    QStringList users = dm.GetConnectedUsers();
    users.sort();
    QCOMPARE(users, (QStringList{m_est, m_est, m_sup}));
    QCOMPARE(dm.GetUserCount(), 3);

    // Refused under a wrong administration password: the server's own words.
    qputenv("QVX_VEXADBA_PASSWORD", "not-the-password");
    try {
        TdmUser(connection(), TUser{}).GetConnectedUsers();
        QFAIL("no error");
    } catch (const AppError &e) {
        QVERIFY2(e.message().contains("user name and password are not defined"), qPrintable(e.message()));
    }
}

void TestLogonServer::authorisedUsers()
{
    TdmUser dm(connection(), TUser{});
    const QStringList users = dm.GetAuthorisedUsers();
    QVERIFY(users.contains(m_est));
    QVERIFY(users.contains(m_sup));
    for (const char *builtIn : {"SYSDBA", "VEXADBA", "NONAME"})
        QVERIFY(!users.contains(QString::fromLatin1(builtIn), Qt::CaseInsensitive));
    QVERIFY(dm.GetFbUserCount() >= 1);
}

void TestLogonServer::userNameChecks_data()
{
    QTest::addColumn<QString>("typed");   // "EST", "SUP" or a name of its own
    QTest::addColumn<QString>("saved");   // the typed user's section: "", "ESTIMATOR", "SUPERVISOR", "other"
    QTest::addColumn<bool>("hideSave");   // "ShowSaveOption" = "False"
    QTest::addColumn<QString>("message"); // "connected", "not found" or ""
    QTest::addColumn<bool>("filled");
    QTest::addColumn<int>("role");
    QTest::newRow("already connected") << "SUP" << "" << false << "connected" << false << -1;
    QTest::newRow("already connected, saved") << "SUP" << "SUPERVISOR" << false << "connected" << false << -1;
    QTest::newRow("saved estimator") << "EST" << "ESTIMATOR" << false << "" << true << 1;
    QTest::newRow("saved supervisor") << "EST" << "SUPERVISOR" << false << "" << true << 0;
    QTest::newRow("saved, unknown role") << "EST" << "other" << false << "" << true << -1;
    QTest::newRow("saved, save option hidden") << "EST" << "ESTIMATOR" << true << "" << true << 1;
    QTest::newRow("not saved") << "EST" << "" << false << "" << false << -1;
    QTest::newRow("unknown") << "NOBODY" << "" << false << "not found" << false << -1;
    QTest::newRow("empty") << "" << "" << false << "not found" << false << -1;
}

// Leaving the user name: a user who already holds a connection is refused, a user of the
// server goes on to the password with the saved password and role filled in, anyone else is
// not found.
void TestLogonServer::userNameChecks()
{
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    QFETCH(bool, hideSave);
    QFETCH(QString, message);
    QFETCH(bool, filled);
    QFETCH(int, role);
    const QString name = typed == "EST" ? m_est : typed == "SUP" ? m_sup : typed;
    attach(m_sup, m_supPw, "SUPERVISOR");
    IniFile ini(iniPath());
    if (hideSave)
        ini.writeString("Logon Defaults", "ShowSaveOption", "False");
    if (!saved.isEmpty()) {
        ini.writeString(name, "Save", "True");
        ini.writeString(name, "User", name);
        ini.writeString(name, "Role", saved);
        ini.writeString(name, "PW", Vexa_Encrypt(QStringLiteral("saved pw")));
    }
    ScriptedPrompts p;
    auto f = openWindow();
    QTRY_COMPARE(f->mUser->toPlainText(), m_sup);
    leaveUserField(*f, name);
    QTRY_COMPARE(p.shown.size(), message.isEmpty() ? 0 : 1);
    if (message == "connected") {
        QCOMPARE(p.messages().first(),
                 "User '" + name + "' is already logged on to the database. Only one database connection, per user, "
                 "is allowed.\rIf you require concurrent access you may be able to logon as different user, or create "
                 "a new user name and log on as that user.Alternatively, close the other session Logged on as " + name);
    } else if (message == "not found") {
        QCOMPARE(p.messages().first(), "'" + name + "' not found or not a valid User Name. \rSee your administrator "
                                                     "to obtain a valid User Name.");
    }
    if (!message.isEmpty())
        QCOMPARE(p.shown.first().kind, Prompts::Kind::Information);
    QTRY_VERIFY(QApplication::focusWidget() == (message.isEmpty() ? f->edPassword : f->edUser));
    QCOMPARE(f->edPassword->text(), filled ? QStringLiteral("saved pw") : QString());
    QCOMPARE(f->cbSave->isChecked(), filled);
    QCOMPARE(f->cbSave->isVisible(), !hideSave);
    QCOMPARE(f->edRole->currentIndex(), role);
    f->hide();
}

void TestLogonServer::closing_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("role");
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("how"); // "ok", "escape", "close"
    QTest::addColumn<int>("answer");  // to the re-enter question; -1: not asked
    QTest::addColumn<QString>("outcome"); // "open", "ended", "ok", "cancel"
    QTest::addColumn<QString>("stored"); // "nothing", "saved", "cleared"
    QTest::newRow("no password, re-enter") << "" << 1 << true << "ok" << int(Answer::Yes) << "open" << "nothing";
    QTest::newRow("no role, end the program") << "pw" << -1 << true << "ok" << int(Answer::No) << "ended" << "nothing";
    QTest::newRow("close button, re-enter") << "" << 0 << false << "close" << int(Answer::Yes) << "open" << "nothing";
    QTest::newRow("Escape, end the program") << "" << 0 << false << "escape" << int(Answer::No) << "ended" << "nothing";
    QTest::newRow("complete, remembered") << "est pw" << 1 << true << "ok" << -1 << "ok" << "saved";
    QTest::newRow("complete, not remembered") << "est pw" << 1 << false << "ok" << -1 << "ok" << "cleared";
    QTest::newRow("complete, cancelled") << "est pw" << 0 << true << "escape" << -1 << "cancel" << "saved";
    QTest::newRow("password like enciphered text") << ".Yep.01.4142" << 1 << true << "ok" << -1 << "ok" << "cleared";
}

// However the window closes, an incomplete entry asks whether to re-enter (No ends the program
// and stores nothing); a complete one becomes the window's user and is remembered enciphered,
// or cleared, in the user's section.
void TestLogonServer::closing()
{
    QFETCH(QString, password);
    QFETCH(int, role);
    QFETCH(bool, save);
    QFETCH(QString, how);
    QFETCH(int, answer);
    QFETCH(QString, outcome);
    QFETCH(QString, stored);
    IniFile ini(iniPath());
    // An earlier remembered entry, to see it cleared or replaced.
    ini.writeString(m_est, "Save", "True");
    ini.writeString(m_est, "User", m_est);
    ini.writeString(m_est, "Role", "SUPERVISOR");
    ini.writeString(m_est, "PW", Vexa_Encrypt(QStringLiteral("old pw")));
    const QStringList before = {ini.readString(m_est, "Save"), ini.readString(m_est, "Role"), ini.readString(m_est, "PW")};

    ScriptedPrompts p;
    if (answer >= 0)
        p.answer(Answer(answer));
    auto f = openWindow();
    leaveUserField(*f, m_est);
    QTRY_VERIFY(QApplication::focusWidget() == f->edPassword);
    f->edPassword->setText(password);
    f->edRole->setCurrentIndex(role);
    f->cbSave->setChecked(save);
    if (how == "ok")
        QTest::mouseClick(f->btnLogon, Qt::LeftButton);
    else if (how == "escape")
        QTest::keyClick(f->edPassword, Qt::Key_Escape);
    else
        f->close();
    QCOMPARE(p.pending(), 0);
    QCOMPARE(p.unexpected, QStringList());
    if (answer >= 0) {
        QCOMPARE(p.messages(), QStringList{"You must enter User Name, Password and Role!\rWould you like to Re-Enter?"
                                           "\r\rSelect [Yes] or [No] to exit the Program"});
        QCOMPARE(p.shown.first().kind, Prompts::Kind::Error);
        QCOMPARE(p.shown.first().buttons, Prompts::Buttons::YesNo);
    } else {
        QCOMPARE(p.messages(), QStringList());
    }
    QCOMPARE(f->isVisible(), outcome == "open");
    QCOMPARE(AppState::terminated(), outcome == "ended");
    if (outcome == "ok" || outcome == "cancel") {
        QCOMPARE(f->result(), outcome == "ok" ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QCOMPARE(f->FUser.Username, m_est);
        QCOMPARE(f->FUser.Password, password);
        QCOMPARE(f->FUser.Role, f->edRole->itemText(role));
    }
    if (outcome == "ended")
        QCOMPARE(f->result(), int(QDialog::Rejected));
    f.reset();

    // Read back from the file itself.
    if (stored == "nothing") {
        QCOMPARE((QStringList{ini.readString(m_est, "Save"), ini.readString(m_est, "Role"), ini.readString(m_est, "PW")}),
                 before);
    } else if (stored == "saved") {
        QCOMPARE(ini.readString(m_est, "Save"), QStringLiteral("True"));
        QCOMPARE(ini.readString(m_est, "User"), m_est);
        QCOMPARE(ini.readString(m_est, "Role"), (QStringList{"SUPERVISOR", "ESTIMATOR"}.at(role)));
        const QString pw = ini.readString(m_est, "PW");
        QVERIFY(pw.startsWith(QLatin1String(JumblePrefix_v01)));
        QCOMPARE(Vexa_Decrypt(pw), password);
        QFile file(iniPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains(password.toUtf8()));
    } else {
        QCOMPARE(ini.readString(m_est, "Save"), QStringLiteral("False"));
        QCOMPARE(ini.readString(m_est, "User"), QString());
        QCOMPARE(ini.readString(m_est, "Role"), QString());
        QCOMPARE(ini.readString(m_est, "PW"), QString());
        QVERIFY(ini.valueExists(m_est, "PW"));
    }
}

// With the auto-entry box hidden, a remembered user is still filled in and remembered again;
// anyone else closing the window leaves "Save" = "False" and nothing else.
void TestLogonServer::hiddenSaveOptionStillFillsAndSaves()
{
    IniFile ini(iniPath());
    ini.writeString("Logon Defaults", "ShowSaveOption", "False");
    ini.writeString("Logon Defaults", "Save", "True");
    ini.writeString(m_est, "Save", "True");
    ini.writeString(m_est, "User", m_est);
    ini.writeString(m_est, "Role", "ESTIMATOR");
    ini.writeString(m_est, "PW", Vexa_Encrypt(m_estPw));
    ScriptedPrompts p;
    {
        auto f = openWindow();
        QVERIFY(!f->cbSave->isVisible());
        QVERIFY(!f->cbSave->isChecked());
        leaveUserField(*f, m_est);
        QTRY_COMPARE(f->edPassword->text(), m_estPw);
        QVERIFY(f->cbSave->isChecked());
        f->edPassword->setText("changed pw");
        QTest::keyClick(f->edPassword, Qt::Key_Return);
        QCOMPARE(f->result(), int(QDialog::Accepted));
        QCOMPARE(f->FUser.Role, QStringLiteral("ESTIMATOR"));
    }
    QCOMPARE(ini.readString(m_est, "Save"), QStringLiteral("True"));
    QCOMPARE(Vexa_Decrypt(ini.readString(m_est, "PW")), QStringLiteral("changed pw"));
    {
        auto f = openWindow();
        leaveUserField(*f, m_sup);
        QTRY_VERIFY(QApplication::focusWidget() == f->edPassword);
        QCOMPARE(f->edPassword->text(), QString());
        f->edPassword->setText(m_supPw);
        f->edRole->setCurrentIndex(0);
        QTest::keyClick(f->edPassword, Qt::Key_Return);
        QCOMPARE(f->result(), int(QDialog::Accepted));
    }
    QCOMPARE(ini.readString(m_sup, "Save"), QStringLiteral("False"));
    QCOMPARE(ini.readString(m_sup, "PW"), QString());
    QCOMPARE(p.messages(), QStringList());
}

void TestLogonServer::chosenUserConnects_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("connects");
    QTest::addColumn<QString>("sessionRole");
    QTest::newRow("estimator") << "right" << "ESTIMATOR" << true << "ESTIMATOR";
    // The server ignores a role the user does not hold; the program does not believe it either.
    QTest::newRow("role not held") << "right" << "SUPERVISOR" << true << "";
    QTest::newRow("wrong password") << "wrong" << "ESTIMATOR" << false << "";
}

// The whole start-up with the logon window: the user chosen there connects with its role, and
// a wrong password gives the server's message and no connection.
void TestLogonServer::chosenUserConnects()
{
    QFETCH(QString, password);
    QFETCH(QString, role);
    QFETCH(bool, connects);
    QFETCH(QString, sessionRole);
    ScriptedPrompts p;
    m_window = [&](const TLogonRequest &r) -> std::optional<TUser> {
        TfrmLog f;
        f.Prepare(r.Connection, r.User, r.ProgramIni);
        f.show();
        f.edUser->setText(m_est);
        f.edPassword->setText(password == "right" ? m_estPw : QStringLiteral("wrong"));
        f.edRole->setCurrentIndex(f.edRole->findText(role));
        f.accept();
        if (f.result() != QDialog::Accepted)
            return std::nullopt;
        return f.FUser;
    };
    {
        TDataModuleConnection conn(false);
        conn.DataModuleCreate(TUser{});
        QCOMPARE(m_windows.size(), 1);
        QCOMPARE(conn.connected(), connects);
        QCOMPARE(AppState::terminated(), !connects);
        if (connects) {
            QCOMPARE(p.messages(), QStringList());
            QSqlQuery q = Db::exec("Select Trim(Current_User), Trim(Current_Role) From RDB$DATABASE");
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), m_est);
            QCOMPARE(conn.FUser.Username, m_est);
            QCOMPARE(conn.FUser.Role, sessionRole);
        } else {
            QCOMPARE(p.messages().size(), 1);
            QCOMPARE(p.shown.first().kind, Prompts::Kind::Error);
            QVERIFY2(p.messages().first().startsWith("Your user name and password are not defined"),
                     qPrintable(p.messages().first()));
            QVERIFY(p.messages().first().endsWith(" Unable to connect to database."));
        }
    }
}

// A new seat: its own home folder, settings naming the server, no administration password of
// any kind, the user's password in the environment rather than on the command line. The
// program connects as the estimator with its role and shows its main window.
void TestLogonServer::newSeatWithItsOwnUserOnly()
{
    const QString program = qEnvironmentVariable("QVX_PROG_DIR") + "/Quorvex";
    if (!QFileInfo(program).isExecutable())
        QSKIP("Quorvex is not built");
    QTemporaryDir home;
    QDir().mkpath(home.filePath("Documents/Tavrino"));
    IniFile ini(home.filePath("Documents/Tavrino/iSettings.ini"));
    ini.writeString("fbServer", "Address", m_server);
    ini.writeString("Database", "VexaEst", m_path);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    for (const char *v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "FIREBIRD", "QVX_SYSDBA_PASSWORD",
                          "QVX_VEXADBA_PASSWORD", "QVX_NONAME_PASSWORD", "QVX_QUIT_WHEN_SHOWN"})
        env.remove(QString::fromLatin1(v));
    env.insert("QVX_PASSWORD", m_estPw);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // The program starts once per user: a copy the same user runs elsewhere would take this one's
    // place. Its single-instance socket lives in the temporary folder: one of the seat's own.
    env.insert("TMPDIR", home.path());
    QProcess seat;
    seat.setProcessEnvironment(env);
    seat.start(program, {m_est, QString(), "ESTIMATOR"});
    QVERIFY(seat.waitForStarted());

    // The server sees the seat's session, under the estimator's name and role.
    QSqlDatabase db = QSqlDatabase::addDatabase("QIBASE", "watch");
    db.setHostName(m_server);
    db.setDatabaseName(m_path);
    db.setUserName("SYSDBA");
    db.setPassword(Secrets::sysdbaPassword());
    QVERIFY2(db.open(), qPrintable(db.lastError().text()));
    QString seen;
    for (int i = 0; i < 300 && seen.isEmpty() && seat.state() == QProcess::Running; ++i) {
        QSqlQuery q(db);
        q.prepare("Select Trim(MON$USER) || ' ' || Trim(MON$ROLE) From MON$ATTACHMENTS Where MON$REMOTE_PID = ?");
        q.addBindValue(int(seat.processId()));
        db.transaction();
        if (q.exec() && q.next())
            seen = q.value(0).toString();
        q = QSqlQuery();
        db.commit();
        if (seen.isEmpty())
            QTest::qWait(100);
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("watch");
    QCOMPARE(seen, m_est + " ESTIMATOR");
    // Ends as a quit request from the system ends it: in order, exit code 0.
    seat.terminate();
    QVERIFY(seat.waitForFinished(30000));
    QCOMPARE(seat.exitStatus(), QProcess::NormalExit);
    QCOMPARE(seat.exitCode(), 0);
}

void TestLogonServer::supervisorOnlyOperations_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("estimator") << "EST" << "ESTIMATOR" << false;
    QTest::newRow("estimator asking for supervisor") << "EST" << "SUPERVISOR" << false;
    QTest::newRow("supervisor") << "SUP" << "SUPERVISOR" << true;
}

// Started with a user and role, the program lets only a session the server granted
// "SUPERVISOR" run the discount sweep of the Discount Administrator.
void TestLogonServer::supervisorOnlyOperations()
{
    QFETCH(QString, user);
    QFETCH(QString, role);
    QFETCH(bool, allowed);
    ScriptedPrompts p;
    TDataModuleConnection conn(false);
    conn.DataModuleCreate(user == "EST" ? TUser{m_est, m_estPw, role} : TUser{m_sup, m_supPw, role});
    QVERIFY2(conn.connected(), qPrintable(p.messages().join('|')));
    {
        // A role the user was not granted leaves the session without rights on the tables:
        // the sweep is asked for straight away.
        TdmDiscount dm;
        const std::optional<int> updated = dm.UpdateDatabase(TDiscountOptions{});
        QCOMPARE(updated.has_value(), allowed);
        QCOMPARE(p.messages(), allowed ? QStringList() : QStringList{TdmDiscount::kPermissionText});
    }
    QCOMPARE(p.messages().isEmpty(), allowed);
}

QTEST_MAIN(TestLogonServer)
#include "tst_logon_server.moc"
