/*
 * Qt Test suite for the parts of logon that need no server. BuildPBString writes one tag, length
 * and contents entry into a 128-byte parameter buffer and either advances the used count or throws
 * AppError. ParseUserNames turns an isc_info_user_names reply into a list of names, and GetUser
 * takes the password from the environment. The window tests pass TfrmLog or TfrmLogi a list of
 * known names and a list of names already connected through Prepare. They then drive the window
 * with simulated keys and clicks while ScriptedPrompts records any message.
 */
#include "AppError.h"
#include "FirebirdClient.h"
#include "Initialise.h"
#include "ScriptedPrompts.h"
#include "TestEnv.h"
#include "TfrmLog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <ibase.h>

// The logon pieces that need no server: the parameter buffer, the attached-users reply, the
// password from the environment, and the two window variants with their keys and help.
class TestLogon : public QObject
{
    Q_OBJECT

private slots:
    void buildPBString_data();
    void buildPBString();
    void parseUserNames_data();
    void parseUserNames();
    void passwordFromEnvironment();
    void windowVariants_data();
    void windowVariants();
    void keysCloseTheWindow_data();
    void keysCloseTheWindow();
    void typedTextIsUpperCase();
    void clickingLogonChecksTheNameFirst_data();
    void clickingLogonChecksTheNameFirst();
};

void TestLogon::buildPBString_data()
{
    QTest::addColumn<int>("used");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("fits");
    // Each entry takes 2 + length bytes. From 1 used byte, 125 bytes of contents end exactly at
    // byte 128 (1 + 2 + 125), while 126 would need 129.
    QTest::newRow("empty contents") << 1 << 0 << true;
    QTest::newRow("ends on the last byte") << 1 << 125 << true;
    QTest::newRow("one byte over") << 1 << 126 << false;
    // A full buffer has no room even for the 2 header bytes. A length of 256 cannot be held in one
    // length byte and, at 258 bytes, overruns the buffer too.
    QTest::newRow("full buffer") << 128 << 0 << false;
    QTest::newRow("longer than a length byte says") << 0 << 256 << false;
}

// A clumplet is written whole or not at all, and never past the 128 bytes.
void TestLogon::buildPBString()
{
    QFETCH(int, used);
    QFETCH(int, length);
    QFETCH(bool, fits);
    // 300 guard bytes exceed the largest row's 258, so any write past the buffer lands where the
    // closing loop can see it.
    constexpr int kGuard = 300;
    unsigned char memory[TFirebirdClient::kPBSize + kGuard];
    // 0xAA marks every byte not yet written.
    std::memset(memory, 0xAA, sizeof memory);
    std::uint16_t n = std::uint16_t(used);
    const QByteArray contents(length, 'p');
    if (fits) {
        BuildPBString(memory, TFirebirdClient::kPBSize, n, isc_dpb_password, contents);
        // On success n moves past the tag, the length byte and the contents, laid out in that
        // order from the old n.
        QCOMPARE(int(n), used + 2 + length);
        QCOMPARE(memory[used], (unsigned char)isc_dpb_password);
        QCOMPARE(int(memory[used + 1]), length);
        QCOMPARE(QByteArray(reinterpret_cast<char *>(memory + used + 2), length), contents);
    } else {
        QVERIFY_THROWS_EXCEPTION(AppError, BuildPBString(memory, TFirebirdClient::kPBSize, n, isc_dpb_password, contents));
        // On failure n is unchanged and not one byte from the old n onward has been touched.
        QCOMPARE(int(n), used);
        for (int i = used; i < int(sizeof memory); ++i)
            QCOMPARE(memory[i], (unsigned char)0xAA);
    }
    for (int i = TFirebirdClient::kPBSize; i < int(sizeof memory); ++i)
        QCOMPARE(memory[i], (unsigned char)0xAA);
}

namespace {

// One isc_info_user_names entry: tag, 2-byte length, name length, name.
QByteArray entry(const QByteArray &name)
{
    QByteArray e;
    e.append(char(isc_info_user_names));
    // The 2-byte length also counts the one name-length byte, so "EST1" gives the tag, 5, 0, 4 and
    // then the four characters.
    const int len = int(name.size()) + 1;
    // Low byte first, then high.
    e.append(char(len & 0xFF));
    e.append(char(len >> 8));
    e.append(char(name.size()));
    e.append(name);
    return e;
}

} // namespace

