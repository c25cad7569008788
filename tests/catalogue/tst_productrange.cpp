/*
 * Drives the Product Ranges window, TfrmProductRange, on a test database through its navigators,
 * fields and grids, and checks the MAN and MANSUB rows it writes and the prompts it shows. Each
 * test rebuilds the catalogue with setCatalogue, opens the window with openDialog and types with
 * real key events. ScriptedPrompts gives the answers a test queued and records every message
 * shown; cleanup fails a test that left an unexpected prompt, an unused answer or an open
 * transaction. initTestCase adds two suppliers and a trigger that refuses any group whose town is
 * Nowhere.
 */
#include "AppState.h"
#include "CataloguePickers.h"
#include "DataModuleConnection.h"
#include "Db.h"
#include "DbFieldEdit.h"
#include "DbGrid.h"
#include "DbLookupCombo.h"
#include "RecordNavigator.h"
#include "ScriptedPrompts.h"
#include "TDataModuleMan.h"
#include "TestDatabase.h"
#include "TestEnv.h"
#include "TfrmProductRange.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

// Key presses carrying any character (QTest's own key clicks take Latin-1 only).
static void keyText(QWidget *w, const QString &text)
{
    // Each character is sent as its own press and release, with key code 0 and the character as
    // the event text, so text beyond Latin-1 reaches the field as typed.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

using Answer = Prompts::Answer;

// "Product Ranges" on a real database: new group codes above 9000 with their first sub-range,
// the refusals before a group is written, sub-range numbers, the group delete, the locked names
// of the price file's groups, the supplier field, Find with any text, and the picker's result.
class TestProductRange : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void newGroup_data();
    void newGroup();
    void missingGroupDescription_data();
    void missingGroupDescription();
    void refusedGroupWriteIsDropped();
    void newSubRange_data();
    void newSubRange();
    void deleteGroupTakesItsSubRangesOnly();
    void namesOfPriceFileGroupsLocked_data();
    void namesOfPriceFileGroupsLocked();
    void shortDescGoesToSubRangesWithTheGroup_data();
    void shortDescGoesToSubRangesWithTheGroup();
    void supplierFollowsRangeType_data();
    void supplierFollowsRangeType();
    void stateLabels();
    void find_data();
    void find();
    void picker_data();
    void picker();
    void zipCodeLabels_data();
    void zipCodeLabels();

private:
    // "9000:Specials;9004:Foo" and "9004:0:Misc;9004:1:Lamps".
    static void setCatalogue(const QString &groups, const QString &subRanges = QString());
    // Every group as code:description:short name in code order, so the whole table is compared at
    // once.
    static QStringList groupRows();
    // The sub-ranges of one group in the same form, in SUBCODE order.
    static QStringList subRows(int code);
    // Replaces the text of an enabled field by key presses.
    static void type(QLineEdit *ed, const QString &text);
    static void press(RecordNavigator *nav, RecordNavigator::Button which);
    static QStringList gridTexts(DbGrid *grid);
    void openDialog();

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TDataModuleConnection> m_conn;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<TfrmProductRange> m_f;
};

void TestProductRange::initTestCase()
{
    m_env = std::make_unique<TestEnv>();
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->isValid(), qPrintable(m_db->errorString()));
    QVERIFY2(m_db->connect(), qPrintable(m_db->errorString()));
    m_conn = std::make_unique<TDataModuleConnection>(false);
    Db::exec("INSERT INTO SUPPLIER (ID, NAME) VALUES (2, 'Alpha Supplies')");
    Db::exec("INSERT INTO SUPPLIER (ID, NAME) VALUES (3, 'Beta Supplies')");
    // A group the database refuses, for the refused write.
    Db::exec("CREATE EXCEPTION E_MAN_REFUSED 'refused'");
    // The trigger fires on insert and on update, so typing Nowhere as the town refuses a new group
    // and an edit of a stored one alike.
    Db::exec("CREATE TRIGGER MAN_REFUSE FOR MAN BEFORE INSERT OR UPDATE AS BEGIN "
             "IF (NEW.TOWN = 'Nowhere') THEN EXCEPTION E_MAN_REFUSED; END");
}

void TestProductRange::init()
{
    // Country 44 gives the County and Post Code labels; zipCodeLabels changes LocaleIC, so it is
    // set back here.
    LocaleIC = QStringLiteral("44");
    m_prompts = std::make_unique<ScriptedPrompts>();
    // Removes any part left by deleteGroupTakesItsSubRangesOnly before the next test.
    Db::exec("DELETE FROM PART");
    setCatalogue("9000:Specials");
}

