#pragma once

#include <QChar>
#include <QString>
#include <optional>

class QKeyEvent;
class QLineEdit;

// The keystroke rules shared by the numeric entry fields.
namespace NumericEditKeys
{

inline constexpr QChar Backspace = QChar(8);
inline constexpr QChar Enter = QChar(13);

// The character a key press types: backspace, Enter or a printable character. Nothing for
// navigation, editing keys and shortcuts, which the fields leave to the standard handling.
std::optional<QChar> typedCharacter(const QKeyEvent *event);

// The selected text is the whole text; an empty field with nothing selected counts.
bool wholeTextSelected(const QLineEdit *edit);

// Where typing goes in: the start of the selection, else the caret.
int insertPosition(const QLineEdit *edit);

enum class Field { Float, Digit, Currency };

// Whether `c` may be typed into `text` in a float, digit or currency field (the decimal point
// is always "." for them).
bool accepts(Field field, QChar c, const QString &text, bool wholeSelected, bool allowNegative);

// Whether a "," may be typed at the end of `text` in a currency field: only in a text without
// a decimal point, and only three characters after the previous ",".
bool groupingAllowsComma(const QString &text);

} // namespace NumericEditKeys
