/*
 * Provides a Discount Administrator dialog over a TdmDiscount data module it owns, with a
 * manufacturer grid beside a grid of selected values and a panel of update options. Both grids use
 * an in-file delegate that tints each row from its Y/N flags, edits flag columns with a Y/N list
 * and parses the discount column as a decimal. The four action buttons run inside
 * WindowCommon::guarded and hand options() or a chosen file to the data module. The saved window
 * rectangle is read in FormCreate and applied on the first show on the primary screen. It is saved
 * at most once, from done or the destructor.
 */
#include "TfrmDiscount.h"

#include "Db.h"
#include "DbGrid.h"
#include "DbLookupCombo.h"
#include "FormSize.h"
#include "Prompts.h"
#include "WindowCommon.h"
#include "WindowHelp.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// Shown by PlayVideo when neither video file could be opened.
const QString TfrmDiscount::kVideoFailedText =
    QStringLiteral(" Video Failed to Launch. Check the video files are install in the ../help folder and that you "
                   "have software installed to run files.");

namespace
{

const QColor kGreen(0xc6, 0xef, 0xc6);
const QColor kBlue(0xc9, 0xdc, 0xf8);

// Normalises a cell for comparison, so " y " becomes "Y" and a null value becomes an empty string.
QString flagOf(const QVariant &v)
{
    return v.toString().trimmed().toUpper();
}

// The cells of the two grids: each row tinted by its flags, the flag columns chosen from Y and
// N, the discount typed as a number. A refused write is shown and the row keeps what it had.
class DiscountGridDelegate : public QStyledItemDelegate
{
public:
    using Tint = std::function<QColor(const Dataset &ds, int row)>;

    // The dataset is held by reference and must outlive the delegate. flags names the fields
    // edited as Y/N, and number names the one field parsed as a discount; an empty number means
    // none. Both are matched case-insensitively.
    DiscountGridDelegate(Dataset &ds, Tint tint, QStringList flags, QString number, QObject *parent)
        : QStyledItemDelegate(parent), m_ds(ds), m_tint(std::move(tint)), m_flags(std::move(flags)),
          m_number(std::move(number))
    {
    }

    // Flag columns get a two-item Y/N combo, and every other column gets the default editor.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (isFlag(index)) {
            auto *c = new QComboBox(parent);
            c->addItems({QStringLiteral("Y"), QStringLiteral("N")});
            return c;
        }
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // Anything but Y, including an empty cell, selects N. The discount is shown through
        // TdmDiscount::discountText, and a null discount shows as empty.
        if (auto *c = qobject_cast<QComboBox *>(editor); c && isFlag(index)) {
            c->setCurrentIndex(flagOf(index.data(Qt::EditRole)) == QLatin1String("Y") ? 0 : 1);
            return;
        }
        if (auto *e = qobject_cast<QLineEdit *>(editor); e && isNumber(index)) {
            const QVariant v = index.data(Qt::EditRole);
            e->setText(v.isNull() ? QString() : TdmDiscount::discountText(v));
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    // A flag is written as the combo's text. A discount is written as its decimal string only when
    // the trimmed text parses, so "abc" writes nothing. Other columns take the default path,
    // outside the try below.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        QVariant value;
        if (auto *c = qobject_cast<QComboBox *>(editor); c && isFlag(index)) {
            value = c->currentText();
        } else if (auto *e = qobject_cast<QLineEdit *>(editor); e && isNumber(index)) {
            bool ok = false;
            const Decimal d = Decimal::fromString(e->text().trimmed(), &ok);
            if (!ok)
                return; // not a number: the discount stays as it was
            value = d.toString();
        } else {
            QStyledItemDelegate::setModelData(editor, model, index);
            return;
        }
        try {
            model->setData(index, value, Qt::EditRole);
        } catch (const AppError &e) {
            prompts().error(e.message());
        }
    }

protected:
    // Paints every cell's background from the row's tint. An invalid colour leaves the style's own
    // background.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QColor c = m_tint(m_ds, index.row());
        if (c.isValid())
            option->backgroundBrush = c;
    }

