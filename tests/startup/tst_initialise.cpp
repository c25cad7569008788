/*
 * Qt Test suite for the start-up helpers: the connection string, the folder layout from
 * GetFolders, the connection details read from the settings file, and IniFile itself. TestEnv
 * supplies throwaway home, documents and config folders, with or without a shared documents
 * folder. ScriptedPrompts records every message and file dialog and supplies the dialog's answer.
 * The missing-database tests show the order GetConnectionDetails follows: the default path, then a
 * message, then a file dialog, then writing the choice back so the next start asks nothing.
 */
#include "IniFile.h"
#include "Initialise.h"
#include "ScriptedPrompts.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QtTest>

// Folders, settings and the connection details read at start-up.
class TestInitialise : public QObject
{
    Q_OBJECT

private slots:
    void connectionString_data();
    void connectionString();
    void foldersWithSharedDocuments();
    void foldersWithoutSharedDocuments();
    void folderThatCannotBeCreated();
    void iniDefaults();
    void garbageSettingsFallBackToDefaults();
    void missingDatabasePicked();
    void missingDatabaseCancelled();
    void remoteServerNeverChecksTheFile();
    void iniFileRoundTrip();
};

void TestInitialise::connectionString_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("expected");
    // Every key is written in one order even when its value is empty, and Server carries
    // ServerAddress unchanged, as the other two rows show.
    QTest::newRow("local, full user")
        << "ANNE" << "secret" << "SUPERVISOR" << ""
        << "DriverID=FB;Server=;Protocol=Local;Database=/d/QX.FDB;CharacterSet=utf8;PageSize=8192;"
           "User_Name=ANNE;Password=secret;RoleName=SUPERVISOR;SQLDialect=3";
    QTest::newRow("empty password keeps its key")
        << "A" << "" << "R" << "srv"
        << "DriverID=FB;Server=srv;Protocol=Local;Database=/d/QX.FDB;CharacterSet=utf8;PageSize=8192;"
           "User_Name=A;Password=;RoleName=R;SQLDialect=3";
    // With no user at all, User_Name, Password and RoleName still appear, each with nothing after
    // the equals sign.
    QTest::newRow("nobody")
        << "" << "" << "" << ""
        << "DriverID=FB;Server=;Protocol=Local;Database=/d/QX.FDB;CharacterSet=utf8;PageSize=8192;"
           "User_Name=;Password=;RoleName=;SQLDialect=3";
}

void TestInitialise::connectionString()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, role);
    QFETCH(QString, server);
    QFETCH(QString, expected);
    TConnection c;
    c.ServerAddress = server;
    c.Protocol = QStringLiteral("Local");
    c.Database = QStringLiteral("/d/QX.FDB");
    c.CharacterSet = QStringLiteral("utf8");
    c.PageSize = 8192;
    QCOMPARE(GetConnectionString(TUser{user, password, role}, c), expected);
}

void TestInitialise::foldersWithSharedDocuments()
{
    TestEnv env(true);
    ScriptedPrompts p;
    // With shared documents, data goes under the data home and updates, exports and the settings
    // file under documents. The extractor settings go under the config home and reports beside the
    // program.
    const TFolders f = GetFolders();
    QCOMPARE(f.DataDir, env.dataHome() + "/Tavrino/Data");
    QCOMPARE(f.UpdateDir, env.documents() + "/Tavrino/Update");
    QCOMPARE(f.UpdateRptDir, env.documents() + "/Tavrino/Update/Rpt");
    QCOMPARE(f.ExportDir, env.documents() + "/Tavrino/Exports");
    QCOMPARE(f.ProgramIni, env.documents() + "/Tavrino/iSettings.ini");
    QCOMPARE(f.VexaIni, f.DataDir + "/Vexa.ini");
    QCOMPARE(f.PdfExtractorXml, env.configHome() + "/PdfExtractor/setting.xml");
    QCOMPARE(f.ReportDir, f.ProgDir + "/Reports");
    // GetFolders also creates these four folders.
    for (const QString &d : {f.UpdateDir, f.UpdateRptDir, f.ExportDir, f.DataDir})
        QVERIFY2(QFileInfo(d).isDir(), qPrintable(d));
    QVERIFY(p.messages().isEmpty());
}