// The window is rejected and destroyed before the prompt checks, so prompts shown while it closes
// are counted too.
void TestProductRange::cleanup()
{
    if (m_f) {
        m_f->reject();
        m_f.reset();
    }
    if (m_prompts) {
        // A prompt with no queued answer is recorded as unexpected, and an answer still pending
        // means a prompt the test expected never came.
        QVERIFY2(m_prompts->unexpected.isEmpty(), qPrintable(m_prompts->unexpected.join('|')));
        QCOMPARE(m_prompts->pending(), 0);
    }
    m_prompts.reset();
    // Every write the window made must have ended its transaction, whether committed or rolled
    // back.
    QVERIFY(!Db::inTransaction());
}

void TestProductRange::cleanupTestCase()
{
    m_conn.reset();
    m_db.reset();
}

// Empties MANSUB and MAN, then writes the groups and sub-ranges given as text; every row gets
// SUPDEFAULTID 1, and each group a short name of the first 15 characters of its description.
void TestProductRange::setCatalogue(const QString &groups, const QString &subRanges)
{
    Db::exec("DELETE FROM MANSUB");
    Db::exec("DELETE FROM MAN");
    for (const QString &g : groups.split(';', Qt::SkipEmptyParts)) {
        const QStringList f = g.split(':');
        Db::exec("INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC, SUPDEFAULTID) VALUES (:C, :D, :S, 1)",
                 {{"C", f[0].toInt()}, {"D", f[1]}, {"S", f[1].left(15)}});
    }
    for (const QString &s : subRanges.split(';', Qt::SkipEmptyParts)) {
        const QStringList f = s.split(':');
        // A sub-range takes its group's short name; with no such group Db::scalar gives an invalid
        // value, and the sub-range's own description is used instead.
        const QVariant shortDesc = Db::scalar("SELECT SHORTDESC FROM MAN WHERE CODE = :C", {{"C", f[0].toInt()}});
        Db::exec("INSERT INTO MANSUB (CODE, SUBCODE, DESCRIPTION, SHORTDESC, SUPDEFAULTID) VALUES (:C, :S, :D, :SD, 1)",
                 {{"C", f[0].toInt()}, {"S", f[1].toInt()}, {"D", f[2]}, {"SD", shortDesc.isValid() ? shortDesc : f[2]}});
    }
}

QStringList TestProductRange::groupRows()
{
    QStringList out;
    QSqlQuery q = Db::exec("SELECT CODE, DESCRIPTION, SHORTDESC FROM MAN ORDER BY CODE");
    while (q.next())
        out << q.value(0).toString() + ':' + q.value(1).toString() + ':' + q.value(2).toString();
    return out;
}

QStringList TestProductRange::subRows(int code)
{
    QStringList out;
    QSqlQuery q = Db::exec("SELECT SUBCODE, DESCRIPTION, SHORTDESC FROM MANSUB WHERE CODE = :C ORDER BY SUBCODE",
                           {{"C", code}});
    while (q.next())
        out << q.value(0).toString() + ':' + q.value(1).toString() + ':' + q.value(2).toString();
    return out;
}

void TestProductRange::type(QLineEdit *ed, const QString &text)
{
    QVERIFY(ed->isEnabled());
    // Select-all and Backspace empty the field as a user would, so the window sees an edit and not
    // a setText.
    ed->selectAll();
    QTest::keyClick(ed, Qt::Key_Backspace);
    keyText(ed, text);
}

void TestProductRange::press(RecordNavigator *nav, RecordNavigator::Button which)
{
    // Clicking a disabled button would do nothing without any sign, so the button is checked
    // first.
    QToolButton *b = nav->button(which);
    QVERIFY2(b->isEnabled(), "navigator button disabled");
    b->click();
}

QStringList TestProductRange::gridTexts(DbGrid *grid)
{
    QStringList out;
    QAbstractItemModel *m = grid->model();
    // The model may load rows lazily; fetching until canFetchMore is false gives the whole list
    // before the first column of each row is read.
    while (m->canFetchMore(QModelIndex()))
        m->fetchMore(QModelIndex());
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, 0).data().toString();
    return out;
}

void TestProductRange::openDialog()
{
    m_f = std::make_unique<TfrmProductRange>();
    m_f->show();
    // The window must be active for the focus checks in the tests to hold.
    QApplication::setActiveWindow(m_f.get());
    QVERIFY(QTest::qWaitForWindowActive(m_f.get()));
}

// --- New groups ---------------------------------------------------------------------------------

