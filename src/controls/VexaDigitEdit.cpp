/*
 * Digit field: keys follow the shared Digit rules with "-" always allowed, and an empty field
 * reads "0" on leaving.
 */
#include "VexaDigitEdit.h"

using namespace NumericEditKeys;

TVexaDigitEdit::TVexaDigitEdit(QWidget *parent) : TVexaNumericEdit(parent)
{
    setText(QStringLiteral("0"));
}

void TVexaDigitEdit::keyPressEvent(QKeyEvent *event)
{
    pressKey(event, Field::Digit, true);
}

void TVexaDigitEdit::tidyOnExit()
{
    if (text().isEmpty())
        setText(QStringLiteral("0"));
}