void TestInitialise::foldersWithoutSharedDocuments()
{
    TestEnv env(false);
    ScriptedPrompts p;
    QTemporaryDir prog;
    // The program folder is read from QVX_PROG_DIR and unset right after so later tests do not
    // inherit it.
    qputenv("QVX_PROG_DIR", prog.path().toLocal8Bit());
    const TFolders f = GetFolders();
    qunsetenv("QVX_PROG_DIR");
    QCOMPARE(f.ProgDir, prog.path());
    // Nothing is written beside the program: exports and updates go to the user's own folder.
    QCOMPARE(f.ExportDir, env.configHome() + "/Tavrino/Export");
    QCOMPARE(f.UpdateDir, env.configHome() + "/Tavrino/Update");
    QCOMPARE(f.UpdateRptDir, env.configHome() + "/Tavrino/Update/Rpt");
    QVERIFY(QFileInfo(f.ExportDir).isDir());
    QVERIFY(QFileInfo(f.UpdateRptDir).isDir());
    // The user-folder layout writes nothing into the program folder.
    QVERIFY(QDir(prog.path()).isEmpty());
    // The settings go to the user's config folder, not beside the program, and are read back
    // from there.
    QCOMPARE(f.ProgramIni, env.configHome() + "/Tavrino/iSettings.ini");
    QVERIFY(IniFile(f.ProgramIni).writeString("fbServer", "Address", "dbhost"));
    QVERIFY(IniFile(f.ProgramIni).writeString("Database", "VexaEst", "/srv/QX.FDB"));
    QVERIFY(!QFileInfo::exists(prog.path() + "/iSettings.ini"));
    const TConnection c = GetConnectionDetails(f.ProgramIni, f.DataDir);
    QCOMPARE(c.ServerAddress, QStringLiteral("dbhost"));
    QCOMPARE(c.Database, QStringLiteral("/srv/QX.FDB"));
    QVERIFY(p.messages().isEmpty());
}

void TestInitialise::folderThatCannotBeCreated()
{
    TestEnv env(true);
    ScriptedPrompts p;
    // A file where the Tavrino folder should be: nothing can be created under it.
    QFile blocker(env.documents() + "/Tavrino");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Each failed folder is reported separately, in the order Update, Update\Rpt, Export. The data
    // folder sits under the data home, which the blocker does not touch, so it raises no message.
    GetFolders();
    QCOMPARE(p.messages(), (QStringList{"Unable to Create Update Folder", "Unable to Create Update\\Rpt Folder",
                                        "Unable to Create Export Folder"}));
    QVERIFY(p.shown.first().kind == Prompts::Kind::Error);
}

void TestInitialise::iniDefaults()
{
    TestEnv env;
    ScriptedPrompts p;
    const QString ini = env.path("iSettings.ini");
    const QString data = env.path("data");
    QDir().mkpath(data);
    // An empty QX.FDB in the data folder is enough for the default path to exist, so no dialog is
    // shown.
    QFile db(data + "/QX.FDB");
    QVERIFY(db.open(QIODevice::WriteOnly));
    db.close();
    const TConnection c = GetConnectionDetails(ini, data);
    QCOMPARE(c.ServerAddress, QString());
    QCOMPARE(c.Protocol, QStringLiteral("Local"));
    QCOMPARE(c.Database, data + "/QX.FDB");
    QCOMPARE(c.CharacterSet, QStringLiteral("utf8"));
    QCOMPARE(c.PageSize, 8192);
    QVERIFY(p.messages().isEmpty());
    // Reading defaults does not create the settings file.
    QVERIFY(!QFile::exists(ini));
}

void TestInitialise::garbageSettingsFallBackToDefaults()
{
    TestEnv env;
    ScriptedPrompts p;
    const QString ini = env.path("iSettings.ini");
    QFile f(ini);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Leading non-text bytes, a non-numeric PageSize, an unclosed section header and a line with
    // no equals sign.
    f.write("\xff\xfe garbage\n[fbServer]\nPageSize=lots\nAddress=remote.example\n[[broken\nno equals sign\n");
    f.close();
    const TConnection c = GetConnectionDetails(ini, env.path("data"));
    // The bad PageSize falls back to 8192, while the valid Address in the same section is still
    // read.
    QCOMPARE(c.PageSize, 8192);
    QCOMPARE(c.ServerAddress, QStringLiteral("remote.example"));
    QCOMPARE(c.Protocol, QStringLiteral("Local"));
    QVERIFY(p.messages().isEmpty());
}

