#pragma once

#include "TakeoffItemFields.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class CatalogueItemPicker;
class QWidget;
class TAssemblyDatabasePage;
class TDataModuleData;
class TPartsDatabasePage;

// Everything the take-off window has of the catalogue: its catalogue data module, the
// "Parts Database" and "Assembly Database" pages placed in the window's two page containers,
// the current database item and the Insert fields bound to it. The window gives its
// containers and controls, and says through the callbacks how it shows the "Plan" page, help
// and whether a project is open.
class TTakeoffCatalogue : public QObject
{
    Q_OBJECT
public:
    struct Controls {
        QWidget *partsPage = nullptr;    // container of the "Parts Database" page
        QWidget *assemblyPage = nullptr; // container of the "Assembly Database" page
        TakeoffItemFields::Controls fields;
    };

    TTakeoffCatalogue(const QString &programIni, const Controls &controls, QObject *parent = nullptr);
    ~TTakeoffCatalogue() override;

    TDataModuleData &dmData() const { return *m_data; }
    CatalogueItemPicker &picker() const { return *m_picker; }
    TPartsDatabasePage *partsPage() const;
    TAssemblyDatabasePage *assemblyPage() const;
    TakeoffItemFields &fields() const { return *m_fields; }

    // FAutoSearch of the window.
    void setAutoSearch(bool on);
    // The page-change searches.
    void SearchParts();
    void SearchAssemblies();

    std::function<void()> showPlanPage;
    std::function<void(int topic)> showHelpTopic;
    std::function<void(const QString &keyword)> showHelpKeyword;
    // Whether a project is open (Save Cost follows it).
    void setCommandsEnabled(std::function<bool()> enabled);

private:
    std::unique_ptr<TDataModuleData> m_data;
    std::unique_ptr<CatalogueItemPicker> m_picker;
    std::unique_ptr<TakeoffItemFields> m_fields;
    // Children of the window's containers, which may go first.
    QPointer<TPartsDatabasePage> m_parts;
    QPointer<TAssemblyDatabasePage> m_assemblies;
};
