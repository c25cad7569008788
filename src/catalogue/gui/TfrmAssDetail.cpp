/*
 * Edits the quantity and the fit, commissioning and maintenance times of the current row of the
 * assembly module's qryAssDetail, one row at a time. FillFields copies the row into the four
 * fields and remembers its ASSID and UN; btnUpdateClick writes the fields back to that remembered
 * row through UpdateAssemblyItem and then refills them. Next, Previous and the Up and Down keys
 * step the dataset through move, which first saves an edited row when Auto Update is on Yes.
 * Closing the dialog runs one more save.
 */
#include "TfrmAssDetail.h"

#include "AppError.h"
#include "FitTimes.h"
#include "Prompts.h"
#include "TDataModuleAssembly.h"
#include "VexaFloatEdit.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

TfrmAssDetail::TfrmAssDetail(TDataModuleAssembly &assembly, QWidget *parent) : QDialog(parent), m_assembly(assembly)
{
    setObjectName(QStringLiteral("frmAssDetail"));
    setWindowTitle(QStringLiteral("Edit Assembly Item Detail"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    lblDescription = new QLabel(this);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDescription->setWordWrap(true);
    lblDescription->setMinimumWidth(380);
    QFont bold = lblDescription->font();
    bold.setBold(true);
    lblDescription->setFont(bold);

    // The unit hint is chosen once, here; a change of FDecimalFitTimes after construction would
    // leave the three time tooltips showing the old unit.
    const QString hint = m_assembly.FDecimalFitTimes ? kHoursHint : kMinutesHint;
    // Every field gets the dialog as its event filter, so Up and Down in any of them move between
    // rows, and any typed edit sets the mark that move checks.
    const auto field = [this](const char *name) {
        auto *e = new TVexaFloatEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setAllowNegative(false);
        e->setAlignment(Qt::AlignRight);
        e->installEventFilter(this);
        connect(e, &QLineEdit::textEdited, this, [this] { m_edited = true; });
        return e;
    };
    edQty = field("edQty");
    edFit = field("edFit");
    edCom = field("edCom");
    edMaint = field("edMaint");
    for (TVexaFloatEdit *e : {edFit, edCom, edMaint})
        e->setToolTip(hint);

    btnUpdate = new QPushButton(QStringLiteral("Update"), this);
    // Update is the only default button, so Enter in a field saves the row rather than moving on.
    btnUpdate->setDefault(true);
    btnPrevious = new QPushButton(QStringLiteral("Previous"), this);
    btnPrevious->setAutoDefault(false);
    btnNext = new QPushButton(QStringLiteral("Next"), this);
    btnNext->setAutoDefault(false);
    btnHelp = new QPushButton(QStringLiteral("Help"), this);
    btnHelp->setAutoDefault(false);

    rgAutoUpdate = new QGroupBox(QStringLiteral("A&uto Update"), this);
    rgAutoUpdate->setToolTip(QStringLiteral("Auto update on record move"));
    rbAutoYes = new QRadioButton(QStringLiteral("Yes"), rgAutoUpdate);
    rbAutoNo = new QRadioButton(QStringLiteral("No"), rgAutoUpdate);
    rbAutoYes->setChecked(true);
    auto *auto_ = new QHBoxLayout(rgAutoUpdate);
    auto_->addWidget(rbAutoYes);
    auto_->addWidget(rbAutoNo);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Quantity"), edQty);
    form->addRow(QStringLiteral("Fit Time"), edFit);
    form->addRow(QStringLiteral("Commisioning"), edCom);
    form->addRow(QStringLiteral("Maintenance"), edMaint);
    auto *moves = new QHBoxLayout;
    moves->addWidget(btnPrevious);
    moves->addWidget(btnNext);
    moves->addStretch(1);
    moves->addWidget(btnUpdate);
    moves->addWidget(btnHelp);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblDescription);
    layout->addLayout(form);
    layout->addWidget(rgAutoUpdate);
    layout->addLayout(moves);

    connect(btnUpdate, &QPushButton::clicked, this, [this] { btnUpdateClick(); });
    connect(btnNext, &QPushButton::clicked, this, &TfrmAssDetail::btnNextClick);
    connect(btnPrevious, &QPushButton::clicked, this, &TfrmAssDetail::btnPreviousClick);
    connect(btnHelp, &QPushButton::clicked, this, [this] {
        if (showHelp)
            showHelp(7);
    });

    // The dialog opens showing whatever row qryAssDetail is on.
    FillFields();
}

void TfrmAssDetail::FillFields()
{
    const Dataset &d = m_assembly.qryAssDetail;
    // With no open dataset or no current row, every field shows zero and m_un is emptied, which
    // turns a later Update into a no-op.
    const bool row = d.isOpen() && d.recNo() >= 0;
    const auto time = [this, &d, row](TVexaFloatEdit *e, const char *f) {
        const double hours = row ? d.asDouble(QLatin1String(f)) : 0.0;
        if (m_assembly.FDecimalFitTimes)
            e->setValue(hours);
        else
            e->setText(QString::number(hours * 60.0, 'f', 3));
    };
    edQty->setValue(row ? d.asDouble(QStringLiteral("QTY")) : 0.0);
    time(edFit, "FIT");
    time(edCom, "COM");
    time(edMaint, "MAINT");
    lblDescription->setText(row ? d.asString(QStringLiteral("DESCRIPTION")) : QString());
    m_assId = row ? d.asInt(QStringLiteral("ASSID")) : 0;
    m_un = row ? d.asString(QStringLiteral("UN")) : QString();
    m_edited = false;
}

bool TfrmAssDetail::btnUpdateClick()
{
    // No remembered row (see FillFields) counts as success, so reject and move can call this
    // freely.
    if (m_un.isEmpty())
        return true;
    // The fields take no negatives, but a "-" typed over the whole text gets through them.
    const auto value = [](const TVexaFloatEdit *e) { return std::max(0.0, e->Value()); };
    try {
        m_assembly.UpdateAssemblyItem(m_assId, m_un, value(edQty), value(edFit), value(edCom), value(edMaint));
    } catch (const AppError &e) {
        prompts().error(e.message());
        // On failure the fields are refilled from the row, so the rejected values are dropped from
        // the screen.
        FillFields();
        return false;
    }
    FillFields();
    return true;
}

void TfrmAssDetail::move(bool forward)
{
    // The save runs only for a typed change; the step below happens whether or not it succeeds.
    if (rbAutoYes->isChecked() && m_edited)
        btnUpdateClick();
    Dataset &d = m_assembly.qryAssDetail;
    if (d.isOpen()) {
        if (forward)
            d.next();
        else
            d.prior();
    }
    FillFields();
}

void TfrmAssDetail::btnNextClick()
{
    move(true);
}

void TfrmAssDetail::btnPreviousClick()
{
    move(false);
}

void TfrmAssDetail::reject()
{
    // Guards against reentry: the save can show a message box, and a second close request while it
    // is up returns at once.
    if (m_closing)
        return;
    m_closing = true;
    btnUpdateClick();
    QDialog::reject();
    m_closing = false;
}

bool TfrmAssDetail::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Both keys are consumed, so the edit never sees the arrow itself.
        if (key == Qt::Key_Down) {
            btnNextClick();
            return true;
        }
        if (key == Qt::Key_Up) {
            btnPreviousClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
