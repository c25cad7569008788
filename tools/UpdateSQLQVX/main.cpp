// UpdateSQLQVX: creates the shared database when it does not exist and brings its schema up
// to date. With arguments it runs without a window (scripts, tests, installers); without
// arguments, as the main program starts it, it takes the connection from the program's
// settings and shows its progress in a small window.

#include "AppError.h"
#include "FbClient.h"
#include "Initialise.h"
#include "Prompts.h"
#include "QtPrompts.h"
#include "SampleData.h"
#include "SchemaUpdater.h"
#include "Secrets.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProgressDialog>
#include <QTextStream>

namespace {

const char *const kTitle = "Database Update";

// The SYSDBA password is fetched only for a server; for the embedded engine it stays empty.
SchemaTarget targetFromSettings()
{
    // The settings' own questions about a missing file are not asked here: creating the
    // database is this program's job. Until QtPrompts is installed nothing is shown.
    const TFolders folders = GetFolders();
    const TConnection connection = GetConnectionDetails(folders.ProgramIni, folders.DataDir);
    SchemaTarget target;
    target.server = connection.ServerAddress;
    target.database = connection.Database;
    target.user = QStringLiteral("SYSDBA");
    if (!target.server.isEmpty())
        target.password = Secrets::sysdbaPassword();
    return target;
}

// Returns 0 on success, 1 when an AppError is caught, and 2 for a bad command line.
int runWithArguments(QGuiApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Creates the database when it does not exist and brings its schema "
                                                    "up to date. Options not given are taken from the program's settings. On a server, "
                                                    "the program's administration user VEXADBA is set up as well when its "
                                                    "password is configured (QVX_VEXADBA_PASSWORD or Secrets.ini)."));
    parser.addHelpOption();
    const QCommandLineOption database(QStringLiteral("database"), QStringLiteral("Database file (on the server for --server)."),
                                      QStringLiteral("path"));
    const QCommandLineOption server(QStringLiteral("server"), QStringLiteral("Firebird server address; none: embedded."),
                                    QStringLiteral("address"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("User name (default SYSDBA)."), QStringLiteral("name"));
    const QCommandLineOption password(QStringLiteral("password"),
                                      QStringLiteral("Password; for a server the configured SYSDBA password when omitted."),
                                      QStringLiteral("password"));
    const QCommandLineOption sample(QStringLiteral("sample"), QStringLiteral("Add the sample catalogue and project."));
    const QCommandLineOption quiet(QStringLiteral("quiet"), QStringLiteral("Print nothing but errors."));
    parser.addOptions({database, server, user, password, sample, quiet});
    // parse() is used rather than process(), so a bad option returns 2 with a message instead of
    // ending the program.
    if (!parser.parse(app.arguments())) {
        QTextStream(stderr) << "UpdateSQLQVX: " << parser.errorText() << "\n";
        return 2;
    }
    // showHelp prints the help and ends the process with exit code 0.
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (!parser.positionalArguments().isEmpty()) {
        QTextStream(stderr) << "UpdateSQLQVX: unexpected argument " << parser.positionalArguments().first() << "\n";
        return 2;
    }

    QTextStream out(stdout);
    QTextStream err(stderr);
    try {
        SchemaTarget target;
        // When --database is given, the settings are not read and the server comes only from
        // --server (absent: embedded). Otherwise the settings give both, and --server overrides
        // the server.
        if (parser.isSet(database)) {
            target.database = parser.value(database);
            target.server = parser.value(server);
        } else {
            target = targetFromSettings();
            if (parser.isSet(server))
                target.server = parser.value(server);
        }
        if (parser.isSet(user))
            target.user = parser.value(user);
        // An explicit password wins. Otherwise a server target without one gets the configured
        // SYSDBA password, as for "--database x.fdb --server host".
        if (parser.isSet(password))
            target.password = parser.value(password);
        else if (!target.server.isEmpty() && target.password.isEmpty())
            target.password = Secrets::sysdbaPassword();

        const bool verbose = !parser.isSet(quiet);
        SchemaUpdater updater(target);
        // Lines get a "[done/total]" prefix only when done is above 0, so a message reported with
        // done 0 prints bare.
        if (verbose)
            updater.setProgress([&out](int done, int total, const QString &text) {
                if (done > 0)
                    out << "[" << done << "/" << total << "] ";
                out << text << Qt::endl;
            });
        updater.run();
        // Called after run(), as setUpAdministrationUser requires. Only a true result is reported.
        if (updater.setUpAdministrationUser(Secrets::vexadbaPassword()) && verbose)
            out << "The administration user VEXADBA is set up." << Qt::endl;
        if (parser.isSet(sample)) {
            // Uses the updater's open connection, so it has to come before close().
            const bool added = SampleData::add(updater.database());
            if (verbose)
                out << (added ? "Sample catalogue and project added." : "The sample project is already there.") << Qt::endl;
        }
        updater.close();
        return 0;
    } catch (const AppError &e) {
        err << "UpdateSQLQVX: " << e.message() << Qt::endl;
        return 1;
    }
}

