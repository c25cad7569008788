#pragma once

#include "Decimal.h"

#include "VexaNumericEdit.h"

// A line edit for a money amount or another exact four-decimal value (new-item net price, fit
// time, billing quantity): digits, one ".", one "-" when allowed, and "," as thousands grouping
// before the decimal point. An empty field, or one with "-" after its start, becomes 0 on leaving.
class TVexaCurrEdit : public TVexaNumericEdit
{
    Q_OBJECT
    Q_PROPERTY(bool AllowNegative READ AllowNegative WRITE setAllowNegative)

public:
    explicit TVexaCurrEdit(QWidget *parent = nullptr);

    // The amount with its grouping commas ignored, rounded half to even to four decimals;
    // 0 when the text is empty, no number or beyond the range of a currency value.
    Decimal Value() const;
    // The shortest form ("1234.5", "2"), without grouping.
    void setValue(Decimal value);

    bool AllowNegative() const { return fAllowNegative; }
    void setAllowNegative(bool allow) { fAllowNegative = allow; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void tidyOnExit() override;

private:
    bool fAllowNegative = true;
};
