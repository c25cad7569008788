/*
 * Number field that follows the locale's decimal separator. It filters keystrokes itself rather
 * than through the shared rules, and Value parses with the widget's locale. Leaving the field
 * rounds half to even to the configured decimals, then rewrites the shortest form.
 */
#include "VexaEditNum.h"

#include "DecimalDigits.h"
#include "Prompts.h"

#include <QKeyEvent>
#include <cmath>

using namespace NumericEditKeys;

TVexaEditNum::TVexaEditNum(QWidget *parent) : TVexaNumericEdit(parent)
{
    setValue(0);
}

double TVexaEditNum::Value() const
{
    bool ok = false;
    const double v = locale().toDouble(text().trimmed(), &ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

void TVexaEditNum::setValue(double value)
{
    showShortest(value, locale().decimalPoint());
}

void TVexaEditNum::keyPressEvent(QKeyEvent *event)
{
    const auto typed = typedCharacter(event);
    if (!typed || *typed == Backspace || *typed == Enter) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QChar c = *typed;
    const QString separator = locale().decimalPoint();
    // The locale's separator is a string, so the typed character is compared as text; a German
    // locale takes "," here, not ".".
    const bool isSeparator = QString(c) == separator;
    const bool isMinus = c == QLatin1Char('-');
    const bool isDigit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!isDigit && !isSeparator && !(isMinus && fAllowNegative)) {
        event->accept(); // dropped without a word
        return;
    }
    // Typing over the whole text replaces it, so what it already holds does not count.
    const bool duplicate = (isSeparator || isMinus) && !wholeTextSelected(this) && text().contains(c);
    // A minus is refused anywhere but at position 0, so "-5" can be typed but "5-" cannot.
    const bool minusInside = isMinus && insertPosition(this) != 0;
    if (duplicate || minusInside) {
        event->accept();
        emit OnInputError(this);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TVexaEditNum::tidyOnExit()
{
    // Resetting to 0 first lets the parse below succeed for empty text or a misplaced minus.
    if (text().isEmpty() || text().indexOf(QLatin1Char('-'), 1) > 0)
        setValue(0);
    bool ok = false;
    const double v = locale().toDouble(text().trimmed(), &ok);
    if (!ok || !std::isfinite(v)) {
        prompts().error(QStringLiteral("Input error. The value entered is not a valid number"));
        return;
    }
    // Settings outside 0 to 4 fall back to 3: with DecimalPlaces 7, 2.34567 becomes 2.346.
    const int places = fDecimalPlaces >= 0 && fDecimalPlaces <= 4 ? fDecimalPlaces : 3;
    auto digits = DecimalDigits::fromDouble(v);
    digits->roundToDecimals(places, DecimalDigits::Rounding::HalfToEven);
    setValue(digits->toDouble());
}
