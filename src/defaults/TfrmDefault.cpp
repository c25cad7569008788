/*
 * Shows a dialog for the take-off settings, the plan sheet sizes and estimate numbering.
 * FormCreate opens the take-off row of a TdmPlan and the Defaults row of a TDataModuleDefaults,
 * both owned by the dialog, and puts each into edit. loadFields then fills the widgets under
 * FLoading, so filling writes nothing back; after that, each widget change goes straight into its
 * row through writeField. FormClose runs once, from done() or else the destructor, guarded by
 * FClosed: it saves the preview flag to the program's settings file if it changed, closes the
 * take-off row and posts the Defaults row. If FormCreate fails, the dialog is disabled and exec()
 * returns Rejected without showing it.
 */
#include "TfrmDefault.h"

#include "DbGrid.h"
#include "IniFile.h"
#include "Initialise.h"
#include "Prompts.h"
#include "TDataModuleDefaults.h"
#include "TdmPlan.h"
#include "VexaEditNum.h"
#include "WindowCommon.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{

// Where the extractor is looked for when no path is set yet: beside this program, then where a
// machine-wide install puts it.
const char *const kInstalledExtractor = "/opt/Tavrino/PDFExtractor";

// The user's locale without thousands separators, so 1234.5 shows as 1234.50 with that locale's
// decimal point.
QLocale numberLocale()
{
    QLocale loc;
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    return loc;
}

// "0.00"
QString twoPlaces(double v)
{
    return numberLocale().toString(v, 'f', 2);
}

// "0.0#": one decimal at least, two at most.
QString oneOrTwoPlaces(const Decimal &d)
{
    // Drops one trailing zero only: "2.50" becomes "2.5" and "2.00" becomes "2.0", while "2.25"
    // stays. The point is then swapped for the locale's decimal point.
    QString s = d.toString(2);
    if (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    return s.replace(QLatin1Char('.'), numberLocale().decimalPoint());
}

const char *const kPreviewKey = "ShowMeasurePreview";

// On unless the key holds "False", as the main window reads it.
bool readShowMeasurePreview()
{
    // A missing key reads as "True", and any text other than exactly "False" leaves the preview
    // on.
    return IniFile(GetFolders().ProgramIni)
               .readString(QStringLiteral("Default"), QString::fromLatin1(kPreviewKey), QStringLiteral("True")) !=
           QLatin1String("False");
}

} // namespace

using WindowCommon::guarded;

TfrmDefault::TfrmDefault(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDefaults"));
    setWindowTitle(QStringLiteral("Default Settings"));
    // The widgets exist before FormCreate, so loadFields and the catch block below can use them.
    buildWindow();
    try {
        FormCreate();
    } catch (const AppError &e) {
        // Nothing of the window can be used without its rows; it shows the failure and stays shut.
        prompts().error(e.message());
        // Marking the dialog closed keeps done() and the destructor from running FormClose on
        // modules that FormCreate may not have made.
        FClosed = true;
        FCreateFailed = true;
        setEnabled(false);
    }
}

TfrmDefault::~TfrmDefault()
{
    // FormClose still runs when the dialog is destroyed without going through done().
    if (!FClosed)
        guarded([this] { FormClose(); });
}

QString TfrmDefault::paperSizeForItem(int item)
{
    // The item order matches the combo box: 0 is ISO, 1 ANSI and 2 Arch. The blank fourth item and
    // any other index give ISO.
    switch (item) {
    case 1:
        return QStringLiteral("ANSI");
    case 2:
        return QStringLiteral("Arch");
    default:
        return QStringLiteral("ISO");
    }
}

int TfrmDefault::itemForPaperSize(const QString &paperSize)
{
    // An unknown or empty family gives 0, the ISO item.
    if (paperSize == QLatin1String("Arch"))
        return 2;
    if (paperSize == QLatin1String("ANSI"))
        return 1;
    return 0;
}

