/*
 * Checks the form-geometry helpers against a throwaway ini file, with every key under the section
 * "FormSize". GetFormSizeAndPosition turns the Top, Left, Right and Bottom keys stored under a
 * window's object name into a rect, falling back to the given rect edge by edge.
 * SetFormSizeAndPosition applies a rect clamped to the primary screen's work area, or leaves the
 * window as it is. SaveFormSizeAndPosition writes the edges back. init deletes the ini before
 * every test and data row, and store seeds keys, so each case sees only its own values.
 */
#include "FormSize.h"
#include "IniFile.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

static const QString S = QStringLiteral("FormSize");
using Stored = QList<QPair<QString, int>>;

class TestFormSize : public QObject
{
    Q_OBJECT

private:
    // Removed with the test object; the ini path points inside it, so runs never read or write
    // real settings.
    QTemporaryDir m_dir;
    QString ini() const { return m_dir.filePath(QStringLiteral("iSettings.ini")); }
    static QRect workArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    // Prefixes each key with the form name read later: {"Top", 50} becomes frmDiscountsTop = 50.
    void store(const Stored &values)
    {
        IniFile f(ini());
        for (const auto &v : values)
            f.writeInteger(S, QStringLiteral("frmDiscounts") + v.first, v.second);
    }

private slots:
    void init() { QFile::remove(ini()); }

    void readNothingStored()
    {
        QWidget form;
        form.setObjectName(QStringLiteral("frmDiscounts"));
        // With nothing stored the result is the whole work area, not the rect passed in.
        QCOMPARE(GetFormSizeAndPosition(&form, QRect(5, 5, 100, 100), ini()), workArea());
    }

    void read_data()
    {
        QTest::addColumn<Stored>("stored");
        QTest::addColumn<QRect>("expected"); // from QRect(10, 20, 300, 200): right 310, bottom 220
        QTest::newRow("all four") << Stored{{"Top", 50}, {"Left", 60}, {"Right", 460}, {"Bottom", 350}}
                                  << QRect(60, 50, 400, 300);
        QTest::newRow("no left keeps the given left")
            << Stored{{"Top", 50}, {"Right", 460}, {"Bottom", 350}} << QRect(10, 50, 450, 300);
        // Right and Bottom default to 800 and 600: width 800 - 10 = 790, height 600 - 50 = 550.
        QTest::newRow("top alone: right 800 and bottom 600 by default")
            << Stored{{"Top", 50}} << QRect(10, 50, 790, 550);
        // A stored Width of 20 makes the given right 310 win: width 310 - 60 = 250, while the
        // height still comes from the stored edges, 350 - 50 = 300.
        QTest::newRow("narrow width keeps the given right")
            << Stored{{"Top", 50}, {"Left", 60}, {"Right", 460}, {"Bottom", 350}, {"Width", 20}}
            << QRect(60, 50, 250, 300);
        // Likewise the given bottom 220 wins here: height 220 - 50 = 170.
        QTest::newRow("low height keeps the given bottom")
            << Stored{{"Top", 50}, {"Left", 60}, {"Right", 460}, {"Bottom", 350}, {"Height", 5}}
            << QRect(60, 50, 400, 170);
    }

    void read()
    {
        QFETCH(Stored, stored);
        QFETCH(QRect, expected);
        store(stored);
        QWidget form;
        form.setObjectName(QStringLiteral("frmDiscounts"));
        QCOMPARE(GetFormSizeAndPosition(&form, QRect(10, 20, 300, 200), ini()), expected);
    }

    void apply_data()
    {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QRect>("expected"); // as pos() and size(); empty when nothing changes
        // Rows are built from the running machine's work area, since clamping depends on it.
        const QRect a = workArea();
        QTest::newRow("inside") << QRect(a.x() + 10, a.y() + 20, 300, 200) << QRect(a.x() + 10, a.y() + 20, 300, 200);
        QTest::newRow("clamped to the work area")
            << QRect(a.x() - 50, a.y() - 40, a.width() + 500, a.height() + 400) << a;
        // A right edge at 0 (x -300 plus width 300) counts as off the screen, so the form keeps
        // its geometry; the next row does the same for the bottom edge.
        QTest::newRow("right edge 0") << QRect(-300, 10, 300, 200) << QRect();
        QTest::newRow("bottom edge 0") << QRect(10, -200, 300, 200) << QRect();
        QTest::newRow("entirely off the screen") << QRect(a.right() + 100, 10, 300, 200) << QRect();
        QTest::newRow("inverted") << QRect(400, 300, -100, -100) << QRect();
    }

    void apply()
    {
        QFETCH(QRect, rect);
        QFETCH(QRect, expected);
        QWidget form;
        // A geometry no row expects, so an unchanged form can be told apart from a moved one.
        const QRect before(7, 9, 123, 45);
        form.move(before.topLeft());
        form.resize(before.size());
        SetFormSizeAndPosition(&form, rect);
        const QRect now(form.pos(), form.size());
        QCOMPARE(now, expected.isNull() ? before : expected);
    }

    void saveAndReadBack()
    {
        QWidget form;
        form.setObjectName(QStringLiteral("frmDiscounts"));
        form.move(30, 40);
        form.resize(500, 350);
        // Right and Bottom are stored as left plus width and top plus height: 30 + 500 = 530, 40 +
        // 350 = 390.
        SaveFormSizeAndPosition(&form, ini());
        const IniFile f(ini());
        QCOMPARE(f.readInteger(S, QStringLiteral("frmDiscountsTop"), -1), 40);
        QCOMPARE(f.readInteger(S, QStringLiteral("frmDiscountsLeft"), -1), 30);
        QCOMPARE(f.readInteger(S, QStringLiteral("frmDiscountsRight"), -1), 530);
        QCOMPARE(f.readInteger(S, QStringLiteral("frmDiscountsBottom"), -1), 390);
        QVERIFY(!f.valueExists(S, QStringLiteral("frmDiscountsWidth")));

        QWidget again;
        again.setObjectName(QStringLiteral("frmDiscounts"));
        const QRect r = GetFormSizeAndPosition(&again, QRect(), ini());
        SetFormSizeAndPosition(&again, r);
        QCOMPARE(QRect(again.pos(), again.size()), QRect(30, 40, 500, 350));
    }

    // With no object name the key prefix is the class name, QWidget.
    void unnamedWindowUsesItsClass()
    {
        QWidget form;
        form.move(1, 2);
        SaveFormSizeAndPosition(&form, ini());
        QCOMPARE(IniFile(ini()).readInteger(S, QStringLiteral("QWidgetTop"), -1), 2);
    }
};

QTEST_MAIN(TestFormSize)
#include "tst_formsize.moc"
