#include "About.h"
#include "VersionInfo.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

class tst_About : public QObject
{
    Q_OBJECT
private slots:
    void showsVersionAndClosesOnOK();
};

// The box shows the build's own version (not a text of its own) and "O.K." closes it accepted.
void tst_About::showsVersionAndClosesOnOK()
{
    TAboutBox box;
    QCOMPARE(box.windowTitle(), QStringLiteral("About"));
    QCOMPARE(box.ProductName->text(), QStringLiteral("Quorvex"));
    QCOMPARE(VersionInfo::productVersion(), QStringLiteral(QVX_VERSION));
    QVERIFY(box.Version->text().endsWith(QStringLiteral(QVX_VERSION)));
    QVERIFY(!box.Copyright->text().isEmpty());
    QVERIFY(box.Terms->isReadOnly());
    QVERIFY(box.Terms->toPlainText().contains(QStringLiteral("Terms and conditions")));
    QCOMPARE(box.OKButton->text(), QStringLiteral("O.K."));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // Nothing is cut off: the name and version fit in their labels.
    QVERIFY(box.ProductName->width() >= box.ProductName->sizeHint().width());
    QVERIFY(box.Version->width() >= box.Version->sizeHint().width());
    QTest::mouseClick(box.OKButton, Qt::LeftButton);
    QCOMPARE(box.result(), int(QDialog::Accepted));
    QVERIFY(!box.isVisible());
}

QTEST_MAIN(tst_About)
#include "tst_about.moc"
