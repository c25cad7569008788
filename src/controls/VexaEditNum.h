#pragma once

#include "VexaNumericEdit.h"

// A line edit for a number with a set number of decimals (take-off cost, time, depth, line
// thickness; new-item quantity). Typing takes digits, the locale's decimal separator and, when
// allowed, a leading "-". Leaving the field rounds the number half to even to DecimalPlaces
// and shows it in its shortest form; text that is no number is reported and left as typed.
class TVexaEditNum : public TVexaNumericEdit
{
    Q_OBJECT
    Q_PROPERTY(double Value READ Value WRITE setValue)
    Q_PROPERTY(bool AllowNegative READ AllowNegative WRITE setAllowNegative)
    Q_PROPERTY(int DecimalPlaces READ DecimalPlaces WRITE setDecimalPlaces)

public:
    explicit TVexaEditNum(QWidget *parent = nullptr);

    // The text as a number in the locale's format; 0 when it is empty or no number.
    double Value() const;
    // Shows the number in its shortest form (2.5 as "2.5", 2.0 as "2"); "0" when it has none.
    void setValue(double value);

    bool AllowNegative() const { return fAllowNegative; }
    void setAllowNegative(bool allow) { fAllowNegative = allow; }
    // 0 to 4; any other setting rounds to 3 decimals.
    int DecimalPlaces() const { return fDecimalPlaces; }
    void setDecimalPlaces(int places) { fDecimalPlaces = places; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void tidyOnExit() override;

private:
    bool fAllowNegative = true;
    int fDecimalPlaces = 3;
};
