/*
 * Integration tests for the schema updater and for the UpdateSQLQVX program that drives it.
 * initTestCase builds one database from nothing with SchemaUpdater, and the tests that only read
 * from it inspect it through the local Connection helper. Other tests work on TestDatabase copies,
 * or on fresh files in the suite's temporary folder that are first built to an older version with
 * setVersionLimit and then upgraded. Stored procedures and role privileges are exercised through
 * the shared Db connection, and the executable is started with QProcess from the folder named by
 * QVX_PROG_DIR. dumpState turns a database into comparable text, so a rerun can be shown to change
 * nothing. A connection is closed before another opener starts, because the embedded engine lets
 * one process at a time open a file.
 */
#include "AppError.h"
#include "Db.h"
#include "Decimal.h"
#include "PlanImage.h"
#include "SampleData.h"
#include "SchemaUpdater.h"
#include "TestDatabase.h"
#include "TestEnv.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// A connection of the test's own (not "dbData"), as SYSDBA unless told otherwise.
class Connection
{
public:
    // Each instance registers its own Qt connection named "test" plus a counter value, so several
    // can be open at once without clashing. A failed open is not thrown; the driver's error text
    // is kept in m_error for isOpen and error.
    Connection(const QString &path, const QString &user = QStringLiteral("SYSDBA"), const QString &role = QString())
        : m_name(QStringLiteral("test%1").arg(++s_count))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_name);
        db.setDatabaseName(path);
        db.setUserName(user);
        // With role ESTIMATOR the options read
        // "ISC_DPB_SQL_ROLE_NAME=ESTIMATOR;ISC_DPB_LC_CTYPE=UTF8". Without a role, only the
        // character-set option is passed.
        db.setConnectOptions((role.isEmpty() ? QString() : QStringLiteral("ISC_DPB_SQL_ROLE_NAME=%1;").arg(role))
                             + QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        if (!db.open())
            m_error = db.lastError().text();
    }
    // Closing in the destructor releases the file as soon as a Connection leaves its scope.
    // Several tests rely on this before they start another opener.
    ~Connection() { close(); }
    // Calling close a second time returns at once, because the name is no longer registered.
    void close()
    {
        if (!QSqlDatabase::contains(m_name))
            return;
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    // This reports whether the constructor's open succeeded, not whether the connection is still
    // open after close.
    bool isOpen() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    // Passing false means the lookup does not try to reopen the connection.
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

    // Runs a statement; the query (or its error) is returned for the caller to look at.
    QSqlQuery run(const QString &sql, const QVariantList &values = {}) const
    {
        QSqlQuery q(db());
        // High precision asks the driver to keep numeric values exact instead of converting them
        // to double.
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        // Without values the SQL runs directly. With values it is prepared, and each value is
        // bound in order to the next ? placeholder.
        if (values.isEmpty()) {
            q.exec(sql);
        } else {
            q.prepare(sql);
            for (const QVariant &v : values)
                q.addBindValue(v);
            q.exec();
        }
        // Errors are not thrown; the caller checks lastError on the returned query.
        return q;
    }
    // All rows as text, one line a row.
    QStringList rows(const QString &sql, const QVariantList &values = {}) const
    {
        QSqlQuery q = run(sql, values);
        QStringList out;
        // An error becomes the single row "ERROR <text>", so a comparison against the expected
        // rows shows the server's message in its diff.
        if (q.lastError().isValid()) {
            out.append(QStringLiteral("ERROR ") + q.lastError().text());
            return out;
        }
        // record() asks the server about every column: once per query, not per row.
        const int columns = q.record().count();
        while (q.next()) {
            QStringList fields;
            for (int i = 0; i < columns; ++i) {
                const QVariant v = q.value(i);
                // A null shows as <null>. A byte array, such as a blob, shows as its SHA-1 in hex,
                // so large images compare as short text. Anything else is trimmed of the padding
                // CHAR columns carry. The fields are then joined with '|', as in "1|ISO|A0|...".
                fields.append(v.isNull() ? QStringLiteral("<null>")
                                         : v.typeId() == QMetaType::QByteArray
                                             ? QString::fromLatin1(QCryptographicHash::hash(v.toByteArray(), QCryptographicHash::Sha1).toHex())
                                             : v.toString().trimmed());
            }
            out.append(fields.join(QLatin1Char('|')));
        }
        return out;
    }
    // Returns the first row only, or an empty string when there are none. An error comes back as
    // its "ERROR" line.
    QString value(const QString &sql, const QVariantList &values = {}) const
    {
        const QStringList r = rows(sql, values);
        return r.isEmpty() ? QString() : r.first();
    }

private:
    // The counter only grows, so each instance gets a name that no earlier one used, even after
    // that one was removed.
    static inline int s_count = 0;
    QString m_name;
    QString m_error;
};

// A column's type as the scripts write it.
QString columnType(const Connection &c, const QString &table, const QString &column)
{
    // Joins the relation field to its domain to read the type code, subtype, character length,
    // precision and scale. The bound table and column names must be given as the catalogue holds
    // them, which is upper case for unquoted names.
    QSqlQuery q = c.run(QStringLiteral("SELECT F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, F.RDB$CHARACTER_LENGTH, "
                                       "F.RDB$FIELD_PRECISION, F.RDB$FIELD_SCALE FROM RDB$RELATION_FIELDS RF "
                                       "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                                       "WHERE RF.RDB$RELATION_NAME = ? AND RF.RDB$FIELD_NAME = ?"),
                        {table, column});
    // An absent column gives "missing", which the upgrade tests use to show that a column was not
    // yet added.
    if (!q.next())
        return QStringLiteral("missing");
    const int type = q.value(0).toInt();
    const int sub = q.value(1).toInt();
    const int chars = q.value(2).toInt();
    const int precision = q.value(3).toInt();
    // The catalogue holds a scale as zero or negative, and negating it gives the number of
    // decimals. A stored -4 with precision 18 becomes scale 4 and yields DECIMAL(18,4).
    const int scale = -q.value(4).toInt();
    switch (type) {
    case 7: return QStringLiteral("SMALLINT");
    case 8: return QStringLiteral("INTEGER");
    case 12: return QStringLiteral("DATE");
    case 14: return QStringLiteral("CHAR(%1)").arg(chars);
    // Type code 16 is a decimal when it has decimals; with scale zero it is named BIGINT.
    case 16: return scale > 0 ? QStringLiteral("DECIMAL(%1,%2)").arg(precision).arg(scale) : QStringLiteral("BIGINT");
    case 27: return QStringLiteral("DOUBLE PRECISION");
    case 35: return QStringLiteral("TIMESTAMP");
    case 37: return QStringLiteral("VARCHAR(%1)").arg(chars);
    // Subtype 1 is written as text; any other subtype is written as binary.
    case 261: return sub == 1 ? QStringLiteral("BLOB TEXT") : QStringLiteral("BLOB BINARY");
    // An unmapped code yields "type N", so a mismatch shows the raw code.
    default: return QStringLiteral("type %1").arg(type);
    }
}

// Everything a second run could touch: version rows, reference rows, the metadata and the
// privileges, and the sequences' values.
QStringList dumpState(const Connection &c)
{
    QStringList out;
    // The version rows come first, APPLIED included, so a rerun that rewrote or re-added a version
    // row would show up.
    for (const SchemaUpdater::Module &m : SchemaUpdater::modules())
        out += c.rows(QStringLiteral("SELECT '%1', VER_ID, DESCRIPTION, APPLIED FROM %1 ORDER BY VER_ID").arg(m.table));
    // The first output column is the table name as a literal, so the rows are ordered by the
    // table's own first two columns to keep the order stable between dumps.
    for (const char *table : {"PLANSIZE", "DEFAULTS_PLAN", "DEFAULTS", "SETTING", "MAN", "MANSUB", "SUPPLIER",
                              "DEFAULT_MARKUP_MAT", "DEFAULT_MARKUP_LAB", "PART", "ASS", "ASSDETAIL", "PLANHEADER", "PLANS"})
        out += c.rows(QStringLiteral("SELECT '%1', T.* FROM %1 T ORDER BY 2, 3").arg(QLatin1String(table)));
    // The format number moves when a table's structure is altered, so any ALTER made by a rerun
    // changes this line.
    out += c.rows(QStringLiteral("SELECT RDB$RELATION_NAME, RDB$FORMAT FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 ORDER BY 1"));
    // Procedure and trigger sources are included so that a rerun which recreated one with
    // different text would be seen.
    out += c.rows(QStringLiteral("SELECT RDB$PROCEDURE_NAME, RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES WHERE RDB$SYSTEM_FLAG = 0 ORDER BY 1"));
    out += c.rows(QStringLiteral("SELECT RDB$TRIGGER_NAME, RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS WHERE RDB$SYSTEM_FLAG = 0 ORDER BY 1"));
    out += c.rows(QStringLiteral("SELECT RDB$INDEX_NAME FROM RDB$INDICES WHERE RDB$SYSTEM_FLAG = 0 ORDER BY 1"));
    out += c.rows(QStringLiteral("SELECT RDB$ROLE_NAME FROM RDB$ROLES WHERE RDB$SYSTEM_FLAG = 0 ORDER BY 1"));
    // Privileges are ordered by user, privilege and object, so that grants repeated by a rerun
    // still compare line by line.
    out += c.rows(QStringLiteral("SELECT RDB$USER, RDB$GRANTOR, RDB$PRIVILEGE, RDB$RELATION_NAME, RDB$OBJECT_TYPE "
                                 "FROM RDB$USER_PRIVILEGES ORDER BY 1, 3, 4"));
    // Each sequence is added as NAME=value. GEN_ID with step 0 reads the current value without
    // advancing it. The name is trimmed of its CHAR padding before it is put into the SQL and the
    // output.
    for (const QString &g : c.rows(QStringLiteral("SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE RDB$SYSTEM_FLAG = 0 ORDER BY 1")))
        out += g + QLatin1Char('=') + c.value(QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(g));
    return out;
}

// An empty path or a file that cannot be opened gives an empty hash. This lets the bad-file tests
// compare before and after even when there is no file at all.
QByteArray fileHash(const QString &path)
{
    if (path.isEmpty())
        return QByteArray();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
}

QString programPath()
{
    // The folder comes from the QVX_PROG_DIR environment variable. programWithArguments first
    // checks that the result is executable.
    return QDir(qEnvironmentVariable("QVX_PROG_DIR")).filePath(QStringLiteral("UpdateSQLQVX"));
}

} // namespace

