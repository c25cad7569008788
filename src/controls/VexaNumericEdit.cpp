#include "VexaNumericEdit.h"

#include "DecimalDigits.h"

#include <QFocusEvent>
#include <QKeyEvent>

using namespace NumericEditKeys;

// Digits a double carries faithfully; more would show binary noise (0.30000000000000004).
static constexpr int kShownDigits = 15;

TVexaNumericEdit::TVexaNumericEdit(QWidget *parent) : QLineEdit(parent) {}

void TVexaNumericEdit::focusOutEvent(QFocusEvent *event)
{
    // An error box shown while the text is put right takes the focus too: that is no leaving.
    const bool leaving =
        event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason && !fTidying;
    if (leaving) {
        fTidying = true;
        tidyOnExit();
        fTidying = false;
    }
    QLineEdit::focusOutEvent(event);
    if (leaving)
        emit OnExit(this);
}

void TVexaNumericEdit::pressKey(QKeyEvent *event, Field field, bool allowNegative)
{
    const auto typed = typedCharacter(event);
    if (!typed || accepts(field, *typed, text(), wholeTextSelected(this), allowNegative)) {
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

void TVexaNumericEdit::showShortest(double value, const QString &decimalPoint)
{
    auto digits = DecimalDigits::fromDouble(value);
    if (!digits) {
        setText(QStringLiteral("0"));
        return;
    }
    digits->roundToSignificant(kShownDigits, DecimalDigits::Rounding::HalfAwayFromZero);
    setText(digits->toShortest(decimalPoint));
}