void TestLogon::parseUserNames_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("in the server's order") << entry("EST1") + entry("SUP1") + char(isc_info_end)
                                           << QStringList{"EST1", "SUP1"};
    // Repeated names are kept, once per attachment.
    QTest::newRow("attached twice") << entry("EST1") + entry("SUP1") + entry("EST1") + char(isc_info_end)
                                    << QStringList{"EST1", "SUP1", "EST1"};
    QTest::newRow("administrators left out")
        << entry("SYSDBA") + entry("EST1") + entry("VEXADBA") + entry("sysdba") + char(isc_info_end)
        << QStringList{"EST1", "sysdba"};
    // Parsing stops at isc_info_truncated, dropping what follows.
    QTest::newRow("truncated") << entry("EST1") + char(isc_info_truncated) + entry("LOST") << QStringList{"EST1"};
    // An error tag at the start yields no names at all.
    QTest::newRow("error") << char(isc_info_error) + entry("LOST") << QStringList{};
    // The buffer ends inside a name: what fitted is kept, nothing is read beyond the end.
    QTest::newRow("cut short") << entry("EST1") + entry("SUPERVISOR-NAME").left(8) << QStringList{"EST1"};
}

void TestLogon::parseUserNames()
{
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, names);
    QCOMPARE(TFirebirdClient::ParseUserNames(reinterpret_cast<const unsigned char *>(reply.constData()), int(reply.size())),
             names);
}

// Without a password argument the password comes from QVX_PASSWORD, which the program's own
// children then no longer see.
void TestLogon::passwordFromEnvironment()
{
    qputenv("QVX_PASSWORD", "s3cret pw");
    const TUser u = GetUser();
    QCOMPARE(u.Password, QStringLiteral("s3cret pw"));
    QVERIFY(!qEnvironmentVariableIsSet("QVX_PASSWORD"));
    // A second call finds the variable already cleared and returns an empty password.
    QCOMPARE(GetUser().Password, QString());
}

void TestLogon::windowVariants_data()
{
    QTest::addColumn<bool>("login");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("help");
    QTest::newRow("TfrmLog") << false << "Logon..." << "Logon" << true;
    QTest::newRow("TfrmLogi") << true << "Login..." << "Login" << false;
}

// Both windows carry the same controls and texts but for the caption, the button and Help.
void TestLogon::windowVariants()
{
    QFETCH(bool, login);
    QFETCH(QString, caption);
    QFETCH(QString, button);
    QFETCH(bool, help);
    TestEnv env;
    // TfrmLogi is held through a TfrmLog pointer, so it derives from TfrmLog.
    std::unique_ptr<TfrmLog> f = login ? std::make_unique<TfrmLogi>() : std::make_unique<TfrmLog>();
    f->Prepare(TConnection{}, TUser{}, env.path("iSettings.ini"), {}, {});
    QList<int> topics;
    // Records every help topic requested, so one click must yield exactly topic 56 and nothing
    // else.
    f->helpHook = [&topics](int topic) { topics << topic; };
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.get()));
    QCOMPARE(f->windowTitle(), caption);
    QCOMPARE(f->btnLogon->text(), button);
    QCOMPARE(f->btnHelp->isVisible(), help);
    QCOMPARE(f->btnHelp->text(), QStringLiteral("Help"));
    QCOMPARE(f->lblUser->text(), QStringLiteral("Enter User &Name"));
    QCOMPARE(f->lblPassword->text(), QStringLiteral("Enter User &Password:"));
    QCOMPARE(f->lblRole->text(), QStringLiteral("Select &Role"));
    QCOMPARE(f->lblConnected->text(), QStringLiteral("Users Currently Connected :"));
    QCOMPARE(f->cbSave->text(), QStringLiteral("&Auto Entry of Password and Role on next Logon"));
    QCOMPARE(f->cbSave->toolTip(), QStringLiteral("Pickup 'Password' and 'Role' on next logon"));
    QVERIFY(f->cbSave->isVisible());
    QVERIFY(!f->cbSave->isChecked());
    QCOMPARE(f->edPassword->echoMode(), QLineEdit::Password);
    // The role list holds SUPERVISOR then ESTIMATOR, with nothing chosen.
    QCOMPARE(f->edRole->count(), 2);
    QCOMPARE(f->edRole->itemText(0), QStringLiteral("SUPERVISOR"));
    QCOMPARE(f->edRole->itemText(1), QStringLiteral("ESTIMATOR"));
    QCOMPARE(f->edRole->currentIndex(), -1);
    QVERIFY(f->mUser->isReadOnly());
    if (help) {
        QTest::mouseClick(f->btnHelp, Qt::LeftButton);
        QCOMPARE(topics, QList<int>{56});
    }
    f->close();
}

void TestLogon::keysCloseTheWindow_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(QDialog::Accepted);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(QDialog::Accepted);
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(QDialog::Rejected);
}

