/*
 * Turns a key press into one typed character and decides, from the field kind and the current
 * text, whether a numeric field lets that character in; a thousands comma is checked by scanning
 * the text with the new comma added at its end.
 */
#include "NumericEditKeys.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace NumericEditKeys
{

std::optional<QChar> typedCharacter(const QKeyEvent *event)
{
    // Shift passes, so shifted keys still type.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return std::nullopt;
    switch (event->key()) {
    case Qt::Key_Backspace:
        return Backspace;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return Enter;
    default:
        break;
    }
    const QString text = event->text();
    // Input that yields several characters or an unprintable one gives nothing.
    if (text.size() == 1 && text.front().isPrint())
        return text.front();
    return std::nullopt;
}

bool wholeTextSelected(const QLineEdit *edit)
{
    return edit->selectedText() == edit->text();
}

int insertPosition(const QLineEdit *edit)
{
    return edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
}

// A minus or point is refused only when the text already holds one, wherever the new one would go,
// unless the whole text is selected. A Digit field takes a minus even without allowNegative. Enter
// and every other character return false.
bool accepts(Field field, QChar c, const QString &text, bool wholeSelected, bool allowNegative)
{
    if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == Backspace)
        return true;
    if (c == QLatin1Char('-')) {
        if (wholeSelected)
            return true;
        if (field != Field::Digit && !allowNegative)
            return false;
        return !text.contains(c);
    }
    if (c == QLatin1Char('.'))
        return wholeSelected || !text.contains(c);
    if (c == QLatin1Char(',') && field == Field::Currency)
        return wholeSelected || groupingAllowsComma(text);
    return false;
}

// Checks 1-based positions: each pair of neighbouring commas must be exactly 4 apart, and a "."
// before any comma fails. E.g. "12,345" gives commas at 3 and 7, which passes, "12,34" gives 3 and
// 6, which fails, and "1234" passes.
bool groupingAllowsComma(const QString &text)
{
    const QString s = text + QLatin1Char(',');
    qsizetype d = -1;  // position of the last "." (from 1)
    qsizetype p1 = -1; // positions of the last two ","
    qsizetype p2 = -1;
    int commas = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const qsizetype pos = i + 1;
        if (s.at(i) == QLatin1Char('.'))
            d = pos;
        if (s.at(i) != QLatin1Char(','))
            continue;
        ++commas;
        if (p1 == -1)
            p1 = pos;
        else if (p2 == -1)
            p2 = pos;
        if (p1 != -1 && p2 != -1) {
            if (p2 - p1 != 4)
                return false;
            p1 = p2;
            p2 = -1;
        }
        if (d != -1) {
            if (d < p1 || d < p2)
                return false;
            if (commas == 1) {
                if (p1 != -1 && d - p1 != 4)
                    return false;
            } else if ((p1 != -1 && d - p1 < 4) || (p2 != -1 && d - p2 < 4)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace NumericEditKeys
