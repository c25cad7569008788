/*
 * Table-driven test of RtfText::ToPlainText. plainText_data lists pairs of a stored note and the
 * text it should show, and QtTest runs plainText once per row. The rows cover plain text that
 * passes through unchanged, control words for paragraphs, tabs and lines, skipped tables and
 * ignorable groups, code-page and Unicode escapes with their fallback characters, escaped braces,
 * typographic quotes and dashes, and input cut off part-way.
 */
#include "RtfText.h"

#include <QtTest>

// The words of an estimate's rich-text note.
class TestRtfText : public QObject
{
    Q_OBJECT

private slots:
    void plainText_data();
    void plainText();
};

void TestRtfText::plainText_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");

    // Text that is not an RTF group comes back untouched, braces and backslashes included.
    QTest::newRow("plain text stays as it is") << "Call {before} 9\\10"
                                               << "Call {before} 9\\10";
    QTest::newRow("paragraphs and tabs") << "{\\rtf1\\ansi Line one\\par Line\\tab two\\line three\\par}"
                                         << "Line one\nLine\ttwo\nthree";
    QTest::newRow("font and colour tables left out")
        << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}{\\f1 Courier;}}{\\colortbl ;\\red255\\green0"
           "\\blue0;}\\viewkind4\\uc1\\pard\\f0\\fs20 Hello \\cf1\\b world\\b0\\par}"
        << "Hello world";
    QTest::newRow("ignorable destinations left out") << "{\\rtf1{\\*\\generator Riched20 10.0;}{\\*\\revtbl x}Text}"
                                                     << "Text";
    QTest::newRow("code page characters") << "{\\rtf1\\ansi Caf\\'e9 \\'80 5\\'92s}" << QString::fromUtf8("Café € 5’s");
    QTest::newRow("unicode with its stand-in skipped")
        << "{\\rtf1\\uc1 \\u21271?\\u20140?\\u-3972? ok}" << QString::fromUtf8("北京") + QChar(0xF07C) + " ok";
    QTest::newRow("two stand-ins") << "{\\rtf1\\uc2\\u233 xxa}" << QString::fromUtf8("éa");
    QTest::newRow("escaped braces and backslash") << "{\\rtf1 a\\{b\\}c\\\\d}"
                                                  << "a{b}c\\d";
    // The space after a control word ends it; a second one is text.
    QTest::newRow("quotes and dashes") << "{\\rtf1 \\ldblquote x\\rdblquote  \\emdash y}"
                                       << QString::fromUtf8("“x” —y");
    // The input ends inside an open group and part-way through a \' escape. The text up to that
    // point is kept and the incomplete escape is dropped.
    QTest::newRow("unclosed group ends the text") << "{\\rtf1 cut \\'4"
                                                  << "cut ";
}

void TestRtfText::plainText()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QCOMPARE(RtfText::ToPlainText(stored), shown);
}

QTEST_APPLESS_MAIN(TestRtfText)
#include "tst_rtftext.moc"
