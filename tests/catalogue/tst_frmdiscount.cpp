/*
 * Opens the Discount Administrator window against a test database that init builds fresh for every
 * test. init connects as NONAME in the SUPERVISOR role, loads the DiscountFixture rows through
 * build() and installs ScriptedPrompts to answer message boxes and file dialogs. cleanup fails the
 * test if any prompt arrived that was not scripted, then drops the prompts, the connection module
 * and the database in that order. The tests read the window's grids and datasets, press its
 * buttons and check the database, the ini file or the recorded prompts. Two helpers read a grid
 * cell's background colour and find a row by a field's text.
 */
#include "DataModuleConnection.h"
#include "Db.h"
#include "DbGrid.h"
#include "DbLookupCombo.h"
#include "DiscountFixture.h"
#include "IniFile.h"
#include "ScriptedPrompts.h"
#include "TestDatabase.h"
#include "TestEnv.h"
#include "TfrmDiscount.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QtTest>

using namespace DiscountFixture;

// The Discount Administrator on a real database: what it shows and how, the manufacturer flags
// written at once, the update options it hands to the sweep, the permission, the export file
// question, the video and its rectangle.
class TestFrmDiscount : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensWithCaptionsAndLists();
    void rowsAreTintedByTheirFlags_data();
    void rowsAreTintedByTheirFlags();
    void manufacturerFlagsAreWrittenAtOnce();
    void updateSelectedValuesRereadsTheList();
    void typedDiscountsReachTheSweep();
    void estimatorGetsThePermissionMessage();
    void rightClickClearsTheSupplier();
    void exportAsksBeforeReplacingAFile_data();
    void exportAsksBeforeReplacingAFile();
    void videoFallsBackAndSaysWhenNoneStarts_data();
    void videoFallsBackAndSaysWhenNoneStarts();
    void rectangleIsKept();

private:
    void connectAs(const QString &user, const QString &role);
    static QColor tint(DbGrid *grid, int row);
    static int rowOf(Dataset &ds, const QString &field, const QString &value);

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TDataModuleConnection> m_conn;
    // Replaced in init, so the prompts recorded in each test start empty.
    std::unique_ptr<ScriptedPrompts> m_prompts;
    // One ini path for the whole run, set in initTestCase; the window reads and writes its
    // FormSize entries there.
    QString m_ini;
};

void TestFrmDiscount::initTestCase()
{
    m_env = std::make_unique<TestEnv>();
    m_ini = m_env->path("iSettings.ini");
}

// Order matters: the database must be valid and connected before build() fills it with the fixture
// rows.
void TestFrmDiscount::init()
{
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->isValid(), qPrintable(m_db->errorString()));
    connectAs("NONAME", "SUPERVISOR");
    build();
    m_prompts = std::make_unique<ScriptedPrompts>();
}

void TestFrmDiscount::cleanup()
{
    // Prompts that arrived without a scripted answer collect in unexpected, and the joined list
    // becomes the failure message.
    if (m_prompts)
        QVERIFY2(m_prompts->unexpected.isEmpty(), qPrintable(m_prompts->unexpected.join('|')));
    // Torn down in reverse order of creation, so the connection module goes before the database it
    // uses.
    m_prompts.reset();
    m_conn.reset();
    m_db.reset();
}

// Drops the connection module and disconnects before reconnecting with the new user and role, then
// makes a new module on the new connection. init uses it for the supervisor, and the permission
// test uses it to switch users.
void TestFrmDiscount::connectAs(const QString &user, const QString &role)
{
    m_conn.reset();
    m_db->disconnect();
    QVERIFY2(m_db->connect(user, role), qPrintable(m_db->errorString()));
    m_conn = std::make_unique<TDataModuleConnection>(false);
}

