/*
 * Tests the PDF extractor's settings file and how the pages it extracts are found.
 * readLastExtractedFile takes the base path from an XML settings file. PdfExtractorSettings writes
 * and reads the whole settings file. extractedPageFiles lists the numbered JPEG pages for a base.
 * Every test writes under one TestEnv, which initTestCase creates before any test runs.
 */
#include "PdfExtractorSettings.h"
#include "TestEnv.h"

#include <QtTest>

class TestPdfExtractorSettings : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> m_env;

    static void write(const QString &path, const QByteArray &text)
    {
        // The parent folders are created first so that cases can write under subfolders such as
        // "case/" that do not exist yet.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        // Truncate matters because every lastExtractedFile row reuses one path, so a shorter case
        // must not keep the tail of the previous one.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

private slots:
    // One environment is shared by all tests, so each test works under its own path names.
    void initTestCase() { m_env = std::make_unique<TestEnv>(); }

    // The importer reads lastExtractedFile under the root, whatever the root is called.
    void lastExtractedFile_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("base");
        QTest::newRow("plain") << QByteArray("<?xml version=\"1.0\"?><settings><lastExtractedFile>/d/Plan A"
                                             "</lastExtractedFile></settings>")
                               << "/d/Plan A";
        // The expected "/d/b" shows that the value is trimmed and that only a direct child of the
        // root counts, even though the nested "/wrong" comes first.
        QTest::newRow("other elements first, spaces around")
            << QByteArray("<root><resolution>300</resolution><other><lastExtractedFile>/wrong</lastExtractedFile>"
                          "</other>\n  <lastExtractedFile>\n   /d/b   \n</lastExtractedFile></root>")
            << "/d/b";
        QTest::newRow("escaped characters")
            << QByteArray("<r><lastExtractedFile>/d/A &amp; B</lastExtractedFile></r>") << "/d/A & B";
        QTest::newRow("only nested deeper")
            << QByteArray("<r><x><lastExtractedFile>/d/b</lastExtractedFile></x></r>") << "";
        QTest::newRow("empty element") << QByteArray("<r><lastExtractedFile/></r>") << "";
        QTest::newRow("not XML") << QByteArray("lastExtractedFile=/d/b") << "";
        QTest::newRow("empty file") << QByteArray() << "";
    }
    void lastExtractedFile()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, base);
        const QString path = m_env->path("case/setting.xml");
        write(path, xml);
        QCOMPARE(readLastExtractedFile(path), base);
    }

    void roundTrip()
    {
        const QString path = PdfExtractorSettings::defaultPath();
        QCOMPARE(path, m_env->configHome() + "/PdfExtractor/setting.xml");
        // The default path has no file yet in the fresh environment, so reading it gives an empty
        // string.
        QCOMPARE(readLastExtractedFile(path), QString());
        PdfExtractorSettings s;
        // Characters that XML must escape check that write and read handle them as a matched pair.
        s.lastExtractedFile = m_env->path("Site <plans> & \"levels\"");
        s.resolution = 300;
        s.lastFolder = m_env->root();
        QVERIFY(s.write(path));
        const PdfExtractorSettings back = PdfExtractorSettings::read(path);
        QCOMPARE(back.lastExtractedFile, s.lastExtractedFile);
        QCOMPARE(back.resolution, 300);
        QCOMPARE(back.lastFolder, s.lastFolder);
        // A missing file gives the default resolution of 200.
        QCOMPARE(PdfExtractorSettings::read(m_env->path("missing.xml")).resolution, 200);
    }

    // ImportImages takes <base>_1.jpg, <base>_2.jpg ... and stops at the first missing page.
    void pageSequence_data()
    {
        QTest::addColumn<QList<int>>("present");
        QTest::addColumn<QList<int>>("imported");
        QTest::newRow("1, 2 and 4") << QList<int>{1, 2, 4} << QList<int>{1, 2};
        QTest::newRow("1 to 12") << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}
                                 << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        QTest::newRow("no page 1") << QList<int>{2, 3} << QList<int>{};
        QTest::newRow("none") << QList<int>{} << QList<int>{};
    }
    void pageSequence()
    {
        QFETCH(QList<int>, present);
        QFETCH(QList<int>, imported);
        // The data tag gives each row its own folder, so one row's pages cannot be counted in
        // another.
        const QString dir = m_env->path(QString("pages %1").arg(QTest::currentDataTag()));
        QDir().mkpath(dir);
        const QString base = dir + "/Drawing set";
        for (int n : present)
            write(extractedPageFile(base, n), "x");
        // A folder named like a page is not a page.
        if (!present.contains(3))
            QDir().mkpath(extractedPageFile(base, 3));
        QStringList expected;
        // Each expected name is base + "_n.jpg". For example, n = 2 gives ".../Drawing set_2.jpg".
        for (int n : imported)
            expected << base + QString("_%1.jpg").arg(n);
        QCOMPARE(extractedPageFiles(base), expected);
    }

    void emptyBaseImportsNothing() { QCOMPARE(extractedPageFiles(QString()), QStringList()); }
};

QTEST_MAIN(TestPdfExtractorSettings)
#include "tst_pdfextractorsettings.moc"
