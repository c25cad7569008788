/*
 * Builds the update notice hidden, fixes its size and centres it on its owner. It then starts two
 * single-shot timers, both timed from construction: Timer1 shows the window after kShowAfterMs and
 * Timer2 closes it after kCloseAfterMs, after which WA_DeleteOnClose frees it.
 */
#include "TfrmUpdateWarning.h"

#include "Prompts.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

TfrmUpdateWarning::TfrmUpdateWarning(QWidget *owner, const QString &caption, const QString &text) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmUpdateWarning"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(caption);
    // 240 of 255 gives an opacity of about 0.94.
    setWindowOpacity(kAlpha / 255.0);
    setAutoFillBackground(true);
    QPalette sky = palette();
    sky.setColor(QPalette::Window, QColor(0x87, 0xCE, 0xEB));
    setPalette(sky);

    lblText = new QLabel(Prompts::displayText(text), this);
    lblText->setObjectName(QStringLiteral("lblText"));
    lblText->setAlignment(Qt::AlignCenter);
    lblText->setWordWrap(true);
    QFont bold = lblText->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    lblText->setFont(bold);
    QPalette red = lblText->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lblText->setPalette(red);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(lblText);
    setFixedSize(360, 110);
    // Without an owner the window stays where the system puts it. With one whose frame is centred
    // at (500, 400), the 360 by 110 window moves to (320, 345).
    if (owner) {
        const QRect o = owner->frameGeometry();
        move(o.center() - QPoint(width() / 2, height() / 2));
    }

    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &TfrmUpdateWarning::Timer1Timer);
    Timer1->start(kShowAfterMs);
    Timer2 = new QTimer(this);
    Timer2->setSingleShot(true);
    connect(Timer2, &QTimer::timeout, this, &QWidget::close);
    Timer2->start(kCloseAfterMs);
}

void TfrmUpdateWarning::Timer1Timer()
{
    Timer1->stop();
    show();
}