class TestUpdateSqlQvx : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void createsEveryColumn_data();
    void createsEveryColumn();
    void referenceRows();
    void versionRowsAndPrivileges();
    void generatedIds_data();
    void generatedIds();
    void planItemIdsFromTheSequence();
    void secondRunChangesNothing();
    void upgradesOlderDatabase_data();
    void upgradesOlderDatabase();
    void completesAnInterruptedVersion();
    void objectNumbersStartAboveStoredOnes_data();
    void objectNumbersStartAboveStoredOnes();
    void nextPartNumber_data();
    void nextPartNumber();
    void copiesAssembly();
    void copyAssemblyRefused_data();
    void copyAssemblyRefused();
    void rolePrivileges();
    void badDatabaseFile_data();
    void badDatabaseFile();
    void programWithArguments_data();
    void programWithArguments();
    void programAddsSample();
    void fixtureGivesIndependentCopies();

private:
    // Files go in the suite's temporary folder, which lives until the test object is destroyed, so
    // they outlast the test function that made them.
    QString freshPath(const QString &name) const { return m_dir.filePath(name); }

    // Created at the start of initTestCase and deleted last in cleanupTestCase.
    TestEnv *m_env = nullptr;
    QTemporaryDir m_dir;
    QString m_created; // made from nothing by initTestCase
    // One connection is reused for every row of createsEveryColumn instead of opening the database
    // per row. It is reset in cleanupTestCase before m_env goes.
    std::unique_ptr<Connection> m_columns;
};

void TestUpdateSqlQvx::initTestCase()
{
    m_env = new TestEnv;
    QVERIFY(m_dir.isValid());
    m_created = freshPath(QStringLiteral("created.fdb"));
    // The second field is the database file. It does not exist yet, so run() must create it and
    // report created().
    SchemaUpdater updater({QString(), m_created, QStringLiteral("SYSDBA"), QString()});
    // The folder given here ends up in DEFAULTS_PLAN.PDF_IMG_EXTRACTOR as folder +
    // "/PDFExtractor", which referenceRows checks.
    updater.setProgramFolder(QStringLiteral("/opt/quorvex/bin"));
    QStringList progress;
    // Collects every progress report as "done/total text", so the final step can be checked below.
    updater.setProgress([&progress](int done, int total, const QString &text) {
        progress.append(QStringLiteral("%1/%2 %3").arg(done).arg(total).arg(text));
    });
    try {
        updater.run();
    } catch (const AppError &e) {
        // QFAIL returns from initTestCase, and a failure there skips the whole suite.
        QFAIL(qPrintable(e.message()));
    }
    QVERIFY(updater.created());
    QVERIFY(QFileInfo(m_created).isFile());
    // Built from nothing, every module applies each of its versions from 1 up to latest, one
    // applied entry each.
    int versions = 0;
    for (const SchemaUpdater::Module &m : SchemaUpdater::modules())
        versions += m.latest;
    QCOMPARE(updater.applied().size(), versions);
    // The last report is one step beyond the version count, with done equal to total. With latest
    // versions 14, 4, 2 and 1, versions is 21 and the last line must start with "22/22 ".
    QVERIFY(progress.last().startsWith(QStringLiteral("%1/%1 ").arg(versions + 1)));
}

void TestUpdateSqlQvx::cleanupTestCase()
{
    // The shared connection is released before the environment is deleted.
    m_columns.reset();
    delete m_env;
}