// The window sees every key first, whichever control has the focus; a name confirmed with
// Enter is not looked up (that happens when the focus leaves the field).
void TestLogon::keysCloseTheWindow()
{
    QFETCH(int, key);
    QFETCH(int, result);
    TestEnv env;
    ScriptedPrompts p;
    TfrmLog f;
    // Only EST1 is known, so NOBODY would be refused if it were looked up.
    f.Prepare(TConnection{}, TUser{}, env.path("iSettings.ini"), {"EST1"}, {});
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    f.edUser->setFocus();
    // The typed name is upper-cased, as FUser below shows.
    QTest::keyClicks(f.edUser, "nobody");
    f.edPassword->setText("pw");
    f.edRole->setCurrentIndex(1);
    // The key goes to the name field, yet the window handles it; Escape still copies the entered
    // name and role into FUser.
    QTest::keyClick(f.edUser, Qt::Key(key));
    QVERIFY(!f.isVisible());
    QCOMPARE(f.result(), result);
    QCOMPARE(f.FUser.Username, QStringLiteral("NOBODY"));
    QCOMPARE(f.FUser.Role, QStringLiteral("ESTIMATOR"));
    // The short wait lets any deferred focus handling run, so a message that turned up late would
    // still be caught.
    QTest::qWait(50);
    QCOMPARE(p.messages(), QStringList());
}

void TestLogon::typedTextIsUpperCase()
{
    TestEnv env;
    TfrmLog f;
    f.Prepare(TConnection{}, TUser{}, env.path("iSettings.ini"), {}, {});
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    f.edUser->setFocus();
    QTest::keyClicks(f.edUser, "est1");
    // The cursor moves left of the "1" and the x lands there, so "est1" becomes "ESTX1":
    // upper-casing keeps the cursor where it was.
    QTest::keyClick(f.edUser, Qt::Key_Left);
    QTest::keyClicks(f.edUser, "x");
    QCOMPARE(f.edUser->text(), QStringLiteral("ESTX1"));
    // Role text typed into the combo's edit field is upper-cased too, while the password keeps its
    // mixed case.
    QTest::keyClicks(f.edRole->lineEdit(), "estimator");
    QCOMPARE(f.edRole->currentText(), QStringLiteral("ESTIMATOR"));
    QTest::keyClicks(f.edPassword, "MiXed");
    QCOMPARE(f.edPassword->text(), QStringLiteral("MiXed"));
    f.close();
}

void TestLogon::clickingLogonChecksTheNameFirst_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    // NOBODY is in neither list and is refused, EST2 is known but already connected, and EST1 is
    // known and free. The "\r" inside the messages is part of the expected text.
    QTest::newRow("refused name") << "nobody"
                                  << "'NOBODY' not found or not a valid User Name. \rSee your administrator to obtain a "
                                     "valid User Name.";
    QTest::newRow("connected name") << "est2"
                                    << "User 'EST2' is already logged on to the database. Only one database connection, per "
                                       "user, is allowed.\rIf you require concurrent access you may be able to logon as "
                                       "different user, or create a new user name and log on as that user.Alternatively, "
                                       "close the other session Logged on as EST2";
    QTest::newRow("known name") << "est1" << "";
}

// The click on Logon takes the focus from the user name: the name is checked before the window
// closes, and a refused name keeps it open with the focus back on the name.
void TestLogon::clickingLogonChecksTheNameFirst()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    TestEnv env;
    ScriptedPrompts p;
    TfrmLog f;
    // EST1 and EST2 are known, and EST2 is also listed as connected.
    f.Prepare(TConnection{}, TUser{}, env.path("iSettings.ini"), {"EST1", "EST2"}, {"EST2"});
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    f.edPassword->setText("pw");
    f.edRole->setCurrentIndex(0);
    f.edUser->setFocus();
    QTest::keyClicks(f.edUser, name);
    QTest::mouseClick(f.btnLogon, Qt::LeftButton);
    QCOMPARE(p.messages(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(f.isVisible(), !message.isEmpty());
    if (message.isEmpty()) {
        QCOMPARE(f.result(), int(QDialog::Accepted));
        QCOMPARE(f.FUser.Username, name.toUpper());
    } else {
        // After a refusal the focus goes back to the name field.
        QCOMPARE(QApplication::focusWidget(), f.edUser);
        // The check is not made a second time once the focus has settled.
        QTest::qWait(50);
        QCOMPARE(p.messages().size(), 1);
    }
}

QTEST_MAIN(TestLogon)
#include "tst_logon.moc"
