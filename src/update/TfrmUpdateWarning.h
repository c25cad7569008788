#pragma once

#include <QDialog>

class QLabel;
class QTimer;

// The short notice that a newer version is published: a small sky-blue window, slightly
// see-through, whose whole client area is one bold, red, centred text. It shows itself one
// second after it is made, without being modal, closes six seconds after it is made, and
// frees itself.
class TfrmUpdateWarning : public QDialog
{
    Q_OBJECT
public:
    TfrmUpdateWarning(QWidget *owner, const QString &caption, const QString &text);

    static constexpr int kShowAfterMs = 1000;
    static constexpr int kCloseAfterMs = 6000;
    static constexpr int kAlpha = 240; // of 255

    QLabel *lblText = nullptr;
    QTimer *Timer1 = nullptr; // shows the window
    QTimer *Timer2 = nullptr; // closes it

private:
    void Timer1Timer();
};