void TestUpdateSqlQvx::createsEveryColumn_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("type");

    // A shorthand for the many four-decimal columns in the table below.
    const char *const dec4 = "DECIMAL(18,4)";
    const struct {
        const char *table;
        const char *column;
        const char *type;
    } expected[] = {
        // Take-off.
        {"PLANHEADER", "ID", "INTEGER"}, {"PLANHEADER", "PROJECT", "VARCHAR(50)"}, {"PLANHEADER", "DATED", "DATE"},
        {"PLANHEADER", "DATEREQUIRED", "DATE"}, {"PLANHEADER", "ESTIMATOR", "VARCHAR(25)"},
        {"PLANHEADER", "CLIENT", "VARCHAR(50)"}, {"PLANHEADER", "CLIENT2", "VARCHAR(50)"},
        {"PLANHEADER", "CLIENT6", "VARCHAR(25)"}, {"PLANHEADER", "CLIENT_FAX", "VARCHAR(25)"},
        {"PLANHEADER", "CLIENT_EMAIL", "VARCHAR(50)"}, {"PLANHEADER", "SITE2", "VARCHAR(50)"},
        {"PLANHEADER", "SITE3", "VARCHAR(25)"}, {"PLANHEADER", "SITE_CONTACT", "VARCHAR(25)"},
        {"PLANHEADER", "SITE_EMAIL", "VARCHAR(50)"}, {"PLANHEADER", "NOTE", "BLOB TEXT"},
        {"PLANHEADER", "LASTOPENED", "TIMESTAMP"},
        {"PLANS", "ID", "INTEGER"}, {"PLANS", "PROJECT", "VARCHAR(50)"}, {"PLANS", "DESCRIPTION", "VARCHAR(50)"},
        {"PLANS", "IMG", "BLOB BINARY"}, {"PLANS", "IMGEXPORT", "BLOB BINARY"}, {"PLANS", "SCREENSCALE", "DECIMAL(18,2)"},
        {"PLANS", "ROTATION", "DECIMAL(18,2)"}, {"PLANS", "CALIBRATED", "INTEGER"}, {"PLANS", "CALIBRATIONFACTORX", dec4},
        {"PLANS", "CALIBRATIONFACTORY", dec4}, {"PLANS", "CALIBRATIONFACTORXY", dec4},
        {"PLANS", "NEXTMULTILINEID", "INTEGER"}, {"PLANS", "RESIZED", "INTEGER"}, {"PLANS", "DRAWINGSCALE", "INTEGER"},
        {"PLANS", "DRAWINGSIZE", "INTEGER"}, {"PLANS", "DPI", "INTEGER"}, {"PLANS", "SECTIONID", "INTEGER"},
        {"PLANS", "UOM", "VARCHAR(10)"}, {"PLANS", "FILEPATH", "VARCHAR(300)"}, {"PLANS", "FILENAME", "VARCHAR(100)"},
        {"PLANSECTION", "ID", "INTEGER"}, {"PLANSECTION", "PROJECT", "VARCHAR(50)"}, {"PLANSECTION", "PLANID", "INTEGER"},
        {"PLANSECTION", "DESCRIPTION", "VARCHAR(50)"},
        {"PLANITEM", "ID", "INTEGER"}, {"PLANITEM", "PROJECT", "VARCHAR(50)"}, {"PLANITEM", "SECTIONID", "INTEGER"},
        {"PLANITEM", "ITEMNO", "INTEGER"}, {"PLANITEM", "MULTILINEID", "INTEGER"}, {"PLANITEM", "SHAPETYPE", "INTEGER"},
        {"PLANITEM", "LINETYPE", "INTEGER"}, {"PLANITEM", "UN", "VARCHAR(13)"}, {"PLANITEM", "KIT", "INTEGER"},
        {"PLANITEM", "KITID", "INTEGER"}, {"PLANITEM", "DESCRIPTION", "VARCHAR(150)"}, {"PLANITEM", "QTY", dec4},
        {"PLANITEM", "UOM", "VARCHAR(10)"}, {"PLANITEM", "COST", dec4}, {"PLANITEM", "FIT", dec4},
        {"PLANITEM", "STROKEBRUSHCOLOR", "INTEGER"}, {"PLANITEM", "STROKEFILLCOLOR", "INTEGER"},
        {"PLANITEM", "STROKEBRUSHTHICKNESS", "DOUBLE PRECISION"}, {"PLANITEM", "LINELENGTH", "DOUBLE PRECISION"},
        {"PLANITEM", "DROPLENGTH", "DOUBLE PRECISION"}, {"PLANITEM", "POSITIONX", "DOUBLE PRECISION"},
        {"PLANITEM", "HEIGHT", "DOUBLE PRECISION"}, {"PLANITEM", "CAPTION_POSITIONY", "DOUBLE PRECISION"},
        {"PLANITEM", "STARTPOINTX", "DOUBLE PRECISION"}, {"PLANITEM", "ENDPOINTY", "DOUBLE PRECISION"},
        {"PLANITEM", "ISREMOVEDAREA", "INTEGER"}, {"PLANITEM", "PARENTID", "INTEGER"},
        {"PLANITEMGROUP", "ID", "INTEGER"}, {"PLANITEMGROUP", "ITEMID", "INTEGER"}, {"PLANITEMGROUP", "OBJID", "INTEGER"},
        {"PLANITEMGROUP", "ISMULTILINE", "SMALLINT"}, {"PLANITEMGROUP", "SHAPETYPE", "INTEGER"},
        {"PLANITEMGROUP", "UN", "VARCHAR(13)"}, {"PLANITEMGROUP", "KITID", "INTEGER"},
        {"PLANITEMGROUP", "DESCRIPTION", "VARCHAR(150)"}, {"PLANITEMGROUP", "QTY", dec4},
        {"PLANITEMGROUP", "UOM", "VARCHAR(10)"}, {"PLANITEMGROUP", "COST", dec4}, {"PLANITEMGROUP", "FIT", dec4},
        {"PLANITEMGROUP", "ISREMOVEDAREA", "INTEGER"}, {"PLANITEMGROUP", "PARENTID", "INTEGER"},
        {"PLANASS", "ID", "INTEGER"}, {"PLANASS", "ITEMID", "INTEGER"}, {"PLANASS", "OBJID", "INTEGER"},
        {"PLANASS", "KITID", "INTEGER"}, {"PLANASS", "UN", "VARCHAR(13)"}, {"PLANASS", "QTY", dec4},
        {"PLANASS", "FIT", dec4}, {"PLANASS", "UOM", "VARCHAR(10)"}, {"PLANASS", "PLANQTY", dec4},
        {"DEFAULTS_PLAN", "DPI", "INTEGER"}, {"DEFAULTS_PLAN", "TOLERANCE", "DOUBLE PRECISION"},
        {"DEFAULTS_PLAN", "SNAP", "INTEGER"}, {"DEFAULTS_PLAN", "PDF_IMG_EXTRACTOR", "VARCHAR(250)"},
        {"DEFAULTS_PLAN", "MAX_IMG_SIZE", "DECIMAL(18,2)"}, {"DEFAULTS_PLAN", "PAPER_SIZE", "VARCHAR(15)"},
        {"PLANSIZE", "ID", "INTEGER"}, {"PLANSIZE", "SHEET", "VARCHAR(15)"}, {"PLANSIZE", "LETTER", "VARCHAR(15)"},
        {"PLANSIZE", "M_LENGTH", dec4}, {"PLANSIZE", "M_WIDTH", dec4}, {"PLANSIZE", "I_LENGTH", dec4},
        {"PLANSIZE", "I_WIDTH", dec4},
        // Catalogue.
        {"PART", "UN", "VARCHAR(13)"}, {"PART", "MANUFACTURER", "INTEGER"}, {"PART", "RANGE", "INTEGER"},
        {"PART", "CATALOGUE", "VARCHAR(35)"}, {"PART", "MANDESC", "VARCHAR(15)"}, {"PART", "DESCRIPTION", "VARCHAR(100)"},
        {"PART", "COMMODITY", "VARCHAR(5)"}, {"PART", "NET2", dec4}, {"PART", "FIT1", dec4}, {"PART", "MAINTTIME", dec4},
        {"PART", "FIX", "CHAR(1)"}, {"PART", "MATTYPE", "SMALLINT"}, {"PART", "LABTYPE", "SMALLINT"},
        {"PART", "ITEM_TYPE", "CHAR(1)"}, {"PART", "TOM", "VARCHAR(10)"}, {"PART", "DATED", "DATE"},
        {"PART", "PKQTY", dec4}, {"PART", "PREFSUP", "SMALLINT"}, {"PART", "SUP10", "SMALLINT"},
        {"PART", "DISC10", dec4}, {"PART", "DISCOUNTBAND", "VARCHAR(15)"}, {"PART", "MAINTAINED", "SMALLINT"},
        {"PART", "FAVORITE", "SMALLINT"}, {"PART", "CARTONCOST", dec4}, {"PART", "AGREED_PRICE", dec4},
        {"PART", "UPDATE_RANGE", "VARCHAR(1)"}, {"PART", "CHANGEDBY", "VARCHAR(31)"},
        {"MAN", "CODE", "INTEGER"}, {"MAN", "DESCRIPTION", "VARCHAR(50)"}, {"MAN", "SHORTDESC", "VARCHAR(15)"},
        {"MAN", "SUP10ID", "INTEGER"}, {"MAN", "DISC10", dec4}, {"MAN", "ADD2", "VARCHAR(35)"},
        {"MAN", "COUNTRY", "VARCHAR(25)"}, {"MAN", "WEB", "VARCHAR(250)"}, {"MAN", "SELECTED", "CHAR(1)"},
        {"MAN", "USEDISCOUNTBAND", "CHAR(1)"},
        {"MANSUB", "CODE", "INTEGER"}, {"MANSUB", "SUBCODE", "INTEGER"}, {"MANSUB", "DESCRIPTION", "VARCHAR(50)"},
        {"MANSUB", "SHORTDESC", "VARCHAR(15)"}, {"MANSUB", "PDISC", dec4}, {"MANSUB", "FAVORITE", "SMALLINT"},
        {"COMP", "CODE", "VARCHAR(5)"}, {"COMS", "CODEMAIN", "VARCHAR(5)"}, {"COMS", "CODEDETAIL", "VARCHAR(5)"},
        {"SETTING", "DATABASE_RANGE", "VARCHAR(5)"},
        {"ASS", "ID", "INTEGER"}, {"ASS", "NAME", "VARCHAR(50)"}, {"ASS", "UOM", "VARCHAR(10)"},
        {"ASSDETAIL", "ASSID", "INTEGER"}, {"ASSDETAIL", "UN", "VARCHAR(13)"}, {"ASSDETAIL", "QTY", dec4},
        {"ASSDETAIL", "FIT", dec4}, {"ASSDETAIL", "COM", dec4}, {"ASSDETAIL", "MAINT", dec4},
        {"ASSDETAIL", "AVAILABLE", "SMALLINT"},
        {"ALT", "DESCRIPTION", "VARCHAR(100)"}, {"ALTDETAIL", "MANCODE", "INTEGER"},
        {"SUPPLIER", "ID", "SMALLINT"}, {"SUPPLIER", "NAME", "VARCHAR(50)"}, {"SUPPLIER", "SHORTDESC", "VARCHAR(3)"},
        {"SUPPLIER", "ACCOUNT", "VARCHAR(15)"}, {"SUPPLIER", "TITLE", "VARCHAR(4)"},
        // Defaults and mark-ups.
        {"DEFAULTS", "MCD", dec4}, {"DEFAULTS", "AUTO_ESTIMATE_NO", "SMALLINT"},
        {"DEFAULTS", "ESTIMATE_NO_PREFIX", "VARCHAR(10)"}, {"DEFAULTS", "NEXTESTIMATENO", "INTEGER"},
        {"DEFAULTS", "INVOICENO", "INTEGER"}, {"DEFAULTS", "FILTERBEFOREMARKUP", "SMALLINT"},
        {"DEFAULTS", "VATRATE", dec4}, {"DEFAULTS", "MAINTUPLIFT", dec4}, {"DEFAULTS", "UN", "INTEGER"},
        {"DEFAULT_MARKUP_MAT", "ID", "INTEGER"}, {"DEFAULT_MARKUP_MAT", "DESCRIPTION", "VARCHAR(50)"},
        {"DEFAULT_MARKUP_MAT", "UPLIFT", dec4}, {"DEFAULT_MARKUP_LAB", "UPLIFT", dec4}, {"DEFAULT_MARKUP_LAB", "RATE", dec4},
        {"SECTIONMARKUP_MAT", "ESTIMATE", "VARCHAR(50)"}, {"SECTIONMARKUP_LAB", "ID", "INTEGER"},
        // Contacts.
        {"CUSTOMER", "ID", "INTEGER"}, {"CUSTOMER", "NAME", "VARCHAR(50)"}, {"CUSTOMER", "ADD2", "VARCHAR(25)"},
        {"CUSTOMER", "PHONE_2", "VARCHAR(25)"}, {"CUSTOMER", "TITLE", "VARCHAR(4)"}, {"CUSTOMER", "ACCREF", "VARCHAR(15)"},
        {"CUSTOMER", "ACCOUNTS_EMAIL", "VARCHAR(50)"}, {"CUSTOMER", "AREA_ID", "INTEGER"},
        {"CUSTOMER", "CONTRACT_TYPE", "SMALLINT"},
        {"SITE", "ID", "INTEGER"}, {"SITE", "NAME", "VARCHAR(50)"}, {"SITE", "CONTRACT_TYPE", "SMALLINT"},
        {"SITE", "CUSTOMER_ID", "INTEGER"}, {"SITE", "NEXT_INVOICE_DATE", "DATE"},
        {"SITE", "PURCHASE_ORDER_REQUIRED", "CHAR(1)"}, {"SITE", "CONTRACT_REF", "VARCHAR(25)"},
        {"CONTRACT_TYPE", "ID", "INTEGER"}, {"CONTRACT_TYPE", "DESCRIPTION", "VARCHAR(50)"},
        {"CONTRACT_TYPE", "CALL_OUT_RATE", dec4}, {"CONTRACT_TYPE", "PRIORITY", "VARCHAR(25)"},
        // Estimating module and the sibling modules consulted before deletes.
        {"HEADER", "ESTIMATE", "VARCHAR(50)"}, {"HEADER", "NETTRADE", "VARCHAR(1)"}, {"HEADER", "CLIENT_TITLE", "VARCHAR(4)"},
        {"HEADER", "STATUS", "VARCHAR(50)"}, {"HEADER", "BUDGETCOST", dec4}, {"HEADER", "ENQUIRY_ID", "VARCHAR(25)"},
        {"HEADER", "NOTE", "BLOB TEXT"}, {"HEADER", "LASTOPENED", "TIMESTAMP"},
        {"ITEM", "SUPPLIER", "SMALLINT"}, {"EQUIPMENT_REGISTER", "SITE_ID", "INTEGER"},
        {"EQUIPMENT_REGISTER", "CUSTOMER_ID", "INTEGER"}, {"APPOINTMENT", "SITE_ID", "INTEGER"},
        {"ENQUIRY", "ENQUIRY_ID", "INTEGER"}, {"ENQUIRY", "CUSTOMER_ID", "INTEGER"}, {"LOCATION", "SITE_ID", "INTEGER"},
        {"SITE_INVOICE_ITEM", "SITE_ID", "INTEGER"},
        // Version tables.
        {"SQLVER", "VER_ID", "INTEGER"}, {"SQLQVXVER", "VER_ID", "INTEGER"}, {"SQLKWQVER", "VER_ID", "INTEGER"},
        {"SQLJXFVER", "VER_ID", "INTEGER"},
    };
    // Tags such as "PLANITEM.QTY" make a failing row name its table and column.
    for (const auto &e : expected)
        QTest::addRow("%s.%s", e.table, e.column) << QString::fromLatin1(e.table) << QString::fromLatin1(e.column)
                                                  << QString::fromLatin1(e.type);
}

void TestUpdateSqlQvx::createsEveryColumn()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, type);
    // Opened lazily on the first row and kept for the rest.
    if (!m_columns)
        m_columns = std::make_unique<Connection>(m_created);
    QVERIFY2(m_columns->isOpen(), qPrintable(m_columns->error()));
    // A column that was never created compares as "missing" against the expected type.
    QCOMPARE(columnType(*m_columns, table, column), type);
}

