/*
 * Drives the Kits page of the Database window on a live test database: real widgets get QTest key
 * and mouse events, then both the grids and the ASS and ASSDETAIL tables are checked. initTestCase
 * fixes the UK English locale and connects once, and init reseeds the shared data and adds two
 * kits before each test, so no test sees another's changes. ScriptedPrompts queues answers for
 * message boxes and input prompts and records what was shown. onNextModal scripts a dialog that a
 * button opens modally. line() turns a stored kit line into one string so it can be compared in
 * one step.
 */
#include "DbWindowFixture.h"
#include "ScriptedPrompts.h"
#include "TDataModuleAssembly.h"
#include "TDataModuleData.h"
#include "TfmDbSearch.h"
#include "TfrmAssDetail.h"
#include "TfrmDbAssemblyNew.h"
#include "VexaFloatEdit.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>

using namespace DbWindowFixture;

// The Database window's "Kits/Assemblies" page on a real database: assemblies made, copied,
// renamed and deleted, parts added from the search panel, lines edited in the line dialog and
// deleted; every value read back with SQL.
class TestDatabaseKits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void pageTakesTheSearchPanel();
    void newAssembly_data();
    void newAssembly();
    void partsAddedFromThePanel_data();
    void partsAddedFromThePanel();
    void copyAndRename();
    void lineDialog_data();
    void lineDialog();
    void lineEditedInTheGridIsWritten();
    void deleteLineAndAssembly();
    void keysOnThePage();

private:
    // "Wall kit" (Metre): A1 x 2 at 0.5 h, B1 x 4 at 0.05 h, B3 x 1 at 0.25 h; "Empty kit" (Each).
    void seedKits();
    int kitId(const QString &name);
    QString line(const QString &kit, const QString &un);
    std::unique_ptr<TfrmDatabase> openKits(bool hours = true);

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
};

void TestDatabaseKits::initTestCase()
{
    // Fixing the locale keeps decimal points and digit grouping in typed and shown numbers the
    // same as the expected strings, whatever machine runs the tests.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    m_env = std::make_unique<TestEnv>();
    m_db = std::make_unique<TestDatabase>();
    // A failure in initTestCase stops the whole run, and the driver's error text is shown with it.
    QVERIFY2(m_db->connect(), qPrintable(m_db->errorString()));
}

void TestDatabaseKits::cleanupTestCase()
{
    // Destroys the TestDatabase at the end of the run while m_env still exists.
    m_db.reset();
}

void TestDatabaseKits::init()
{
    // seed() must run first: the kit lines name parts A1, B1 and B3, and the grids later show
    // those parts' descriptions.
    seed();
    seedKits();
}

void TestDatabaseKits::seedKits()
{
    Db::exec("INSERT INTO ASS (NAME, UOM) VALUES ('Wall kit', 'Metre')");
    Db::exec("INSERT INTO ASS (NAME, UOM) VALUES ('Empty kit', 'Each')");
    // The kit's ID comes from the database, so it is looked up by name before the lines that point
    // at it are written.
    const int wall = kitId("Wall kit");
    // Each tuple holds a part code, a quantity and a fit time as text. Db::decimalParam passes
    // them as decimals, and every line gets the same COM, MAINT and AVAILABLE values. For example,
    // B1 is stored as "4.0000/0.0500/0.1000/0.0200" by line().
    for (const auto &[un, qty, fit] : {std::tuple{"A1", "2", "0.5"}, std::tuple{"B1", "4", "0.05"},
                                       std::tuple{"B3", "1", "0.25"}})
        Db::exec("INSERT INTO ASSDETAIL (ASSID, UN, QTY, FIT, COM, MAINT, AVAILABLE) "
                 "VALUES (:A, :UN, :Q, :F, 0.1, 0.02, 1)",
                 {{"A", wall}, {"UN", un}, {"Q", Db::decimalParam(qty)}, {"F", Db::decimalParam(fit)}});
}

int TestDatabaseKits::kitId(const QString &name)
{
    return sql("SELECT ID FROM ASS WHERE NAME = :N", {{"N", name}}).toInt();
}

