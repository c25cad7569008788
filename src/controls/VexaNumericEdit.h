#pragma once

#include "NumericEditKeys.h"

#include <QLineEdit>

// What the numeric entry fields have in common: the input-error and exit events, and what
// counts as leaving the field (a context menu or a switch to another program does not).
class TVexaNumericEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TVexaNumericEdit(QWidget *parent = nullptr);

signals:
    // A keystroke was refused.
    void OnInputError(QObject *sender);
    // The focus left the field, after its text was put right (the field's exit event).
    void OnExit(QObject *sender);

protected:
    void focusOutEvent(QFocusEvent *event) override;

    // Puts the text right as the focus leaves, before the exit event.
    virtual void tidyOnExit() = 0;

    // Types the key when `field`'s rules accept it (keys that type nothing go to the line edit
    // as well); otherwise refuses it with an input error.
    void pressKey(QKeyEvent *event, NumericEditKeys::Field field, bool allowNegative);

    // Shows the number in its shortest form (2.5 as "2.5", 2.0 as "2"), to the digits a double
    // carries faithfully; "0" when it has none.
    void showShortest(double value, const QString &decimalPoint = QStringLiteral("."));

private:
    bool fTidying = false;
};
