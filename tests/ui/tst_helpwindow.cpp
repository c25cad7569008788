/*
 * Builds a help folder in a temporary directory and checks how HelpWindow finds pages in it by
 * topic number or keyword. initTestCase writes three pages into help/ and one file beside that
 * folder, which no lookup may return. The static lookups return an empty string when no page fits.
 * The window then shows a not-installed message instead of a page.
 */
#include "HelpWindow.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

class tst_HelpWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void pages_data();
    void pages();
    void showsPageOrSaysItIsMissing();

private:
    void write(const QString &name, const QString &text);
    // With no name this gives the folder itself with a trailing slash, the form the lookups and
    // the window receive.
    QString help(const QString &name = QString()) const { return m_dir.filePath(QStringLiteral("help/") + name); }
    QTemporaryDir m_dir;
};

void tst_HelpWindow::write(const QString &name, const QString &text)
{
    QFile f(m_dir.filePath(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

void tst_HelpWindow::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The folder has to exist before write can create files in it.
    QDir(m_dir.path()).mkpath(QStringLiteral("help"));
    write(QStringLiteral("help/809.html"), QStringLiteral("<h1>Main window</h1>"));
    write(QStringLiteral("help/assembly.html"), QStringLiteral("<h1>Assemblies</h1>"));
    write(QStringLiteral("help/index.html"), QStringLiteral("<h1>Contents</h1>"));
    // Beside the help folder, not in it.
    write(QStringLiteral("secret.html"), QStringLiteral("secret"));
}

void tst_HelpWindow::pages_data()
{
    QTest::addColumn<QString>("keyword"); // empty: topic 809 / 810
    QTest::addColumn<int>("topic");
    QTest::addColumn<QString>("file"); // empty: not installed
    QTest::newRow("topic") << QString() << 809 << "809.html";
    QTest::newRow("missing topic") << QString() << 810 << QString();
    // "Assembly" finds assembly.html, so keyword matching ignores case.
    QTest::newRow("keyword any case") << "Assembly" << 0 << "assembly.html";
    QTest::newRow("missing keyword") << "open" << 0 << QString();
    // A keyword never reaches outside the help folder.
    QTest::newRow("path in keyword") << "../secret" << 0 << QString();
    // Dots alone must not resolve to the folder or to its parent.
    QTest::newRow("only dots") << "..." << 0 << QString();
}

void tst_HelpWindow::pages()
{
    QFETCH(QString, keyword);
    QFETCH(int, topic);
    QFETCH(QString, file);
    const QString found =
        keyword.isEmpty() ? HelpWindow::topicPage(help(), topic) : HelpWindow::keywordPage(help(), keyword);
    if (file.isEmpty())
        QVERIFY2(found.isEmpty(), qPrintable(found));
    else
        QCOMPARE(QFileInfo(found).canonicalFilePath(), QFileInfo(help(file)).canonicalFilePath());
}

void tst_HelpWindow::showsPageOrSaysItIsMissing()
{
    HelpWindow w(help());
    w.showTopic(809);
    QVERIFY(w.isVisible());
    // The page shown is the file in the help folder itself.
    QCOMPARE(w.currentPage().toLocalFile(), help(QStringLiteral("809.html")));
    auto *browser = w.findChild<QTextBrowser *>();
    QVERIFY(browser->toPlainText().contains(QStringLiteral("Main window")));

    w.showTopic(4711);
    // 4711 has no page, so the browser must show the message instead of keeping the previous page.
    QVERIFY(browser->toPlainText().contains(QStringLiteral("topic 4711 is not installed")));

    w.showKeyword(QStringLiteral("assembly"));
    QVERIFY(browser->toPlainText().contains(QStringLiteral("Assemblies")));
    w.showContents();
    QVERIFY(browser->toPlainText().contains(QStringLiteral("Contents")));
}

QTEST_MAIN(tst_HelpWindow)
#include "tst_helpwindow.moc"