// "QTY/FIT/COM/MAINT" of a line as stored, four decimals each; empty when there is none.
QString TestDatabaseKits::line(const QString &kit, const QString &un)
{
    // Only the first matching row is read, so a duplicate line would not show here;
    // partsAddedFromThePanel counts the rows separately for that reason.
    QSqlQuery q = Db::exec("SELECT QTY, FIT, COM, MAINT FROM ASSDETAIL D JOIN ASS A ON A.ID = D.ASSID "
                           "WHERE A.NAME = :N AND D.UN = :UN",
                           {{"N", kit}, {"UN", un}});
    if (!q.next())
        return QString();
    QStringList v;
    for (int i = 0; i < 4; ++i)
        v << Decimal::fromVariant(q.value(i)).toString();
    return v.join('/');
}

std::unique_ptr<TfrmDatabase> TestDatabaseKits::openKits(bool hours)
{
    // hours picks how the window shows fit times: decimal hours when true, minutes when false.
    auto w = openWindow(*m_env, hours);
    // Ctrl+K goes to the code box, but the window takes the key first and switches to the Kits
    // page.
    QTest::keyClick(w->fmDbSearch->edItemCode, Qt::Key_K, Qt::ControlModifier);
    return w;
}

void TestDatabaseKits::pageTakesTheSearchPanel()
{
    auto w = openKits();
    QCOMPARE(w->pcMain->currentIndex(), int(TfrmDatabase::pgKits));
    // The one search panel is reparented into the Kits page when that page is chosen. Going back
    // to Parts moves it to tsBrowse again, as the end of this test checks.
    QCOMPARE(w->fmDbSearch->parentWidget(), w->pnlKitSearch);
    QVERIFY(w->fmDbSearch->isVisible());
    // The kits are listed in name order, so "Empty kit" comes before "Wall kit".
    QCOMPARE(column(w->grdAssemblies, "NAME"), (QStringList{"Empty kit", "Wall kit"}));
    QCOMPARE(w->grdAssemblies->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Uom"));
    // Typing narrows the list by the start of the name, without regard to case.
    QTest::keyClicks(w->edAssembly, "wa");
    QCOMPARE(column(w->grdAssemblies, "NAME"), QStringList{"Wall kit"});
    QStringList titles;
    for (int c = 0; c < w->grdAssDetail->model()->columnCount(); ++c)
        titles << w->grdAssDetail->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titles, (QStringList{"Assembly Items", "Qty", "Labour"}));
    // The lines of the current kit, the last one current.
    QCOMPARE(column(w->grdAssDetail, "DESCRIPTION"), (QStringList{"Wall anchor", "Hex bolt", "Bolt box"}));
    // recNo counts from 0, so 2 is the third line, "Bolt box".
    QCOMPARE(w->dmAssembly().qryAssDetail.recNo(), 2);
    // Each grid gets a third of what the window has beyond its fixed parts, never under 40.
    w->resize(1400, 960);
    // QTRY_COMPARE waits for the resize to reach the splitter through the event loop. With a
    // height of 960, each grid gets (960 - 180) / 3 = 260.
    QTRY_COMPARE(w->splKits->sizes().value(0), (960 - 180) / 3);
    QCOMPARE(w->splKits->sizes().value(1), (960 - 180) / 3);
    // Back on Parts, the panel goes with it.
    QTest::keyClick(w->edAssembly, Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(w->fmDbSearch->parentWidget(), w->tsBrowse);
}

void TestDatabaseKits::newAssembly_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("uom");
    QTest::addColumn<bool>("insert");
    QTest::addColumn<QString>("stored");  // NAME/UOM of the new row; empty: no row
    QTest::addColumn<QString>("current"); // the assembly the list shows afterwards
    QTest::addColumn<QString>("message");
    // The name is trimmed before it is stored.
    QTest::newRow("trimmed") << "  Door kit  " << "Each" << true << "Door kit/Each" << "Door kit" << "";
    QTest::newRow("unit chosen") << "Cable run" << "Reel" << true << "Cable run/Reel" << "Cable run" << "";
    // Cancel stores nothing and leaves the list on its first kit by name.
    QTest::newRow("cancelled") << "Door kit" << "Each" << false << "" << "Empty kit" << "";
    // A name of spaces only trims to empty: no row is written and no message is shown.
    QTest::newRow("spaces only") << "   " << "Each" << true << "" << "Empty kit" << "";
    // A duplicate name is refused. The list stays on the kit with that name, and the first message
    // must contain the given text.
    QTest::newRow("name taken") << "Wall kit" << "Each" << true << "" << "Wall kit" << "UQ_ASS_NAME";
}

