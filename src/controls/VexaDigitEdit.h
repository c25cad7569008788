#pragma once

#include "VexaNumericEdit.h"

// A line edit for a numeric code kept as text (fixing and labour/material type codes): digits,
// one "." and one "-". An empty field becomes "0" on leaving.
class TVexaDigitEdit : public TVexaNumericEdit
{
    Q_OBJECT
    Q_PROPERTY(QString Value READ Value WRITE setValue)

public:
    explicit TVexaDigitEdit(QWidget *parent = nullptr);

    QString Value() const { return text(); }
    void setValue(const QString &value) { setText(value); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void tidyOnExit() override;
};
