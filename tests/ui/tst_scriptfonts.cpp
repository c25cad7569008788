#include <QApplication>
#include <QGlyphRun>
#include <QLabel>
#include <QTextLayout>
#include <QtTest>

// Names of clients and sites come in any script. The fonts the windows and the report templates
// use must fall back, character by character, to an installed font that has the glyph, instead
// of drawing empty boxes.
class TestScriptFonts : public QObject
{
    Q_OBJECT

private slots:
    void everyScriptHasGlyphs_data();
    void everyScriptHasGlyphs();
};

namespace
{

// Characters of `text` drawn as the empty box with `font` and its fallbacks.
int boxedCharacters(const QFont &font, const QString &text)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int boxes = 0;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        const QList<quint32> glyphs = run.glyphIndexes();
        boxes += int(std::count(glyphs.cbegin(), glyphs.cend(), 0u));
    }
    return boxes;
}

} // namespace

void TestScriptFonts::everyScriptHasGlyphs_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("Chinese, simplified") << QStringLiteral("北京建筑工程有限公司");
    QTest::newRow("Chinese, traditional") << QStringLiteral("臺北市建築師事務所");
    QTest::newRow("Japanese") << QStringLiteral("東京タワー建設株式会社");
    QTest::newRow("Korean") << QStringLiteral("서울건설 주식회사");
    QTest::newRow("Greek") << QStringLiteral("Ελληνική Κατασκευή");
    QTest::newRow("Cyrillic") << QStringLiteral("ООО Стройка Київ");
    QTest::newRow("Latin with accents") << QStringLiteral("Łódź Żółć Ærøskøbing Straße Ñandú");
    QTest::newRow("Arabic") << QStringLiteral("شركة البناء");
    QTest::newRow("Hebrew") << QStringLiteral("חברת בנייה");
    QTest::newRow("Thai") << QStringLiteral("บริษัท ก่อสร้าง");
    QTest::newRow("Devanagari") << QStringLiteral("निर्माण कंपनी");
}

void TestScriptFonts::everyScriptHasGlyphs()
{
    QFETCH(QString, text);
    QFont bold = QApplication::font();
    bold.setBold(true);
    QFont report(QStringLiteral("Arial")); // the templates' font
    report.setPointSizeF(9);
    for (const QFont &font : {QApplication::font(), bold, report, QLabel().font()})
        QVERIFY2(boxedCharacters(font, text) == 0, qPrintable(font.toString()));
}

QTEST_MAIN(TestScriptFonts)
#include "tst_scriptfonts.moc"