void TfrmDefault::buildWindow()
{
    auto *takeoff = new QGroupBox(QStringLiteral("Take-off"), this);
    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);

    edTolerance = new TVexaEditNum(takeoff);
    edTolerance->setObjectName(QStringLiteral("edTolerance"));
    edTolerance->setDecimalPlaces(2);
    edTolerance->setAllowNegative(false);
    edTolerance->setToolTip(QStringLiteral("Acceptable tolerance for linear calibration"));
    edTolerance->setFixedWidth(90);
    form->addRow(QStringLiteral("Linear Calibration Tolerance %"), edTolerance);

    edSnap = new TVexaEditNum(takeoff);
    edSnap->setObjectName(QStringLiteral("edSnap"));
    edSnap->setDecimalPlaces(0);
    edSnap->setAllowNegative(false);
    edSnap->setToolTip(QStringLiteral("Snap vertical and horizonal lines to grid"));
    edSnap->setFixedWidth(90);
    form->addRow(QStringLiteral("Snap To Alignment within degrees"), edSnap);

    edMaxImgSize = new TVexaEditNum(takeoff);
    edMaxImgSize->setObjectName(QStringLiteral("edMaxImgSize"));
    edMaxImgSize->setDecimalPlaces(2);
    edMaxImgSize->setAllowNegative(false);
    edMaxImgSize->setFixedWidth(90);
    auto *sizeRow = new QHBoxLayout;
    sizeRow->addWidget(edMaxImgSize);
    sizeRow->addWidget(new QLabel(QStringLiteral("Mb"), takeoff));
    sizeRow->addStretch();
    form->addRow(QStringLiteral("Warn if Import File Size over"), sizeRow);

    // Kept for settings files that still carry it; the resolution comes from the screen.
    edDPI = new TVexaEditNum(takeoff);
    edDPI->setObjectName(QStringLiteral("edDPI"));
    edDPI->setDecimalPlaces(0);
    edDPI->setToolTip(QStringLiteral("Edit screen DPI if not set to standard 96 dpi"));
    // Hidden and disabled, and never placed in a layout; loadFields still fills it.
    edDPI->setEnabled(false);
    edDPI->setVisible(false);

    cbShowMeasurePreview =
        new QCheckBox(QStringLiteral("&Preview the measure being drawn, with its running quantity"), takeoff);
    cbShowMeasurePreview->setObjectName(QStringLiteral("cbShowMeasurePreview"));
    cbShowMeasurePreview->setToolTip(
        QStringLiteral("While a Line, Path or Area is drawn, show the segment to the cursor and the running length "
                       "or area beside the cursor and in the status bar"));
    form->addRow(cbShowMeasurePreview);

    const QString extractorHint = QStringLiteral("Browse to select application to use for pdf extraction");
    btnPdfImgExtractor = new QPushButton(QStringLiteral("PDF Image Extractor Tool"), takeoff);
    btnPdfImgExtractor->setObjectName(QStringLiteral("btnPdfImgExtractor"));
    btnPdfImgExtractor->setToolTip(extractorHint);
    edPdfImgExtractor = new QLineEdit(takeoff);
    edPdfImgExtractor->setObjectName(QStringLiteral("edPdfImgExtractor"));
    edPdfImgExtractor->setToolTip(extractorHint);
    edPdfImgExtractor->setMaxLength(250);
    edPdfImgExtractor->setMinimumWidth(340);
    auto *extractorRow = new QHBoxLayout;
    extractorRow->addWidget(btnPdfImgExtractor);
    extractorRow->addWidget(edPdfImgExtractor, 1);

    auto *paperLabel =
        new QLabel(QStringLiteral("Drawing Paper Size: International ISO 126, US ANSI or US Architectural"), takeoff);
    cbPaperSize = new QComboBox(takeoff);
    cbPaperSize->setObjectName(QStringLiteral("cbPaperSize"));
    // The empty fourth entry maps back to ISO if it is picked.
    cbPaperSize->addItems({QStringLiteral("ISO"), QStringLiteral("ANSI"), QStringLiteral("Arch"), QString()});
    cbPaperSize->setMinimumWidth(90);
    paperLabel->setBuddy(cbPaperSize);
    grdPlanSize = new DbGrid(takeoff);
    grdPlanSize->setObjectName(QStringLiteral("grdPlanSize"));
    grdPlanSize->setReadOnly(true);
    grdPlanSize->setMinimumHeight(140);

    auto *takeoffLayout = new QVBoxLayout(takeoff);
    takeoffLayout->addLayout(form);
    takeoffLayout->addLayout(extractorRow);
    takeoffLayout->addSpacing(6);
    takeoffLayout->addWidget(paperLabel);
    auto *paperRow = new QHBoxLayout;
    paperRow->addWidget(cbPaperSize);
    paperRow->addStretch();
    takeoffLayout->addLayout(paperRow);
    takeoffLayout->addWidget(grdPlanSize, 1);

    auto *numbering = new QGroupBox(QStringLiteral("Estimate Numbering"), this);
    auto *numberingForm = new QFormLayout(numbering);
    numberingForm->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    cbAutoEstimateNo = new QCheckBox(QStringLiteral("Use Auto Estimate &Numbering"), numbering);
    cbAutoEstimateNo->setObjectName(QStringLiteral("cbAutoEstimateNo"));
    cbAutoEstimateNo->setToolTip(QStringLiteral("Use  auto numbering shared with estimating software"));
    numberingForm->addRow(cbAutoEstimateNo);
    edEstimatePrefix = new QLineEdit(numbering);
    edEstimatePrefix->setObjectName(QStringLiteral("edEstimatePrefix"));
    edEstimatePrefix->setMaxLength(10);
    edEstimatePrefix->setFixedWidth(120);
    numberingForm->addRow(QStringLiteral("&Estimate No. Prefix"), edEstimatePrefix);
    edNextEstimateNo = new TVexaEditNum(numbering);
    edNextEstimateNo->setObjectName(QStringLiteral("edNextEstimateNo"));
    edNextEstimateNo->setDecimalPlaces(0);
    edNextEstimateNo->setAllowNegative(false);
    edNextEstimateNo->setFixedWidth(120);
    numberingForm->addRow(QStringLiteral("Ne&xt Estimate No."), edNextEstimateNo);

    btnHelp = WindowCommon::helpButton(this, QStringLiteral("default"));
    btnVideo = WindowCommon::videoButton(this, QStringLiteral("Tutorial - Default settings"), &TQvxVideos::Defaults);
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnHelp);
    buttons->addWidget(btnVideo);
    buttons->addStretch();
    buttons->addWidget(btnOK);

    auto *main = new QVBoxLayout(this);
    main->addWidget(takeoff, 1);
    main->addWidget(numbering);
    main->addLayout(buttons);

    // OK only accepts; done() does the writing through FormClose.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnPdfImgExtractor, &QPushButton::clicked, this, [this] { guarded([this] { BrowseExtractor(); }); });
    // activated fires only for the user's picks, not for setCurrentIndex in loadFields, so loading
    // never changes the stored family.
    connect(cbPaperSize, &QComboBox::activated, this,
            [this](int item) { guarded([this, item] { PaperSizeChange(item); }); });

    // Each edit writes into the take-off row on every keystroke; writeField drops these writes
    // while loading or after close.
    connect(edTolerance, &QLineEdit::textChanged, this,
            [this] { writeTakeoffField("TOLERANCE", edTolerance->Value()); });
    connect(edTolerance, &TVexaEditNum::OnExit, this, [this] {
        // Blocked so that reformatting on leaving the field, such as "2.5" to "2.50", does not
        // write the value again.
        const QSignalBlocker block(edTolerance);
        edTolerance->setText(twoPlaces(edTolerance->Value()));
    });
    // Snap is stored as a whole number: typing 4.6 writes 5.
    connect(edSnap, &QLineEdit::textChanged, this, [this] { writeTakeoffField("SNAP", qRound(edSnap->Value())); });
    connect(edMaxImgSize, &QLineEdit::textChanged, this, [this] {
        writeTakeoffField("MAX_IMG_SIZE", Decimal::fromDouble(edMaxImgSize->Value()).rounded(2).toString(2));
    });
    connect(edMaxImgSize, &TVexaEditNum::OnExit, this, [this] {
        const QSignalBlocker block(edMaxImgSize);
        edMaxImgSize->setText(oneOrTwoPlaces(Decimal::fromDouble(edMaxImgSize->Value())));
    });
    connect(edPdfImgExtractor, &QLineEdit::textChanged, this,
            [this](const QString &text) { writeTakeoffField("PDF_IMG_EXTRACTOR", text); });
    // Stored as 1 or 0, which loadFields reads back by comparing with 1.
    connect(cbAutoEstimateNo, &QCheckBox::toggled, this,
            [this](bool on) { writeDefaultsField("AUTO_ESTIMATE_NO", on ? 1 : 0); });
    connect(edEstimatePrefix, &QLineEdit::textChanged, this,
            [this](const QString &text) { writeDefaultsField("ESTIMATE_NO_PREFIX", text); });
    connect(edNextEstimateNo, &QLineEdit::textChanged, this,
            [this] { writeDefaultsField("NEXTESTIMATENO", qRound(edNextEstimateNo->Value())); });

    resize(640, 540);
}

