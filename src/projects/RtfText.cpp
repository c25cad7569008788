#include "RtfText.h"

#include <QSet>
#include <QVector>

namespace RtfText
{

namespace
{

// Windows-1252 for the bytes 0x80 to 0x9F; the rest of the upper half is Latin-1.
const char16_t kCp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

// Maps one byte in the range 0x80 to 0xFF to a character. The 32 bytes from 0x80 to 0x9F index the
// table (0x85 reads entry 5), and every other value is used directly as its code point.
QChar fromCp1252(int byte)
{
    if (byte >= 0x80 && byte < 0xA0)
        return QChar(kCp1252High[byte - 0x80]);
    return QChar(byte);
}

// Returns the value of one hexadecimal digit in either case, or -1 for anything else, so callers
// can tell a complete two-digit escape from one that is cut short.
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Groups whose text is not part of the document.
const QSet<QString> &skippedDestinations()
{
    // Built once, on first use. A control word found here marks the whole current group as
    // skipped, along with every group opened inside it.
    static const QSet<QString> names{
        QStringLiteral("fonttbl"),
        QStringLiteral("colortbl"),
        QStringLiteral("stylesheet"),
        QStringLiteral("info"),
        QStringLiteral("pict"),
        QStringLiteral("header"),
        QStringLiteral("footer"),
        QStringLiteral("headerl"),
        QStringLiteral("headerr"),
        QStringLiteral("headerf"),
        QStringLiteral("footerl"),
        QStringLiteral("footerr"),
        QStringLiteral("footerf"),
        QStringLiteral("listtable"),
        QStringLiteral("listoverridetable"),
        QStringLiteral("rsidtbl"),
        QStringLiteral("generator"),
        QStringLiteral("themedata"),
        QStringLiteral("colorschememapping"),
        QStringLiteral("datastore"),
        QStringLiteral("latentstyles"),
        QStringLiteral("xmlnstbl"),
        QStringLiteral("filetbl"),
        QStringLiteral("revtbl"),
        QStringLiteral("object"),
        QStringLiteral("fldinst"),
        QStringLiteral("mmathPr"),
    };
    return names;
}

struct Group {
    bool skip = false;
    int unicodeSkip = 1; // characters standing in for each \u character
};

} // namespace

// Only the exact prefix counts: leading whitespace or a different case makes the text plain.
bool IsRtf(const QString &text)
{
    return text.startsWith(QLatin1String("{\\rtf"));
}

QString ToPlainText(const QString &text)
{
    if (!IsRtf(text))
        return text;
    QString out;
    // The bottom entry stands for the text outside any brace and is never popped, so stack.back()
    // stays valid even when there are too many closing braces.
    QVector<Group> stack{Group()};
    int pendingSkip = 0; // fallback characters still to drop after a \u character
    const int n = int(text.size());
    const auto put = [&](QChar c) {
        if (pendingSkip > 0) {
            --pendingSkip;
            return;
        }
        if (!stack.back().skip)
            out += c;
    };
    for (int i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('{')) {
            stack.append(stack.back());
            // A brace ends the fallback run, so a fallback count never carries across a group
            // boundary.
            pendingSkip = 0;
            continue;
        }
        if (c == QLatin1Char('}')) {
            if (stack.size() > 1)
                stack.removeLast();
            pendingSkip = 0;
            continue;
        }
        // Raw line breaks are only layout in RTF; line breaks in the output come from \par and
        // \line.
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            continue;
        if (c != QLatin1Char('\\')) {
            put(c);
            continue;
        }
        // A backslash that is the last character is dropped.
        if (i + 1 >= n)
            break;
        const QChar next = text[i + 1];
        // An ASCII letter after the backslash starts a control word. Letters are taken up to the
        // first non-letter, then an optional run of digits, which may start with a minus sign,
        // becomes the parameter. For \fs24 the word is fs and the parameter is 24.
        if (next.isLetter() && next.unicode() < 128) {
            int j = i + 1;
            while (j < n && text[j].unicode() < 128 && text[j].isLetter())
                ++j;
            const QString word = text.mid(i + 1, j - i - 1);
            bool hasParam = false;
            int param = 0;
            int k = j;
            if (k < n && (text[k] == QLatin1Char('-') || text[k].isDigit())) {
                const int start = k;
                ++k;
                while (k < n && text[k].isDigit())
                    ++k;
                param = text.mid(start, k - start).toInt();
                hasParam = true;
            }
            if (k < n && text[k] == QLatin1Char(' '))
                ++k; // the delimiting space belongs to the control word
            // The loop's ++i then lands on the first character after the control word and its
            // delimiter.
            i = k - 1;
            if (skippedDestinations().contains(word)) {
                stack.back().skip = true;
            } else if (word == QLatin1String("par") || word == QLatin1String("line")) {
                put(QLatin1Char('\n'));
            } else if (word == QLatin1String("tab")) {
                put(QLatin1Char('\t'));
            } else if (word == QLatin1String("uc") && hasParam) {
                stack.back().unicodeSkip = std::max(0, param);
            } else if (word == QLatin1String("u") && hasParam) {
                // Negative parameters are brought into the 16-bit range by adding 65536; for
                // example, -4000 becomes 61536.
                put(QChar(char16_t(param < 0 ? param + 65536 : param)));
                pendingSkip = stack.back().unicodeSkip;
            } else if (word == QLatin1String("emdash")) {
                put(QChar(0x2014));
            } else if (word == QLatin1String("endash")) {
                put(QChar(0x2013));
            } else if (word == QLatin1String("bullet")) {
                put(QChar(0x2022));
            } else if (word == QLatin1String("lquote")) {
                put(QChar(0x2018));
            } else if (word == QLatin1String("rquote")) {
                put(QChar(0x2019));
            } else if (word == QLatin1String("ldblquote")) {
                put(QChar(0x201C));
            } else if (word == QLatin1String("rdblquote")) {
                put(QChar(0x201D));
            }
            continue;
        }
        // From here on, i points at the control symbol, and the branches below move i past any hex
        // digits the symbol takes.
        ++i; // the character after the backslash
        if (next == QLatin1Char('\'')) {
            // Each digit is read only if it lies inside the text. For example, \'e9 gives hi 14
            // and lo 9, so the byte is 233, which fromCp1252 passes through directly.
            const int hi = i + 1 < n ? hexDigit(text[i + 1]) : -1;
            const int lo = i + 2 < n ? hexDigit(text[i + 2]) : -1;
            if (hi >= 0 && lo >= 0) {
                put(fromCp1252(hi * 16 + lo));
                i += 2;
            } else if (hi >= 0) {
                ++i; // an escape cut short shows nothing
            }
        } else if (next == QLatin1Char('*')) {
            // \* marks an optional destination, so its group is skipped even when the control word
            // that follows is not in the known list.
            stack.back().skip = true; // a destination this reader need not know
        } else if (next == QLatin1Char('~')) {
            put(QChar(0x00A0));
        } else if (next == QLatin1Char('_')) {
            put(QLatin1Char('-'));
        } else if (next == QLatin1Char('\r') || next == QLatin1Char('\n')) {
            put(QLatin1Char('\n'));
        } else if (next == QLatin1Char('\\') || next == QLatin1Char('{') || next == QLatin1Char('}')) {
            put(next);
        }
        // "\-" (optional hyphen) and unknown symbols show nothing.
    }
    // Trailing \par words would otherwise leave empty lines at the end.
    while (out.endsWith(QLatin1Char('\n')))
        out.chop(1);
    return out;
}

} // namespace RtfText
