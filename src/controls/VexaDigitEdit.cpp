#include "VexaDigitEdit.h"

#include "NumericEditKeys.h"

#include <QFocusEvent>
#include <QKeyEvent>

using namespace NumericEditKeys;

TVexaDigitEdit::TVexaDigitEdit(QWidget *parent) : QLineEdit(parent)
{
    setText(QStringLiteral("0"));
}

void TVexaDigitEdit::keyPressEvent(QKeyEvent *event)
{
    const auto typed = typedCharacter(event);
    if (!typed || accepts(Field::Digit, *typed, text(), wholeTextSelected(this), true)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (*typed == Enter)
        event->ignore();
    else
        event->accept();
    emit OnInputError(this);
}

void TVexaDigitEdit::focusOutEvent(QFocusEvent *event)
{
    const bool leaving = event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason;
    if (leaving && text().isEmpty())
        setText(QStringLiteral("0"));
    QLineEdit::focusOutEvent(event);
    if (leaving)
        emit OnExit(this);
}
