/*
 * Gathers what the program needs at start-up: its folders, the connection settings, the user and
 * the help-page addresses. GetFolders derives every path from the program, data and documents
 * locations and creates the writable folders. It reports each folder it cannot create through
 * prompts() and still returns the paths. GetConnectionDetails reads the server settings with
 * defaults and, for a local database file that is missing, asks for one and saves the choice. The
 * other readers each open their INI file afresh and give empty strings for missing keys.
 */
#include "Initialise.h"

#include "IniFile.h"
#include "Prompts.h"
#include "Secrets.h"
#include "UserList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

static QString noTrailingSeparator(QString path)
{
    // A lone "/" is kept; "/data//" becomes "/data".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString programFolder()
{
    // Development runs and tests name the folder holding Reports/ and Help/ explicitly.
    const QString overridden = qEnvironmentVariable("QVX_PROG_DIR");
    if (!overridden.isEmpty())
        return noTrailingSeparator(QDir::cleanPath(overridden));
    return noTrailingSeparator(QCoreApplication::applicationDirPath());
}

QString machineDataFolder()
{
    // The machine-wide data location; DataDir hangs below it whether or not a documents folder
    // exists.
    return noTrailingSeparator(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

QString userDataFolder()
{
    return noTrailingSeparator(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

QString sharedDocumentsFolder()
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // An empty result tells GetFolders to fall back to the per-user configuration folder.
    if (docs.isEmpty() || !QFileInfo(docs).isDir())
        return QString();
    return noTrailingSeparator(docs);
}

TFolders GetFolders()
{
    TFolders f;
    f.ProgDir = programFolder();
    f.DataDir = machineDataFolder() + QStringLiteral("/Tavrino/Data");
    f.ReportDir = f.ProgDir + QStringLiteral("/Reports");
    const QString docs = sharedDocumentsFolder();
    if (!docs.isEmpty()) {
        f.UpdateDir = docs + QStringLiteral("/Tavrino/Update");
        f.UpdateRptDir = docs + QStringLiteral("/Tavrino/Update/Rpt");
        f.ExportDir = docs + QStringLiteral("/Tavrino/Exports");
        f.ProgramIni = docs + QStringLiteral("/Tavrino/iSettings.ini");
    } else {
        // Not beside the program: an installed program's folder is shared and not writable.
        const QString own = userDataFolder() + QStringLiteral("/Tavrino");
        f.UpdateDir = own + QStringLiteral("/Update");
        f.UpdateRptDir = own + QStringLiteral("/Update/Rpt");
        f.ExportDir = own + QStringLiteral("/Export");
        f.ProgramIni = own + QStringLiteral("/iSettings.ini");
    }
    f.VexaIni = f.DataDir + QStringLiteral("/Vexa.ini");
    f.PdfExtractorXml = userDataFolder() + QStringLiteral("/PdfExtractor/setting.xml");

    // The entries refer to f's own fields, which stay alive for the whole loop.
    const struct {
        const QString &dir;
        const char *error;
    } wanted[] = {
        {f.UpdateDir, "Unable to Create Update Folder"},
        {f.UpdateRptDir, "Unable to Create Update\\Rpt Folder"},
        {f.ExportDir, "Unable to Create Export Folder"},
        {f.DataDir, "Unable to Create Data Folder"},
    };
    for (const auto &w : wanted) {
        // Existing folders are skipped; mkpath also makes missing parents. A failure is only
        // reported, and the loop goes on.
        if (QFileInfo(w.dir).isDir())
            continue;
        if (!QDir().mkpath(w.dir))
            prompts().error(QString::fromLatin1(w.error));
    }
    return f;
}

TConnection GetConnectionDetails(const QString &iniPath, const QString &dataDir)
{
    IniFile ini(iniPath);
    TConnection c;
    // An empty address, like "localhost", is treated as a local server below.
    c.ServerAddress = ini.readString(QStringLiteral("fbServer"), QStringLiteral("Address"), QString());
    c.Protocol = ini.readString(QStringLiteral("fbServer"), QStringLiteral("Protocol"), QStringLiteral("Local"));
    // With no entry, the database is expected as QX.FDB in the data folder.
    c.Database = ini.readString(QStringLiteral("Database"), QStringLiteral("VexaEst"), dataDir + QStringLiteral("/QX.FDB"));
    c.Firebird = ini.readString(QStringLiteral("fbServer"), QStringLiteral("Path"), QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0"));
    c.CharacterSet = ini.readString(QStringLiteral("fbServer"), QStringLiteral("CharacterSet"), QStringLiteral("utf8"));
    c.PageSize = ini.readInteger(QStringLiteral("fbServer"), QStringLiteral("PageSize"), 8192);

    // Only a local path can be checked for existence from here; a remote one is taken as given.
    const bool local = c.ServerAddress.isEmpty() || c.ServerAddress == QLatin1String("localhost");
    if (local && !QFileInfo(c.Database).isFile()) {
        prompts().error(QStringLiteral("Database Not Found. Set path to Database QX.FDB before proceeding."));
        Prompts::FileDialog d;
        d.title = QStringLiteral("Open");
        d.directory = machineDataFolder();
        d.fileName = QStringLiteral("QX.FDB");
        d.defaultSuffix = QStringLiteral("FDB");
        d.filter = QStringLiteral("Firebird database (*.FDB *.fdb);;All files (*)");
        if (const auto picked = prompts().openFile(d)) {
            c.Database = *picked;
            // The chosen path is saved, so the next start finds it without asking.
            ini.writeString(QStringLiteral("Database"), QStringLiteral("VexaEst"), c.Database);
        } else {
            prompts().error(QStringLiteral("Database Not Set!"));
        }
        // Checked again, since a cancelled dialog leaves the path that was not found.
        if (!QFileInfo(c.Database).isFile())
            prompts().information(QStringLiteral("Database Not Set\""));
    }
    return c;
}

TUser GetUser()
{
    // Positional arguments: 1 is the user name, 2 the password, 3 the role.
    const QStringList args = QCoreApplication::arguments();
    TUser u;
    if (args.size() > 1)
        u.Username = args.at(1);
    if (args.size() > 2)
        u.Password = args.at(2);
    // Every local user can read a program's arguments; the environment is the safer way to
    // hand over the password. It is taken once and not passed on to the programs we start.
    const QString fromEnvironment = qEnvironmentVariable("QVX_PASSWORD");
    // Removed in every case, even when the command line already gave a password.
    qunsetenv("QVX_PASSWORD");
    // A password on the command line takes precedence over the environment.
    if (u.Password.isEmpty())
        u.Password = fromEnvironment;
    if (args.size() > 3)
        u.Role = args.at(3);
    return u;
}

QString GetConnectionString(const TUser &user, const TConnection &connection)
{
    // Example with an empty address: "DriverID=FB;Server=;Protocol=Local;Database=…" and so on,
    // ending in ";SQLDialect=3"; an empty role gives "RoleName=" with nothing after it.
    return QStringLiteral("DriverID=FB;Server=") + connection.ServerAddress + QStringLiteral(";Protocol=") +
           connection.Protocol + QStringLiteral(";Database=") + connection.Database + QStringLiteral(";CharacterSet=") +
           connection.CharacterSet + QStringLiteral(";PageSize=") + QString::number(connection.PageSize) +
           QStringLiteral(";User_Name=") + user.Username + QStringLiteral(";Password=") + user.Password +
           QStringLiteral(";RoleName=") + user.Role + QStringLiteral(";SQLDialect=3");
}

TWebPages GetWebPages(const QString &iniPath)
{
    IniFile ini(iniPath);
    TWebPages w;
    w.Support = ini.readString(QStringLiteral("WebPages"), QStringLiteral("Support"));
    w.QvxVideos = ini.readString(QStringLiteral("WebPages"), QStringLiteral("QvxVideos"));
    return w;
}

TQvxVideos GetQvxVideos(const QString &iniPath)
{
    IniFile ini(iniPath);
    // Each key has the same name as the field it fills, all in this one section.
    const QString s = QStringLiteral("QvxVideos");
    TQvxVideos v;
    v.QuorvexOverview = ini.readString(s, QStringLiteral("QuorvexOverview"));
    v.Quantities = ini.readString(s, QStringLiteral("Quantities"));
    v.Defaults = ini.readString(s, QStringLiteral("Defaults"));
    v.LocateProject = ini.readString(s, QStringLiteral("LocateProject"));
    v.CreateNewProject = ini.readString(s, QStringLiteral("CreateNewProject"));
    v.PdfImport = ini.readString(s, QStringLiteral("PdfImport"));
    v.Calibration = ini.readString(s, QStringLiteral("Calibration"));
    v.Reports = ini.readString(s, QStringLiteral("Reports"));
    v.SectionOverlays = ini.readString(s, QStringLiteral("SectionOverlays"));
    v.CreateItemPart = ini.readString(s, QStringLiteral("CreateItemPart"));
    return v;
}

TEstVideos GetEstVideos(const QString &iniPath)
{
    IniFile ini(iniPath);
    // Read from the separate "EstVideos" section, so its "CreateItemPart" is independent of the
    // one in "QvxVideos".
    const QString s = QStringLiteral("EstVideos");
    TEstVideos v;
    v.CreateItemPart = ini.readString(s, QStringLiteral("CreateItemPart"));
    v.CreateKit = ini.readString(s, QStringLiteral("CreateKit"));
    v.LocatingParts = ini.readString(s, QStringLiteral("LocatingParts"));
    v.ContactsAndDatabases = ini.readString(s, QStringLiteral("ContactsAndDatabases"));
    v.Layout = ini.readString(s, QStringLiteral("Layout"));
    return v;
}
