#include "About.h"

#include "VersionInfo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TAboutBox::TAboutBox(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    setModal(true);

    ProductName = new QLabel(VersionInfo::productName(), this);
    QFont big = ProductName->font();
    // The name is drawn at 2.2 times the label's default size, so 9 pt becomes 19.8 pt.
    big.setPointSizeF(big.pointSizeF() * 2.2);
    big.setBold(true);
    ProductName->setFont(big);
    QPalette navy = ProductName->palette();
    navy.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x80));
    ProductName->setPalette(navy);

    Version = new QLabel(QStringLiteral("Version ") + VersionInfo::productVersion(), this);
    // Lets the user select the version with the mouse and copy it.
    Version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Copyright = new QLabel(VersionInfo::legalCopyright(), this);
    Copyright->setWordWrap(true);

    Terms = new QPlainTextEdit(this);
    Terms->setReadOnly(true);
    Terms->setPlainText(termsText());
    // Keeps the terms readable at 460 by 200 even when the dialog is shrunk.
    Terms->setMinimumSize(460, 200);

    OKButton = new QPushButton(QStringLiteral("O.K."), this);
    // As the default button, O.K. is pressed by Enter.
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ProductName);
    layout->addWidget(Version);
    layout->addWidget(Copyright);
    layout->addSpacing(6);
    layout->addWidget(new QLabel(QStringLiteral("Terms and conditions:"), this));
    // Stretch factor 1 gives the terms box all the height the dialog gains on resize; the other
    // rows keep their size hint.
    layout->addWidget(Terms, 1);
    auto *buttons = new QHBoxLayout;
    // The stretch pushes the button to the right edge.
    buttons->addStretch(1);
    buttons->addWidget(OKButton);
    layout->addLayout(buttons);
    resize(520, 420);
}

// Static, so the text can be read without making a dialog; a blank line separates the paragraphs.
QString TAboutBox::termsText()
{
    return QStringLiteral(
        "Terms and conditions of use\n"
        "\n"
        "1. Licence. Quorvex is licensed, not sold. The licence lets you install and use the program on "
        "the number of seats you have been granted, for the take-off and estimating work of your own "
        "business.\n"
        "\n"
        "2. Your data. Projects, plans, take-off items and the catalogue you keep in the database are "
        "yours. Keep regular backups of the database file; the program cannot recover data lost through "
        "hardware failure, deletion or a damaged file.\n"
        "\n"
        "3. Accuracy. Quantities are measured from the drawings you import and depend on their scale and "
        "on the calibration you set. Check the calibration of every plan and review the quantities, "
        "costs and times before you rely on them in a tender or an order.\n"
        "\n"
        "4. No warranty. The program is provided as it is, without warranty of any kind, to the extent "
        "the law allows. The maker is not liable for loss of profit, business or data arising from its "
        "use.\n"
        "\n"
        "5. Restrictions. You may not copy the program other than for backup, nor rent, resell or reverse "
        "engineer it, except as the law expressly permits.\n"
        "\n"
        "6. Third-party components. The program uses the Qt toolkit, the Firebird database client, libcurl, zlib "
        "and libdeflate, each under its own licence.\n");
}