void TestDatabaseKits::newAssembly()
{
    QFETCH(QString, typed);
    QFETCH(QString, uom);
    QFETCH(bool, insert);
    QFETCH(QString, stored);
    QFETCH(QString, current);
    QFETCH(QString, message);
    ScriptedPrompts prompts;
    {
        auto w = openKits();
        // The handler must be registered before the click on btnAssNew, because that click opens
        // the dialog modally and only returns when the dialog closes.
        onNextModal<TfrmDbAssemblyNew>([&](TfrmDbAssemblyNew *d) {
            // A failing QCOMPARE returns from the lambda early. The guard then rejects the
            // still-open dialog so the click can return and the failure can be reported.
            auto close = qScopeGuard([d] {
                if (d->isVisible())
                    d->done(QDialog::Rejected);
            });
            QCOMPARE(d->windowTitle(), QStringLiteral("New Assembly"));
            QCOMPARE(d->cbUom->currentText(), QStringLiteral("Each"));
            QCOMPARE(d->edName->maxLength(), 50);
            QTest::keyClicks(d->edName, typed);
            d->cbUom->setCurrentText(uom);
            if (insert)
                QTest::mouseClick(d->btnInsert, Qt::LeftButton);
            else
                QTest::mouseClick(d->btnCancel, Qt::LeftButton);
        });
        QTest::mouseClick(w->btnAssNew, Qt::LeftButton);
        const Dataset &ass = w->dmAssembly().qryAss;
        QCOMPARE(ass.asString("NAME"), current);
        if (message.isEmpty())
            QCOMPARE(prompts.messages(), QStringList());
        else
            QVERIFY2(prompts.messages().value(0).contains(message), qPrintable(prompts.messages().join('|')));
    }
    // Reads any row other than the two seeded kits as "NAME/UOM". With no such row the result must
    // equal an empty stored value.
    const QString added =
        sql("SELECT NAME || '/' || UOM FROM ASS WHERE NAME NOT IN ('Wall kit', 'Empty kit')").toString();
    QCOMPARE(added, stored);
    // The count shows that no more than one row was added, and none at all when stored is empty.
    QCOMPARE(sql("SELECT COUNT(*) FROM ASS").toInt(), stored.isEmpty() ? 2 : 3);
}

void TestDatabaseKits::partsAddedFromThePanel_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<QString>("stored");
    QTest::newRow("double-click, 3") << "double-click" << std::optional<QString>("3")
                                     << "3.0000/0.2500/0.1000/0.0200";
    QTest::newRow("Enter in the grid, 2.5") << "grid" << std::optional<QString>("2.5") << "2.5000/0.2500/0.1000/0.0200";
    QTest::newRow("Enter in Desc Has, abc") << "desc" << std::optional<QString>("abc") << "1.0000/0.2500/0.1000/0.0200";
    QTest::newRow("Enter in Item Code, cancelled") << "code" << std::optional<QString>() << "1.0000/0.2500/0.1000/0.0200";
}