void TestProductRange::newGroup_data()
{
    QTest::addColumn<QString>("groups");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("shortDesc");
    QTest::addColumn<int>("code"); // 0: refused
    QTest::addColumn<QString>("expectShort");
    QTest::addColumn<QString>("message");

    // The new code is one above the highest group code at or above 9000: 9004 gives 9005, and 101
    // plays no part.
    QTest::newRow("Acme after 9004") << "9000:Specials;9004:Foo;101:Alpha" << "Acme" << "" << 9005 << "Acme" << "";
    QTest::newRow("typed short name kept") << "9000:Specials" << "Acme" << "ACM" << 9001 << "ACM" << "";
    // The short name is 15 characters wide: a longer description gives its start, not a refused write.
    QTest::newRow("long description") << "9000:Specials" << "Brightwell Electrical Wholesale" << "" << 9001
                                      << "Brightwell Elec" << "";
    // With no group at 9000 or above there is no code to count up from, and the insert is refused.
    QTest::newRow("no group at 9000 or above")
        << "101:Alpha;205:Beta" << "Acme" << "" << 0 << ""
        << "No Manufacturer Code Entered! A Unique Code Greater than 9000 Required. Input Cancelled";
    // A description equal to that of a stored group is refused.
    QTest::newRow("duplicate description")
        << "9000:Specials;9004:Acme" << "Acme" << "" << 0 << ""
        << "Can not enter duplicate records! Retry using a Unique Description and Code for the Manufacturer. "
           "Input Cancelled";
}

void TestProductRange::newGroup()
{
    QFETCH(QString, groups);
    QFETCH(QString, description);
    QFETCH(QString, shortDesc);
    QFETCH(int, code);
    QFETCH(QString, expectShort);
    QFETCH(QString, message);
    // Group 9000 has one sub-range, so the checks can see that a new group's first sub-range is
    // written only under the new code.
    setCatalogue(groups, "9000:0:Miscellaneous");
    const QStringList before = groupRows();
    const QStringList subsBefore = subRows(9000);
    openDialog();

    // Insert must enable and focus the description, select Full Range and empty the sub-range grid
    // before anything is typed.
    press(m_f->navMan, RecordNavigator::Insert);
    QVERIFY(m_f->edDescription->isEnabled());
    QVERIFY(m_f->edDescription->hasFocus());
    QVERIFY(m_f->rbFullRange->isChecked());
    QVERIFY(gridTexts(m_f->grdManSub).isEmpty());
    type(m_f->edDescription, description);
    if (!shortDesc.isEmpty())
        type(m_f->edShortDesc, shortDesc);
    press(m_f->navMan, RecordNavigator::Post);

    // Whether written or refused, the window leaves insert mode and qryManWide returns to
    // browsing.
    QCOMPARE(m_f->dmMan->Newrecord, false);
    QCOMPARE(m_f->dmMan->qryManWide.state(), Dataset::State::Browse);
    // On a refusal only the one message is shown, and MAN and MANSUB stay exactly as before.
    if (code == 0) {
        QCOMPARE(m_prompts->messages(), QStringList{message});
        QCOMPARE(groupRows(), before);
        QCOMPARE(subRows(9000), subsBefore);
        QCOMPARE(Db::scalar("SELECT COUNT(*) FROM MANSUB").toInt(), 1);
        return;
    }
    QVERIFY2(m_prompts->messages().isEmpty(), qPrintable(m_prompts->messages().join('|')));
    QSqlQuery q = Db::exec("SELECT DESCRIPTION, SHORTDESC, SUPDEFAULTID, SUP1ID, SUP10ID, PDISC, DISC1, DISC10, "
                           "FAVORITE, SELECTED, USEDISCOUNTBAND FROM MAN WHERE CODE = :C",
                           {{"C", code}});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), description);
    QCOMPARE(q.value(1).toString(), expectShort);
    // SUPDEFAULTID, SUP1ID and SUP10ID start at 1, and PDISC, DISC1, DISC10 and FAVORITE start at
    // 0.
    for (int i = 2; i <= 4; ++i)
        QCOMPARE(q.value(i).toInt(), 1);
    for (int i = 5; i <= 8; ++i)
        QCOMPARE(q.value(i).toDouble(), 0.0);
    // CHAR(1) comes back padded to the width of one UTF-8 character.
    QCOMPARE(q.value(9).toString().trimmed(), QStringLiteral("N"));
    QCOMPARE(q.value(10).toString().trimmed(), QStringLiteral("N"));
    // The first sub-range, named after the group, written with it.
    QCOMPARE(subRows(code), QStringList{"0:" + description + ":" + expectShort});
    QCOMPARE(groupRows().size(), before.size() + 1);
    QCOMPARE(subRows(9000), subsBefore);
    // The window stays on the new group and shows its sub-range.
    QCOMPARE(m_f->edCode->text(), QString::number(code));
    QCOMPARE(gridTexts(m_f->grdManSub), QStringList{description});
    QCOMPARE(m_f->lblManState->text(), QStringLiteral("Browse"));
}

