/*
 * Tests ExportPlanToJpegPdf against a test database holding the BOQ fixture project. A plan data
 * module is set on that project, and the folders point reports at the source tree's templates and
 * exports at a fresh folder. init empties the exports folder and resets the project and ground
 * floor plan before every test, so file checks see only the current test's output. Each call gets
 * a render callback that returns the plan picture, and it returns the written paths, which are
 * empty when nothing was written. pictureCleared checks that IMGEXPORT is null after a success, a
 * failure and a declined overwrite.
 */
#include "Db.h"
#include "PlanExport.h"
#include "ReportFixture.h"
#include "ScriptedPrompts.h"
#include "TdmPlan.h"
#include "TestDatabase.h"
#include "TestEnv.h"

#include <QtTest>

// The plan exported as JPEG or PDF through the "JpgPdf" template: the file beside the other
// exports named after the project and the plan, the picture on the page, and IMGEXPORT cleared after every
// export, a failed one too.
class TestPlanExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void exportWritesTheFile_data();
    void exportWritesTheFile();
    void failuresClearThePicture_data();
    void failuresClearThePicture();
    void noProjectOpen();
    void plansDoNotOverwriteEachOther_data();
    void plansDoNotOverwriteEachOther();

private:
    bool pictureCleared() const;

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TdmPlan> m_plan;
    // A case that needs another report folder copies this value, so the shared folders stay
    // unchanged for the tests that follow.
    TFolders m_folders;
};

void TestPlanExport::initTestCase()
{
    m_env = std::make_unique<TestEnv>();
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->connect(), qPrintable(m_db->errorString()));
    ReportFixture::createBoqProject();
    m_plan = std::make_unique<TdmPlan>();
    m_plan->SelectHeader(ReportFixture::kProject);
    // Templates are read from the source tree's resources folder.
    m_folders.ReportDir = qEnvironmentVariable("QVX_SOURCE_DIR") + QStringLiteral("/resources/Reports");
    m_folders.ExportDir = m_env->path(QStringLiteral("Exports"));
}

void TestPlanExport::init()
{
    // Removing and recreating the folder gives every test an empty exports folder, and
    // failuresClearThePicture relies on that to show that nothing was written.
    QDir(m_folders.ExportDir).removeRecursively();
    QDir().mkpath(m_folders.ExportDir);
    // Restored before every test because noProjectOpen clears the project and
    // plansDoNotOverwriteEachOther switches plans.
    m_plan->FProject = ReportFixture::kProject;
    m_plan->FPlanID = ReportFixture::kPlanGround;
}

void TestPlanExport::cleanupTestCase()
{
    m_plan.reset();
    m_db.reset();
}

bool TestPlanExport::pictureCleared() const
{
    // A count of zero rows with a non-null IMGEXPORT means no plan still holds a stored export
    // picture.
    return Db::scalar(QStringLiteral("Select Count(*) From Plans Where IMGEXPORT Is Not Null")).toInt() == 0;
}

void TestPlanExport::exportWritesTheFile_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QSize>("plan");
    QTest::addColumn<QString>("file");
    // Every row expects the name made of the project, the plan and the format's extension; the
    // portrait row checks that the page follows the plan's orientation.
    QTest::newRow("pdf") << int(ExportFormat::Pdf) << QSize(1500, 1000) << "BOQ Test - Ground Floor.pdf";
    QTest::newRow("jpeg") << int(ExportFormat::Jpeg) << QSize(1500, 1000) << "BOQ Test - Ground Floor.jpg";
    QTest::newRow("jpeg, portrait plan") << int(ExportFormat::Jpeg) << QSize(1000, 1500)
                                         << "BOQ Test - Ground Floor.jpg";
}

