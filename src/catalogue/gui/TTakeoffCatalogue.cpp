/*
 * Sets up the catalogue side of the take-off window. It owns the data module and the item picker,
 * creates the two database pages inside the window's containers, and binds the Insert fields to
 * the picker. Page signals go to the picker or to the window's callbacks, and an unset callback is
 * skipped.
 */
#include "TTakeoffCatalogue.h"

#include "AppError.h"
#include "CatalogueItemPicker.h"
#include "Db.h"
#include "Prompts.h"
#include "TAssemblyDatabasePage.h"
#include "TDataModuleData.h"
#include "TPartsDatabasePage.h"

#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace
{

// A container that already has a layout gets the page added to it; otherwise a margin-free
// vertical layout is made first. A null container leaves the page unplaced.
void place(QWidget *container, QWidget *page)
{
    if (!container)
        return;
    QLayout *layout = container->layout();
    if (!layout) {
        layout = new QVBoxLayout(container);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(page);
}

} // namespace

// m_data is declared before m_picker, so the module already exists when the picker takes a
// reference to it.
TTakeoffCatalogue::TTakeoffCatalogue(const QString &programIni, const Controls &c, QObject *parent)
    : QObject(parent), m_data(std::make_unique<TDataModuleData>(programIni)),
      m_picker(std::make_unique<CatalogueItemPicker>(*m_data))
{
    m_parts = new TPartsDatabasePage(*m_data, c.partsPage);
    m_assemblies = new TAssemblyDatabasePage(*m_data, c.assemblyPage);
    place(c.partsPage, m_parts);
    place(c.assemblyPage, m_assemblies);
    m_fields = std::make_unique<TakeoffItemFields>(*m_picker, c.fields);

    // The window lets the module load the manufacturer groups at creation.
    if (Db::connection().isOpen()) {
        // Groups are loaded only when the database connection is open. A failure is shown and
        // construction carries on.
        try {
            m_data->doSelect_ManGroup();
        } catch (const AppError &e) {
            prompts().error(e.message());
        }
    }

    connect(m_parts, &TPartsDatabasePage::pickRequested, this, [this] { m_picker->pickPart(); });
    // A failing assembly pick ends in an error box instead of leaving the slot.
    connect(m_assemblies, &TAssemblyDatabasePage::pickRequested, this, [this] {
        try {
            m_picker->pickAssembly();
        } catch (const AppError &e) {
            prompts().error(e.message());
        }
    });
    // Each pick may bring the window to its Plan page.
    connect(m_picker.get(), &CatalogueItemPicker::picked, this, [this] {
        if (showPlanPage)
            showPlanPage();
    });
    connect(m_parts, &TPartsDatabasePage::helpRequested, this, [this](int topic) {
        if (showHelpTopic)
            showHelpTopic(topic);
    });
    connect(m_assemblies, &TAssemblyDatabasePage::helpKeywordRequested, this, [this](const QString &keyword) {
        if (showHelpKeyword)
            showHelpKeyword(keyword);
    });
}

// The fields go before the picker and the picker goes before the module, because each refers to
// the next. The QPointers are null once a container has deleted its page, and deleting null does
// nothing.
TTakeoffCatalogue::~TTakeoffCatalogue()
{
    // The pages go with their containers; their lists close with the module.
    m_fields.reset();
    m_picker.reset();
    delete m_parts.data();
    delete m_assemblies.data();
    m_data.reset();
}

TPartsDatabasePage *TTakeoffCatalogue::partsPage() const
{
    return m_parts;
}

TAssemblyDatabasePage *TTakeoffCatalogue::assemblyPage() const
{
    return m_assemblies;
}

// The pages may already be gone with their containers, so each is checked.
void TTakeoffCatalogue::setAutoSearch(bool on)
{
    if (m_parts)
        m_parts->setAutoSearch(on);
    if (m_assemblies)
        m_assemblies->setAutoSearch(on);
}

void TTakeoffCatalogue::SearchParts()
{
    if (m_parts)
        m_parts->Search();
}

void TTakeoffCatalogue::SearchAssemblies()
{
    if (m_assemblies)
        m_assemblies->Search();
}

void TTakeoffCatalogue::setCommandsEnabled(std::function<bool()> enabled)
{
    // m_fields is always created in the constructor, so this is never null after it.
    m_fields->commandsEnabled = std::move(enabled);
}