// A part chosen in the panel on this page becomes a line of the current kit, with its times.
void TestDatabaseKits::partsAddedFromThePanel()
{
    QFETCH(QString, how);
    QFETCH(std::optional<QString>, answer);
    QFETCH(QString, stored);
    ScriptedPrompts prompts;
    // A2 gets a known labour time, so the FIT copied into the new line can be checked.
    Db::exec("UPDATE PART SET FIT1 = 0.25 WHERE UN = 'A2'");
    auto w = openKits();
    // "Empty" narrows the kits list to "Empty kit", which becomes the kit the part is added to.
    w->edAssembly->setText("Empty");
    TfmDbSearch *p = w->fmDbSearch;
    // "AB-2" leaves only part A2 in the panel, which is row 0 for the double-click.
    p->edItemCode->setText("AB-2");
    // The answer is queued before the action because the quantity prompt is shown while that
    // action runs.
    prompts.input(answer);
    if (how == "double-click")
        emit p->grdParts->doubleClicked(p->grdParts->model()->index(0, 0));
    else if (how == "grid")
        QTest::keyClick(p->grdParts, Qt::Key_Return);
    else if (how == "desc")
        QTest::keyClick(p->edDescHas, Qt::Key_Return);
    else
        QTest::keyClick(p->edItemCode, Qt::Key_Return);
    QCOMPARE(prompts.shown.value(0).what, QStringLiteral("input"));
    QCOMPARE(prompts.shown.value(0).caption, QStringLiteral("Quantity"));
    QCOMPARE(prompts.shown.value(0).text, QStringLiteral("Enter Item Quantity"));
    QCOMPARE(line("Empty kit", "A2"), stored);
    QCOMPARE(column(w->grdAssDetail, "DESCRIPTION"), QStringList{"Wall plug"});
    // On this page, Enter or a double-click in the panel adds a line instead of opening the part's
    // edit page.
    QCOMPARE(w->pcMain->currentIndex(), int(TfrmDatabase::pgKits));
    // The same part again is refused and leaves one line.
    prompts.clear();
    // A second quantity is queued, but the refusal means 5 is never stored.
    prompts.input(QStringLiteral("5"));
    emit p->grdParts->doubleClicked(p->grdParts->model()->index(0, 0));
    QCOMPARE(prompts.messages(), QStringList{"Unable to Insert selected Item to this assembly"});
    QCOMPARE(line("Empty kit", "A2"), stored);
    QCOMPARE(sql("SELECT COUNT(*) FROM ASSDETAIL D JOIN ASS A ON A.ID = D.ASSID WHERE A.NAME = 'Empty kit'").toInt(),
             1);
}

// Copy makes a second kit with the same lines; a name taken is refused silently by Copy and
// with its message by Rename.
void TestDatabaseKits::copyAndRename()
{
    ScriptedPrompts prompts;
    auto w = openKits();
    // This is a reference to the live dataset, so each later asString reads whatever row is
    // current at that point.
    const Dataset &ass = w->dmAssembly().qryAss;
    // The copy is made from the current kit, so "Wall kit" is made current first.
    QVERIFY(w->dmAssembly().qryAss.locate("NAME", "Wall kit"));
    prompts.input(QStringLiteral("Wall kit 2"));
    QTest::mouseClick(w->btnAssCopy, Qt::LeftButton);
    QCOMPARE(prompts.shown.value(0).caption, QStringLiteral("Copy Assembly"));
    QCOMPARE(prompts.shown.value(0).text, QStringLiteral("Save As:"));
    QCOMPARE(ass.asString("NAME"), QStringLiteral("Wall kit 2"));
    QCOMPARE(sql("SELECT UOM FROM ASS WHERE NAME = 'Wall kit 2'").toString(), QStringLiteral("Metre"));
    // Every copied line must match its source in all four values.
    for (const char *un : {"A1", "B1", "B3"})
        QCOMPARE(line("Wall kit 2", un), line("Wall kit", un));
    QCOMPARE(line("Wall kit 2", "B1"), QStringLiteral("4.0000/0.0500/0.1000/0.0200"));
    QCOMPARE(column(w->grdAssDetail, "DESCRIPTION").size(), 3);

    // Copying to a name taken: nothing said, nothing made, the list on the kit of that name.
    prompts.clear();
    prompts.input(QStringLiteral("Empty kit"));
    // Alt+Y does the same as the Copy button.
    QTest::keyClick(w->edAssembly, Qt::Key_Y, Qt::AltModifier);
    QCOMPARE(prompts.messages(), QStringList());
    QCOMPARE(sql("SELECT COUNT(*) FROM ASS").toInt(), 3);
    QCOMPARE(ass.asString("NAME"), QStringLiteral("Empty kit"));
    // Cancelled: nothing at all.
    prompts.clear();
    // nullopt cancels the prompt. No kit is added and no transaction is left open.
    prompts.input(std::nullopt);
    QTest::mouseClick(w->btnAssCopy, Qt::LeftButton);
    QCOMPARE(sql("SELECT COUNT(*) FROM ASS").toInt(), 3);
    QVERIFY(!Db::inTransaction());

    // Rename to a name taken.
    QVERIFY(w->dmAssembly().qryAss.locate("NAME", "Wall kit 2"));
    prompts.clear();
    prompts.input(QStringLiteral("Wall kit"));
    QTest::mouseClick(w->btnAssRename, Qt::LeftButton);
    QCOMPARE(prompts.shown.value(0).caption, QStringLiteral("Rename"));
    QCOMPARE(prompts.shown.value(0).text, QStringLiteral("Enter Replacement Assembly Name"));
    QCOMPARE(prompts.messages(), QStringList{"Unable to Rename assembly - Check it does not already exist"});
    // The second prompt shown, after the input prompt, is the refusal, and it is shown as an
    // error.
    QCOMPARE(prompts.shown.value(1).kind, Prompts::Kind::Error);
    QCOMPARE(sql("SELECT COUNT(*) FROM ASS WHERE NAME = 'Wall kit 2'").toInt(), 1);
    QVERIFY(!Db::inTransaction());
    // An empty answer ends it; a name is trimmed.
    prompts.clear();
    // No clear() comes between the two renames, so the empty check after the second one also shows
    // that the spaces-only answer raised no message.
    prompts.input(QStringLiteral("   "));
    QTest::mouseClick(w->btnAssRename, Qt::LeftButton);
    QCOMPARE(sql("SELECT COUNT(*) FROM ASS WHERE NAME = 'Wall kit 2'").toInt(), 1);
    prompts.input(QStringLiteral("  Stud wall kit "));
    QTest::mouseClick(w->btnAssRename, Qt::LeftButton);
    QCOMPARE(prompts.messages(), QStringList());
    QCOMPARE(ass.asString("NAME"), QStringLiteral("Stud wall kit"));
    // The lines are still found under the new name, so renaming keeps them on the same kit.
    QCOMPARE(line("Stud wall kit", "A1"), QStringLiteral("2.0000/0.5000/0.1000/0.0200"));
}

