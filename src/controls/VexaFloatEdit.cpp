#include "VexaFloatEdit.h"

#include "DecimalDigits.h"
#include "NumericEditKeys.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <cmath>

using namespace NumericEditKeys;

TVexaFloatEdit::TVexaFloatEdit(QWidget *parent) : QLineEdit(parent)
{
    setValue(0);
}

double TVexaFloatEdit::Value() const
{
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = c.toDouble(text().trimmed(), &ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

void TVexaFloatEdit::setValue(double value)
{
    auto digits = DecimalDigits::fromDouble(value);
    if (!digits) {
        setText(QStringLiteral("0"));
        return;
    }
    digits->roundToSignificant(15, DecimalDigits::Rounding::HalfAwayFromZero);
    setText(digits->toShortest());
}

void TVexaFloatEdit::keyPressEvent(QKeyEvent *event)
{
    const auto typed = typedCharacter(event);
    if (!typed || accepts(Field::Float, *typed, text(), wholeTextSelected(this), fAllowNegative)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // A refused Enter still reaches the dialog (its default button); characters go nowhere.
    if (*typed == Enter)
        event->ignore();
    else
        event->accept();
    emit OnInputError(this);
}

void TVexaFloatEdit::focusOutEvent(QFocusEvent *event)
{
    const bool leaving = event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason;
    if (leaving && text().isEmpty())
        setValue(0);
    QLineEdit::focusOutEvent(event);
    if (leaving)
        emit OnExit(this);
}