// Reads the background the grid's delegate gives column 1 of the row, without painting.
// initStyleOption is protected in QStyledItemDelegate, so the local Peek subclass makes it public
// and the delegate pointer is cast to Peek to call it.
QColor TestFrmDiscount::tint(DbGrid *grid, int row)
{
    QStyleOptionViewItem option;
    option.initFrom(grid);
    const QModelIndex index = grid->model()->index(row, 1);
    auto *delegate = static_cast<QStyledItemDelegate *>(grid->itemDelegateForIndex(index));
    // The style option the grid paints the cell with.
    struct Peek : QStyledItemDelegate {
        using QStyledItemDelegate::initStyleOption;
    };
    static_cast<Peek *>(delegate)->initStyleOption(&option, index);
    return option.backgroundBrush.color();
}

// Scans rows in order and compares the field's edit-role value as text. It returns the first
// match, or -1 when nothing matches, including on an empty dataset.
int TestFrmDiscount::rowOf(Dataset &ds, const QString &field, const QString &value)
{
    for (int r = 0; r < ds.rowCount(); ++r)
        if (ds.data(ds.index(r, ds.columnOfField(field)), Qt::EditRole).toString() == value)
            return r;
    return -1;
}

void TestFrmDiscount::opensWithCaptionsAndLists()
{
    TfrmDiscount f(m_ini, m_env->root());
    QCOMPARE(f.windowTitle(), QStringLiteral("Discount Administrator"));
    QStringList boxes;
    for (QGroupBox *b : f.findChildren<QGroupBox *>())
        boxes << b->title();
    QVERIFY(boxes.contains("Selection Options"));
    QVERIFY(boxes.contains("Selected Values and Update Options"));
    // Collects the horizontal header texts in model column order.
    const auto titles = [](DbGrid *g) {
        QStringList t;
        for (int c = 0; c < g->model()->columnCount(); ++c)
            t << g->model()->headerData(c, Qt::Horizontal).toString();
        return t;
    };
    QCOMPARE(titles(f.grdMan), (QStringList{"Selected", "Description", "Use Disc Band"}));
    QCOMPARE(titles(f.grdValues), (QStringList{"Selected", "Description", "Range / Discount Band", "Disc %",
                                               "Use Disc Band"}));
    // "Specials" and the fixture's four manufacturers, by description.
    QCOMPARE(f.dm().qryMan.recordCount(), 5);
    QCOMPARE(f.dm().qryValues.recordCount(), 8);
    // The grid shows the discount with two decimals, "10.00", while TdmDiscount::discountText
    // gives the same value as "10".
    QCOMPARE(f.dm().qryValues.displayText("DISC"), QStringLiteral("10.00"));
    QCOMPARE(f.dbluSupplier->count(), 3);
    // The supplier and material type lookups open with nothing chosen: index -1, with three and
    // two entries listed.
    QCOMPARE(f.dbluSupplier->currentIndex(), -1);
    QCOMPARE(f.dbluMatType->count(), 2);
    QCOMPARE(f.dbluMatType->currentIndex(), -1);
    QCOMPARE(f.seSupplierLevel->minimum(), 0);
    QCOMPARE(f.seSupplierLevel->maximum(), 10);
    QCOMPARE(f.seSupplierLevel->value(), 0);
    QVERIFY(f.cbExportDiscounts->isChecked());
    QCOMPARE(f.lblProcessed->text(), QStringLiteral("0"));
    QVERIFY(m_prompts->shown.isEmpty());
}

// Green means both flags are Y and blue means selected but priced by range. White means not
// selected, or selected with an empty band flag. In the values grid each value takes its
// manufacturer's tint.
void TestFrmDiscount::rowsAreTintedByTheirFlags_data()
{
    QTest::addColumn<bool>("values"); // the values grid, else the manufacturer grid
    QTest::addColumn<QString>("description");
    QTest::addColumn<QColor>("colour");
    const QColor green(0xc6, 0xef, 0xc6), blue(0xc9, 0xdc, 0xf8);
    QTest::newRow("both flags Y") << false << "Beta" << green;
    QTest::newRow("selected, priced by range") << false << "Alpha" << blue;
    QTest::newRow("not selected") << false << "Gamma" << QColor(Qt::white);
    QTest::newRow("selected, empty band flag") << false << "Delta" << QColor(Qt::white);
    QTest::newRow("band manufacturer's value") << true << "Beta" << green;
    QTest::newRow("range manufacturer's value") << true << "Alpha" << blue;
}