void TfrmDefault::FormCreate()
{
    // Both modules are owned by the dialog. The Defaults row is opened and put into edit first,
    // then the take-off row.
    FdmDefaults = std::make_unique<TDataModuleDefaults>();
    FdmDefaults->OpenDefault();
    FdmDefaults->qryDefault.edit();

    FdmPlan = std::make_unique<TdmPlan>();
    FdmPlan->SelectDefaults();
    FdmPlan->qryDefault.edit();

    // The stored family chooses which plan sizes are listed before the grid is bound.
    const QString paper = FdmPlan->qryDefault.asString(QStringLiteral("PAPER_SIZE"));
    openSheets(paper);
    Dataset &sizes = FdmPlan->qryPlanSize;
    sizes.setVisibleFields({QStringLiteral("LETTER"), QStringLiteral("M_LENGTH"), QStringLiteral("M_WIDTH"),
                            QStringLiteral("I_LENGTH"), QStringLiteral("I_WIDTH")});
    sizes.setColumnTitle(QStringLiteral("LETTER"), QStringLiteral("Size"));
    sizes.setColumnTitle(QStringLiteral("M_LENGTH"), QStringLiteral("Length (Metres)"));
    sizes.setColumnTitle(QStringLiteral("M_WIDTH"), QStringLiteral("Width (Metres)"));
    sizes.setColumnTitle(QStringLiteral("I_LENGTH"), QStringLiteral("Length (Inches)"));
    sizes.setColumnTitle(QStringLiteral("I_WIDTH"), QStringLiteral("Width (Inches)"));
    for (const char *f : {"M_LENGTH", "M_WIDTH"})
        sizes.setDisplayFormat(QString::fromLatin1(f), QStringLiteral("0.0000"));
    for (const char *f : {"I_LENGTH", "I_WIDTH"})
        sizes.setDisplayFormat(QString::fromLatin1(f), QStringLiteral("0.00"));
    grdPlanSize->setDataset(&sizes);
    grdPlanSize->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    // The fields are filled only once both rows are open and in edit.
    loadFields();

    // Runs after loadFields, so a path found here reaches the take-off row through textChanged.
    if (edPdfImgExtractor->text().isEmpty()) {
        const QString beside = programFolder() + QStringLiteral("/PDFExtractor");
        if (QFileInfo::exists(beside))
            edPdfImgExtractor->setText(beside);
        else if (QFileInfo::exists(QString::fromLatin1(kInstalledExtractor)))
            edPdfImgExtractor->setText(QString::fromLatin1(kInstalledExtractor));
    }
}