void TestInitialise::missingDatabasePicked()
{
    TestEnv env;
    ScriptedPrompts p;
    const QString ini = env.path("iSettings.ini");
    const QString picked = env.path("elsewhere.fdb");
    QFile db(picked);
    QVERIFY(db.open(QIODevice::WriteOnly));
    db.close();
    // Queues the path the next file dialog will return.
    p.file(picked);
    const TConnection c = GetConnectionDetails(ini, env.path("data"));
    QCOMPARE(c.Database, picked);
    QCOMPARE(p.messages(), QStringList{"Database Not Found. Set path to Database QX.FDB before proceeding."});
    // shown[0] is the "Database Not Found" message and shown[1] the file dialog, which opens in
    // the data home rather than in the missing data folder.
    const auto &dlg = p.shown.at(1).file;
    QCOMPARE(dlg.fileName, QStringLiteral("QX.FDB"));
    QCOMPARE(dlg.defaultSuffix, QStringLiteral("FDB"));
    QCOMPARE(dlg.directory, env.dataHome());
    // The choice is saved under Database/VexaEst, which is what the second start finds.
    QCOMPARE(IniFile(ini).readString("Database", "VexaEst"), picked);
    // Asked once: the next start finds the file.
    ScriptedPrompts again;
    QCOMPARE(GetConnectionDetails(ini, env.path("data")).Database, picked);
    QVERIFY(again.shown.isEmpty());
}

void TestInitialise::missingDatabaseCancelled()
{
    TestEnv env;
    ScriptedPrompts p;
    const QString ini = env.path("iSettings.ini");
    // nullopt stands for a cancelled file dialog.
    p.file(std::nullopt);
    GetConnectionDetails(ini, env.path("data"));
    // After the cancel two more messages follow, the last of kind Information, and the settings
    // file is left unwritten.
    QCOMPARE(p.messages(), (QStringList{"Database Not Found. Set path to Database QX.FDB before proceeding.",
                                        "Database Not Set!", "Database Not Set\""}));
    QVERIFY(p.shown.last().kind == Prompts::Kind::Information);
    QVERIFY(!QFile::exists(ini));
}

void TestInitialise::remoteServerNeverChecksTheFile()
{
    TestEnv env;
    ScriptedPrompts p;
    const QString ini = env.path("iSettings.ini");
    // A non-empty Address marks a remote server, whose database path is taken as written with no
    // file check and no prompt.
    IniFile(ini).writeString("fbServer", "Address", "db.example.com");
    IniFile(ini).writeString("Database", "VexaEst", "/nowhere/QX.FDB");
    const TConnection c = GetConnectionDetails(ini, env.path("data"));
    QCOMPARE(c.Database, QStringLiteral("/nowhere/QX.FDB"));
    QVERIFY(p.shown.isEmpty());
}

void TestInitialise::iniFileRoundTrip()
{
    TestEnv env;
    IniFile ini(env.path("t.ini"));
    QVERIFY(ini.writeString("Logon Defaults", "ShowSaveOption", "False"));
    QVERIFY(ini.writeString("ANNE", "PW", ".Yep.01.0A1B"));
    // Section and key names match regardless of case, so this key lands in the section written
    // first.
    QVERIFY(ini.writeString("logon defaults", "Save", "True"));
    QCOMPARE(ini.readString("LOGON DEFAULTS", "showsaveoption"), QStringLiteral("False"));
    QCOMPARE(ini.readBool("Logon Defaults", "Save", false), true);
    // Keys come back in the order they were written.
    QCOMPARE(ini.readSection("Logon Defaults"), (QStringList{"ShowSaveOption", "Save"}));
    QVERIFY(ini.deleteKey("ANNE", "PW"));
    QVERIFY(!ini.valueExists("ANNE", "PW"));
    // Deleting the last key leaves the now empty section in place.
    QVERIFY(ini.sectionExists("ANNE"));
    // The file keeps the first-written spelling of the section name and ends its lines with CR LF.
    QFile f(env.path("t.ini"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Plain INI text that people can read and edit.
    QVERIFY(f.readAll().startsWith("[Logon Defaults]\r\nShowSaveOption=False\r\nSave=True\r\n"));
}

QTEST_GUILESS_MAIN(TestInitialise)
#include "tst_initialise.moc"