void TestDatabaseKits::lineDialog_data()
{
    QTest::addColumn<bool>("hours");
    QTest::addColumn<bool>("autoUpdate");
    QTest::addColumn<QString>("shownFit"); // the first line's time as the dialog shows it
    QTest::addColumn<QString>("typedFit");
    QTest::addColumn<QString>("storedA1");
    // The stored values read QTY/FIT/COM/MAINT. In minutes, 0.5 h is shown as "30.000", and 45
    // typed minutes is stored as 45/60 = 0.7500 h. COM becomes 0.0000 because the typed "-0.5" is
    // written as 0. Without auto update, moving on drops the edits, so A1 keeps its seeded values.
    QTest::newRow("minutes, auto update") << false << true << "30.000" << "45" << "3.0000/0.7500/0.0000/0.0200";
    QTest::newRow("minutes, no auto update") << false << false << "30.000" << "45" << "2.0000/0.5000/0.1000/0.0200";
    QTest::newRow("hours, auto update") << true << true << "0.5" << "0.75" << "3.0000/0.7500/0.0000/0.0200";
}

// The line dialog: shown in the labour-time unit, moved with Next and Previous (saving an
// edited line first when "A&uto Update" is Yes), Update written at once, Esc saving too.
void TestDatabaseKits::lineDialog()
{
    QFETCH(bool, hours);
    QFETCH(bool, autoUpdate);
    QFETCH(QString, shownFit);
    QFETCH(QString, typedFit);
    QFETCH(QString, storedA1);
    ScriptedPrompts prompts;
    auto w = openKits(hours);
    QVERIFY(w->dmAssembly().qryAss.locate("NAME", "Wall kit"));
    // Moves to the first line so the dialog opens on "Wall anchor".
    w->dmAssembly().qryAssDetail.first();
    bool ran = false;
    onNextModal<TfrmAssDetail>([&](TfrmAssDetail *d) {
        ran = true;
        // A failed check must not leave the dialog open.
        auto close = qScopeGuard([d] {
            if (d->isVisible())
                d->done(QDialog::Rejected);
        });
        QCOMPARE(d->windowTitle(), QStringLiteral("Edit Assembly Item Detail"));
        QCOMPARE(d->lblDescription->text(), QStringLiteral("Wall anchor"));
        QCOMPARE(d->edQty->text(), QStringLiteral("2"));
        QCOMPARE(d->edFit->text(), shownFit);
        QCOMPARE(d->edFit->toolTip(), hours ? QStringLiteral("Input value is currently displaying as decimal hours")
                                            : QStringLiteral("Input value is currently displaying as analogue mins"));
        QCOMPARE(d->rgAutoUpdate->title(), QStringLiteral("A&uto Update"));
        QVERIFY(d->rbAutoYes->isChecked());
        // The radio buttons are exclusive, so checking No unchecks Yes, and leaving it unchecked
        // keeps Yes.
        d->rbAutoNo->setChecked(!autoUpdate);
        d->edQty->selectAll();
        QTest::keyClicks(d->edQty, "3");
        d->edFit->selectAll();
        QTest::keyClicks(d->edFit, typedFit);
        QVERIFY(d->edited());
        // "-" gets in over the whole text only, and is written as 0.
        QTest::keyClicks(d->edCom, "-");
        QVERIFY(!d->edCom->text().contains('-'));
        d->edCom->selectAll();
        QTest::keyClicks(d->edCom, "-0.5");
        QCOMPARE(d->edCom->text(), QStringLiteral("-0.5"));
        // Down in a field acts as Next. Whether or not the line is saved, edited() is false again
        // on the new line.
        QTest::keyClick(d->edFit, Qt::Key_Down);
        QCOMPARE(d->lblDescription->text(), QStringLiteral("Hex bolt"));
        QVERIFY(!d->edited());
        // Update writes the shown line at once and keeps the dialog open.
        d->edQty->selectAll();
        QTest::keyClicks(d->edQty, "6");
        QTest::mouseClick(d->btnUpdate, Qt::LeftButton);
        QCOMPARE(line("Wall kit", "B1"), QStringLiteral("6.0000/0.0500/0.1000/0.0200"));
        QVERIFY(d->isVisible());
        // At the last line Next stays there; Previous goes back.
        d->btnNextClick();
        d->btnNextClick();
        QCOMPARE(d->lblDescription->text(), QStringLiteral("Bolt box"));
        // Up acts as Previous.
        QTest::keyClick(d->edQty, Qt::Key_Up);
        QCOMPARE(d->lblDescription->text(), QStringLiteral("Hex bolt"));
        // Esc saves what is shown, edited or not.
        d->edMaint->selectAll();
        // Half an hour in either unit, stored as 0.5000 on B1.
        QTest::keyClicks(d->edMaint, hours ? "0.5" : "30");
        // Esc closes the dialog after saving B1's MAINT, so B3 keeps its seeded values. The guard
        // then finds the dialog hidden and does nothing.
        QTest::keyClick(d, Qt::Key_Escape);
    });
    QTest::mouseClick(w->btnItemEdit, Qt::LeftButton);
    // ran shows that the dialog really opened and the checks inside it ran.
    QVERIFY(ran);
    QCOMPARE(line("Wall kit", "A1"), storedA1);
    QCOMPARE(line("Wall kit", "B1"), QStringLiteral("6.0000/0.0500/0.1000/0.5000"));
    QCOMPARE(line("Wall kit", "B3"), QStringLiteral("1.0000/0.2500/0.1000/0.0200"));
    QCOMPARE(prompts.messages(), QStringList());
    QVERIFY(!Db::inTransaction());
}