void TestUpdateSqlQvx::referenceRows()
{
    Connection c(m_created);
    QVERIFY2(c.isOpen(), qPrintable(c.error()));

    // The sheet sizes in the order of the Size list; length is the longer side.
    // Decimals are compared as the database writes them (the driver hands them over as doubles).
    QCOMPARE(c.rows(QStringLiteral("SELECT ID, SHEET, LETTER, CAST(M_LENGTH AS VARCHAR(20)), CAST(M_WIDTH AS VARCHAR(20)), "
                                   "CAST(I_LENGTH AS VARCHAR(20)), CAST(I_WIDTH AS VARCHAR(20)) FROM PLANSIZE ORDER BY ID")),
             (QStringList{
                 "1|ISO|A0|1.1890|0.8410|46.8100|33.1100", "2|ISO|A1|0.8410|0.5940|33.1100|23.3900",
                 "3|ISO|A2|0.5940|0.4200|23.3900|16.5400", "4|ISO|A3|0.4200|0.2970|16.5400|11.6900",
                 "5|ISO|A4|0.2970|0.2100|11.6900|8.2700",  "6|Arch|A|0.3048|0.2286|12.0000|9.0000",
                 "7|Arch|B|0.4572|0.3048|18.0000|12.0000", "8|Arch|C|0.6096|0.4572|24.0000|18.0000",
                 "9|Arch|D|0.9144|0.6096|36.0000|24.0000", "10|Arch|E|1.2192|0.9144|48.0000|36.0000",
                 "11|ANSI|A|0.2794|0.2159|11.0000|8.5000", "12|ANSI|B|0.4318|0.2794|17.0000|11.0000",
                 "13|ANSI|C|0.5588|0.4318|22.0000|17.0000", "14|ANSI|D|0.8636|0.5588|34.0000|22.0000",
                 "15|ANSI|E|1.1176|0.8636|44.0000|34.0000",
             }));
    // The extractor path is built from the program folder set in initTestCase. TOLERANCE and DPI
    // show as the driver renders them, without decimals.
    QCOMPARE(c.rows(QStringLiteral("SELECT DPI, TOLERANCE, SNAP, PDF_IMG_EXTRACTOR, CAST(MAX_IMG_SIZE AS VARCHAR(20)), PAPER_SIZE "
                                   "FROM DEFAULTS_PLAN")),
             QStringList{"200|2|5|/opt/quorvex/bin/PDFExtractor|50.00|ISO"});
    QCOMPARE(c.rows(QStringLiteral("SELECT AUTO_ESTIMATE_NO, ESTIMATE_NO_PREFIX, NEXTESTIMATENO, UN FROM DEFAULTS")),
             QStringList{"1|QX|1001|1"});
    QCOMPARE(c.rows(QStringLiteral("SELECT DATABASE_RANGE FROM SETTING")), QStringList{"A"});
    QCOMPARE(c.rows(QStringLiteral("SELECT CODE, DESCRIPTION, SHORTDESC, SUPDEFAULTID FROM MAN")),
             QStringList{"9000|Specials|Specials|1"});
    QCOMPARE(c.rows(QStringLiteral("SELECT CODE, SUBCODE, DESCRIPTION FROM MANSUB")), QStringList{"9000|0|Miscellaneous"});
    QCOMPARE(c.rows(QStringLiteral("SELECT ID, NAME, SHORTDESC, ADD1 FROM SUPPLIER")),
             QStringList{"1|Unspecified|NON|DO NOT REMOVE THIS RECORD"});
    QCOMPARE(c.rows(QStringLiteral("SELECT ID, DESCRIPTION, CAST(UPLIFT AS VARCHAR(20)) FROM DEFAULT_MARKUP_MAT")), QStringList{"1|Standard|0.0000"});
    QCOMPARE(c.rows(QStringLiteral("SELECT ID, DESCRIPTION, CAST(UPLIFT AS VARCHAR(20)), CAST(RATE AS VARCHAR(20)) "
                                   "FROM DEFAULT_MARKUP_LAB")),
             QStringList{"1|Standard|0.0000|0.0000"});
    // No sample without --sample.
    QCOMPARE(c.value(QStringLiteral("SELECT COUNT(*) FROM PART")), QStringLiteral("0"));
    QCOMPARE(c.value(QStringLiteral("SELECT COUNT(*) FROM PLANHEADER")), QStringLiteral("0"));
}

void TestUpdateSqlQvx::versionRowsAndPrivileges()
{
    Connection c(m_created);
    QVERIFY2(c.isOpen(), qPrintable(c.error()));

    // One row per version, up to the thresholds the program and its siblings check.
    const QMap<QString, int> thresholds = {{"SQLVER", 14}, {"SQLQVXVER", 4}, {"SQLKWQVER", 2}, {"SQLJXFVER", 1}};
    for (const SchemaUpdater::Module &m : SchemaUpdater::modules()) {
        // QMap::value gives 0 for a table with no entry, so a module missing from the map only
        // needs latest of at least 0.
        QVERIFY2(m.latest >= thresholds.value(m.table), qPrintable(m.table));
        QStringList expected;
        // Versions must run 1..latest with no gap or duplicate, and every row must have its
        // description and applied time.
        for (int v = 1; v <= m.latest; ++v)
            expected.append(QString::number(v));
        QCOMPARE(c.rows(QStringLiteral("SELECT VER_ID FROM %1 ORDER BY VER_ID").arg(m.table)), expected);
        QCOMPARE(c.value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE APPLIED IS NULL OR DESCRIPTION IS NULL").arg(m.table)),
                 QStringLiteral("0"));
    }
    // The take-off's version 4 row must be present, since the program and its siblings check for
    // it.
    QCOMPARE(c.value(QStringLiteral("SELECT COUNT(*) FROM SQLQVXVER WHERE VER_ID >= 4")), QStringLiteral("1"));

    // Both roles hold every privilege on every table, procedure, sequence and exception.
    const QStringList roles = {"SUPERVISOR", "ESTIMATOR"};
    const QStringList tables = c.rows(QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0"));
    QVERIFY(tables.contains("PLANITEM") && tables.contains("SQLQVXVER") && tables.contains("PART"));
    for (const QString &role : roles) {
        // The role and table are appended to both sides so that a failure names them. Each table
        // needs all four of select, insert, update and delete, counted once each.
        for (const QString &t : tables)
            QCOMPARE(c.value(QStringLiteral("SELECT COUNT(DISTINCT RDB$PRIVILEGE) FROM RDB$USER_PRIVILEGES WHERE RDB$USER = ? "
                                            "AND RDB$RELATION_NAME = ? AND RDB$PRIVILEGE IN ('S','I','U','D')"),
                             {role, t}) + QLatin1Char(' ') + role + QLatin1Char(' ') + t,
                     QStringLiteral("4 ") + role + QLatin1Char(' ') + t);
        // Lists each procedure, sequence and exception whose expected privilege letter is missing
        // for the role: X for procedures, G for sequences and exceptions. An empty result means
        // every one is granted.
        const QString missing = QStringLiteral(
            "SELECT TRIM(N) FROM (SELECT RDB$PROCEDURE_NAME N, 'X' P FROM RDB$PROCEDURES WHERE RDB$SYSTEM_FLAG = 0 "
            "UNION ALL SELECT RDB$GENERATOR_NAME, 'G' FROM RDB$GENERATORS WHERE RDB$SYSTEM_FLAG = 0 "
            "UNION ALL SELECT RDB$EXCEPTION_NAME, 'G' FROM RDB$EXCEPTIONS WHERE RDB$SYSTEM_FLAG = 0) O "
            "WHERE NOT EXISTS (SELECT 1 FROM RDB$USER_PRIVILEGES UP WHERE UP.RDB$USER = ? "
            "AND UP.RDB$RELATION_NAME = O.N AND UP.RDB$PRIVILEGE = O.P)");
        QCOMPARE(c.rows(missing, {role}), QStringList());
    }
    QVERIFY(c.rows(QStringLiteral("SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES WHERE RDB$SYSTEM_FLAG = 0"))
                .contains(QStringLiteral("SPCOPYASSEMBLY")));
    // NONAME holds membership (privilege M) of the SUPERVISOR role. rolePrivileges later connects
    // as NONAME with that role.
    QCOMPARE(c.value(QStringLiteral("SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE RDB$USER = 'NONAME' "
                                    "AND RDB$RELATION_NAME = 'SUPERVISOR' AND RDB$PRIVILEGE = 'M'")),
             QStringLiteral("1"));
}

void TestUpdateSqlQvx::generatedIds_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("values"); // column=value of one minimal row; %1 makes the value unique

    const struct {
        const char *table;
        const char *key;
        const char *values;
    } rows[] = {
        {"PLANHEADER", "ID", "PROJECT='P%1'"},
        {"PLANS", "ID", "PROJECT='P%1'"},
        {"PLANSECTION", "ID", "PROJECT='P%1'"},
        {"PLANITEMGROUP", "ID", "PROJECT='P%1'"},
        {"PLANASS", "ID", "PROJECT='P%1'"},
        {"PLANSIZE", "ID", "SHEET='X%1'"},
        {"DEFAULTS_PLAN", "ID", "DPI=96"},
        {"CUSTOMER", "ID", "NAME='C%1'"},
        {"SITE", "ID", "NAME='S%1'"},
        {"CONTRACT_TYPE", "ID", "DESCRIPTION='Service %1'"},
        {"ASS", "ID", "NAME='A%1'"},
        {"ALT", "ID", "DESCRIPTION='Alt'"},
        {"DEFAULT_MARKUP_MAT", "ID", "DESCRIPTION='M2'"},
        {"DEFAULT_MARKUP_LAB", "ID", "DESCRIPTION='L2'"},
        {"DEFAULTS", "ID", "UN=5"},
        {"SETTING", "ID", "DATABASE_RANGE='F'"},
        {"ITEM", "ID", "ESTIMATE='E1'"},
        {"SUPPLIER", "ID", "NAME='Sup%1'"},
        {"ENQUIRY", "ENQUIRY_ID", "SITE_ID=1"},
        {"APPOINTMENT", "ID", "SITE_ID=1"},
        {"EQUIPMENT_REGISTER", "ID", "SITE_ID=1"},
        {"LOCATION", "ID", "SITE_ID=1"},
        {"SITE_INVOICE_ITEM", "ID", "SITE_ID=1"},
    };
    // The table name serves as the row tag.
    for (const auto &r : rows)
        QTest::newRow(r.table) << QString::fromLatin1(r.table) << QString::fromLatin1(r.key) << QString::fromLatin1(r.values);
}

