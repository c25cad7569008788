#pragma once

#include "VexaNumericEdit.h"

// A line edit for a plain number (assembly quantities, fit times, carton quantities): digits,
// one "." and, when allowed, one "-" anywhere. An empty field becomes 0 on leaving.
// The decimal point is "." whatever the locale, both for typing and for Value, so what can be
// typed always reads back.
class TVexaFloatEdit : public TVexaNumericEdit
{
    Q_OBJECT
    Q_PROPERTY(double Value READ Value WRITE setValue)
    Q_PROPERTY(bool AllowNegative READ AllowNegative WRITE setAllowNegative)

public:
    explicit TVexaFloatEdit(QWidget *parent = nullptr);

    // 0 when the text is empty or no number.
    double Value() const;
    // The shortest form ("2.5", "2"); "0" when the number has none.
    void setValue(double value);

    bool AllowNegative() const { return fAllowNegative; }
    void setAllowNegative(bool allow) { fAllowNegative = allow; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void tidyOnExit() override;

private:
    bool fAllowNegative = true;
};
