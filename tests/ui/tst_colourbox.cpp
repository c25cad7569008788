/*
 * Drives a ColourBox through its entries with scripted dialog answers and checks its colour and
 * its colourChosen signal. Each row starts from blue, selects an entry by its text and emits
 * activated by hand, because setCurrentIndex alone does not emit it. For the Custom entry,
 * ScriptedPrompts supplies the colour dialog's answer or a cancel.
 */
#include "ColourBox.h"
#include "ScriptedPrompts.h"

#include <QSignalSpy>
#include <QtTest>

class tst_ColourBox : public QObject
{
    Q_OBJECT
private slots:
    void choosing_data();
    void choosing();
};

void tst_ColourBox::choosing_data()
{
    QTest::addColumn<QString>("entry");   // the entry chosen
    QTest::addColumn<QColor>("picked");   // the colour dialog's answer (invalid: cancelled)
    QTest::addColumn<QColor>("expected"); // the box's colour afterwards
    // Whether colourChosen fires; a cancelled custom choice leaves the colour alone and emits
    // nothing.
    QTest::addColumn<bool>("emitted");
    QTest::newRow("basic colour") << "Red" << QColor() << QColor(Qt::red) << true;
    QTest::newRow("custom colour") << "Custom..." << QColor(0x12, 0x34, 0x56) << QColor(0x12, 0x34, 0x56) << true;
    QTest::newRow("custom cancelled keeps blue") << "Custom..." << QColor() << QColor(Qt::blue) << false;
}

void tst_ColourBox::choosing()
{
    QFETCH(QString, entry);
    QFETCH(QColor, picked);
    QFETCH(QColor, expected);
    QFETCH(bool, emitted);
    ScriptedPrompts prompts;
    if (entry == QLatin1String("Custom..."))
        prompts.colour(picked.isValid() ? std::optional<QColor>(picked) : std::nullopt);
    ColourBox box;
    box.setColour(Qt::blue);
    QCOMPARE(box.currentText(), QStringLiteral("Blue"));
    QSignalSpy chosen(&box, &ColourBox::colourChosen);
    const int index = box.findText(entry);
    QVERIFY(index >= 0);
    box.setCurrentIndex(index);
    emit box.activated(index);
    QCOMPARE(box.colour().rgb(), expected.rgb());
    QCOMPARE(chosen.count(), emitted ? 1 : 0);
    // Any prompt the script did not expect fails the row, so a basic colour must not open the
    // dialog.
    QVERIFY(prompts.unexpected.isEmpty());
    // A custom colour is kept as an entry of its own and found again.
    if (emitted && entry == QLatin1String("Custom...")) {
        // Going through blue first makes the next setColour look the custom colour up again
        // instead of keeping the current one.
        box.setColour(Qt::blue);
        box.setColour(expected);
        QCOMPARE(box.colour().rgb(), expected.rgb());
        // Custom... must still be the last entry after the custom colour has been added.
        QCOMPARE(box.findText(QStringLiteral("Custom...")), box.count() - 1);
    }
}

QTEST_MAIN(tst_ColourBox)
#include "tst_colourbox.moc"
