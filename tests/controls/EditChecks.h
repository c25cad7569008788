#pragma once

#include "VexaNumericEdit.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QSignalSpy>
#include <QTest>

// The focus leaves the field as for a Tab to the next one.
inline void leave(QWidget *w)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w, &out);
}

// Types `keys` ("\b" is the backspace key) into the field holding `before`, the caret at `caret`
// (-1: the whole text selected), and checks the text it then holds and the input errors it sent.
inline void checkKeystrokes(TVexaNumericEdit *edit, const QString &before, int caret, const QString &keys,
                            const QString &after, int errors)
{
    edit->setText(before);
    if (caret < 0)
        edit->selectAll();
    else
        edit->setCursorPosition(caret);
    QSignalSpy spy(edit, &TVexaNumericEdit::OnInputError);
    for (const QChar c : keys) {
        if (c == QLatin1Char('\b'))
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(edit, QString(c));
    }
    QCOMPARE(edit->text(), after);
    QCOMPARE(spy.count(), errors);
    if (errors)
        QCOMPARE(spy.at(0).at(0).value<QObject *>(), edit);
}
