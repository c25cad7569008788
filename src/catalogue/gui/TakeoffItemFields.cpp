/*
 * Binds the window's Insert controls and the picker both ways. User edits go to the picker's
 * setters, and the picker's changed signal runs show, which writes its values and enabled states
 * back into the controls. m_showing marks show's own writes so the change handlers do not send
 * them straight back. Every control is optional and held through a QPointer.
 */
#include "TakeoffItemFields.h"

#include "CatalogueItemPicker.h"
#include "VexaEditNum.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

TakeoffItemFields::TakeoffItemFields(CatalogueItemPicker &picker, const Controls &c, QObject *parent)
    : QObject(parent), m_picker(picker), m_cbDbItem(c.cbDbItem), m_edDbItem(c.edDbItem), m_edCost(c.edCost),
      m_edFit(c.edFit), m_edUOM(c.edUOM), m_acSaveCost(c.acSaveCost)
{
    // clicked fires only for user clicks, not for show's setChecked.
    if (m_cbDbItem)
        connect(m_cbDbItem, &QCheckBox::clicked, this, [this](bool checked) { m_picker.setUseDbItem(checked); });
    // textEdited, unlike textChanged, ignores show's setText, so only typing reaches editDesc.
    if (m_edDbItem)
        connect(m_edDbItem, &QLineEdit::textEdited, this, [this](const QString &text) { m_picker.editDesc(text); });
    // setValue in show also emits textChanged, and the m_showing check keeps that from reaching
    // the picker.
    if (m_edCost)
        connect(m_edCost, &QLineEdit::textChanged, this, [this] {
            if (!m_showing)
                m_picker.setCost(Decimal::fromDouble(m_edCost->Value()));
        });
    if (m_edFit)
        connect(m_edFit, &QLineEdit::textChanged, this, [this] {
            if (!m_showing)
                m_picker.setTime(Decimal::fromDouble(m_edFit->Value()));
        });
    if (m_edUOM)
        connect(m_edUOM, &QComboBox::currentTextChanged, this, [this](const QString &text) {
            if (!m_showing)
                m_picker.setUom(text);
        });
    // The window enables Save Cost with the project; after an assembly it stays unavailable.
    if (m_acSaveCost)
        connect(m_acSaveCost, &QAction::changed, this, [this] { keepSaveCostLocked(); });
    // Any change of the picker redraws every field; the constructor's own call shows the starting
    // state.
    connect(&m_picker, &CatalogueItemPicker::changed, this, [this] { show(); });
    show();
}

// Runs whenever the action changes, including when the window enables it. If the picker does not
// allow Save Cost, it is switched off again.
void TakeoffItemFields::keepSaveCostLocked()
{
    if (m_acSaveCost && m_acSaveCost->isEnabled() && !m_picker.saveCostEnabled())
        m_acSaveCost->setEnabled(false);
}

void TakeoffItemFields::show()
{
    // Set for the whole of show; the handlers skip while it is true.
    m_showing = true;
    if (m_cbDbItem) {
        const QSignalBlocker block(m_cbDbItem);
        m_cbDbItem->setChecked(m_picker.useDbItem());
    }
    // Typing ends in show through editDesc and changed. Text that is already equal is left alone,
    // because setText would move the user's cursor to the end.
    if (m_edDbItem && m_edDbItem->text() != m_picker.desc())
        m_edDbItem->setText(m_picker.desc());
    if (m_edCost) {
        m_edCost->setValue(m_picker.cost().toDouble());
        m_edCost->setEnabled(m_picker.costEnabled());
    }
    if (m_edFit) {
        m_edFit->setValue(m_picker.time().toDouble());
        m_edFit->setEnabled(m_picker.timeEnabled());
    }
    if (m_edUOM) {
        if (m_edUOM->isEditable())
            m_edUOM->setEditText(m_picker.uom());
        else {
            // A part's own unit that the list lacks is offered too.
            if (!m_picker.uom().isEmpty() && m_edUOM->findText(m_picker.uom()) < 0)
                m_edUOM->addItem(m_picker.uom());
            // An empty unit, or one not in the list, makes findText return -1, which leaves
            // nothing selected.
            m_edUOM->setCurrentIndex(m_edUOM->findText(m_picker.uom()));
        }
        m_edUOM->setEnabled(m_picker.uomEnabled());
    }
    if (m_acSaveCost) {
        // Save Cost is disabled when the picker forbids it. It is enabled only when
        // commandsEnabled is set and returns true; otherwise it is left as it is.
        if (!m_picker.saveCostEnabled())
            m_acSaveCost->setEnabled(false);
        else if (commandsEnabled && commandsEnabled())
            m_acSaveCost->setEnabled(true);
    }
    m_showing = false;
}