// Posting a group with only a town typed asks whether to enter the description; the rows give the
// answer and what is typed into the input box that follows a Yes.
void TestProductRange::missingGroupDescription_data()
{
    QTest::addColumn<bool>("inputNow");
    QTest::addColumn<QVariant>("typed"); // invalid: the input box is cancelled
    QTest::addColumn<QString>("created");
    QTest::addColumn<QStringList>("messages");

    const QString question = "Description Missing for this Manufacturer. Would you like to Input it Now?\r Select "
                             "[Yes] to input the missing value, or [No] to cancel the edit";
    const QString notEntered = "Description Not entered for this Manufacturer. Input Cancelled";
    QTest::newRow("no") << false << QVariant() << "" << QStringList{question};
    QTest::newRow("yes, typed") << true << QVariant("Acme") << "Acme" << QStringList{question};
    // Spaces alone count as no description, like a cancelled input box, and bring the second
    // message.
    QTest::newRow("yes, empty") << true << QVariant("  ") << "" << QStringList{question, notEntered};
    QTest::newRow("yes, cancelled") << true << QVariant() << "" << QStringList{question, notEntered};
}

void TestProductRange::missingGroupDescription()
{
    QFETCH(bool, inputNow);
    QFETCH(QVariant, typed);
    QFETCH(QString, created);
    QFETCH(QStringList, messages);
    openDialog();
    // Answers are queued in the order the prompts come: the question first, then the input box.
    m_prompts->answer(inputNow ? Answer::Yes : Answer::No);
    if (inputNow)
        m_prompts->input(typed.isValid() ? std::optional<QString>(typed.toString()) : std::nullopt);

    press(m_f->navMan, RecordNavigator::Insert);
    type(m_f->edTown, "Leeds");
    press(m_f->navMan, RecordNavigator::Post);

    QCOMPARE(m_prompts->messages(), messages);
    if (inputNow) {
        // The second prompt shown is the input box, with its caption and its label.
        QCOMPARE(m_prompts->shown.at(1).caption, QStringLiteral("Input Missing Description"));
        QCOMPARE(m_prompts->shown.at(1).text, QStringLiteral("Manufacturer"));
    }
    QCOMPARE(m_f->dmMan->Newrecord, false);
    if (created.isEmpty()) {
        // Without a description the new group is dropped from the cache as well as left unwritten.
        QCOMPARE(groupRows(), QStringList{"9000:Specials:Specials"});
        QCOMPARE(m_f->dmMan->qryManWide.state(), Dataset::State::Browse);
        QVERIFY(!m_f->dmMan->qryManWide.hasCachedChanges());
    } else {
        // A typed description finishes the insert as a normal post would: code 9001, the town
        // kept, and a first sub-range named after the group.
        QCOMPARE(groupRows(), (QStringList{"9000:Specials:Specials", "9001:Acme:Acme"}));
        QCOMPARE(Db::scalar("SELECT TOWN FROM MAN WHERE CODE = 9001").toString(), QStringLiteral("Leeds"));
        QCOMPARE(subRows(9001), QStringList{"0:Acme:Acme"});
    }
}

void TestProductRange::refusedGroupWriteIsDropped()
{
    // Group 9005 exists, so a new group would get 9006.
    setCatalogue("9000:Specials;9005:Acme", "9005:0:Acme");
    openDialog();
    // A new group: neither it nor its first sub-range is left behind.
    press(m_f->navMan, RecordNavigator::Insert);
    type(m_f->edDescription, "Brill");
    type(m_f->edTown, "Nowhere");
    press(m_f->navMan, RecordNavigator::Post);
    QCOMPARE(m_prompts->messages().size(), 1);
    // The single message carries the trigger's refused text.
    QVERIFY2(m_prompts->messages().first().contains("refused"), qPrintable(m_prompts->messages().first()));
    QCOMPARE(groupRows(), (QStringList{"9000:Specials:Specials", "9005:Acme:Acme"}));
    // The refused group would have been 9006, and no sub-range of it is left behind.
    QVERIFY(subRows(9006).isEmpty());
    QCOMPARE(m_f->dmMan->Newrecord, false);
    QVERIFY(!m_f->dmMan->qryManWide.hasCachedChanges());
    QVERIFY(!m_f->dmMan->qryManSub.hasCachedChanges());
    QCOMPARE(gridTexts(m_f->grdMan), (QStringList{"Acme", "Specials"}));

    // An edit of an existing group goes back to what is stored.
    m_prompts->clear();
    // The edit is made on the stored group 9005, whose TOWN is null.
    QVERIFY(m_f->dmMan->qryManWide.locate("CODE", 9005));
    type(m_f->edTown, "Nowhere");
    press(m_f->navMan, RecordNavigator::Post);
    QCOMPARE(m_prompts->messages().size(), 1);
    // After the refusal the stored town is still null, and the field shows the stored value again
    // rather than Nowhere.
    QVERIFY(Db::scalar("SELECT TOWN FROM MAN WHERE CODE = 9005").isNull());
    QVERIFY(m_f->edTown->text().isEmpty());
    QCOMPARE(m_f->lblManState->text(), QStringLiteral("Browse"));
}