void TfrmDefault::loadFields()
{
    // Set while filling so that the signals each setText and setChecked raise write nothing back;
    // cleared at the end.
    FLoading = true;
    const Dataset &plan = FdmPlan->qryDefault;
    edTolerance->setText(twoPlaces(plan.asDouble(QStringLiteral("TOLERANCE"))));
    edSnap->setText(QString::number(plan.asInt(QStringLiteral("SNAP"))));
    edMaxImgSize->setText(oneOrTwoPlaces(plan.asDecimal(QStringLiteral("MAX_IMG_SIZE"))));
    edPdfImgExtractor->setText(plan.asString(QStringLiteral("PDF_IMG_EXTRACTOR")));
    edDPI->setText(QString::number(plan.asInt(QStringLiteral("DPI"))));
    FShowMeasurePreview = readShowMeasurePreview();
    cbShowMeasurePreview->setChecked(FShowMeasurePreview);
    // Only the user's pick changes the stored family; an unknown one is shown as ISO.
    cbPaperSize->setCurrentIndex(itemForPaperSize(plan.asString(QStringLiteral("PAPER_SIZE"))));

    const Dataset &defaults = FdmDefaults->qryDefault;
    // Any value other than 1 leaves the box unticked.
    cbAutoEstimateNo->setChecked(defaults.asInt(QStringLiteral("AUTO_ESTIMATE_NO")) == 1);
    edEstimatePrefix->setText(defaults.asString(QStringLiteral("ESTIMATE_NO_PREFIX")));
    edNextEstimateNo->setText(QString::number(defaults.asInt(QStringLiteral("NEXTESTIMATENO"))));
    FLoading = false;
}

