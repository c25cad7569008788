/*
 * Implements the currency field. Key presses go through the shared Currency key rules. Value
 * strips grouping commas and checks the range before parsing a Decimal, and setValue writes back
 * the shortest plain form. On leaving, empty text or a "-" past the start becomes 0.
 */
#include "VexaCurrEdit.h"

using namespace NumericEditKeys;

TVexaCurrEdit::TVexaCurrEdit(QWidget *parent) : TVexaNumericEdit(parent)
{
    setValue(Decimal());
}

// The whole part of a four-decimal 64-bit amount stays below 922,337,203,685,477; beyond that
// the text is no amount (rather than a number that wrapped round).
static bool withinCurrencyRange(QStringView t)
{
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+')))
        t = t.mid(1);
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    QStringView whole = point < 0 ? t : t.left(point);
    while (whole.size() > 1 && whole.front() == QLatin1Char('0'))
        whole = whole.mid(1);
    // Leading zeros go first, so "000123" counts as three digits. A 15-digit whole part is
    // compared as text, which orders like numbers at equal length: "922337203685476" passes and
    // "922337203685477" fails.
    return whole.size() < 15 || (whole.size() == 15 && whole < QStringView(u"922337203685477"));
}

Decimal TVexaCurrEdit::Value() const
{
    QString t = text().trimmed();
    t.remove(QLatin1Char(','));
    if (!withinCurrencyRange(t))
        return Decimal();
    bool ok = false;
    const Decimal v = Decimal::fromString(t, &ok);
    return ok ? v : Decimal();
}

void TVexaCurrEdit::setValue(Decimal value)
{
    QString t = value.toString(Decimal::kScale);
    // The fixed-scale text loses its trailing zeros and then a bare point, giving "2" rather than
    // "2.".
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    setText(t);
}

void TVexaCurrEdit::keyPressEvent(QKeyEvent *event)
{
    pressKey(event, Field::Currency, fAllowNegative);
}

void TVexaCurrEdit::tidyOnExit()
{
    if (text().isEmpty() || text().indexOf(QLatin1Char('-'), 1) > 0)
        setValue(Decimal());
}