// --- Sub-ranges ---------------------------------------------------------------------------------

void TestProductRange::newSubRange_data()
{
    // A new sub-range number counts up from the highest one under the group; with no description
    // typed, the window asks for one through the input box.
    QTest::addColumn<QString>("subRanges");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("fromInputBox");
    QTest::addColumn<int>("subCode");

    // With 0, 1 and 3 present, the new number is 4.
    QTest::newRow("after 3") << "9005:0:Acme;9005:1:Lamps;9005:3:Wire" << "Sockets" << "" << 4;
    // With only 2 present, the new number is 3; the free numbers 0 and 1 are not used.
    QTest::newRow("gap below is not reused") << "9005:2:Lamps" << "Sockets" << "" << 3;
    // A group with no sub-range gets 0.
    QTest::newRow("first of the group") << "" << "Sockets" << "" << 0;
    QTest::newRow("description from the input box") << "9005:0:Acme;9005:3:Wire" << "" << "Plugs" << 4;
}

void TestProductRange::newSubRange()
{
    QFETCH(QString, subRanges);
    QFETCH(QString, typed);
    QFETCH(QString, fromInputBox);
    QFETCH(int, subCode);
    // Group 9006 has sub-range 9, higher than any of 9005, so a number taken from the whole table
    // would show.
    setCatalogue("9000:Specials;9005:Acme Lighting;9006:Other", subRanges + ";9006:0:Other;9006:9:Other nine");
    // The short name ACME differs from the description, which shows that the new sub-range takes
    // the group's short name.
    Db::exec("UPDATE MAN SET SHORTDESC = 'ACME' WHERE CODE = 9005");
    const QStringList before = subRows(9005);
    openDialog();
    QVERIFY(m_f->dmMan->qryManWide.locate("CODE", 9005));
    // Editing the group first: the sub-range insert posts it before anything else.
    type(m_f->edTown, "Leeds");
    // Without a typed description the post asks first; Yes is answered and the input box gives
    // Plugs.
    if (!fromInputBox.isEmpty())
        m_prompts->answer(Answer::Yes).input(fromInputBox);

    press(m_f->navManSub, RecordNavigator::Insert);
    // Inserting a sub-range first posts the group being edited, so its town is stored before the
    // sub-range exists.
    QCOMPARE(m_f->dmMan->qryManWide.state(), Dataset::State::Browse);
    QCOMPARE(Db::scalar("SELECT TOWN FROM MAN WHERE CODE = 9005").toString(), QStringLiteral("Leeds"));
    QVERIFY(m_f->rbSubRange->isChecked());
    QVERIFY(m_f->edSubNew->isVisible());
    QVERIFY(m_f->edSubNew->hasFocus());
    QCOMPARE(m_f->lblSubState->text(), QStringLiteral("Inserting"));
    if (!typed.isEmpty())
        type(m_f->edSubNew, typed);
    press(m_f->navManSub, RecordNavigator::Post);

    const QString description = typed.isEmpty() ? fromInputBox : typed;
    QStringList expected = before;
    expected.append(QString::number(subCode) + ":" + description + ":ACME");
    // Sorted by the number before the first colon, as subRows orders by SUBCODE numerically.
    std::sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) {
        return a.section(':', 0, 0).toInt() < b.section(':', 0, 0).toInt();
    });
    QCOMPARE(subRows(9005), expected);
    QCOMPARE(subRows(9006), (QStringList{"0:Other:Other", "9:Other nine:Other"}));
    QCOMPARE(m_f->edSubCode->text(), QString::number(subCode));
    // The field for the new sub-range's description is hidden again once the sub-range is posted.
    QVERIFY(!m_f->edSubNew->isVisible());
    if (!fromInputBox.isEmpty()) {
        QCOMPARE(m_prompts->messages(),
                 QStringList{"Sub Range Description Missing for this Manufacturer. Would you like to Input it "
                             "Now?\r Select [Yes] to input the missing value, or [No] to cancel the edit"});
        QCOMPARE(m_prompts->shown.at(1).text, QStringLiteral("Sub Range"));
    } else {
        QVERIFY(m_prompts->shown.isEmpty());
    }
}