void TestUpdateSqlQvx::generatedIds()
{
    QFETCH(QString, table);
    QFETCH(QString, key);
    QFETCH(QString, values);
    // A private copy of the fixture. Without an argument it holds no sample rows, as
    // fixtureGivesIndependentCopies checks.
    TestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.errorString()));
    Connection c(db.path());
    QVERIFY2(c.isOpen(), qPrintable(c.error()));
    // "PROJECT='P%1'" is split at its first '=' into the column PROJECT and the value 'P%1'.
    const QString column = values.section(QLatin1Char('='), 0, 0);
    const QString value = values.section(QLatin1Char('='), 1);
    // The highest key already present, or 0 for an empty table; every generated key must lie above
    // it.
    const int before = c.value(QStringLiteral("SELECT COALESCE(MAX(%1), 0) FROM %2").arg(key, table)).toInt();

    // No key, and a temporary key of a cached row: the database gives the next free one.
    for (const QString &given : {QStringLiteral("NULL"), QStringLiteral("-1")}) {
        int id = 0;
        {
            // The insert is committed when its query goes.
            QSqlQuery q = c.run(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (%4, %5) RETURNING %2")
                                    .arg(table, key, column, given, QString(value).replace(QLatin1String("%1"), given)));
            QVERIFY2(q.next(), qPrintable(q.lastError().text()));
            id = q.value(0).toInt();
        }
        // The message gives the table, the key received and the previous maximum.
        QVERIFY2(id > before, qPrintable(QStringLiteral("%1 gave %2 after %3").arg(table).arg(id).arg(before)));
        QCOMPARE(c.value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(table, key), {id}), QStringLiteral("1"));
    }
    // After both inserts exactly two keys lie above the old maximum, and they are different.
    const QStringList ids = c.rows(QStringLiteral("SELECT %1 FROM %2 WHERE %1 > ? ORDER BY 1").arg(key, table), {before});
    QCOMPARE(ids.size(), 2);
    QVERIFY(ids.at(0) != ids.at(1));
}

void TestUpdateSqlQvx::planItemIdsFromTheSequence()
{
    TestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.errorString()));
    // connect opens the shared Db connection that the application code uses, rather than a local
    // Connection.
    QVERIFY2(db.connect(), qPrintable(db.errorString()));
    {
        // The take-off takes item IDs from the sequence, read as GEN_ID.
        QSqlQuery q(Db::connection());
        QVERIFY2(q.exec(QStringLiteral("SELECT NEXT VALUE FOR PlanItem_NO_GEN AS GEN_ID FROM RDB$DATABASE")),
                 qPrintable(q.lastError().text()));
        QVERIFY(q.next());
        // The value is read by the GEN_ID alias.
        const int first = q.value(QStringLiteral("GEN_ID")).toInt();
        QVERIFY(first > 0);
        QVERIFY(q.exec(QStringLiteral("SELECT NEXT VALUE FOR PlanItem_NO_GEN AS GEN_ID FROM RDB$DATABASE")) && q.next());
        // Two calls in a row differ by one.
        QCOMPARE(q.value(QStringLiteral("GEN_ID")).toInt(), first + 1);

        // PlanItem has no trigger: a row needs its ID from the program.
        QVERIFY(!q.exec(QStringLiteral("INSERT INTO PLANITEM (PROJECT) VALUES ('P1')")));
        q.prepare(QStringLiteral("INSERT INTO PLANITEM (ID, PROJECT, PLANID, SECTIONID, QTY) VALUES (?, 'P1', 1, 0, ?)"));
        q.addBindValue(first);
        // QTY is bound as a string so that no double rounding comes in. It is read back under high
        // precision and through Decimal to compare the exact four decimals.
        q.addBindValue(QStringLiteral("12.3456"));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        // The policy has to be set before the next exec for the SELECT to use it.
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        QVERIFY(q.exec(QStringLiteral("SELECT QTY, ISREMOVEDAREA, PARENTID FROM PLANITEM WHERE ID = %1").arg(first)) && q.next());
        QCOMPARE(Decimal::fromVariant(q.value(0)).toString(), QStringLiteral("12.3456"));
        QCOMPARE(q.value(1).toInt(), 0); // defaults of the cut-out columns
        QCOMPARE(q.value(2).toInt(), 0);
    }
    // Releases the shared connection, so the next test can connect to its own copy.
    db.disconnect();
}

void TestUpdateSqlQvx::secondRunChangesNothing()
{
    // The argument true asks for a copy that carries the sample data, as the final check in
    // fixtureGivesIndependentCopies shows.
    TestDatabase db(true);
    QVERIFY2(db.isValid(), qPrintable(db.errorString()));
    QStringList before;
    {
        Connection c(db.path());
        QVERIFY2(c.isOpen(), qPrintable(c.error()));
        before = dumpState(c);
    }
    // Guards against two dumps that compare equal only because they caught almost nothing.
    QVERIFY(before.size() > 200);

    SchemaUpdater updater({QString(), db.path(), QStringLiteral("SYSDBA"), QString()});
    // A different program folder than the one stored. Because the dumps must match, the existing
    // DEFAULTS_PLAN row must not be rewritten by a rerun.
    updater.setProgramFolder(QStringLiteral("/somewhere/else"));
    try {
        updater.run();
        // Adding the sample to a database that already has it must return false.
        QVERIFY(!SampleData::add(updater.database()));
    } catch (const AppError &e) {
        QFAIL(qPrintable(e.message()));
    }
    QVERIFY(!updater.created());
    QCOMPARE(updater.applied(), QStringList());
    // Closed before the Connection below opens the file, because one opener at a time is allowed.
    updater.close();

    Connection c(db.path());
    const QStringList after = dumpState(c);
    // Comparing line by line first makes a failure show the first differing line, and only then
    // are the sizes compared.
    for (int i = 0; i < std::min(before.size(), after.size()); ++i)
        QCOMPARE(after.at(i), before.at(i));
    QCOMPARE(after.size(), before.size());
}

void TestUpdateSqlQvx::upgradesOlderDatabase_data()
{
    QTest::addColumn<QStringList>("limits"); // "TABLE=version"
    QTest::addColumn<QStringList>("expectApplied");

    // Only the take-off is held at version 1; the other modules are built to their latest, so the
    // upgrade applies take-off versions 2 to 4 only.
    QTest::newRow("take-off at version 1")
        << QStringList{"SQLQVXVER=1"}
        << QStringList{"SQLQVXVER 2: plan defaults", "SQLQVXVER 3: cutouts exports", "SQLQVXVER 4: shared plans"};
    QTest::newRow("base before the defaults, no siblings")
        << QStringList{"SQLVER=9", "SQLQVXVER=0", "SQLKWQVER=0", "SQLJXFVER=0"}
        << QStringList{"SQLVER 10: defaults",   "SQLVER 11: settings",          "SQLVER 12: estimates",
                       "SQLVER 13: estimate markups", "SQLVER 14: search indexes", "SQLQVXVER 1: takeoff",
                       "SQLQVXVER 2: plan defaults",  "SQLQVXVER 3: cutouts exports", "SQLQVXVER 4: shared plans",
                       "SQLKWQVER 1: enquiries appointments",
                       "SQLKWQVER 2: equipment register", "SQLJXFVER 1: site locations invoicing"};
    // Every module at 0 leaves only the version tables. The upgrade then has to apply all 21
    // versions, the count hard-coded below.
    QTest::newRow("version tables only")
        << QStringList{"SQLVER=0", "SQLQVXVER=0", "SQLKWQVER=0", "SQLJXFVER=0"} << QStringList{};
}