// A quantity or time typed into the line grid is written as it is posted.
void TestDatabaseKits::lineEditedInTheGridIsWritten()
{
    // Minutes mode, so the 6 typed into FIT is stored as 6/60 = 0.1000 h.
    auto w = openKits(false);
    QVERIFY(w->dmAssembly().qryAss.locate("NAME", "Wall kit"));
    QAbstractItemModel *model = w->grdAssDetail->model();
    const Dataset &d = w->dmAssembly().qryAssDetail;
    // Feeds text through the column's own delegate, the way the grid does when an editor commits,
    // without opening an editor in the view.
    const auto type = [&](int row, const QString &field, const QString &text) {
        const QModelIndex index = model->index(row, d.columnOfField(field));
        QAbstractItemDelegate *delegate = w->grdAssDetail->itemDelegateForIndex(index);
        QLineEdit editor;
        delegate->setEditorData(&editor, index);
        editor.setText(text);
        delegate->setModelData(&editor, model, index);
    };
    // Row 1 is B1, "Hex bolt", the second line of "Wall kit".
    type(1, "QTY", "8");
    type(1, "FIT", "6");
    QCOMPARE(line("Wall kit", "B1"), QStringLiteral("8.0000/0.1000/0.1000/0.0200"));
    // No cached changes remain, so each value went straight to the database as it was posted.
    QVERIFY(!d.hasCachedChanges());
}