// Answering Yes to Delete record? removes group 9005 and its three sub-ranges, but not group 9006,
// its sub-range, or the part SP1 that refers to 9005.
void TestProductRange::deleteGroupTakesItsSubRangesOnly()
{
    setCatalogue("9000:Specials;9005:Acme;9006:Brill", "9005:0:Acme;9005:1:Lamps;9005:2:Wire;9006:0:Brill");
    // SP1 refers to group 9005, sub-range 1, and keeps those values after the delete.
    Db::exec("INSERT INTO PART (UN, CATALOGUE, MANDESC, DESCRIPTION, MANUFACTURER, RANGE, MAINTAINED) "
             "VALUES ('SP1', 'L-1', 'Acme', 'Lamp', 9005, 1, 0)");
    openDialog();
    QVERIFY(m_f->dmMan->qryManWide.locate("CODE", 9005));
    QCOMPARE(gridTexts(m_f->grdManSub), (QStringList{"Acme", "Lamps", "Wire"}));
    m_prompts->answer(Answer::Yes);
    press(m_f->navMan, RecordNavigator::Delete);

    QCOMPARE(m_prompts->messages(), QStringList{"Delete record?"});
    QCOMPARE(groupRows(), (QStringList{"9000:Specials:Specials", "9006:Brill:Brill"}));
    QVERIFY(subRows(9005).isEmpty());
    QCOMPARE(subRows(9006), QStringList{"0:Brill:Brill"});
    QSqlQuery q = Db::exec("SELECT MANUFACTURER, RANGE, MANDESC FROM PART WHERE UN = 'SP1'");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 9005);
    QCOMPARE(q.value(1).toInt(), 1);
    QCOMPARE(q.value(2).toString(), QStringLiteral("Acme"));
    // The sub-range list follows the group now current.
    QCOMPARE(m_f->dmMan->qryManWide.asInt("CODE"), 9006);
    QCOMPARE(gridTexts(m_f->grdManSub), QStringList{"Brill"});
}

// --- Fields -------------------------------------------------------------------------------------

void TestProductRange::namesOfPriceFileGroupsLocked_data()
{
    // Groups up to 9000 have locked names, while codes above 9000 are the users' own.
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("below Specials") << 8999 << false;
    QTest::newRow("Specials") << 9000 << false;
    QTest::newRow("users' own") << 9001 << true;
}

void TestProductRange::namesOfPriceFileGroupsLocked()
{
    QFETCH(int, code);
    QFETCH(bool, enabled);
    setCatalogue("8999:Price file;9000:Specials;9001:Own group");
    openDialog();
    QVERIFY(m_f->dmMan->qryManWide.locate("CODE", code));
    QCOMPARE(m_f->edDescription->isEnabled(), enabled);
    QCOMPARE(m_f->edShortDesc->isEnabled(), enabled);
    // The rest of the group's details stay open to change.
    QVERIFY(m_f->edAdd1->isEnabled());
    // A group being inserted has its names open whatever group was current.
    press(m_f->navMan, RecordNavigator::Insert);
    QVERIFY(m_f->edDescription->isEnabled());
    QVERIFY(m_f->edShortDesc->isEnabled());
    // After Cancel, the lock of the current group applies again.
    press(m_f->navMan, RecordNavigator::Cancel);
    QCOMPARE(m_f->edDescription->isEnabled(), enabled);
}

void TestProductRange::shortDescGoesToSubRangesWithTheGroup_data()
{
    QTest::addColumn<bool>("post");
    QTest::newRow("posted") << true;
    QTest::newRow("cancelled") << false;
}

// A new short name typed for 9005 reaches its sub-ranges only when the group is posted; Cancel
// leaves both at Acme, and group 9006 is never touched.
void TestProductRange::shortDescGoesToSubRangesWithTheGroup()
{
    QFETCH(bool, post);
    setCatalogue("9000:Specials;9005:Acme;9006:Brill", "9005:0:Acme;9005:1:Lamps;9006:0:Brill");
    openDialog();
    QVERIFY(m_f->dmMan->qryManWide.locate("CODE", 9005));
    QVERIFY(m_f->dmMan->qryManSub.locate("SUBCODE", 1));
    m_f->edShortDesc->setFocus();
    type(m_f->edShortDesc, "ACM");
    // Focus leaves the short-name field here, and the current sub-range must still be 1
    // afterwards.
    m_f->edAdd1->setFocus(); // leaving the field
    QCOMPARE(m_f->dmMan->qryManSub.asInt("SUBCODE"), 1);
    // Nothing is written before the group is.
    QCOMPARE(subRows(9005), (QStringList{"0:Acme:Acme", "1:Lamps:Acme"}));
    press(m_f->navMan, post ? RecordNavigator::Post : RecordNavigator::Cancel);

    const QString shortDesc = post ? "ACM" : "Acme";
    QCOMPARE(groupRows().at(1), "9005:Acme:" + shortDesc);
    QCOMPARE(subRows(9005), (QStringList{"0:Acme:" + shortDesc, "1:Lamps:" + shortDesc}));
    QCOMPARE(subRows(9006), QStringList{"0:Brill:Brill"});
    QVERIFY(!m_f->dmMan->qryManSub.hasCachedChanges());
    QCOMPARE(m_f->dmMan->qryManSub.asString("SHORTDESC"), shortDesc);
}

// The supplier field edits the group's supplier when Full Range is chosen, and the sub-range's
// when Sub Range is.
void TestProductRange::supplierFollowsRangeType_data()
{
    QTest::addColumn<bool>("fullRange");
    QTest::newRow("Full Range") << true;
    QTest::newRow("Sub Range") << false;
}