void TestUpdateSqlQvx::upgradesOlderDatabase()
{
    QFETCH(QStringList, limits);
    QFETCH(QStringList, expectApplied);
    // The row tag becomes part of the file name with its spaces replaced, so "take-off at version
    // 1" gives older-take-off_at_version_1.fdb.
    const QString path = freshPath(QStringLiteral("older-%1.fdb").arg(QTest::currentDataTag()).replace(' ', '_'));
    try {
        SchemaUpdater old({QString(), path, QStringLiteral("SYSDBA"), QString()});
        for (const QString &l : limits)
            old.setVersionLimit(l.section('=', 0, 0), l.section('=', 1).toInt());
        old.run();
        QVERIFY(old.created());
    } catch (const AppError &e) {
        QFAIL(qPrintable(e.message()));
    }
    const bool oldTakeoff = limits.contains(QStringLiteral("SQLQVXVER=1"));
    if (oldTakeoff) {
        Connection c(path);
        // A take-off row of the older schema, without the cut-out columns.
        QCOMPARE(columnType(c, "PLANITEM", "ISREMOVEDAREA"), QStringLiteral("missing"));
        QCOMPARE(c.value(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'DEFAULTS_PLAN'")),
                 QStringLiteral("0"));
        // The item gets its ID by hand, while the group row below leaves its ID to the database.
        QSqlQuery q = c.run(QStringLiteral("INSERT INTO PLANITEM (ID, PROJECT, PLANID, SECTIONID) VALUES (7, 'OLD', 1, 0)"));
        QVERIFY2(!q.lastError().isValid(), qPrintable(q.lastError().text()));
        q = c.run(QStringLiteral("INSERT INTO PLANITEMGROUP (PROJECT, PLANID, SECTIONID, ITEMID) VALUES ('OLD', 1, 0, 7)"));
        QVERIFY2(!q.lastError().isValid(), qPrintable(q.lastError().text()));
    }

    SchemaUpdater updater({QString(), path, QStringLiteral("SYSDBA"), QString()});
    try {
        updater.run();
    } catch (const AppError &e) {
        QFAIL(qPrintable(e.message()));
    }
    QVERIFY(!updater.created());
    if (!expectApplied.isEmpty())
        QCOMPARE(updater.applied(), expectApplied);
    else
        QCOMPARE(updater.applied().size(), 21);

    Connection c(path);
    // The row count and the highest VER_ID must both equal latest. For latest 4 the result is
    // "4|4".
    for (const SchemaUpdater::Module &m : SchemaUpdater::modules())
        QCOMPARE(c.value(QStringLiteral("SELECT COUNT(*) || '|' || MAX(VER_ID) FROM %1").arg(m.table)),
                 QStringLiteral("%1|%1").arg(m.latest));
    // The columns and reference rows of the later versions must now exist in the upgraded file.
    QCOMPARE(columnType(c, "PLANITEM", "ISREMOVEDAREA"), QStringLiteral("INTEGER"));
    QCOMPARE(c.value(QStringLiteral("SELECT COUNT(*) FROM PLANSIZE")), QStringLiteral("15"));
    QCOMPARE(c.value(QStringLiteral("SELECT COUNT(*) FROM DEFAULTS_PLAN")), QStringLiteral("1"));
    if (oldTakeoff) {
        // The older rows are plain items and objects in the new schema.
        QCOMPARE(c.rows(QStringLiteral("SELECT ID, ISREMOVEDAREA, PARENTID FROM PLANITEM")), QStringList{"7|0|0"});
        QCOMPARE(c.rows(QStringLiteral("SELECT ITEMID, ISREMOVEDAREA, PARENTID FROM PLANITEMGROUP")), QStringList{"7|0|0"});
    }
}

void TestUpdateSqlQvx::objectNumbersStartAboveStoredOnes_data()
{
    // Where the highest number a database already holds lies; a new path or area must be
    // numbered above it, or it would join that object.
    QTest::addColumn<QString>("stored"); // statement run on the version 3 database
    QTest::addColumn<int>("highest");
    // With no stored statement only the second insert's MULTILINEID 3 is there, so the expected
    // next number is 4.
    QTest::newRow("only a small number elsewhere") << QString() << 0;
    QTest::newRow("a path's segment")
        << "INSERT INTO PLANITEM (ID, PROJECT, PLANID, SECTIONID, MULTILINEID) VALUES (1, 'OLD', 1, 1, 41)" << 41;
    QTest::newRow("an area's group")
        << "INSERT INTO PLANITEMGROUP (PROJECT, PLANID, SECTIONID, OBJID) VALUES ('OLD', 1, 1, 57)" << 57;
    QTest::newRow("a kit row") << "INSERT INTO PLANASS (PROJECT, PLANID, SECTIONID, OBJID) VALUES ('OLD', 1, 1, 58)"
                               << 58;
    QTest::newRow("a plan's counter")
        << "INSERT INTO PLANS (PROJECT, DESCRIPTION, NEXTMULTILINEID) VALUES ('OLD', 'Ground', 63)" << 63;
}

void TestUpdateSqlQvx::objectNumbersStartAboveStoredOnes()
{
    QFETCH(QString, stored);
    QFETCH(int, highest);
    const QString path = freshPath(QStringLiteral("objnumbers-%1.fdb").arg(QTest::currentDataTag()).replace(' ', '_'));
    try {
        SchemaUpdater old({QString(), path, QStringLiteral("SYSDBA"), QString()});
        // Held at take-off version 3, so the runs below have only version 4 left to apply.
        old.setVersionLimit(QStringLiteral("SQLQVXVER"), 3);
        old.run();
    } catch (const AppError &e) {
        QFAIL(qPrintable(e.message()));
    }
    {
        Connection c(path);
        // Lower numbers on other plans as well: only the highest counts.
        for (const QString &sql : {stored, QStringLiteral("INSERT INTO PLANITEM (ID, PROJECT, PLANID, SECTIONID, "
                                                          "MULTILINEID) VALUES (2, 'OLD', 2, 2, 3)")}) {
            // The empty statement of the first row is skipped.
            if (!sql.isEmpty())
                QVERIFY(!c.run(sql).lastError().isValid());
        }
    }
    // The second run finds the version done and moves nothing.
    for (int run = 0; run < 2; ++run) {
        SchemaUpdater updater({QString(), path, QStringLiteral("SYSDBA"), QString()});
        try {
            updater.run();
        } catch (const AppError &e) {
            QFAIL(qPrintable(e.message()));
        }
        // The first run applies exactly version 4, and the second applies nothing.
        QCOMPARE(updater.applied(), run == 0 ? QStringList{"SQLQVXVER 4: shared plans"} : QStringList());
    }
    Connection c(path);
    // The sequence must continue just above the highest stored number, or 3 when that is higher. A
    // stored 41 gives 42. Reading NEXT VALUE advances the sequence, so this check comes last.
    QCOMPARE(c.value(QStringLiteral("SELECT NEXT VALUE FOR PLANOBJ_NO_GEN FROM RDB$DATABASE")),
             QString::number(std::max(highest, 3) + 1));
}

void TestUpdateSqlQvx::completesAnInterruptedVersion()
{
    // A run stopped half-way through the take-off's third version: some columns are there,
    // the version row is not.
    const QString path = freshPath(QStringLiteral("interrupted.fdb"));
    try {
        SchemaUpdater old({QString(), path, QStringLiteral("SYSDBA"), QString()});
        // Held at version 2, so version 3 has not run.
        old.setVersionLimit(QStringLiteral("SQLQVXVER"), 2);
        old.run();
    } catch (const AppError &e) {
        QFAIL(qPrintable(e.message()));
    }
    {
        Connection c(path);
        // Two of version 3's columns are added by hand, so version 3 has to cope with columns that
        // are already present when it runs again.
        QVERIFY(!c.run(QStringLiteral("ALTER TABLE PLANITEM ADD ISREMOVEDAREA INTEGER DEFAULT 0")).lastError().isValid());
        QVERIFY(!c.run(QStringLiteral("ALTER TABLE PLANS ADD IMGEXPORT BLOB SUB_TYPE BINARY")).lastError().isValid());
    }
    SchemaUpdater updater({QString(), path, QStringLiteral("SYSDBA"), QString()});
    try {
        updater.run();
    } catch (const AppError &e) {
        QFAIL(qPrintable(e.message()));
    }
    // Version 3 is applied despite the columns already there, followed by version 4.
    QCOMPARE(updater.applied(), (QStringList{"SQLQVXVER 3: cutouts exports", "SQLQVXVER 4: shared plans"}));
    Connection c(path);
    QCOMPARE(c.value(QStringLiteral("SELECT MAX(VER_ID) FROM SQLQVXVER")), QStringLiteral("4"));
    // Columns that the manual step did not add are present after the run.
    QCOMPARE(columnType(c, "PLANHEADER", "LASTOPENED"), QStringLiteral("TIMESTAMP"));
    QCOMPARE(columnType(c, "PLANITEMGROUP", "PARENTID"), QStringLiteral("INTEGER"));
}

void TestUpdateSqlQvx::nextPartNumber_data()
{
    QTest::addColumn<QVariant>("counter"); // Defaults.UN before
    QTest::addColumn<QList<int>>("handedOut");
    QTest::addColumn<int>("counterAfter");

    // The counter is the next number to hand out: starting at 1, three calls return 1, 2 and 3 and
    // leave 4.
    QTest::newRow("new database") << QVariant(1) << QList<int>{1, 2, 3} << 4;
    QTest::newRow("counter at 17") << QVariant(17) << QList<int>{17} << 18;
    // A counter that was never set is treated as starting at 1.
    QTest::newRow("counter never set") << QVariant() << QList<int>{1, 2} << 3;
    // A negative counter restarts at 1.
    QTest::newRow("counter broken") << QVariant(-5) << QList<int>{1} << 2;
}

void TestUpdateSqlQvx::nextPartNumber()
{
    QFETCH(QVariant, counter);
    QFETCH(QList<int>, handedOut);
    QFETCH(int, counterAfter);
    TestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.errorString()));
    QVERIFY2(db.connect(), qPrintable(db.errorString()));
    {
        // Db::exec binds the map's entries to the named :UN placeholder.
        Db::exec(QStringLiteral("UPDATE DEFAULTS SET UN = :UN"), {{QStringLiteral("UN"), counter}});
        for (int expected : handedOut) {
            QSqlQuery q(Db::connection());
            // Each execution returns the number it handed out in its UN column.
            QVERIFY2(q.exec(QStringLiteral("EXECUTE PROCEDURE SPGET_NEXT_PART_UN")), qPrintable(q.lastError().text()));
            QVERIFY(q.next());
            QCOMPARE(q.value(QStringLiteral("UN")).toInt(), expected);
        }
        // The stored counter ends one past the last number handed out.
        QCOMPARE(Db::scalar(QStringLiteral("SELECT UN FROM DEFAULTS")).toInt(), counterAfter);
    }
    db.disconnect();
}

void TestUpdateSqlQvx::copiesAssembly()
{
    TestDatabase db(true);
    QVERIFY2(db.isValid(), qPrintable(db.errorString()));
    QVERIFY2(db.connect(), qPrintable(db.errorString()));
    try {
        // A sample assembly; the fixture is built with the sample.
        const int oldId = Db::scalar(QStringLiteral("SELECT ID FROM ASS WHERE NAME = 'Downlight Point Complete'")).toInt();
        QVERIFY(oldId > 0);
        // LIST joins each detail line as "UN=QTY/FIT/COM/MAINT/AVAILABLE", in UN order and
        // separated by ';', so one string stands for the whole assembly.
        const QString lines = QStringLiteral("SELECT LIST(UN || '=' || QTY || '/' || FIT || '/' || COM || '/' || MAINT || '/' || AVAILABLE, ';') "
                                             "FROM (SELECT * FROM ASSDETAIL WHERE ASSID = :ID ORDER BY UN)");
        const QString original = Db::scalar(lines, {{QStringLiteral("ID"), oldId}}).toString();
        // Two separators mean the source has three lines.
        QCOMPARE(original.count(QLatin1Char(';')), 2);

        // The name is kept exactly as typed, spaces and case included.
        const QString newName = QStringLiteral("  Downlight point (copy)");
        Db::writeStep([&] {
            Db::exec(QStringLiteral("EXECUTE PROCEDURE SPCOPYASSEMBLY(:OLDID, :NEWNAME)"),
                     {{QStringLiteral("OLDID"), oldId}, {QStringLiteral("NEWNAME"), newName}});
        });
        QSqlQuery q = Db::exec(QStringLiteral("SELECT ID, UOM FROM ASS WHERE NAME = :NAME"), {{QStringLiteral("NAME"), newName}});
        QVERIFY(q.next());
        const int newId = q.value(0).toInt();
        // The copy is a new row, not the source renamed.
        QVERIFY(newId != oldId);
        QCOMPARE(q.value(1).toString(), QStringLiteral("Each"));
        // The copy's lines must match the source's field by field.
        QCOMPARE(Db::scalar(lines, {{QStringLiteral("ID"), newId}}).toString(), original);
        // The source is untouched.
        QCOMPARE(Db::scalar(lines, {{QStringLiteral("ID"), oldId}}).toString(), original);

        // Deleting an assembly takes its lines with it.
        Db::writeStep([&] { Db::exec(QStringLiteral("DELETE FROM ASS WHERE ID = :ID"), {{QStringLiteral("ID"), newId}}); });
        // No detail line of the deleted copy remains.
        QCOMPARE(Db::scalar(QStringLiteral("SELECT COUNT(*) FROM ASSDETAIL WHERE ASSID = :ID"), {{QStringLiteral("ID"), newId}})
                     .toInt(),
                 0);
    } catch (const AppError &e) {
        QFAIL(qPrintable(e.message()));
    }
    db.disconnect();
}

