#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class CatalogueItemPicker;
class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class TVexaEditNum;

// Binds the take-off's Insert fields (Use db Item, Desc, Cost, Time, Uom) and the Save Cost
// and Save Time commands to the current database item: what the user types goes to the item,
// and a pick or a toggle shows its values and enabled states in the fields.
class TakeoffItemFields : public QObject
{
    Q_OBJECT
public:
    struct Controls {
        QCheckBox *cbDbItem = nullptr;
        QLineEdit *edDbItem = nullptr;
        TVexaEditNum *edCost = nullptr;
        TVexaEditNum *edFit = nullptr;
        QComboBox *edUOM = nullptr;
        QAction *acSaveCost = nullptr;
        QAction *acSaveTime = nullptr;
    };

    TakeoffItemFields(CatalogueItemPicker &picker, const Controls &controls, QObject *parent = nullptr);

    // Whether the window allows the catalogue commands at all (an open project). When the item
    // allows Save Cost again, it is enabled only if this says so; unset, it is left as it is.
    std::function<bool()> commandsEnabled;

    // Shows the item's values and states in the fields.
    void show();

private:
    void keepSaveCostLocked();

    CatalogueItemPicker &m_picker;
    QPointer<QCheckBox> m_cbDbItem;
    QPointer<QLineEdit> m_edDbItem;
    QPointer<TVexaEditNum> m_edCost;
    QPointer<TVexaEditNum> m_edFit;
    QPointer<QComboBox> m_edUOM;
    QPointer<QAction> m_acSaveCost;
    bool m_showing = false;
};