void TestFrmDiscount::rowsAreTintedByTheirFlags()
{
    QFETCH(bool, values);
    QFETCH(QString, description);
    QFETCH(QColor, colour);
    TfrmDiscount f(m_ini, m_env->root());
    DbGrid *g = values ? f.grdValues : f.grdMan;
    // Rows are found by description, so the order in which the fixture or the query lists them
    // does not matter.
    const int row = rowOf(*g->dataset(), "DESCRIPTION", description);
    QVERIFY(row >= 0);
    QCOMPARE(tint(g, row), colour);
}

// Each setData on a flag column reaches MAN at once, with no post, as the SELECT straight after it
// shows. hasCachedChanges being false at the end confirms that nothing was held back. Codes 30 and
// 40 are Gamma and Delta.
void TestFrmDiscount::manufacturerFlagsAreWrittenAtOnce()
{
    TfrmDiscount f(m_ini, m_env->root());
    Dataset &man = f.dm().qryMan;
    const int gamma = rowOf(man, "DESCRIPTION", "Gamma");
    // Typed in small letters, stored in capitals; an empty band flag becomes "N".
    QVERIFY(man.setData(man.index(gamma, man.columnOfField("SELECTED")), "y"));
    QCOMPARE(Db::scalar("SELECT TRIM(SELECTED) FROM MAN WHERE CODE = 30").toString(), QStringLiteral("Y"));
    const int delta = rowOf(man, "DESCRIPTION", "Delta");
    QVERIFY(man.setData(man.index(delta, man.columnOfField("SELECTED")), "Y"));
    QCOMPARE(Db::scalar("SELECT TRIM(USEDISCOUNTBAND) FROM MAN WHERE CODE = 40").toString(), QStringLiteral("N"));
    // Only the flags are written: a name changed by another seat meanwhile stays.
    Db::exec("UPDATE MAN SET DESCRIPTION = 'Gamma Ltd' WHERE CODE = 30");
    QVERIFY(man.setData(man.index(rowOf(man, "DESCRIPTION", "Gamma"), man.columnOfField("USEDISCOUNTBAND")), "Y"));
    QCOMPARE(Db::scalar("SELECT DESCRIPTION || TRIM(USEDISCOUNTBAND) FROM MAN WHERE CODE = 30").toString(),
             QStringLiteral("Gamma LtdY"));
    QVERIFY(!man.hasCachedChanges());
}

void TestFrmDiscount::updateSelectedValuesRereadsTheList()
{
    TfrmDiscount f(m_ini, m_env->root());
    Dataset &man = f.dm().qryMan;
    Dataset &values = f.dm().qryValues;
    // The discount is posted to the dataset only, so once the button rebuilds the list,
    // Alpha/Cable reads 10 again.
    QVERIFY(values.locate(QStringList{"DESCRIPTION", "RANGE"}, QVariantList{"Alpha", "Cable"}));
    values.edit();
    values.setValue("DISC", "99");
    values.post();
    QVERIFY(man.locate("DESCRIPTION", "Gamma"));
    man.edit();
    man.setValue("SELECTED", "Y");
    // The pending edit is stored first, then the list is read again: Gamma's two rows appear,
    // the typed discount goes.
    f.btnUpdateSelected->click();
    QCOMPARE(Db::scalar("SELECT TRIM(SELECTED) FROM MAN WHERE CODE = 30").toString(), QStringLiteral("Y"));
    // The 8 rows seen on opening plus Gamma's 2, now that Gamma is selected; the current row
    // afterwards is one of Gamma's.
    QCOMPARE(values.recordCount(), 10);
    QCOMPARE(values.asString("DESCRIPTION"), QStringLiteral("Gamma"));
    QVERIFY(values.locate(QStringList{"DESCRIPTION", "RANGE"}, QVariantList{"Alpha", "Cable"}));
    QCOMPARE(TdmDiscount::discountText(values.value("DISC")), QStringLiteral("10"));
}

