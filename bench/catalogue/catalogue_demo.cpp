// A window with the take-off's catalogue pages and Insert fields over a database file, to look
// at them as a user would:
//
//     catalogue_demo DATABASE.FDB [parts|assemblies] [pick]
// "pick" picks the first part or assembly, as a double-click does.

#include "CatalogueItemPicker.h"
#include "Db.h"
#include "QtPrompts.h"
#include "TAssemblyDatabasePage.h"
#include "TPartsDatabasePage.h"
#include "TTakeoffCatalogue.h"
#include "VexaEditNum.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

// Opens the named connection on argv[1], builds an Insert row and two empty tab pages, hands them
// to TTakeoffCatalogue and runs the event loop.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Only the database file is required; argv[2] and argv[3] are read only when they are present.
    if (argc < 2) {
        qWarning("usage: catalogue_demo DATABASE.FDB [parts|assemblies]");
        return 1;
    }
    QtPrompts qtPrompts;
    Prompts::install(&qtPrompts);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QLatin1String(Db::kConnectionName));
        db.setDatabaseName(QString::fromLocal8Bit(argv[1]));
        db.setUserName(QStringLiteral("SYSDBA"));
        db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        if (!db.open()) {
            qWarning("%s", qPrintable(db.lastError().text()));
            return 1;
        }
    }
    // The temporary folder holds the iSettings.ini given to the catalogue, so the demo's settings
    // are deleted when main returns.
    QTemporaryDir home;
    QWidget window;
    window.setWindowTitle(QStringLiteral("Quorvex - catalogue pages"));
    auto *insert = new QWidget(&window);
    auto *row = new QHBoxLayout(insert);
    auto *cbDbItem = new QCheckBox(QStringLiteral("&Use db Item"), insert);
    cbDbItem->setChecked(true);
    auto *edDbItem = new QLineEdit(CatalogueItemPicker::kNoItemSelected, insert);
    edDbItem->setMinimumWidth(300);
    auto *edCost = new TVexaEditNum(insert);
    auto *edFit = new TVexaEditNum(insert);
    auto *edUOM = new QComboBox(insert);
    edUOM->setEditable(true);
    edUOM->addItems({"Each", "Metre", "Yard", "Feet", "Length", "Sq", "Cu", "Pack", "Reel"});
    auto *acSaveCost = new QAction(QStringLiteral("Save Cost"), &window);
    auto *acSaveTime = new QAction(QStringLiteral("Save Time"), &window);
    auto *btnCost = new QToolButton(insert);
    btnCost->setDefaultAction(acSaveCost);
    auto *btnTime = new QToolButton(insert);
    btnTime->setDefaultAction(acSaveTime);
    row->addWidget(cbDbItem);
    // Fields with a label each get a QFormLayout that puts the label beside the widget, for
    // example "Cost" beside edCost; the two entries with an empty label, the Save buttons, are
    // added bare.
    for (auto [label, w] : std::initializer_list<std::pair<const char *, QWidget *>>{
             {"Desc", edDbItem}, {"Cost", edCost}, {"", btnCost}, {"Time", edFit}, {"", btnTime}, {"Uom", edUOM}}) {
        if (*label) {
            auto *form = new QFormLayout;
            form->addRow(QString::fromLatin1(label), w);
            row->addLayout(form);
        } else {
            row->addWidget(w);
        }
    }
    row->addStretch(1);

    auto *pages = new QTabWidget(&window);
    auto *parts = new QWidget(pages);
    auto *assemblies = new QWidget(pages);
    pages->addTab(parts, QStringLiteral("Parts Database"));
    pages->addTab(assemblies, QStringLiteral("Assembly Database"));
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(insert);
    layout->addWidget(pages, 1);

    TTakeoffCatalogue::Controls c;
    c.partsPage = parts;
    c.assemblyPage = assemblies;
    c.fields = {cbDbItem, edDbItem, edCost, edFit, edUOM, acSaveCost, acSaveTime};
    TTakeoffCatalogue catalogue(home.filePath(QStringLiteral("iSettings.ini")), c);
    // Passing &catalogue as the context object disconnects these lambdas when the catalogue is
    // destroyed, so their by-reference capture is never used after that.
    QObject::connect(acSaveCost, &QAction::triggered, &catalogue, [&] { catalogue.picker().SaveCost(); });
    QObject::connect(acSaveTime, &QAction::triggered, &catalogue, [&] { catalogue.picker().SaveTime(); });
    // Connected after both tabs exist, so adding the tabs above has already set index 0 without
    // running a search.
    QObject::connect(pages, &QTabWidget::currentChanged, &catalogue,
                     [&](int i) { i == 0 ? catalogue.SearchParts() : catalogue.SearchAssemblies(); });
    const bool showAssemblies = argc > 2 && qstrcmp(argv[2], "assemblies") == 0;
    // Setting index 1 emits currentChanged, which runs SearchAssemblies through the connection
    // above; the parts tab is already current, so no signal fires and SearchParts has to be called
    // directly.
    if (showAssemblies) {
        pages->setCurrentIndex(1);
    } else {
        catalogue.SearchParts();
    }
    // Picking comes after the search has run, so the first row it takes is there.
    if (argc > 3 && qstrcmp(argv[3], "pick") == 0)
        showAssemblies ? catalogue.picker().pickAssembly() : catalogue.picker().pickPart();
    window.resize(1500, 900);
    window.show();
    const int rc = app.exec();
    // Uninstalls the prompts before qtPrompts goes out of scope at the end of main.
    Prompts::install(nullptr);
    return rc;
}