int runWithWindow(QApplication &app)
{
    Q_UNUSED(app);
    SchemaTarget target;
    // A settings failure is shown through prompts installed just for that message, and 1 is
    // returned before any dialog exists.
    try {
        target = targetFromSettings();
    } catch (const AppError &e) {
        QtPrompts qt;
        Prompts::install(&qt);
        prompts().error(e.message(), QLatin1String(kTitle));
        Prompts::install(nullptr);
        return 1;
    }
    QtPrompts qt;
    Prompts::install(&qt);

    // The empty cancel text hides the Cancel button until the database turns out busy. The range
    // 0..1 holds until the first progress report sets the real maximum.
    QProgressDialog progress(QStringLiteral("Checking the database..."), QString(), 0, 1);
    progress.setWindowTitle(QLatin1String(kTitle));
    // Shown at once, and processEvents paints it before run() blocks the thread.
    progress.setMinimumDuration(0);
    progress.setMinimumWidth(460);
    progress.setValue(0);
    progress.show();
    QCoreApplication::processEvents();

    int result = 0;
    try {
        SchemaUpdater updater(target);
        updater.setProgress([&progress](int done, int total, const QString &text) {
            // The maximum is at least 1 and the value is clamped to total. Example: total 0 gives
            // maximum 1 and value 0.
            progress.setMaximum(std::max(total, 1));
            progress.setValue(std::min(done, total));
            progress.setLabelText(text);
            QCoreApplication::processEvents();
        });
        // The running program may hold the embedded database open; wait until it lets go.
        for (;;) {
            try {
                updater.run();
                break;
            } catch (const DatabaseBusy &) {
                progress.setCancelButtonText(QStringLiteral("Cancel"));
                progress.setLabelText(QStringLiteral("The database is open in another program.\n"
                                                     "Close Quorvex to let the update run, or press Cancel."));
                QElapsedTimer waited;
                waited.start();
                // Waiting up to 100 ms per call keeps the dialog responsive and lets Cancel be
                // noticed during the wait.
                while (waited.elapsed() < 2000 && !progress.wasCanceled())
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
                if (progress.wasCanceled())
                    throw;
            }
        }
        // Once run() has succeeded the button is removed, so the later steps cannot be cancelled.
        progress.setCancelButton(nullptr);
        progress.setValue(progress.maximum());
        updater.setUpAdministrationUser(Secrets::vexadbaPassword());
        // Sample data is offered only when this run created the database.
        if (updater.created()
            && prompts().yes(QStringLiteral("The database has been created.\r\rWould you like to add a sample catalogue and a "
                                            "sample project, to see the program working at once?"),
                             Prompts::Kind::Confirmation, QLatin1String(kTitle))) {
            progress.setLabelText(QStringLiteral("Adding the sample catalogue and project..."));
            QCoreApplication::processEvents();
            SampleData::add(updater.database());
        }
        updater.close();
        progress.hide();
        const QStringList applied = updater.applied();
        if (applied.isEmpty())
            prompts().information(QStringLiteral("The database is up to date."), QLatin1String(kTitle));
        else
            prompts().information(QStringLiteral("The database has been brought up to date.\r\rVersions applied: %1.")
                                      .arg(applied.size()),
                                  QLatin1String(kTitle));
    } catch (const AppError &e) {
        progress.hide();
        prompts().error(QStringLiteral("The database could not be brought up to date.\r\r%1").arg(e.message()),
                        QLatin1String(kTitle));
        result = 1;
    }
    // Uninstalled before the local QtPrompts is destroyed at the end of the function.
    Prompts::install(nullptr);
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    // The program that launched us may hold the embedded database open.
    FbClient::shareEmbeddedEngine();
    if (argc > 1) {
        // No window: the sample drawing still needs fonts, which the offscreen platform gives
        // without a display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Without arguments no widgets are needed, so QGuiApplication is enough; the window mode
        // needs QApplication for QProgressDialog.
        QGuiApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("UpdateSQLQVX"));
        return runWithArguments(app);
    }
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("UpdateSQLQVX"));
    return runWithWindow(app);
}