// The page shows the plan: the JPEG in the plan's orientation with the plan's red outline on
// it as large as in the plan itself.
void TestPlanExport::exportWritesTheFile()
{
    QFETCH(int, format);
    QFETCH(QSize, plan);
    QFETCH(QString, file);

    ScriptedPrompts prompts;
    int rendered = 0;
    // The callback counts its calls so the test can show that the plan is drawn exactly once per
    // export.
    const QStringList written = ExportPlanToJpegPdf(
        *m_plan, m_folders, ExportFormat(format),
        [&] {
            ++rendered;
            return ReportFixture::planPicture(plan.width(), plan.height());
        },
        nullptr, false);
    QCOMPARE(prompts.messages(), QStringList());
    QCOMPARE(rendered, 1);
    const QString path = m_folders.ExportDir + QLatin1Char('/') + file;
    QCOMPARE(written, QStringList{path});
    QVERIFY(pictureCleared());

    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    if (ExportFormat(format) == ExportFormat::Pdf) {
        // A PDF is checked only for its header; the page contents are checked for JPEG alone.
        QVERIFY(f.read(5) == "%PDF-");
        return;
    }
    const QImage page(path);
    QVERIFY(!page.isNull());
    // Without a resolution of its own the plan goes at 150 dpi, pixel for pixel, on a page of
    // its own orientation with the margins (8 mm about) and the title (6 mm) around it.
    const bool portrait = plan.height() > plan.width();
    QCOMPARE(page.height() > page.width(), portrait);
    // Worked for the 1500 by 1000 row: 16 mm at 150 dpi is 16/25.4*150, about 94.5 px, so the page
    // must be 1594 or 1595 wide. The 22 mm in height is about 129.9 px, so the page height is
    // about 1130.
    QVERIFY(qAbs(page.width() - (plan.width() + 16 / 25.4 * 150)) <= 1);
    QVERIFY(qAbs(page.height() - (plan.height() + 22 / 25.4 * 150)) <= 1);
    // Bounding box of strongly red pixels, used to measure the outline both on the exported page
    // and on a freshly drawn plan picture; the loose colour thresholds leave room for JPEG colour
    // shifts.
    const auto redBox = [](const QImage &img) {
        QRect box;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                if (c.red() > 180 && c.green() < 90 && c.blue() < 90)
                    box |= QRect(x, y, 1, 1);
            }
        return box;
    };
    const QRect drawn = redBox(page);
    // The reference is drawn at the same size, so boxes that match within 2 px show the plan was
    // placed without scaling.
    const QRect own = redBox(ReportFixture::planPicture(plan.width(), plan.height()));
    QVERIFY2(qAbs(drawn.width() - own.width()) <= 2 && qAbs(drawn.height() - own.height()) <= 2,
             qPrintable(QStringLiteral("%1 x %2 for %3 x %4")
                            .arg(drawn.width())
                            .arg(drawn.height())
                            .arg(own.width())
                            .arg(own.height())));
}

void TestPlanExport::failuresClearThePicture_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("message");
    // Every error message starts with this head, using \r as line breaks; rows give only the start
    // of the rest because the check compares by prefix.
    const QString head = QStringLiteral("Error Exporting Plan.\rExporting as BMP may be more successful.\r");
    QTest::newRow("template missing") << "template" << head + "Report template";
    QTest::newRow("rendering fails") << "render" << head + "The plan could not be drawn";
    QTest::newRow("no picture") << "empty" << head + "There is no plan picture to export.";
    // The template reads a field that does not exist, and the message begins with the name of the
    // dataset.
    QTest::newRow("template reads a field the plan has not") << "broken" << head + "The dataset \"frxDBDataset1\"";
}

