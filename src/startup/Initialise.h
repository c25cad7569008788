#pragma once

#include <QString>

// The program's folders and settings files; absolute paths without a trailing separator.
struct TFolders {
    QString ProgDir;
    QString DataDir;
    QString ReportDir;
    QString UpdateDir;
    QString UpdateRptDir;
    QString ExportDir;
    QString ProgramIni;
    QString VexaIni;
    QString PdfExtractorXml;
};

// How to reach the database, from the settings file.
struct TConnection {
    QString ServerAddress;
    QString Protocol;
    QString Database;
    QString Firebird;
    QString CharacterSet;
    int PageSize = 8192;
};

struct TUser {
    QString Username;
    QString Password;
    QString Role;
};

struct TWebPages {
    QString Support;
    QString QvxVideos;
};

struct TQvxVideos {
    QString QuorvexOverview;
    QString Quantities;
    QString Defaults;
    QString LocateProject;
    QString CreateNewProject;
    QString PdfImport;
    QString Calibration;
    QString Reports;
    QString SectionOverlays;
    QString CreateItemPart;
};

struct TEstVideos {
    QString CreateItemPart;
    QString CreateKit;
    QString LocatingParts;
    QString ContactsAndDatabases;
    QString Layout;
};

// The well-known folders the program builds on. The shared documents folder is empty when the
// machine has none (no Documents folder in the user's home).
QString programFolder();
QString machineDataFolder();
QString userDataFolder();
QString sharedDocumentsFolder();

TFolders GetFolders();
TConnection GetConnectionDetails(const QString &iniPath, const QString &dataDir);
// The first three program arguments: user name, password, role. Without a password argument
// the password comes from the environment variable QVX_PASSWORD.
TUser GetUser();
QString GetConnectionString(const TUser &user, const TConnection &connection);
TWebPages GetWebPages(const QString &iniPath);
TQvxVideos GetQvxVideos(const QString &iniPath);
TEstVideos GetEstVideos(const QString &iniPath);

// Chooses the user to connect as; an empty Username means nobody.
TUser Logon(const QString &databasePath, const TConnection &connection, const TUser &commandLineUser,
            const QString &programIni, const QString &vexaIni);
