/*
 * Tests for the resize-and-crop dialog TfrmResizeImg, driven through its public widgets and
 * accessors: loading pictures by extension, the empty starting state, the delayed auto-load and
 * the Load button, width-driven resizing, resize failure, mouse selection and cropping, and
 * cancelling or reloading. Each test builds its own dialog together with a ScriptedPrompts, which
 * records every message and file dialog the dialog would show and answers file requests from a
 * script. initTestCase writes the shared PNG first, and most tests load it, so the expected sizes
 * and labels all come from its 37 × 23 size.
 */
#include "ImageFixtures.h"
#include "PlanImage.h"
#include "ResizeBitmap.h"
#include "ScriptedPrompts.h"
#include "TfrmResizeImg.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace fixtures;

class TestResizeImg : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Written once by initTestCase; the tests below hard-code numbers derived from this size, such
    // as "37", "23" and the crop corners.
    QString m_png; // 37 x 23 pattern

    // Mouse events are sent to this child of the "sbImage" scroll area, and the corners read back
    // equal the points sent, so these tests treat canvas coordinates as image pixels.
    QWidget *canvas(TfrmResizeImg &dlg) { return dlg.findChild<QScrollArea *>("sbImage")->widget(); }

private slots:
    void initTestCase()
    {
        m_png = m_dir.filePath("plan.png");
        // A failed QVERIFY in initTestCase stops the whole run, since every later test needs this
        // file.
        QVERIFY(pattern().save(m_png, "PNG"));
    }

    // The type comes from the extension, whatever its case.
    void loadsByExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");

        // The bytes are encoded in memory and written under each row's own name, so content and
        // extension can disagree: "drawing.tif" holds valid PNG bytes and must still be refused,
        // which shows the extension decides.
        QByteArray jpeg, png, bmp;
        {
            QBuffer b(&jpeg);
            b.open(QIODevice::WriteOnly);
            pattern().save(&b, "JPEG");
        }
        {
            QBuffer b(&png);
            b.open(QIODevice::WriteOnly);
            pattern().save(&b, "PNG");
        }
        bmp = bmpOf(pattern());
        QTest::newRow("JPEG in capitals") << "Plan.JPEG" << jpeg << "";
        QTest::newRow("gif in small letters") << "plan.gif" << gifOf() << "";
        QTest::newRow("Jpg") << "plan.Jpg" << jpeg << "";
        QTest::newRow("png") << "plan.png" << png << "";
        QTest::newRow("BMP") << "PLAN.BMP" << bmp << "";
        // The metafile rows hold filler bytes; the expected refusal text names the extension's
        // type, not a decoding fault.
        QTest::newRow("wmf refused") << "drawing.wmf" << QByteArray(64, '\1')
                                     << "Windows metafiles (WMF, EMF) cannot be loaded on this system. Save the "
                                        "drawing as PNG, JPEG, BMP or GIF and load that file instead.";
        QTest::newRow("EMF refused") << "drawing.EMF" << QByteArray(64, '\1')
                                     << "Windows metafiles (WMF, EMF) cannot be loaded on this system. Save the "
                                        "drawing as PNG, JPEG, BMP or GIF and load that file instead.";
        QTest::newRow("unknown extension") << "drawing.tif" << png << "Unknown picture file extension (.tif)";
        // For undecodable content the message only has to contain the file's name.
        QTest::newRow("broken png") << "broken.png" << QByteArray("not a png") << "broken.png";
    }
    void loadsByExtension()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        const QString path = m_dir.filePath(name);
        QVERIFY(writeFile(path, bytes));

        ScriptedPrompts prompts;
        TfrmResizeImg dlg;
        dlg.loadFile(path);
        // An empty error column means the load must succeed without any prompt.
        if (error.isEmpty()) {
            QCOMPARE(prompts.messages(), QStringList());
            QCOMPARE(dlg.source().size(), QSize(37, 23));
            QCOMPARE(dlg.source().format(), QImage::Format_RGB32);
            QCOMPARE(dlg.edSetWidth->text(), QStringLiteral("37"));
            QCOMPARE(dlg.edHeight->text(), QStringLiteral("23"));
            QCOMPARE(dlg.lblSize->text(), QStringLiteral("0.003 Mb"));
            QCOMPARE(canvas(dlg)->size(), QSize(37, 23));
        } else {
            QCOMPARE(prompts.messages().size(), 1);
            QVERIFY2(prompts.messages().first().contains(error), qPrintable(prompts.messages().first()));
            // Failures must be shown as errors, not as plain information.
            QCOMPARE(prompts.shown.first().kind, Prompts::Kind::Error);
            QVERIFY(dlg.source().isNull());
            // After a failed load the width box keeps its starting "0".
            QCOMPARE(dlg.edSetWidth->text(), QStringLiteral("0"));
        }
    }

    void initialState()
    {
        TfrmResizeImg dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Resize Image"));
        QVERIFY(dlg.windowState() & Qt::WindowMaximized);
        QCOMPARE(dlg.edSetWidth->text(), QStringLiteral("0"));
        QCOMPARE(dlg.edHeight->text(), QStringLiteral("0"));
        QVERIFY(dlg.edHeight->isReadOnly());
        QCOMPARE(dlg.lblSize->text(), QStringLiteral("Mb"));
        QVERIFY(dlg.btnSaveChanges->isHidden());
        QCOMPARE(dlg.btnSelect->toolTip(), QStringLiteral("Select rectangle to crop"));
        QCOMPARE(dlg.btnCrop->toolTip(), QStringLiteral("Crop selected area"));
        QSignalSpy help(&dlg, &TfrmResizeImg::helpRequested);
        dlg.btnHelp->click();
        QCOMPARE(help.size(), 1);
        // The help signal carries the context number 815.
        QCOMPARE(help.first().first().toInt(), 815);
        // Resize with nothing loaded does nothing.
        ScriptedPrompts prompts;
        // Called directly rather than through btnResize, to check that an empty source gives no
        // result and no prompt.
        dlg.Resize();
        QVERIFY(dlg.resultImage().isNull());
        QCOMPARE(prompts.shown.size(), 0);
    }

    // The auto-load file is loaded shortly after the window shows; Load asks for another file.
    void autoLoadAndLoadButton()
    {
        ScriptedPrompts prompts;
        TfrmResizeImg dlg;
        // Set before show() because the file is read only after the window appears; QTRY_COMPARE
        // polls for up to five seconds.
        dlg.FAutoLoadFile = m_png;
        dlg.FCreator = "Import";
        dlg.show();
        QTRY_COMPARE_WITH_TIMEOUT(dlg.source().size(), QSize(37, 23), 5000);

        const QString gif = m_dir.filePath("other.gif");
        QVERIFY(writeFile(gif, gifOf(20, 10)));
        // Scripts the answer to the next open-file request; std::nullopt below stands for the user
        // cancelling.
        prompts.file(gif);
        dlg.btnLoad->click();
        QCOMPARE(prompts.shown.size(), 1);
        QCOMPARE(prompts.shown.first().what, QStringLiteral("open"));
        QVERIFY(prompts.shown.first().file.filter.contains("*.jpeg"));
        QCOMPARE(dlg.source().size(), QSize(20, 10));
        // Cancelling the dialog keeps the image.
        prompts.file(std::nullopt);
        dlg.btnLoad->click();
        QCOMPARE(dlg.source().size(), QSize(20, 10));
    }

    // Resize: height follows the width, truncated; the result is the area average; Save Changes
    // hands it back.
    void resizeAndSave_data()
    {
        QTest::addColumn<QString>("width");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("label");
        // Heights are 23 × width / 37, truncated: 36 gives 22.38 → 22 and 74 gives 46. The labels
        // match width × height × 4 bytes over 1,000,000 to three places, for example 74 × 46 × 4 =
        // 13616 → 0.014.
        QTest::newRow("smaller") << "10" << QSize(10, 6) << "0.000 Mb"; // 23 * 10 / 37 = 6.2
        QTest::newRow("a little smaller") << "36" << QSize(36, 22) << "0.003 Mb";
        QTest::newRow("larger") << "74" << QSize(74, 46) << "0.014 Mb";
    }
    void resizeAndSave()
    {
        QFETCH(QString, width);
        QFETCH(QSize, size);
        QFETCH(QString, label);
        ScriptedPrompts prompts;
        TfrmResizeImg dlg;
        dlg.show();
        dlg.loadFile(m_png);
        const QImage source = dlg.source();
        dlg.edSetWidth->setText(width);
        dlg.btnResize->click();
        QCOMPARE(prompts.shown.size(), 0);
        QCOMPARE(dlg.edHeight->text(), QString::number(size.height()));
        QCOMPARE(dlg.resultImage().size(), size);
        // The reference is computed from the copy taken right after loading, so it also checks
        // that the displayed image is the result.
        QCOMPARE(dlg.resultImage(), resizedBmp(source, size.width(), size.height()));
        QCOMPARE(dlg.displayed(), dlg.resultImage());
        QCOMPARE(dlg.lblSize->text(), label);
        QVERIFY(!dlg.btnSaveChanges->isHidden());
        // A second resize starts again from the source, not from the first result.
        dlg.edSetWidth->setText("20");
        dlg.btnResize->click();
        // 23 × 20 / 37 = 12.43 → 12.
        QCOMPARE(dlg.resultImage(), resizedBmp(source, 20, 12));
        dlg.btnSaveChanges->click();
        // Qualified so that the QDialog result code is read.
        QCOMPARE(dlg.QDialog::result(), int(QDialog::Accepted));
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.resultImage().size(), QSize(20, 12));
        // Closing releases the source, but the result stays readable for the caller.
        QVERIFY(dlg.source().isNull()); // released on close
    }

    void resizeFailure()
    {
        ScriptedPrompts prompts;
        TfrmResizeImg dlg;
        dlg.loadFile(m_png);
        // A width of 0 makes resizedBmp throw AppError, which the dialog turns into one message.
        dlg.edSetWidth->setText("0");
        dlg.btnResize->click();
        QCOMPARE(prompts.messages().size(), 1);
        QVERIFY(prompts.messages().first().startsWith(
            "An Error occurred resizing this image. Entering a smaller size may work.\r\r"));
        // The fixed opening with its two carriage returns is shorter than 75 characters, so this
        // requires detail text after it.
        QVERIFY(prompts.messages().first().size() > 75);
        QVERIFY(dlg.resultImage().isNull());
        QVERIFY(dlg.btnSaveChanges->isHidden());
    }

    // Select with the mouse, then Crop: the rectangle between the corners becomes both the
    // result and the new source.
    void selectAndCrop()
    {
        ScriptedPrompts prompts;
        TfrmResizeImg dlg;
        dlg.resize(400, 300);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.loadFile(m_png);
        const QImage source = dlg.source();
        QWidget *view = canvas(dlg);

        // Without Select, a drag marks nothing.
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(2, 2));
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(8, 8));
        QVERIFY(!dlg.hasSelection());

        dlg.btnSelect->click();
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(30, 20));
        // The corners are exactly the press and release points, in that order; the move in between
        // changes neither of them.
        QTest::mouseMove(view, QPoint(20, 10));
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(5, 3));
        QVERIFY(dlg.hasSelection());
        QCOMPARE(dlg.corner1(), QPoint(30, 20));
        QCOMPARE(dlg.corner2(), QPoint(5, 3));

        // A right click on a marker takes the selection away; elsewhere it does not.
        QTest::mouseClick(view, Qt::RightButton, {}, QPoint(15, 12));
        QVERIFY(dlg.hasSelection());
        QTest::mouseClick(view, Qt::RightButton, {}, QPoint(31, 21));
        QVERIFY(!dlg.hasSelection());
        dlg.btnCrop->click(); // nothing selected: nothing happens
        QVERIFY(dlg.resultImage().isNull());

        dlg.btnSelect->click();
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(30, 20));
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(5, 3));
        dlg.btnCrop->click();
        QVERIFY(!dlg.hasSelection());
        // A QRect built from two points includes both of them: 30 − 5 + 1 = 26 by 20 − 3 + 1 = 18.
        const QImage expected = source.copy(QRect(QPoint(5, 3), QPoint(30, 20)));
        QCOMPARE(dlg.resultImage().size(), QSize(26, 18));
        QCOMPARE(dlg.resultImage(), expected);
        QCOMPARE(dlg.source(), expected);
        QCOMPARE(dlg.edSetWidth->text(), QStringLiteral("26"));
        QCOMPARE(dlg.edHeight->text(), QStringLiteral("18"));
        QVERIFY(!dlg.btnSaveChanges->isHidden());

        // Resize after a crop reduces the cropped picture.
        dlg.edSetWidth->setText("13");
        dlg.btnResize->click();
        // 18 × 13 / 26 = 9 rows.
        QCOMPARE(dlg.resultImage(), resizedBmp(expected, 13, 9));

        // A selection reaching past the picture is cut at its edge.
        dlg.setSelection(QPoint(-20, -20), QPoint(5, 4));
        dlg.btnCrop->click();
        QCOMPARE(dlg.resultImage(), resizedBmp(expected, 13, 9).copy(0, 0, 6, 5));
        QCOMPARE(prompts.shown.size(), 0);
    }

    // Cancelling gives nothing back; a newly loaded picture drops an earlier result.
    void cancelAndReload()
    {
        ScriptedPrompts prompts;
        TfrmResizeImg dlg;
        dlg.show();
        dlg.loadFile(m_png);
        dlg.edSetWidth->setText("10");
        dlg.btnResize->click();
        QVERIFY(!dlg.resultImage().isNull());
        // Loading again clears the earlier result and hides Save Changes.
        dlg.loadFile(m_png);
        QVERIFY(dlg.resultImage().isNull());
        QVERIFY(dlg.btnSaveChanges->isHidden());
        dlg.reject();
        QCOMPARE(dlg.QDialog::result(), int(QDialog::Rejected));
        QVERIFY(dlg.resultImage().isNull());
        // A missing file loads nothing and says nothing.
        TfrmResizeImg other;
        // Unlike the broken PNG, a file that does not exist produces no prompt at all.
        other.loadFile(m_dir.filePath("gone.png"));
        QVERIFY(other.source().isNull());
        QCOMPARE(prompts.shown.size(), 0);
    }
};

QTEST_MAIN(TestResizeImg)
#include "tst_resizeimg.moc"