void TestProductRange::supplierFollowsRangeType()
{
    QFETCH(bool, fullRange);
    setCatalogue("9000:Specials;9005:Acme", "9005:0:Acme;9005:1:Lamps");
    openDialog();
    QVERIFY(m_f->dmMan->qryManWide.locate("CODE", 9005));
    QVERIFY(m_f->dmMan->qryManSub.locate("SUBCODE", 1));
    // Entering a grid chooses whose supplier the field edits.
    m_f->grdManSub->setFocus();
    QVERIFY(m_f->rbSubRange->isChecked());
    m_f->grdMan->setFocus();
    QVERIFY(m_f->rbFullRange->isChecked());
    QCOMPARE(m_f->dbluSupplier->currentText(), QStringLiteral("Unspecified"));
    if (!fullRange)
        m_f->grdManSub->setFocus();

    const int beta = m_f->dbluSupplier->findText("Beta Supplies");
    QVERIFY(beta >= 0);
    m_f->dbluSupplier->setCurrentIndex(beta);
    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so it is
    // emitted here as a pick would be.
    emit m_f->dbluSupplier->activated(beta);
    // Only the level whose supplier changed goes into edit mode.
    QCOMPARE(m_f->lblManState->text(), fullRange ? QStringLiteral("Editing") : QStringLiteral("Browse"));
    QCOMPARE(m_f->lblSubState->text(), fullRange ? QStringLiteral("Browse") : QStringLiteral("Editing"));
    press(fullRange ? m_f->navMan : m_f->navManSub, RecordNavigator::Post);

    // Beta Supplies has ID 3; the other level and sub-range 0 keep 1.
    QCOMPARE(Db::scalar("SELECT SUPDEFAULTID FROM MAN WHERE CODE = 9005").toInt(), fullRange ? 3 : 1);
    QCOMPARE(Db::scalar("SELECT SUPDEFAULTID FROM MANSUB WHERE CODE = 9005 AND SUBCODE = 1").toInt(), fullRange ? 1 : 3);
    QCOMPARE(Db::scalar("SELECT SUPDEFAULTID FROM MANSUB WHERE CODE = 9005 AND SUBCODE = 0").toInt(), 1);
    // The field shows the other level's supplier when the choice changes.
    (fullRange ? m_f->rbSubRange : m_f->rbFullRange)->setChecked(true);
    // Switching level shows that level's unchanged supplier, shown as Unspecified as before the
    // change.
    QCOMPARE(m_f->dbluSupplier->currentText(), QStringLiteral("Unspecified"));
}

// The group state label reads Browse in black, and Editing or Inserting in red; typing into a
// field starts an edit.
void TestProductRange::stateLabels()
{
    setCatalogue("9000:Specials;9005:Acme", "9005:0:Acme");
    openDialog();
    QCOMPARE(m_f->lblManState->text(), QStringLiteral("Browse"));
    QCOMPARE(m_f->lblManState->palette().color(QPalette::WindowText), QColor(Qt::black));
    type(m_f->edPhone, "0113 496 0000");
    QCOMPARE(m_f->lblManState->text(), QStringLiteral("Editing"));
    QCOMPARE(m_f->lblManState->palette().color(QPalette::WindowText), QColor(Qt::red));
    press(m_f->navMan, RecordNavigator::Cancel);
    QCOMPARE(m_f->lblManState->text(), QStringLiteral("Browse"));
    press(m_f->navMan, RecordNavigator::Insert);
    QCOMPARE(m_f->lblManState->text(), QStringLiteral("Inserting"));
    QCOMPARE(m_f->lblManState->palette().color(QPalette::WindowText), QColor(Qt::red));
    QCOMPARE(m_f->lblSubState->text(), QStringLiteral("Browse"));
    press(m_f->navMan, RecordNavigator::Cancel);
    // Cancel leaves the typed phone number unwritten.
    QVERIFY(Db::scalar("SELECT PHONE FROM MAN WHERE CODE = 9005").isNull());
}

// --- Find ---------------------------------------------------------------------------------------

void TestProductRange::find_data()
{
    // Find matches group descriptions from their start, in any case, and takes the typed text
    // literally.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    // acme finds Acme and acme Lighting; lighting is not at the start of any description, so the
    // next row finds nothing.
    QTest::newRow("any case, from the start") << "acme" << QStringList{"Acme", "acme Lighting"};
    QTest::newRow("not in the middle") << "lighting" << QStringList{};
    QTest::newRow("apostrophe") << "O'Brien" << QStringList{"O'Brien Lighting"};
    // Text that would break a pasted statement finds nothing and shows no error.
    QTest::newRow("statement text") << "%' OR 1=1 --" << QStringList{};
    // % finds only the description that begins with a percent sign, not every group.
    QTest::newRow("wildcard") << "%" << QStringList{"%Percent"};
    QTest::newRow("accents and CJK") << "Café Ø 北京" << QStringList{"Café Ø 北京 Lights"};
}

