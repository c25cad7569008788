/*
 * Plain-number field whose keys follow the shared Float rules. Value parses with the C locale and
 * rejects group separators, so text such as "1,000" reads as 0. setValue shows the shortest form
 * with ".".
 */
#include "VexaFloatEdit.h"

#include <QLocale>
#include <cmath>

using namespace NumericEditKeys;

TVexaFloatEdit::TVexaFloatEdit(QWidget *parent) : TVexaNumericEdit(parent)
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
    showShortest(value);
}

void TVexaFloatEdit::keyPressEvent(QKeyEvent *event)
{
    pressKey(event, Field::Float, fAllowNegative);
}

void TVexaFloatEdit::tidyOnExit()
{
    if (text().isEmpty())
        setValue(0);
}