// A discount typed into the grid, the options chosen in the window, and Update Database:
// every written value read back.
void TestFrmDiscount::typedDiscountsReachTheSweep()
{
    TfrmDiscount f(m_ini, m_env->root());
    // Shown so that the grid can open a real line-edit editor in the cell.
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    Dataset &values = f.dm().qryValues;
    const int silver = rowOf(values, "RANGE", "Silver");
    const QModelIndex disc = values.index(silver, values.columnOfField("DISC"));
    f.grdValues->setCurrentIndex(disc);
    f.grdValues->edit(disc);
    // The only line edit under the grid is the cell editor opened just above.
    auto *editor = f.grdValues->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, "42.5");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the view commits the cell after the key
    // The grid took the typed text, and discountText gives it without trailing zeros.
    QCOMPARE(TdmDiscount::discountText(values.data(disc, Qt::EditRole)), QStringLiteral("42.5"));

    // Supplier 3 at level 3, material type Trade, fix 2, favourites on and the default rows left
    // out. No labour type is chosen, so LabType is 0.
    f.dbluSupplier->setKeyValue(3);
    f.seSupplierLevel->setValue(3);
    f.dbluMatType->setCurrentIndex(f.dbluMatType->findText("Trade"));
    f.edFix->setText("2");
    f.cbFavourites->setChecked(true);
    f.cbApplyDefault->setChecked(false);
    // options() gathers the window's current choices into the struct that the update is given.
    const TDiscountOptions o = f.options();
    QCOMPARE(o.DefaultSupplier, 3);
    QCOMPARE(o.SupplierLevel, 3);
    QCOMPARE(o.MatType, Db::scalar("SELECT ID FROM DEFAULT_MARKUP_MAT WHERE DESCRIPTION = 'Trade'").toInt());
    QCOMPARE(o.LabType, 0);

    f.btnUpdateDatabase->click();
    QVERIFY(m_prompts->shown.isEmpty());
    // Six parts were processed. For B2, level 3 puts the typed 42.5 into PDISC and DISC3 and
    // supplier 3 into PREFSUP and SUP3. SUP2 reads 1 and DISC2 1.0, LABTYPE reads 1 even though
    // LabType was 0, and FIX and FAVORITE hold 2 and 1.
    QCOMPARE(f.lblProcessed->text(), QStringLiteral("6"));
    QSqlQuery q = Db::exec("SELECT PDISC, DISC3, PREFSUP, SUP3, SUP2, DISC2, MATTYPE, LABTYPE, FIX, FAVORITE "
                           "FROM PART WHERE UN = 'B2'");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toDouble(), 42.5);
    QCOMPARE(q.value(1).toDouble(), 42.5);
    QCOMPARE(q.value(2).toInt(), 3);
    QCOMPARE(q.value(3).toInt(), 3);
    QCOMPARE(q.value(4).toInt(), 1);
    QCOMPARE(q.value(5).toDouble(), 1.0);
    QCOMPARE(q.value(6).toInt(), o.MatType);
    QCOMPARE(q.value(7).toInt(), 1);
    QCOMPARE(q.value(8).toString().trimmed(), QStringLiteral("2"));
    QCOMPARE(q.value(9).toInt(), 1);
    // The default rows were left out: A0 is in no range.
    QCOMPARE(Db::scalar("SELECT PDISC FROM PART WHERE UN = 'A0'").toDouble(), 1.0);
}

