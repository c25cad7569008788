/*
 * Runs the built extractor program as a separate process on PDFs drawn here. It checks the exit
 * codes, the messages, the page files with their size, density and content, and the base name the
 * program records in a settings file. initTestCase draws the shared three-page document once. Most
 * tests then read back the record in the default settings file, where each run's record replaces
 * the one before it.
 */
#include "ImageResolution.h"
#include "PdfExtractorSettings.h"
#include "TestEnv.h"

#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QtTest>

// Runs the extractor program as the import does, on PDFs drawn here.
class TestPdfExtractor : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> m_env;
    QString m_program;
    QString m_pdf; // three pages: 5 x 7 in, 7 x 5 in, 3 x 2 in

    // Outcome of one run: the exit code, plus standard output and standard error as text.
    struct Run {
        // Stays -1 when the program crashed or did not finish within the time limit.
        int code = -1;
        QString out;
        QString err;
    };

    Run run(const QStringList &args)
    {
        QProcess p;
        p.start(m_program, args);
        Run r;
        // Waits up to two minutes; on timeout the process is killed and reaped before returning,
        // so no child outlives the test.
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
            r.err = QStringLiteral("did not finish");
            return r;
        }
        // An abnormal exit such as a crash is reported as -1 instead of its exit code.
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
        r.err = QString::fromLocal8Bit(p.readAllStandardError());
        return r;
    }

    // Each page has its top-left quarter black, so orientation and placement can be checked.
    static bool makePdf(const QString &path, const QList<QSizeF> &inches)
    {
        QPdfWriter pdf(path);
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setResolution(300);
        QPainter p;
        for (int i = 0; i < inches.size(); ++i) {
            // Page sizes are given in points, 72 per inch, while the painter draws at the writer's
            // 300 units per inch.
            const QPageSize size(QSizeF(inches[i].width() * 72, inches[i].height() * 72), QPageSize::Point, QString(),
                                 QPageSize::ExactMatch);
            pdf.setPageSize(size);
            // The first page takes its size when the painter begins; each later page gets its size
            // from setPageSize just before newPage.
            if (i == 0) {
                if (!p.begin(&pdf))
                    return false;
            } else {
                pdf.newPage();
            }
            // Page rectangle in painter units; for example, 5 x 7 in gives 1500 x 2100.
            const QRectF page(0, 0, inches[i].width() * 300, inches[i].height() * 300);
            p.fillRect(QRectF(0, 0, page.width() / 2, page.height() / 2), Qt::black);
            p.setPen(QPen(Qt::black, 3));
            // The diagonal misses the two white sample points that extractsPages reads.
            p.drawLine(page.topLeft(), page.bottomRight());
        }
        return p.end();
    }

    // Replaces the file's contents; used to leave stale pages and a fake PDF in place.
    static void writeBytes(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

private slots:
    void initTestCase()
    {
        m_env = std::make_unique<TestEnv>();
        // The program is looked up in the folder named by QVX_PROG_DIR, and every test needs it to
        // be executable.
        m_program = qEnvironmentVariable("QVX_PROG_DIR") + "/PDFExtractor";
        QVERIFY2(QFileInfo(m_program).isExecutable(), qPrintable(m_program));
        m_pdf = m_env->path("Site plans.pdf");
        QVERIFY(makePdf(m_pdf, {QSizeF(5, 7), QSizeF(7, 5), QSizeF(3, 2)}));
    }

    // Every page at the chosen resolution, with that density, named <base>_n.jpg, and the base
    // recorded where the importer reads it.
    void extractsPages_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::newRow("150 dpi") << 150;
        QTest::newRow("200 dpi") << 200;
        QTest::newRow("300 dpi") << 300;
    }
    void extractsPages()
    {
        QFETCH(int, dpi);
        const QString base = m_env->path(QString("out %1/Site plans").arg(dpi));
        // A page left over from a longer document must not join this one.
        QDir().mkpath(QFileInfo(base).absolutePath());
        writeBytes(base + "_4.jpg", "stale");
        writeBytes(base + "_5.jpg", "stale");

        const Run r = run({"--pdf", m_pdf, "--dpi", QString::number(dpi), "--out", base});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // Progress is reported on standard output page by page.
        QVERIFY(r.out.contains("Page 3 of 3"));

        const QStringList pages = extractedPageFiles(base);
        QCOMPARE(pages.size(), 3);
        const QList<QSizeF> inches = {QSizeF(5, 7), QSizeF(7, 5), QSizeF(3, 2)};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(pages[i], base + QString("_%1.jpg").arg(i + 1));
            QCOMPARE(GetJpegDpi(pages[i]), dpi);
            QImage img(pages[i], "JPEG");
            // Pixel size is inches times dpi; for example, 5 x 7 in at 150 dpi gives 750 x 1050.
            QCOMPARE(img.size(), QSize(qRound(inches[i].width() * dpi), qRound(inches[i].height() * dpi)));
            // Black top-left quarter, white paper elsewhere.
            QVERIFY(qGray(img.pixel(img.width() / 5, img.height() / 5)) < 40);
            // The thresholds leave room for JPEG noise.
            QVERIFY(qGray(img.pixel(img.width() * 4 / 5, img.height() / 5)) > 215);
            QVERIFY(qGray(img.pixel(img.width() / 5, img.height() * 4 / 5)) > 215);
        }
        QVERIFY(!QFile::exists(base + "_4.jpg"));
        QVERIFY(!QFile::exists(base + "_5.jpg"));
        // The base is recorded without the _n.jpg suffix, together with the resolution used.
        QCOMPARE(readLastExtractedFile(PdfExtractorSettings::defaultPath()), base);
        QCOMPARE(PdfExtractorSettings::read(PdfExtractorSettings::defaultPath()).resolution, dpi);
    }

    // Without --out the pages go to the extractor's own work folder, named after the PDF; an
    // earlier extraction's pages there are cleared.
    void defaultPlace()
    {
        const QString other = m_env->path("Other.pdf");
        QVERIFY(makePdf(other, {QSizeF(2, 2)}));
        // Without --dpi the resolution is 200, as the density checked below shows.
        QCOMPARE(run({"--pdf", other}).code, 0);
        const QString otherBase = readLastExtractedFile(PdfExtractorSettings::defaultPath());
        QCOMPARE(QFileInfo(otherBase).fileName(), QStringLiteral("Other"));
        QCOMPARE(extractedPageFiles(otherBase).size(), 1);
        QCOMPARE(GetJpegDpi(otherBase + "_1.jpg"), 200);

        const Run r = run({"--pdf", m_pdf});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QString base = readLastExtractedFile(PdfExtractorSettings::defaultPath());
        QCOMPARE(QFileInfo(base).fileName(), QStringLiteral("Site plans"));
        // Both bases lie in one work folder, and the second run empties the first one's pages
        // there.
        QCOMPARE(QFileInfo(base).absolutePath(), QFileInfo(otherBase).absolutePath());
        QVERIFY(base.startsWith(m_env->root()));
        QCOMPARE(extractedPageFiles(base).size(), 3);
        // A 5 x 7 in page at the default 200 dpi.
        QCOMPARE(QImage(base + "_1.jpg").size(), QSize(1000, 1400));
        QVERIFY(extractedPageFiles(otherBase).isEmpty());
    }

    // A run that fails leaves nothing for the importer to take, even after an earlier success.
    void failuresRecordNoBase_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        // A missing or unreadable file exits with 2; a resolution outside 150, 200 and 300 exits
        // with 3.
        QTest::newRow("missing file") << QStringList{"--pdf", "/no/such/file.pdf"} << 2 << "File not found";
        QTest::newRow("not a PDF") << QStringList{"--pdf", "NOTPDF"} << 2 << "Unable to open";
        QTest::newRow("resolution not offered")
            << QStringList{"--pdf", "PDF", "--dpi", "250"} << 3 << "150, 200 or 300";
    }
    void failuresRecordNoBase()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        const QString junk = m_env->path("junk.pdf");
        // Starts with a PDF header but has no valid body, so the file exists yet cannot be opened.
        writeBytes(junk, "%PDF-1.4 this is not really a PDF");
        args.replaceInStrings("NOTPDF", junk);
        // Anchored so that only an argument that is exactly PDF is replaced by the drawn document.
        args.replaceInStrings(QRegularExpression("^PDF$"), m_pdf);

        // A successful run first records a base, so the check below shows that the failure cleared
        // it.
        QCOMPARE(run({"--pdf", m_pdf, "--out", m_env->path("ok/base")}).code, 0);
        QCOMPARE(readLastExtractedFile(PdfExtractorSettings::defaultPath()), m_env->path("ok/base"));

        const Run r = run(args);
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(readLastExtractedFile(PdfExtractorSettings::defaultPath()), QString());
    }

    void settingsOption()
    {
        const QString settings = m_env->path("elsewhere/setting.xml");
        const QString base = m_env->path("opt/p");
        QCOMPARE(run({"--pdf", m_pdf, "--out", base, "--settings", settings}).code, 0);
        // With --settings the base is recorded in the given file instead of the default one.
        QCOMPARE(readLastExtractedFile(settings), base);
    }
};

QTEST_MAIN(TestPdfExtractor)
#include "tst_pdfextractor.moc"