private:
    // Maps a view column to its dataset field, so the flag and number checks follow the fields
    // even if the visible columns change.
    QString field(const QModelIndex &index) const { return m_ds.fieldOfColumn(index.column()); }
    bool isFlag(const QModelIndex &index) const { return m_flags.contains(field(index), Qt::CaseInsensitive); }
    bool isNumber(const QModelIndex &index) const
    {
        return !m_number.isEmpty() && field(index).compare(m_number, Qt::CaseInsensitive) == 0;
    }

    Dataset &m_ds;
    Tint m_tint;
    QStringList m_flags;
    QString m_number;
};

// A field of a grid row, read through the model so the row being edited shows its edit.
QString cell(const Dataset &ds, int row, const QString &field)
{
    // A field the dataset lacks gives an empty string, which matches neither Y nor N.
    const int c = ds.columnOfField(field);
    return c < 0 ? QString() : flagOf(ds.data(ds.index(row, c), Qt::EditRole));
}

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    return l;
}

} // namespace

// Widgets are built before FormCreate binds them to the data module's datasets. FormCreate runs
// inside WindowCommon::guarded. urlOpener starts as the desktop's URL handler and can be replaced.
TfrmDiscount::TfrmDiscount(const QString &programIni, const QString &progDir, QWidget *parent)
    : QDialog(parent), FProgramIni(programIni), FProgDir(progDir), FdmDiscount(std::make_unique<TdmDiscount>())
{
    setObjectName(QStringLiteral("frmDiscount"));
    setWindowTitle(QStringLiteral("Discount Administrator"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    urlOpener = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    buildWindow();
    WindowCommon::guarded([this] { FormCreate(); });
}

// The grids are deleted here because FdmDiscount, a member, is destroyed right after this body.
// The child widgets would otherwise only go in the QDialog base destructor, after their datasets
// were gone. saveRect does nothing if done already saved.
TfrmDiscount::~TfrmDiscount()
{
    saveRect();
    // The grids go before the lists they show.
    delete grdMan;
    delete grdValues;
    grdMan = grdValues = nullptr;
}

// Creates and wires every widget but binds no data; the grids get their datasets in FormCreate. In
// the manufacturer grid a row is green when SELECTED and USEDISCOUNTBAND are both Y, blue when
// selected without the band, and white otherwise. The values grid tints by the band alone.
void TfrmDiscount::buildWindow()
{
    TdmDiscount &dm = *FdmDiscount;

    // Manufacturers
    auto *manBox = new QGroupBox(QStringLiteral("Selection Options"), this);
    grdMan = new DbGrid(manBox);
    grdMan->setObjectName(QStringLiteral("grdMan"));
    grdMan->setAlternatingRowColors(false);
    grdMan->setReadOnly(false);
    grdMan->setItemDelegate(new DiscountGridDelegate(
        dm.qryMan,
        [](const Dataset &ds, int row) {
            const QString sel = cell(ds, row, QStringLiteral("SELECTED"));
            const QString band = cell(ds, row, QStringLiteral("USEDISCOUNTBAND"));
            if (sel == QLatin1String("Y") && band == QLatin1String("Y"))
                return kGreen;
            if (sel == QLatin1String("Y") && band == QLatin1String("N"))
                return kBlue;
            return QColor(Qt::white);
        },
        {QStringLiteral("SELECTED"), QStringLiteral("USEDISCOUNTBAND")}, QString(), grdMan));
    btnUpdateSelected = new QPushButton(QStringLiteral("Update Selected Values"), manBox);
    btnUpdateSelected->setObjectName(QStringLiteral("btnUpdateSelected"));
    btnUpdateSelected->setAutoDefault(false);
    auto *manLayout = new QVBoxLayout(manBox);
    manLayout->addWidget(grdMan, 1);
    manLayout->addWidget(btnUpdateSelected);

    // Values and options
    auto *valuesBox = new QGroupBox(QStringLiteral("Selected Values and Update Options"), this);
    grdValues = new DbGrid(valuesBox);
    grdValues->setObjectName(QStringLiteral("grdValues"));
    grdValues->setAlternatingRowColors(false);
    grdValues->setReadOnly(false);
    // In this grid only SELECTED is a Y/N flag; USEDISCOUNTBAND takes the default editor and DISC
    // is parsed as a number.
    grdValues->setItemDelegate(new DiscountGridDelegate(
        dm.qryValues,
        [](const Dataset &ds, int row) {
            return cell(ds, row, QStringLiteral("USEDISCOUNTBAND")) == QLatin1String("Y") ? kGreen : kBlue;
        },
        {QStringLiteral("SELECTED")}, QStringLiteral("DISC"), grdValues));

    auto *options = new QWidget(valuesBox);
    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    dbluSupplier = new DbLookupCombo(options);
    dbluSupplier->setObjectName(QStringLiteral("dbluSupplier"));
    dbluSupplier->setToolTip(QStringLiteral("Right click to clear"));
    dbluSupplier->installEventFilter(this);
    form->addRow(caption(QStringLiteral("Default Supplier"), options), dbluSupplier);
    seSupplierLevel = new QSpinBox(options);
    seSupplierLevel->setObjectName(QStringLiteral("seSupplierLevel"));
    seSupplierLevel->setRange(0, 10);
    seSupplierLevel->setValue(0);
    form->addRow(caption(QStringLiteral("Set as Supplier Level:"), options), seSupplierLevel);
    dbluMatType = new DbLookupCombo(options);
    dbluMatType->setObjectName(QStringLiteral("dbluMatType"));
    form->addRow(caption(QStringLiteral("Material Type"), options), dbluMatType);
    dbluLabType = new DbLookupCombo(options);
    dbluLabType->setObjectName(QStringLiteral("dbluLabType"));
    form->addRow(caption(QStringLiteral("Labour Type"), options), dbluLabType);
    edFix = new QLineEdit(options);
    edFix->setObjectName(QStringLiteral("edFix"));
    edFix->setMaxLength(1); // PART.FIX holds one character
    // Wide enough for two W characters plus 16 pixels of padding.
    edFix->setFixedWidth(edFix->fontMetrics().horizontalAdvance(QStringLiteral("WW")) + 16);
    form->addRow(caption(QStringLiteral("Fix"), options), edFix);

    cbFavourites = new QCheckBox(QStringLiteral("Favourites"), options);
    cbFavourites->setObjectName(QStringLiteral("cbFavourites"));
    cbUpdateMan = new QCheckBox(QStringLiteral("Update Manufactures"), options);
    cbUpdateMan->setObjectName(QStringLiteral("cbUpdateMan"));
    cbApplyDefault = new QCheckBox(QStringLiteral("Apply Default Discount"), options);
    cbApplyDefault->setObjectName(QStringLiteral("cbApplyDefault"));
    cbApplyDefault->setChecked(true);

    btnUpdateDatabase = new QPushButton(QStringLiteral("Update Database"), options);
    btnUpdateDatabase->setObjectName(QStringLiteral("btnUpdateDatabase"));
    btnUpdateDatabase->setAutoDefault(false);
    lblProcessed = new QLabel(QStringLiteral("0"), options);
    lblProcessed->setObjectName(QStringLiteral("lblProcessed"));
    // Wide enough for ten digits, so a growing count does not shift the layout.
    lblProcessed->setMinimumWidth(lblProcessed->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")));
    auto *processedRow = new QHBoxLayout;
    processedRow->addWidget(new QLabel(QStringLiteral("Records Processed:"), options));
    processedRow->addWidget(lblProcessed, 1);

    auto *fileBox = new QGroupBox(QStringLiteral("Spreadsheet"), options);
    cbExportDiscounts = new QCheckBox(QStringLiteral("Export Discounts"), fileBox);
    cbExportDiscounts->setObjectName(QStringLiteral("cbExportDiscounts"));
    cbExportDiscounts->setChecked(true);
    btnExport = new QPushButton(QStringLiteral("Export Selected Values"), fileBox);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    btnExport->setAutoDefault(false);
    btnImport = new QPushButton(QStringLiteral("Import Discounts"), fileBox);
    btnImport->setObjectName(QStringLiteral("btnImport"));
    btnImport->setAutoDefault(false);
    auto *fileLayout = new QVBoxLayout(fileBox);
    fileLayout->addWidget(cbExportDiscounts);
    fileLayout->addWidget(btnExport);
    fileLayout->addWidget(btnImport);

    auto *optionsLayout = new QVBoxLayout(options);
    optionsLayout->setContentsMargins(0, 0, 0, 0);
    optionsLayout->addLayout(form);
    optionsLayout->addWidget(cbFavourites);
    optionsLayout->addWidget(cbUpdateMan);
    optionsLayout->addWidget(cbApplyDefault);
    optionsLayout->addSpacing(8);
    optionsLayout->addWidget(btnUpdateDatabase);
    optionsLayout->addLayout(processedRow);
    optionsLayout->addSpacing(8);
    optionsLayout->addWidget(fileBox);
    optionsLayout->addStretch(1);

    auto *valuesLayout = new QHBoxLayout(valuesBox);
    valuesLayout->addWidget(grdValues, 1);
    valuesLayout->addWidget(options);

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(manBox);
    split->addWidget(valuesBox);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 5);
    split->setChildrenCollapsible(false);
    // Starting widths of 380 and 800; after that the 2 to 5 stretch factors share any extra width.
    split->setSizes({380, 800});

    btnVideo = new QToolButton(this);
    btnVideo->setObjectName(QStringLiteral("btnVideo"));
    btnVideo->setIcon(btnVideo->style()->standardIcon(QStyle::SP_MediaPlay));
    btnVideo->setText(QStringLiteral("Video"));
    btnVideo->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnVideo->setToolTip(QStringLiteral("Tutorial - Setting discounts with the Discount Administrator"));
    btnHelp = WindowCommon::helpButton(this, QStringLiteral("495"));
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnVideo);
    buttons->addWidget(btnHelp);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);
    resize(1100, 640);

    using WindowCommon::guarded;
    connect(btnUpdateSelected, &QPushButton::clicked, this, [this] { guarded([this] { UpdateSelectedValues(); }); });
    connect(btnUpdateDatabase, &QPushButton::clicked, this, [this] { guarded([this] { UpdateDatabase(); }); });
    connect(btnExport, &QPushButton::clicked, this, [this] { guarded([this] { ExportSelectedValues(); }); });
    connect(btnImport, &QPushButton::clicked, this, [this] { guarded([this] { ImportDiscounts(); }); });
    connect(btnVideo, &QToolButton::clicked, this, [this] { PlayVideo(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

// Reads the stored rectangle, opens every dataset, then binds the grids and lookups to them. All
// columns fit their contents except RANGE in the values grid and DESCRIPTION in the manufacturer
// grid, which take the remaining width. The three lookups are cleared, so no supplier, material or
// labour type is preset.
void TfrmDiscount::FormCreate()
{
    FRect = GetFormSizeAndPosition(this, geometry(), FProgramIni);
    TdmDiscount &dm = *FdmDiscount;
    dm.OpenAll();

    grdMan->setDataset(&dm.qryMan);
    dm.qryMan.setVisibleFields({QStringLiteral("SELECTED"), QStringLiteral("DESCRIPTION"),
                                QStringLiteral("USEDISCOUNTBAND")});
    dm.qryMan.setColumnTitle(QStringLiteral("SELECTED"), QStringLiteral("Selected"));
    dm.qryMan.setColumnTitle(QStringLiteral("DESCRIPTION"), QStringLiteral("Description"));
    dm.qryMan.setColumnTitle(QStringLiteral("USEDISCOUNTBAND"), QStringLiteral("Use Disc Band"));
    grdMan->setStretchField(QStringLiteral("DESCRIPTION"));

    grdValues->setDataset(&dm.qryValues);
    dm.qryValues.setVisibleFields({QStringLiteral("SELECTED"), QStringLiteral("DESCRIPTION"), QStringLiteral("RANGE"),
                                   QStringLiteral("DISC"), QStringLiteral("USEDISCOUNTBAND")});
    dm.qryValues.setColumnTitle(QStringLiteral("SELECTED"), QStringLiteral("Selected"));
    dm.qryValues.setColumnTitle(QStringLiteral("DESCRIPTION"), QStringLiteral("Description"));
    dm.qryValues.setColumnTitle(QStringLiteral("RANGE"), QStringLiteral("Range / Discount Band"));
    dm.qryValues.setColumnTitle(QStringLiteral("DISC"), QStringLiteral("Disc %"));
    dm.qryValues.setColumnTitle(QStringLiteral("USEDISCOUNTBAND"), QStringLiteral("Use Disc Band"));
    for (DbGrid *g : {grdMan, grdValues})
        g->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grdValues->horizontalHeader()->setSectionResizeMode(grdValues->dataset()->columnOfField(QStringLiteral("RANGE")),
                                                        QHeaderView::Stretch);
    grdMan->horizontalHeader()->setSectionResizeMode(grdMan->dataset()->columnOfField(QStringLiteral("DESCRIPTION")),
                                                     QHeaderView::Stretch);

    dbluSupplier->setSource(&dm.qrySupplier, QStringLiteral("ID"), QStringLiteral("NAME"));
    dbluSupplier->clearValue();
    dbluMatType->setSource(&dm.qryDefaultMaterial, QStringLiteral("ID"), QStringLiteral("DESCRIPTION"));
    dbluMatType->clearValue();
    dbluLabType->setSource(&dm.qryDefaultLabour, QStringLiteral("ID"), QStringLiteral("DESCRIPTION"));
    dbluLabType->clearValue();
}

// Gathers the option widgets into a TDiscountOptions. A lookup with nothing chosen (currentIndex
// -1) gives 0 for its id.
TDiscountOptions TfrmDiscount::options() const
{
    TDiscountOptions o;
    o.UpdateManufacturers = cbUpdateMan->isChecked();
    o.DefaultSupplier = dbluSupplier->currentIndex() >= 0 ? dbluSupplier->keyValue().toInt() : 0;
    o.SupplierLevel = seSupplierLevel->value();
    o.MatType = dbluMatType->currentIndex() >= 0 ? dbluMatType->keyValue().toInt() : 0;
    o.LabType = dbluLabType->currentIndex() >= 0 ? dbluLabType->keyValue().toInt() : 0;
    o.Fix = edFix->text();
    o.Favourites = cbFavourites->isChecked();
    o.ApplyDefaultDiscount = cbApplyDefault->isChecked();
    return o;
}

// Posts any open edit in the manufacturer grid before the values list is reopened. A
// case-insensitive match on DESCRIPTION is then tried with the manufacturer's SHORTDESC, and with
// its DESCRIPTION if that fails.
void TfrmDiscount::UpdateSelectedValues()
{
    TdmDiscount &dm = *FdmDiscount;
    dm.qryMan.post();
    dm.OpenValues();
    if (dm.qryMan.isOpen() && dm.qryMan.recNo() >= 0) {
        const Dataset::LocateOptions ci = Dataset::LocateOption::CaseInsensitive;
        // The manufacturer's own row; its short name first, as the list was always searched.
        if (!dm.qryValues.locate(QStringLiteral("DESCRIPTION"), dm.qryMan.value(QStringLiteral("SHORTDESC")), ci))
            dm.qryValues.locate(QStringLiteral("DESCRIPTION"), dm.qryMan.value(QStringLiteral("DESCRIPTION")), ci);
    }
}

// Posts the values grid, reads the options once, and runs the data module's update under a wait
// cursor. The callback writes each processed count and repaints at once rather than waiting for
// the event loop. On any exception the cursor is restored before the error is rethrown to guarded,
// so the override cursor is never left set.
void TfrmDiscount::UpdateDatabase()
{
    TdmDiscount &dm = *FdmDiscount;
    dm.qryValues.post();
    const TDiscountOptions o = options();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        dm.UpdateDatabase(o, [this](int processed) {
            lblProcessed->setText(QString::number(processed));
            lblProcessed->repaint();
        });
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
}

void TfrmDiscount::ExportSelectedValues()
{
    Prompts::FileDialog d;
    d.title = QStringLiteral("Export Selected Values");
    d.directory = GetFolders().ExportDir;
    d.fileName = QStringLiteral("Discounts");
    d.filter = QStringLiteral("Comma separated values (*.csv);;All files (*)");
    d.defaultSuffix = QStringLiteral("csv");
    // The question is asked here, once the file's final name is known.
    d.confirmOverwrite = false;
    std::optional<QString> file = prompts().saveFile(d);
    if (!file || file->isEmpty())
        return;
    QString name = *file;
    // A name with no suffix gets .csv, so Discounts becomes Discounts.csv, while list.txt is kept
    // as is; the existence check below tests the final name.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".csv");
    if (QFileInfo::exists(name) &&
        !prompts().yes(QDir::toNativeSeparators(name) + QStringLiteral(" already exists.\rDo you want to replace it?"),
                       Prompts::Kind::Warning))
        return;
    FdmDiscount->ExportDiscounts(name, cbExportDiscounts->isChecked());
}

// The data module returns the numbers of the lines it left out, and they are listed in one
// warning, for example "3, 7".
void TfrmDiscount::ImportDiscounts()
{
    Prompts::FileDialog d;
    d.title = QStringLiteral("Import Discounts");
    d.directory = GetFolders().ExportDir;
    d.filter = QStringLiteral("Comma separated values (*.csv);;All files (*)");
    d.defaultSuffix = QStringLiteral("csv");
    const std::optional<QString> file = prompts().openFile(d);
    if (!file || file->isEmpty())
        return;
    QList<int> refused;
    FdmDiscount->ImportDiscounts(*file, &refused);
    if (!refused.isEmpty()) {
        QStringList numbers;
        for (int n : refused)
            numbers << QString::number(n);
        prompts().warning(QStringLiteral("These lines hold a discount that is not a number and were left out: ") +
                          numbers.join(QStringLiteral(", ")));
    }
}

QString TfrmDiscount::videoFile(const QString &progDir, const QString &extension)
{
    return progDir + QStringLiteral("/Help/#3b Setting Discounts with Discount Administrator.") + extension;
}

// Tries the wmv file, then the avi one, and returns at the first that exists and that urlOpener
// opens. With neither file, or no opener, the failure text is shown.
void TfrmDiscount::PlayVideo()
{
    for (const char *ext : {"wmv", "avi"}) {
        const QString file = videoFile(FProgDir, QLatin1String(ext));
        if (QFileInfo::exists(file) && urlOpener && urlOpener(QUrl::fromLocalFile(file)))
            return;
    }
    prompts().information(kVideoFailedText);
}

void TfrmDiscount::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Once the window manager has put its frame round the window: a rectangle as large as the
    // work area would reach past the screen's bottom with it, hiding the buttons.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !FFrameFitted) {
        // Set before fitting, so the fit runs only on the first activation.
        FFrameFitted = true;
        fitFrameIntoWorkArea();
    }
}

// Shrinks the client area so the frame fits the work area, then moves the frame inside it.
// Example: a work area of 1920x1040 at 0,0 and a frame of 1116x680 around a 1100x640 client at
// 900,500. The size stays 1100x640, x clamps to 1920-1116 = 804 and y to 1040-680 = 360. The
// std::max keeps each clamp's upper bound at or above its lower bound when the frame is still
// larger than the area.
void TfrmDiscount::fitFrameIntoWorkArea()
{
    if (!screen())
        return;
    const QRect area = screen()->availableGeometry();
    const QRect frame = frameGeometry();
    // Nothing to do when the frame already lies inside the area or the screen reports no area.
    if (area.isEmpty() || area.contains(frame))
        return;
    const int extraWidth = frame.width() - width();
    const int extraHeight = frame.height() - height();
    resize(std::min(width(), area.width() - extraWidth), std::min(height(), area.height() - extraHeight));
    move(std::clamp(frame.x(), area.left(), std::max(area.left(), area.right() + 1 - frameGeometry().width())),
         std::clamp(frame.y(), area.top(), std::max(area.top(), area.bottom() + 1 - frameGeometry().height())));
}

bool TfrmDiscount::onPrimaryScreen() const
{
    return screen() == QGuiApplication::primaryScreen();
}

void TfrmDiscount::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The saved rectangle, once the window is on the screen that rectangle belongs to.
    if (!FRectApplied && onPrimaryScreen()) {
        // Set only once the rectangle is applied. A window first shown on another screen gets it
        // on a later show that finds it on the primary screen.
        FRectApplied = true;
        SetFormSizeAndPosition(this, FRect);
    }
}

void TfrmDiscount::done(int result)
{
    // Saved before QDialog::done hides the window, because saveRect skips a hidden window.
    saveRect();
    QDialog::done(result);
}

void TfrmDiscount::saveRect()
{
    // Saves at most once, and only while the window is visible and on the primary screen. It is
    // called from done and again from the destructor, where FSaved stops a second write.
    if (FSaved || !isVisible() || !onPrimaryScreen())
        return;
    FSaved = true;
    SaveFormSizeAndPosition(this, FProgramIni);
}

bool TfrmDiscount::eventFilter(QObject *watched, QEvent *event)
{
    // A right click on the supplier chooser clears it.
    if (watched == dbluSupplier && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
        dbluSupplier->clearValue();
        return true;
    }
    // Eating the context-menu event keeps the right click that clears the chooser from also
    // opening a menu.
    if (watched == dbluSupplier && event->type() == QEvent::ContextMenu)
        return true;
    return QDialog::eventFilter(watched, event);
}