void TestFrmDiscount::estimatorGetsThePermissionMessage()
{
    // A selected manufacturer gives the update work to do, so a refusal is seen as nothing
    // changing.
    Db::exec("UPDATE MAN SET SELECTED = 'Y' WHERE CODE = 30");
    // Reconnects as SYSDBA with no role to grant ESTIMATOR, then as CLERK in that role.
    connectAs("SYSDBA", QString());
    Db::exec("GRANT ESTIMATOR TO CLERK");
    connectAs("CLERK", "ESTIMATOR");
    const Rows parts = snapshot("PART", "UN");
    const Rows mans = snapshot("MAN", "CODE");
    const Rows subs = snapshot("MANSUB", "CODE,SUBCODE");
    TfrmDiscount f(m_ini, m_env->root());
    // Manufacturers are to be updated too, with supplier 2, so the unchanged snapshots of PART,
    // MAN and MANSUB cover every table the update could write.
    f.cbUpdateMan->setChecked(true);
    f.dbluSupplier->setKeyValue(2);
    f.btnUpdateDatabase->click();
    QCOMPARE(m_prompts->messages(),
             QStringList{"You do not have permission to Update (edit) the Database\rOnly Users with the Role of "
                         "Supervisor have this authorisation"});
    QCOMPARE(f.lblProcessed->text(), QStringLiteral("0"));
    QCOMPARE(snapshot("PART", "UN"), parts);
    QCOMPARE(snapshot("MAN", "CODE"), mans);
    QCOMPARE(snapshot("MANSUB", "CODE,SUBCODE"), subs);
}

// A right click on the supplier lookup clears it to index -1, and options() then reports
// DefaultSupplier as 0 for no supplier.
void TestFrmDiscount::rightClickClearsTheSupplier()
{
    TfrmDiscount f(m_ini, m_env->root());
    f.dbluSupplier->setKeyValue(2);
    QCOMPARE(f.dbluSupplier->currentText(), QStringLiteral("Wholesale A"));
    QTest::mouseClick(f.dbluSupplier, Qt::RightButton);
    QCOMPARE(f.dbluSupplier->currentIndex(), -1);
    QCOMPARE(f.options().DefaultSupplier, 0);
}

// typed is the name the scripted save dialog returns. The csv default suffix turns "out" into
// out.csv, so the last row still finds the existing file and asks. An answer of -1 means no
// replace question is scripted or expected.
void TestFrmDiscount::exportAsksBeforeReplacingAFile_data()
{
    QTest::addColumn<QString>("typed"); // as the save dialog returns it
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("answer"); // -1: no question expected
    QTest::addColumn<bool>("written");
    QTest::newRow("new file, extension added") << "out" << false << -1 << true;
    QTest::newRow("existing file replaced") << "out.csv" << true << int(Prompts::Answer::Yes) << true;
    QTest::newRow("existing file kept") << "out.csv" << true << int(Prompts::Answer::No) << false;
    QTest::newRow("existing file named without extension") << "out" << true << int(Prompts::Answer::No) << false;
}