void TestDatabaseKits::deleteLineAndAssembly()
{
    ScriptedPrompts prompts;
    auto w = openKits();
    QVERIFY(w->dmAssembly().qryAss.locate("NAME", "Wall kit"));
    QVERIFY(w->dmAssembly().qryAssDetail.locate("UN", "B1"));
    // Deleting a line asks nothing; the message check below confirms that.
    QTest::mouseClick(w->btnItemDelete, Qt::LeftButton);
    QCOMPARE(line("Wall kit", "B1"), QString());
    QCOMPARE(column(w->grdAssDetail, "DESCRIPTION"), (QStringList{"Wall anchor", "Bolt box"}));
    QCOMPARE(prompts.messages(), QStringList());
    // Del Ass asks; No keeps it, Yes removes it with its lines.
    prompts.answer(Prompts::Answer::No);
    QTest::mouseClick(w->btnAssDelete, Qt::LeftButton);
    QCOMPARE(prompts.messages(), QStringList{"Are you sure you want to Delete this assembly"});
    QCOMPARE(prompts.shown.first().buttons, Prompts::Buttons::YesNo);
    QCOMPARE(kitId("Wall kit") > 0, true);
    // The id is kept so the kit's lines can still be found by ASSID after its name is gone.
    const int id = kitId("Wall kit");
    prompts.answer(Prompts::Answer::Yes);
    QTest::mouseClick(w->btnAssDelete, Qt::LeftButton);
    QCOMPARE(sql("SELECT COUNT(*) FROM ASS WHERE ID = :I", {{"I", id}}).toInt(), 0);
    QCOMPARE(sql("SELECT COUNT(*) FROM ASSDETAIL WHERE ASSID = :I", {{"I", id}}).toInt(), 0);
    QCOMPARE(column(w->grdAssemblies, "NAME"), QStringList{"Empty kit"});
    // Both queued answers were used, so each delete asked exactly once.
    QCOMPARE(prompts.pending(), 0);
}

void TestDatabaseKits::keysOnThePage()
{
    ScriptedPrompts prompts;
    auto w = openKits();
    // F3 goes from the name box to the line grid, F4 to the kits grid, and F2 to the panel's parts
    // grid.
    QTest::keyClick(w->edAssembly, Qt::Key_F3);
    QVERIFY(w->grdAssDetail->hasFocus());
    QTest::keyClick(w->grdAssDetail, Qt::Key_F4);
    QVERIFY(w->grdAssemblies->hasFocus());
    QTest::keyClick(w->grdAssemblies, Qt::Key_F2);
    QVERIFY(w->fmDbSearch->grdParts->hasFocus());
    // Alt+R searches with what the box holds.
    w->edAssembly->blockSignals(true);
    w->edAssembly->setText("E");
    w->edAssembly->blockSignals(false);
    QCOMPARE(column(w->grdAssemblies, "NAME").size(), 2);
    QTest::keyClick(w->edAssembly, Qt::Key_R, Qt::AltModifier);
    QCOMPARE(column(w->grdAssemblies, "NAME"), QStringList{"Empty kit"});
    QVERIFY(prompts.shown.isEmpty());
}

// QTEST_MAIN builds the application and runs the slots. The .moc include is needed because the
// Q_OBJECT class is declared in this file.
QTEST_MAIN(TestDatabaseKits)
#include "tst_databasekits.moc"
