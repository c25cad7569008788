/*
 * Provides a modal dialog for a new assembly: a description capped at 50 characters and a unit of
 * measure picked from MeasureList. Insert accepts and Cancel rejects, and the caller reads Name
 * and Uom once exec returns Accepted. The tutorial button calls the optional showTutorial hook and
 * does nothing when the hook is unset.
 */
#include "TfrmDbAssemblyNew.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

// Built once on first call and returned by reference. Its order is the combo's order, so Each is
// the unit a new assembly starts with.
const QStringList &MeasureList()
{
    static const QStringList list{QStringLiteral("Each"), QStringLiteral("Metre"), QStringLiteral("Yard"),
                                  QStringLiteral("Feet"), QStringLiteral("Length"), QStringLiteral("Sq"),
                                  QStringLiteral("Cu"),   QStringLiteral("Pack"),  QStringLiteral("Reel")};
    return list;
}

TfrmDbAssemblyNew::TfrmDbAssemblyNew(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDbAssemblyNew"));
    setWindowTitle(QStringLiteral("New Assembly"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    edName->setMaxLength(50);
    edName->setMinimumWidth(360);
    cbUom = new QComboBox(this);
    cbUom->setObjectName(QStringLiteral("cbUom"));
    cbUom->addItems(MeasureList());
    cbUom->setCurrentIndex(0);

    btnInsert = new QPushButton(QStringLiteral("Insert"), this);
    // Default button, so Enter in the description accepts the dialog.
    btnInsert->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnVideo = new QToolButton(this);
    btnVideo->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    btnVideo->setToolTip(QStringLiteral("Tutorial - Creating kits"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Description"), edName);
    form->addRow(QStringLiteral("Unit of Measure"), cbUom);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnVideo);
    buttons->addStretch(1);
    buttons->addWidget(btnInsert);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(btnInsert, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnVideo, &QToolButton::clicked, this, [this] {
        if (showTutorial)
            showTutorial();
    });
}

// Returns the text as typed, spaces kept; btnAssNewClick trims it.
QString TfrmDbAssemblyNew::Name() const
{
    return edName->text();
}

QString TfrmDbAssemblyNew::Uom() const
{
    return cbUom->currentText();
}