// Whatever fails, the error box says so and the stored picture is cleared.
void TestPlanExport::failuresClearThePicture()
{
    QFETCH(QString, failure);
    QFETCH(QString, message);

    // An empty temporary folder holds no JpgPdf.qrt, so the template is missing; the broken case
    // writes one whose picture reads a field called NOPE.
    QTemporaryDir reports;
    TFolders folders = m_folders;
    if (failure == QLatin1String("template"))
        folders.ReportDir = reports.path();
    if (failure == QLatin1String("broken")) {
        folders.ReportDir = reports.path();
        QFile t(reports.filePath(QStringLiteral("JpgPdf.qrt")));
        QVERIFY(t.open(QIODevice::WriteOnly));
        t.write(
            "<report><band type=\"ReportTitle\" name=\"b\"><picture field='frxDBDataset1.\"NOPE\"'/></band></report>");
    }
    ScriptedPrompts prompts;
    const QStringList written = ExportPlanToJpegPdf(
        *m_plan, folders, ExportFormat::Pdf,
        [&] {
            // The render case throws AppError from inside the callback, and the empty case returns
            // a null image.
            if (failure == QLatin1String("render"))
                throw AppError(QStringLiteral("The plan could not be drawn"));
            return failure == QLatin1String("empty") ? QImage() : ReportFixture::planPicture(200, 100);
        },
        nullptr, false);
    QVERIFY(written.isEmpty());
    QCOMPARE(prompts.shown.size(), 1);
    QCOMPARE(prompts.shown.first().kind, Prompts::Kind::Error);
    QVERIFY2(prompts.messages().first().startsWith(message), qPrintable(prompts.messages().first()));
    QVERIFY(pictureCleared());
    // Looks in the real exports folder, because no failure may leave a file behind.
    QVERIFY(QDir(m_folders.ExportDir).entryList(QDir::Files).isEmpty());
    // Every failure path must also leave no database transaction open.
    QVERIFY(!Db::inTransaction());
}

void TestPlanExport::noProjectOpen()
{
    ScriptedPrompts prompts;
    // An empty project name must stop the export before anything is drawn, so the call count stays
    // 0.
    m_plan->FProject.clear();
    int rendered = 0;
    ExportPlanToJpegPdf(
        *m_plan, m_folders, ExportFormat::Jpeg, [&] { return ++rendered, QImage(); }, nullptr, false);
    QCOMPARE(prompts.messages(), QStringList{"[Open] or start a [New] project first"});
    QCOMPARE(rendered, 0);
}

void TestPlanExport::plansDoNotOverwriteEachOther_data()
{
    QTest::addColumn<bool>("replace");
    QTest::newRow("No keeps the file") << false;
    QTest::newRow("Yes replaces it") << true;
}

// Two plans of one project go to two files; exporting a plan again asks before its file is
// replaced, and No leaves it as it was.
void TestPlanExport::plansDoNotOverwriteEachOther()
{
    QFETCH(bool, replace);
    // The prompts scripted at the time of the call answer it.
    const auto exportPlan = [&](int planId) {
        m_plan->FPlanID = planId;
        return ExportPlanToJpegPdf(
            *m_plan, m_folders, ExportFormat::Jpeg, [] { return ReportFixture::planPicture(300, 200); }, nullptr,
            false);
    };
    const QString ground = m_folders.ExportDir + QStringLiteral("/BOQ Test - Ground Floor.jpg");
    const QString first = m_folders.ExportDir + QStringLiteral("/BOQ Test - First Floor.jpg");
    {
        ScriptedPrompts prompts;
        QCOMPARE(exportPlan(ReportFixture::kPlanGround), QStringList{ground});
        QCOMPARE(exportPlan(ReportFixture::kPlanFirst), QStringList{first});
        QCOMPARE(prompts.messages(), QStringList());
    }
    // Replaces the ground floor file with 4 bytes so that a replacement can be detected by its
    // size.
    QFile mark(ground);
    QVERIFY(mark.open(QIODevice::WriteOnly));
    mark.write("kept");
    mark.close();

    ScriptedPrompts prompts;
    // The scripted answer replies to the overwrite question.
    prompts.answer(replace ? Prompts::Answer::Yes : Prompts::Answer::No);
    QCOMPARE(exportPlan(ReportFixture::kPlanGround), replace ? QStringList{ground} : QStringList());
    QCOMPARE(prompts.messages(), QStringList{QDir::toNativeSeparators(ground) +
                                             QStringLiteral(" already exists.\rDo you want to replace it?")});
    QCOMPARE(prompts.shown.first().buttons, Prompts::Buttons::YesNo);
    // A size of 4 means the marker survived, which must hold exactly when the answer was No.
    QCOMPARE(QFileInfo(ground).size() == 4, !replace);
    // The picture is cleared even when No abandons the export.
    QVERIFY(pictureCleared());
}

QTEST_MAIN(TestPlanExport)
#include "tst_planexport.moc"