void TestUpdateSqlQvx::copyAssemblyRefused_data()
{
    QTest::addColumn<QString>("source"); // name of the assembly to copy; empty: one that does not exist
    QTest::addColumn<QVariant>("newName");

    QTest::newRow("empty name") << "Downlight Point Complete" << QVariant(QString(""));
    QTest::newRow("blank name") << "Downlight Point Complete" << QVariant(QString("   "));
    QTest::newRow("no name") << "Downlight Point Complete" << QVariant();
    QTest::newRow("name taken") << "Downlight Point Complete" << QVariant(QString("Double Socket Outlet Complete"));
    // 51 characters, one more than ASS.NAME's VARCHAR(50).
    QTest::newRow("name too long") << "Downlight Point Complete" << QVariant(QString(51, QLatin1Char('x')));
    // An empty source uses ID 999, which this row expects to match no assembly.
    QTest::newRow("no such assembly") << "" << QVariant(QString("Orphan copy"));
}

void TestUpdateSqlQvx::copyAssemblyRefused()
{
    QFETCH(QString, source);
    QFETCH(QVariant, newName);
    TestDatabase db(true);
    QVERIFY2(db.isValid(), qPrintable(db.errorString()));
    QVERIFY2(db.connect(), qPrintable(db.errorString()));
    // Both counts go into one "ASS/ASSDETAIL" string, so a single comparison covers both tables.
    const QString counts = QStringLiteral("SELECT (SELECT COUNT(*) FROM ASS) || '/' || (SELECT COUNT(*) FROM ASSDETAIL) FROM RDB$DATABASE");
    const QString before = Db::scalar(counts).toString();
    const int oldId = source.isEmpty() ? 999 : Db::scalar(QStringLiteral("SELECT ID FROM ASS WHERE NAME = :N"), {{"N", source}}).toInt();
    bool refused = false;
    try {
        Db::writeStep([&] {
            Db::exec(QStringLiteral("EXECUTE PROCEDURE SPCOPYASSEMBLY(:OLDID, :NEWNAME)"),
                     {{QStringLiteral("OLDID"), oldId}, {QStringLiteral("NEWNAME"), newName}});
        });
    } catch (const DbError &) {
        refused = true;
    }
    QVERIFY(refused);
    // After the refusal no transaction is left open and both counts are unchanged, so nothing
    // half-copied remains.
    QVERIFY(!Db::inTransaction());
    QCOMPARE(Db::scalar(counts).toString(), before);
    db.disconnect();
}

void TestUpdateSqlQvx::rolePrivileges()
{
    TestDatabase db;
    QVERIFY2(db.isValid(), qPrintable(db.errorString()));
    {
        Connection admin(db.path());
        // Grants the ESTIMATOR role to ESTUSER as SYSDBA, in a connection closed before the shared
        // one opens.
        QVERIFY(!admin.run(QStringLiteral("GRANT ESTIMATOR TO ESTUSER")).lastError().isValid());
    }

    // An estimator reads and writes the take-off.
    QVERIFY2(db.connect(QStringLiteral("ESTUSER"), QStringLiteral("ESTIMATOR")), qPrintable(db.errorString()));
    try {
        QCOMPARE(Db::scalar(QStringLiteral("SELECT TRIM(CURRENT_ROLE) FROM RDB$DATABASE")).toString(), QStringLiteral("ESTIMATOR"));
        Db::writeStep([] {
            // Mixed-case unquoted names fold to the upper-case tables.
            Db::exec(QStringLiteral("INSERT INTO PlanHeader (Project, Dated) VALUES ('R1', CURRENT_DATE)"));
            const int plan = Db::scalar(QStringLiteral("INSERT INTO Plans (Project, Description) VALUES ('R1', 'Level 1') RETURNING ID")).toInt();
            const int section = Db::scalar(QStringLiteral("INSERT INTO PlanSection (Project, PlanID, Description) VALUES ('R1', :P, 'UnSpecified') RETURNING ID"),
                                           {{QStringLiteral("P"), plan}}).toInt();
            // PlanItem has no generated key, so its ID comes from the sequence, as the take-off
            // does it.
            const int item = Db::scalar(QStringLiteral("SELECT NEXT VALUE FOR PlanItem_NO_GEN AS GEN_ID FROM RDB$DATABASE")).toInt();
            const QVariantMap where = {{QStringLiteral("I"), item}, {QStringLiteral("P"), plan}, {QStringLiteral("S"), section}};
            Db::exec(QStringLiteral("INSERT INTO PlanItem (ID, Project, PlanID, SectionID, Qty) VALUES (:I, 'R1', :P, :S, 2.5)"), where);
            Db::exec(QStringLiteral("INSERT INTO PlanItemGroup (Project, PlanID, SectionID, ItemID, Qty) VALUES ('R1', :P, :S, :I, 2.5)"), where);
            Db::exec(QStringLiteral("INSERT INTO PlanAss (Project, PlanID, SectionID, ItemID, Qty) VALUES ('R1', :P, :S, :I, 1)"), where);
            Db::exec(QStringLiteral("UPDATE PlanItemGroup SET Qty = 3 WHERE Project = 'R1'"));
            Db::exec(QStringLiteral("DELETE FROM PlanAss WHERE Project = 'R1'"));
            Db::exec(QStringLiteral("EXECUTE PROCEDURE SPGET_NEXT_PART_UN"));
        });
        // The update set the one group row's quantity to 3, and the delete removed the PlanAss
        // row.
        QCOMPARE(Db::scalar(QStringLiteral("SELECT SUM(QTY) FROM PlanItemGroup WHERE Project = 'R1'")).toInt(), 3);
        // The role can read the version table, which is the check the program makes.
        QCOMPARE(Db::scalar(QStringLiteral("SELECT COUNT(*) FROM SQLQVXVER WHERE VER_ID >= 4")).toInt(), 1);
    } catch (const AppError &e) {
        QFAIL(qPrintable(e.message()));
    }
    db.disconnect();

    // Without its privilege on the version table, the role gets Firebird's no-permission error.
    {
        Connection admin(db.path());
        // Only SELECT on the version table is taken away.
        QVERIFY(!admin.run(QStringLiteral("REVOKE SELECT ON SQLQVXVER FROM ESTIMATOR")).lastError().isValid());
    }
    QVERIFY2(db.connect(QStringLiteral("ESTUSER"), QStringLiteral("ESTIMATOR")), qPrintable(db.errorString()));
    {
        QSqlQuery q(Db::connection());
        QVERIFY(!q.exec(QStringLiteral("Select * From SQLQVXVER where Ver_ID >= 3")));
        // -551 is the native code Firebird gives for a missing privilege.
        QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("-551"));
        QVERIFY2(q.lastError().databaseText().contains(QLatin1String("no permission")), qPrintable(q.lastError().text()));
        // Other tables stay readable with the same role.
        QVERIFY2(q.exec(QStringLiteral("SELECT COUNT(*) FROM PLANITEM")), qPrintable(q.lastError().text()));
    }
    db.disconnect();

    // A user without a role has no privileges of its own; the fallback user is a supervisor.
    QVERIFY2(db.connect(QStringLiteral("ESTUSER")), qPrintable(db.errorString()));
    {
        QSqlQuery q(Db::connection());
        // Connected without a role, ESTUSER cannot read the catalogue.
        QVERIFY(!q.exec(QStringLiteral("SELECT COUNT(*) FROM PART")));
        QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("-551"));
    }
    db.disconnect();
    // NONAME is granted SUPERVISOR, as versionRowsAndPrivileges checks.
    QVERIFY2(db.connect(QStringLiteral("NONAME"), QStringLiteral("SUPERVISOR")), qPrintable(db.errorString()));
    {
        QSqlQuery q(Db::connection());
        QVERIFY2(q.exec(QStringLiteral("SELECT TRIM(CURRENT_ROLE), (SELECT COUNT(*) FROM SQLQVXVER) FROM RDB$DATABASE")) && q.next(),
                 qPrintable(q.lastError().text()));
        QCOMPARE(q.value(0).toString(), QStringLiteral("SUPERVISOR"));
        // The supervisor reads all four take-off version rows.
        QCOMPARE(q.value(1).toInt(), 4);
    }
    db.disconnect();
}

void TestUpdateSqlQvx::badDatabaseFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("corrupt file") << "corrupt" << "Unable to open the database";
    QTest::newRow("empty file") << "empty" << "Unable to open the database";
    QTest::newRow("a folder") << "folder" << "it is not a database file";
    QTest::newRow("missing folder") << "missing" << "does not exist";
    QTest::newRow("no path") << "none" << "No database path";
}

void TestUpdateSqlQvx::badDatabaseFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("QX.FDB"));
    if (kind == QLatin1String("corrupt")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 64 KiB of a fixed, repeatable byte pattern, the same on every run.
        QByteArray junk(64 * 1024, '\0');
        for (int i = 0; i < junk.size(); ++i)
            junk[i] = char((i * 7919 + 13) % 251);
        f.write(junk);
    } else if (kind == QLatin1String("empty")) {
        QFile f(path);
        // Opened for writing and closed at the end of the block, which leaves a zero-length file.
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else if (kind == QLatin1String("folder")) {
        // A folder sits where the database file should be.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("QX.FDB")));
    } else if (kind == QLatin1String("missing")) {
        // None of the parent folders exist.
        path = dir.filePath(QStringLiteral("no/such/folder/QX.FDB"));
    } else {
        // An empty path stands for no database given at all.
        path.clear();
    }
    // Taken before the run so the file can be shown unchanged afterwards. It is empty for the
    // missing, folder and none cases.
    const QByteArray before = fileHash(path);
    // The folder listing before the run, so nothing may be created beside the bad file, neither a
    // database nor any other file.
    const QStringList entries = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    SchemaUpdater updater({QString(), path, QStringLiteral("SYSDBA"), QString()});
    QString error;
    try {
        updater.run();
    } catch (const AppError &e) {
        error = e.message();
    }
    QVERIFY2(error.contains(message), qPrintable(error));
    // Apart from the no-path case, the message must name the path it failed on.
    if (!path.isEmpty() && kind != QLatin1String("none"))
        QVERIFY2(error.contains(path), qPrintable(error));
    QVERIFY(!updater.created());
    QCOMPARE(fileHash(path), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), entries);
    // The updater must not hold an open database after the failure.
    QVERIFY(!updater.database().isValid());
}