void TfrmDefault::writeField(Dataset *row, const char *column, const QVariant &value)
{
    // Writes are dropped while loading, after FormClose, and when a module or its row is not open.
    if (FLoading || FClosed || !row || !row->isOpen())
        return;
    // The row is put into edit before each write so the value joins its pending edit.
    row->edit();
    row->setValue(QString::fromLatin1(column), value);
}

void TfrmDefault::writeTakeoffField(const char *column, const QVariant &value)
{
    // Passes null when the take-off module was never made, which writeField ignores.
    writeField(FdmPlan ? &FdmPlan->qryDefault : nullptr, column, value);
}

void TfrmDefault::writeDefaultsField(const char *column, const QVariant &value)
{
    writeField(FdmDefaults ? &FdmDefaults->qryDefault : nullptr, column, value);
}

void TfrmDefault::openSheets(const QString &sheet)
{
    // Reopens the plan sizes filtered to one sheet family; the grid bound to this dataset lists
    // only those.
    Dataset &sizes = FdmPlan->qryPlanSize;
    sizes.close();
    sizes.setSql(QStringLiteral("Select * From PlanSize Where Sheet = :Sheet"));
    sizes.setParam(QStringLiteral("Sheet"), sheet);
    sizes.open();
}

void TfrmDefault::PaperSizeChange(int item)
{
    // Ignores activations while loading or before the module exists.
    if (FLoading || !FdmPlan)
        return;
    const QString paper = paperSizeForItem(item);
    writeTakeoffField("PAPER_SIZE", paper);
    openSheets(paper);
}

void TfrmDefault::BrowseExtractor()
{
    Prompts::FileDialog dialog;
    dialog.title = QStringLiteral("PDF Image Extractor Tool");
    dialog.directory = programFolder();
    dialog.filter = QStringLiteral("Applications (PDFExtractor*);;All (*)");
    // A cancelled dialog returns nothing and leaves the path as it was. A chosen file reaches the
    // row through textChanged.
    if (const auto file = prompts().openFile(dialog))
        edPdfImgExtractor->setText(*file);
}

void TfrmDefault::FormClose()
{
    // Set first so writes from widget signals stop, and a second call from done() or the
    // destructor is skipped, even if a later step throws.
    FClosed = true;
    // Written only when changed, so a window opened and closed leaves the settings file alone.
    if (cbShowMeasurePreview->isChecked() != FShowMeasurePreview)
        IniFile(GetFolders().ProgramIni)
            .writeString(QStringLiteral("Default"), QString::fromLatin1(kPreviewKey),
                         cbShowMeasurePreview->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
    // The take-off row is written as it closes; the defaults row only when something changed.
    FdmPlan->qryDefault.close();
    // Closing the sizes and resetting the query puts back the select without the sheet filter that
    // openSheets set.
    FdmPlan->qryPlanSize.close();
    FdmPlan->qryPlanSize.setSql(QStringLiteral("Select * From PlanSize"));
    Dataset &defaults = FdmDefaults->qryDefault;
    // Posting runs the module's beforePost, which drops an edit that changed nothing and otherwise
    // writes the row at once.
    if (defaults.state() == Dataset::State::Edit || defaults.state() == Dataset::State::Insert)
        defaults.post();
}

int TfrmDefault::exec()
{
    // A dialog whose rows failed to open is never shown.
    if (FCreateFailed)
        return QDialog::Rejected;
    return QDialog::exec();
}

void TfrmDefault::done(int result)
{
    // Every way out, whether OK, Escape or closing the window, passes through done(), so the
    // settings are written before the dialog hides.
    if (!FClosed)
        guarded([this] { FormClose(); });
    QDialog::done(result);
}