void TestFrmDiscount::exportAsksBeforeReplacingAFile()
{
    QFETCH(QString, typed);
    QFETCH(bool, exists);
    QFETCH(int, answer);
    QFETCH(bool, written);
    // Every row targets out.csv, removed first so that rows where exists is false start with no
    // file.
    const QString target = m_env->path("out.csv");
    QFile::remove(target);
    if (exists) {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    TfrmDiscount f(m_ini, m_env->root());
    f.cbExportDiscounts->setChecked(false);
    // The save dialog returns this path; an answer is queued only when the replace question is
    // expected.
    m_prompts->file(m_env->path(typed));
    if (answer >= 0)
        m_prompts->answer(Prompts::Answer(answer));
    f.btnExport->click();
    // In every row the first prompt is the save dialog, proposing the name Discounts with a csv
    // suffix.
    QCOMPARE(m_prompts->shown.first().what, QStringLiteral("save"));
    QCOMPARE(m_prompts->shown.first().file.fileName, QStringLiteral("Discounts"));
    QCOMPARE(m_prompts->shown.first().file.defaultSuffix, QStringLiteral("csv"));
    // Two prompts when the file existed: the save dialog, then the replace question, whose text
    // starts with the native path.
    QCOMPARE(m_prompts->shown.size(), answer >= 0 ? 2 : 1);
    if (answer >= 0)
        QCOMPARE(m_prompts->shown.at(1).text,
                 QDir::toNativeSeparators(target) + QStringLiteral(" already exists.\rDo you want to replace it?"));
    QFile out(target);
    QVERIFY(out.open(QIODevice::ReadOnly));
    const QByteArray content = out.readAll();
    // A written file starts with the header line and holds the Alpha/Cable row with an empty
    // discount, with CRLF line ends; a kept file still holds "old".
    if (written)
        QVERIFY(content.startsWith("EDIT ONLY THE DISCOUNT FIELDS !\r\n") && content.contains("\r\nAlpha,Cable,\r\n"));
    else
        QCOMPARE(content, QByteArray("old"));
}

// present lists the extensions of the empty video files to create. wmv is started when both exist
// and avi when only avi does. When no file exists, or the opener returns false, the failure text
// is shown instead.
void TestFrmDiscount::videoFallsBackAndSaysWhenNoneStarts_data()
{
    QTest::addColumn<QStringList>("present"); // video files installed
    QTest::addColumn<bool>("opens");          // whether the desktop starts them
    QTest::addColumn<QString>("started");     // the file's extension, empty for none
    QTest::newRow("wmv") << QStringList{"wmv", "avi"} << true << "wmv";
    QTest::newRow("only avi") << QStringList{"avi"} << true << "avi";
    QTest::newRow("none installed") << QStringList{} << true << "";
    QTest::newRow("no player") << QStringList{"wmv", "avi"} << false << "";
}

void TestFrmDiscount::videoFallsBackAndSaysWhenNoneStarts()
{
    QFETCH(QStringList, present);
    QFETCH(bool, opens);
    QFETCH(QString, started);
    const QString progDir = m_env->path("prog");
    // A fresh program folder for every row, with Help created so the video files can be written
    // where videoFile points.
    QDir(progDir).removeRecursively();
    QVERIFY(QDir().mkpath(progDir + "/Help"));
    for (const QString &ext : present) {
        QFile v(TfrmDiscount::videoFile(progDir, ext));
        QVERIFY(v.open(QIODevice::WriteOnly));
    }
    TfrmDiscount f(m_ini, progDir);
    QList<QUrl> asked;
    // Takes the place of the desktop call: it records each URL asked for and returns the row's
    // opens flag as success.
    f.urlOpener = [&](const QUrl &url) {
        asked << url;
        return opens;
    };
    f.PlayVideo();
    if (started.isEmpty()) {
        QCOMPARE(m_prompts->messages(), QStringList{TfrmDiscount::kVideoFailedText});
    } else {
        QVERIFY(m_prompts->shown.isEmpty());
        // The last URL asked for is the started file, as a local-file URL.
        QCOMPARE(asked.last(), QUrl::fromLocalFile(TfrmDiscount::videoFile(progDir, started)));
    }
}

// Closing writes left, top, right and bottom to FormSize. Left and top come from pos(), and right
// and bottom add the 700 by 560 size, so a corner at (x, y) stores x + 700 and y + 560. A new
// window opened afterwards comes back with the same geometry().
void TestFrmDiscount::rectangleIsKept()
{
    QRect client;
    QPoint corner;
    {
        TfrmDiscount f(m_ini, m_env->root());
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.setGeometry(20, 20, 700, 560);
        client = f.geometry();
        corner = f.pos();
        // Closing through the button is what stores the rectangle, before the window is destroyed
        // at the end of the block.
        f.btnClose->click();
    }
    const IniFile ini(m_ini);
    QCOMPARE(ini.readInteger("FormSize", "frmDiscountLeft", 0), corner.x());
    QCOMPARE(ini.readInteger("FormSize", "frmDiscountTop", 0), corner.y());
    QCOMPARE(ini.readInteger("FormSize", "frmDiscountRight", 0), corner.x() + 700);
    QCOMPARE(ini.readInteger("FormSize", "frmDiscountBottom", 0), corner.y() + 560);
    TfrmDiscount again(m_ini, m_env->root());
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QCOMPARE(again.geometry(), client);
}

QTEST_MAIN(TestFrmDiscount)
#include "tst_frmdiscount.moc"