void TestUpdateSqlQvx::programWithArguments_data()
{
    QTest::addColumn<QStringList>("arguments"); // %DIR% is a fresh folder
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("stderrText");
    QTest::addColumn<bool>("creates");
    QTest::addColumn<bool>("inUse"); // %DIR%/inuse.fdb is held open by this process meanwhile

    // A successful run exits with 0 and creates the file, and --quiet must leave standard output
    // empty.
    QTest::newRow("new database, quiet") << QStringList{"--database", "%DIR%/QX.FDB", "--quiet"} << 0 << "" << true << false;
    // Database failures exit with 1, and the command-line errors further down exit with 2.
    QTest::newRow("bad path") << QStringList{"--database", "%DIR%/missing/QX.FDB"} << 1
                              << "UpdateSQLQVX: Unable to create the database" << false << false;
    QTest::newRow("corrupt file") << QStringList{"--database", "%DIR%/corrupt.fdb"} << 1
                                  << "UpdateSQLQVX: Unable to open the database" << false << false;
    QTest::newRow("database in use") << QStringList{"--database", "%DIR%/inuse.fdb"} << 1
                                     << "it is open in another program" << false << true;
    // A misspelt option.
    QTest::newRow("unknown option") << QStringList{"--databse", "%DIR%/QX.FDB"} << 2 << "Unknown option" << false << false;
    QTest::newRow("stray argument") << QStringList{"--database", "%DIR%/QX.FDB", "extra"} << 2 << "unexpected argument"
                                    << false << false;
}

void TestUpdateSqlQvx::programWithArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, stderrText);
    QFETCH(bool, creates);
    QFETCH(bool, inUse);
    // Fails at once, naming the path, when the program is missing or not executable.
    QVERIFY2(QFileInfo(programPath()).isExecutable(), qPrintable(programPath()));
    QTemporaryDir dir;
    // The running program keeps its embedded database open.
    std::unique_ptr<Connection> holder;
    if (inUse) {
        // A copy of the fixture's template without the sample, kept open by this process for the
        // whole run of the program.
        QVERIFY(QFile::copy(TestDatabase::templatePath(false), dir.filePath(QStringLiteral("inuse.fdb"))));
        holder = std::make_unique<Connection>(dir.filePath(QStringLiteral("inuse.fdb")));
        QVERIFY2(holder->isOpen(), qPrintable(holder->error()));
    }
    {
        // corrupt.fdb is written in every row, as 8192 'x' bytes, and no run may change it.
        QFile corrupt(dir.filePath(QStringLiteral("corrupt.fdb")));
        QVERIFY(corrupt.open(QIODevice::WriteOnly));
        corrupt.write(QByteArray(8192, 'x'));
    }
    const QByteArray corruptBefore = fileHash(dir.filePath(QStringLiteral("corrupt.fdb")));
    // %DIR% becomes this row's fresh folder.
    for (QString &a : arguments)
        a.replace(QLatin1String("%DIR%"), dir.path());

    QProcess p;
    p.start(programPath(), arguments);
    // The program gets up to 60 seconds.
    QVERIFY(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // A normal exit rules out a crash before the exit code is compared.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    // On a mismatch the message shows the exit code, standard output and standard error.
    QVERIFY2(p.exitCode() == exitCode, qPrintable(QStringLiteral("exit %1\n%2\n%3").arg(p.exitCode()).arg(out, err)));
    if (!stderrText.isEmpty())
        QVERIFY2(err.contains(stderrText), qPrintable(err));
    if (arguments.contains(QLatin1String("--quiet")))
        QCOMPARE(out, QString());
    // QX.FDB may exist only in the rows that expect creation.
    QCOMPARE(QFileInfo::exists(dir.filePath(QStringLiteral("QX.FDB"))), creates);
    QCOMPARE(fileHash(dir.filePath(QStringLiteral("corrupt.fdb"))), corruptBefore);
    if (creates) {
        Connection c(dir.filePath(QStringLiteral("QX.FDB")));
        QCOMPARE(c.value(QStringLiteral("SELECT MAX(VER_ID) FROM SQLQVXVER")), QStringLiteral("4"));
        // The extractor is expected beside the updater.
        QCOMPARE(c.value(QStringLiteral("SELECT PDF_IMG_EXTRACTOR FROM DEFAULTS_PLAN")),
                 QFileInfo(programPath()).absolutePath() + QStringLiteral("/PDFExtractor"));
    }
}

void TestUpdateSqlQvx::programAddsSample()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("QX.FDB"));
    QProcess p;
    // Creates the database and adds the sample in one run.
    p.start(programPath(), {QStringLiteral("--database"), path, QStringLiteral("--sample")});
    QVERIFY(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(p.exitCode() == 0, qPrintable(QString::fromUtf8(p.readAllStandardError())));
    // The output names the versions applied and reports that the sample was added.
    QVERIFY2(out.contains(QLatin1String("Applying SQLQVXVER version 3")), qPrintable(out));
    QVERIFY2(out.contains(QLatin1String("Sample catalogue and project added.")), qPrintable(out));

    Connection c(path);
    QVERIFY2(c.isOpen(), qPrintable(c.error()));
    // At least 50 parts. The count below must be 0: each part's manufacturer and range exist, its
    // MANDESC matches the manufacturer's short name, both prices are positive and TOM is set.
    QVERIFY(c.value(QStringLiteral("SELECT COUNT(*) FROM PART")).toInt() >= 50);
    QCOMPARE(c.value(QStringLiteral("SELECT COUNT(*) FROM PART P LEFT JOIN MAN M ON M.CODE = P.MANUFACTURER "
                                    "LEFT JOIN MANSUB S ON S.CODE = P.MANUFACTURER AND S.SUBCODE = P.RANGE "
                                    "WHERE M.CODE IS NULL OR S.CODE IS NULL OR P.MANDESC <> M.SHORTDESC "
                                    "OR P.NET2 <= 0 OR P.FIT1 <= 0 OR P.TOM IS NULL")),
             QStringLiteral("0"));
    // Three assemblies, each with lines whose parts exist and whose times are the parts' own.
    QCOMPARE(c.rows(QStringLiteral("SELECT A.NAME, COUNT(*) FROM ASS A JOIN ASSDETAIL D ON D.ASSID = A.ID "
                                   "JOIN PART P ON P.UN = D.UN AND P.FIT1 = D.FIT GROUP BY A.NAME ORDER BY A.NAME")),
             (QStringList{"Double Socket Outlet Complete|3", "Downlight Point Complete|3", "Mini Trunking Run per Metre|2"}));
    QCOMPARE(c.rows(QStringLiteral("SELECT PROJECT, CLIENT, SITE FROM PLANHEADER")),
             QStringList{"SAMPLE-01|Harbour View Developments Ltd|Unit 4 Riverside Business Park"});
    // Pairs every customer with every site. Exactly one pair must match the header's client and
    // site names.
    QCOMPARE(c.value(QStringLiteral("SELECT COUNT(*) FROM CUSTOMER C JOIN SITE S ON 1 = 1 JOIN PLANHEADER H "
                                    "ON H.CLIENT = C.NAME AND H.SITE = S.NAME")),
             QStringLiteral("1"));
    QCOMPARE(c.rows(QStringLiteral("SELECT S.DESCRIPTION, P.DPI, P.DRAWINGSIZE, P.DRAWINGSCALE FROM PLANS P "
                                   "JOIN PLANSECTION S ON S.PLANID = P.ID AND S.PROJECT = P.PROJECT")),
             QStringList{"UnSpecified|200|4|4"});

    // The stored plan is the drawing, readable the way the take-off reads it.
    QByteArray blob;
    {
        QSqlQuery q = c.run(QStringLiteral("SELECT IMG FROM PLANS"));
        QVERIFY(q.next());
        blob = q.value(0).toByteArray();
    }
    QVERIFY(blob.size() > 500);
    // The existing comment gives the first byte's meaning; the full blob must also decode with the
    // take-off's own decoder.
    QCOMPARE(quint8(blob.at(0)), quint8(0x78)); // a zlib stream
    const QImage stored = PlanImage::decode(blob);
    // The decoded image must have this size and match SampleData::drawPlan pixel for pixel.
    QCOMPARE(stored.size(), QSize(2338, 1654));
    QCOMPARE(stored, SampleData::drawPlan());

    // Adding it again leaves the database as it is. The embedded engine lets one process at a
    // time open the file, so this one lets go first.
    const QStringList before = dumpState(c);
    // Releases the file before the second program run.
    c.close();
    QProcess again;
    again.start(programPath(), {QStringLiteral("--database"), path, QStringLiteral("--sample")});
    QVERIFY(again.waitForFinished(60000));
    QVERIFY2(again.exitCode() == 0, again.readAllStandardError().constData());
    // The second run succeeds and reports that the sample is already there.
    QVERIFY(QString::fromUtf8(again.readAllStandardOutput()).contains(QLatin1String("already there")));
    // The temporary Connection is destroyed at the end of the full expression, so the file is
    // released again.
    QCOMPARE(dumpState(Connection(path)), before);
}

void TestUpdateSqlQvx::fixtureGivesIndependentCopies()
{
    TestDatabase a;
    TestDatabase b;
    QVERIFY2(a.isValid() && b.isValid(), qPrintable(a.errorString() + b.errorString()));
    // Each fixture gets its own file.
    QVERIFY(a.path() != b.path());
    QVERIFY2(a.connect(), qPrintable(a.errorString()));
    // The row goes into a's copy only.
    Db::writeStep([] { Db::exec(QStringLiteral("INSERT INTO PlanHeader (Project) VALUES ('ONLY-A')")); });
    // One shared connection at a time.
    QVERIFY(!b.connect());
    a.disconnect();
    QVERIFY2(b.connect(), qPrintable(b.errorString()));
    // b sees neither a's header row nor any sample parts.
    QCOMPARE(Db::scalar(QStringLiteral("SELECT COUNT(*) FROM PlanHeader")).toInt(), 0);
    QCOMPARE(Db::scalar(QStringLiteral("SELECT COUNT(*) FROM PART")).toInt(), 0);
    b.disconnect();

    TestDatabase sample(true);
    QVERIFY2(sample.connect(), qPrintable(sample.errorString()));
    // The sample fixture carries SampleData's project.
    QCOMPARE(Db::scalar(QStringLiteral("SELECT PROJECT FROM PlanHeader")).toString(), QLatin1String(SampleData::kProject));
    sample.disconnect();
}

QTEST_MAIN(TestUpdateSqlQvx)
#include "tst_updatesqlqvx.moc"