void TestProductRange::find()
{
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    setCatalogue("9000:Specials;9001:Acme;9002:acme Lighting;9003:O'Brien Lighting;9004:Café Ø 北京 Lights;"
                 "9005:%Percent");
    openDialog();
    m_f->edFind->setFocus();
    // Typing alone searches, with no press of Search, and selects Full Range.
    keyText(m_f->edFind, text);
    QVERIFY(m_f->rbFullRange->isChecked());
    QVERIFY2(m_prompts->messages().isEmpty(), qPrintable(m_prompts->messages().join('|')));
    QCOMPARE(gridTexts(m_f->grdMan), found);
    // Right-click empties the box; "Search" then lists every group again.
    emit m_f->edFind->customContextMenuRequested(QPoint(2, 2));
    QVERIFY(m_f->edFind->text().isEmpty());
    m_f->btnSearch->click();
    // All six groups written by setCatalogue come back.
    QCOMPARE(gridTexts(m_f->grdMan).size(), 6);
}

// --- Picker -------------------------------------------------------------------------------------

void TestProductRange::picker_data()
{
    // how chooses the way the picker window is left; id and subId are what pickRange returns, 0
    // and 0 when the window is closed.
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("subId");
    QTest::newRow("Insert") << "insert" << 9005 << 3;
    QTest::newRow("double-click") << "double-click" << 9005 << 3;
    QTest::newRow("closed") << "close" << 0 << 0;
    // A sub-range insert is started and Insert is pressed without a description; the current group
    // and sub-range, 9005 and 3, are still returned.
    QTest::newRow("Insert after an edit without a description")
        << "insert-unnamed" << 9005 << 3;
}

void TestProductRange::picker()
{
    QFETCH(QString, how);
    QFETCH(int, id);
    QFETCH(int, subId);
    setCatalogue("9000:Specials;9005:Acme", "9005:0:Acme;9005:3:Wire");
    // registerPicker makes this window the one pickRange opens; setRangePicker(nullptr) at the end
    // undoes it for later tests.
    TfrmProductRange::registerPicker();
    bool checked = false;
    // The single shot runs once the modal window's event loop is running, so the lambda acts on
    // the open window, and its choice ends pickRange.
    QTimer::singleShot(0, this, [&] {
        auto *f = qobject_cast<TfrmProductRange *>(QApplication::activeModalWidget());
        QVERIFY(f);
        QCOMPARE(f->windowTitle(), QStringLiteral("Product Ranges"));
        QVERIFY(!f->btnInsert->isHidden());
        QVERIFY(f->dmMan->qryManWide.locate("CODE", 9005));
        QVERIFY(f->dmMan->qryManSub.locate("SUBCODE", 3));
        checked = true;
        if (how == "insert") {
            f->btnInsert->click();
        } else if (how == "insert-unnamed") {
            f->navManSub->button(RecordNavigator::Insert)->click();
            f->btnInsert->click();
        } else if (how == "double-click") {
            // The row of the current sub-range in the grid model is its record number.
            const QModelIndex index = f->grdManSub->model()->index(f->dmMan->qryManSub.recNo(), 0);
            emit f->grdManSub->doubleClicked(index);
        } else {
            f->close();
        }
    });
    const CataloguePickers::TRangeChoice choice = CataloguePickers::pickRange(nullptr);
    // checked shows the lambda ran; a failing QVERIFY inside it returns only from the lambda, not
    // from this test.
    QVERIFY(checked);
    QCOMPARE(choice.ID, id);
    QCOMPARE(choice.SubId, subId);
    // An unnamed sub-range is dropped, not written.
    QCOMPARE(subRows(9005), (QStringList{"0:Acme:Acme", "3:Wire:Acme"}));
    CataloguePickers::setRangePicker(nullptr);
}

void TestProductRange::zipCodeLabels_data()
{
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("county");
    QTest::addColumn<QString>("postCode");
    // Country codes 1 and 01 both give the State and Zip Code labels.
    QTest::newRow("1") << "1" << "State" << "Zip Code";
    QTest::newRow("01") << "01" << "State" << "Zip Code";
    QTest::newRow("44") << "44" << "County" << "Post Code";
}

void TestProductRange::zipCodeLabels()
{
    QFETCH(QString, country);
    QFETCH(QString, county);
    QFETCH(QString, postCode);
    LocaleIC = country;
    openDialog();
    QCOMPARE(m_f->lblCounty->text(), county);
    QCOMPARE(m_f->lblPostCode->text(), postCode);
}

QTEST_MAIN(TestProductRange)
#include "tst_productrange.moc"
