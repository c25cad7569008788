/*
 * Runs the default report layout dialog: builds the overlay, signature and margin groups plus
 * hidden title-image controls, then fills every control from the ReportSettings section of the
 * settings file. Every close, including accept, goes through reject. reject first has
 * FormCloseQuery check the margin total, then has FormClose write the values back when "Save
 * Settings As New Default" is chosen, and only then lets the dialog end. The three browse buttons
 * share one picture chooser that writes an absolute path into their line edit.
 */
#include "TfrmReportLayout.h"

#include "IniFile.h"
#include "Prompts.h"
#include "ReportHelp.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <climits>

namespace
{

// Section holding every key FormCreate reads and FormClose writes; both must use the same name or
// saved defaults would not be read back.
const QString kSection = QStringLiteral("ReportSettings");

// Each numeric field of the dialog comes from here, so they all share the same range, tooltip and
// width.
QSpinBox *mmSpin(QWidget *parent, const QString &hint = QStringLiteral("mm"))
{
    auto *s = new QSpinBox(parent);
    // QSpinBox defaults to 0..99, which would clamp the stored overlay height 292 to 99 on load;
    // the full int range keeps any stored value as it is, leaving FormCloseQuery as the only limit
    // on margins.
    s->setRange(INT_MIN, INT_MAX);
    s->setToolTip(hint);
    s->setMinimumWidth(70);
    return s;
}

// Booleans are stored as this text because FormCreate's flag reader treats only the exact text
// "True" as checked.
QString boolText(bool v)
{
    return v ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

// The widgets are built and connected first and FormCreate runs last, because it writes straight
// into these controls.
TfrmReportLayout::TfrmReportLayout(const QString &programIni, QWidget *parent) : QDialog(parent), m_ini(programIni)
{
    setObjectName(QStringLiteral("frmReportLayout"));
    setWindowTitle(QStringLiteral("Default Report Layout and Image Options"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *root = new QVBoxLayout(this);

    auto *overlay = new QGroupBox(QStringLiteral("Overlay Image"), this);
    auto *og = new QGridLayout(overlay);
    cbShowOverlay = new QCheckBox(QStringLiteral("Show Overlay Image"), overlay);
    edOverlayImage = new QLineEdit(overlay);
    edOverlayImage->setMinimumWidth(320);
    btnBrowseOverlayImage = new QPushButton(QStringLiteral("Browse &Overlay Image"), overlay);
    og->addWidget(cbShowOverlay, 0, 0, 1, 2);
    og->addWidget(edOverlayImage, 1, 0);
    og->addWidget(btnBrowseOverlayImage, 1, 1);
    auto *pos = new QGroupBox(QStringLiteral("Overlay Position"), overlay);
    auto *pg = new QHBoxLayout(pos);
    seOverlayTop = mmSpin(pos);
    seOverlayLeft = mmSpin(pos);
    seOverlayHeight = mmSpin(pos);
    seOverlayWidth = mmSpin(pos);
    // Each caption is placed just before its spin box, in the order Top, Left, Height, Width, and
    // setBuddy ties the label to the spin it names.
    for (auto [caption, spin] : {std::pair{"Top", seOverlayTop}, std::pair{"Left", seOverlayLeft},
                                 std::pair{"Height", seOverlayHeight}, std::pair{"Width", seOverlayWidth}}) {
        auto *l = new QLabel(QString::fromLatin1(caption), pos);
        l->setBuddy(spin);
        pg->addWidget(l);
        pg->addWidget(spin);
    }
    og->addWidget(pos, 2, 0, 1, 2);
    root->addWidget(overlay);

    auto *signature = new QGroupBox(QStringLiteral("Signature Image"), this);
    auto *sg = new QGridLayout(signature);
    cbShowSignature = new QCheckBox(QStringLiteral("Show Signature Image"), signature);
    edSignatureImage = new QLineEdit(signature);
    btnBrowseSignature = new QPushButton(QStringLiteral("Browse &Signature       "), signature);
    sg->addWidget(cbShowSignature, 0, 0, 1, 2);
    sg->addWidget(edSignatureImage, 1, 0);
    sg->addWidget(btnBrowseSignature, 1, 1);
    root->addWidget(signature);

    auto *margins = new QGroupBox(QStringLiteral("Margins"), this);
    auto *mg = new QGridLayout(margins);
    seMarginTop = mmSpin(margins);
    seMarginTitle = mmSpin(margins);
    seMarginBottom = mmSpin(margins);
    auto *lTop = new QLabel(QStringLiteral("Page &Top Margin"), margins);
    lTop->setToolTip(QStringLiteral("mm"));
    lTop->setBuddy(seMarginTop);
    auto *lTitle = new QLabel(QStringLiteral("Title Page Extra Top Margin"), margins);
    lTitle->setToolTip(QStringLiteral("Additional Top margin for first page only"));
    lTitle->setBuddy(seMarginTitle);
    auto *lBottom = new QLabel(QStringLiteral("Page &Bottom Margin"), margins);
    lBottom->setToolTip(QStringLiteral("mm"));
    lBottom->setBuddy(seMarginBottom);
    mg->addWidget(lTop, 0, 0);
    mg->addWidget(seMarginTop, 0, 1);
    mg->addWidget(lTitle, 1, 0);
    mg->addWidget(seMarginTitle, 1, 1);
    mg->addWidget(lBottom, 2, 0);
    mg->addWidget(seMarginBottom, 2, 1);
    // The empty third column takes the spare width, so the labels and spin boxes stay packed to
    // the left.
    mg->setColumnStretch(2, 1);
    for (QSpinBox *s : {seMarginTop, seMarginTitle, seMarginBottom})
        s->setMaximumWidth(110);
    root->addWidget(margins);

    auto *save = new QGroupBox(this);
    auto *svl = new QVBoxLayout(save);
    rbSaveSession = new QRadioButton(QStringLiteral("Save Settings For Session"), save);
    rbSaveDefault = new QRadioButton(QStringLiteral("Save Settings As New Default"), save);
    // With this default, closing the dialog without touching the radios writes the settings file.
    rbSaveDefault->setChecked(true);
    svl->addWidget(rbSaveSession);
    svl->addWidget(rbSaveDefault);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(save, 1);
    btnHelp = new QPushButton(QStringLiteral("&Help"), this);
    btnVideo = new QToolButton(this);
    btnVideo->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    btnVideo->setToolTip(QStringLiteral("Tutorial - Layout and Overlays"));
    bottom->addWidget(btnHelp, 0, Qt::AlignBottom);
    bottom->addWidget(btnVideo, 0, Qt::AlignBottom);
    root->addLayout(bottom);

    // The title image settings are kept for callers that read them; nothing here shows them.
    cbShowTitleImage = new QCheckBox(QStringLiteral("Show Title Image"), this);
    // These hidden widgets are still parented to the dialog, so they are deleted with it, and
    // FormCreate and FormClose load and save them like the visible ones.
    edTitleImage = new QLineEdit(this);
    btnBrowseTitleImage = new QPushButton(QStringLiteral(" Browse &Title Image   "), this);
    seTitleImageLeft = mmSpin(this);
    seTitleImageHeight = mmSpin(this);
    seTitleImageLeft->setAccessibleName(QStringLiteral("Title Image Left Position"));
    seTitleImageHeight->setAccessibleName(QStringLiteral("Height Position"));
    for (QWidget *w : std::initializer_list<QWidget *>{cbShowTitleImage, edTitleImage, btnBrowseTitleImage,
                                                       seTitleImageLeft, seTitleImageHeight})
        w->hide();

    // The dialog takes its layout's size hint and cannot be resized by the user.
    root->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnBrowseOverlayImage, &QPushButton::clicked, this, &TfrmReportLayout::btnBrowseOverlayImageClick);
    connect(btnBrowseSignature, &QPushButton::clicked, this, &TfrmReportLayout::btnBrowseSignatureClick);
    connect(btnBrowseTitleImage, &QPushButton::clicked, this, &TfrmReportLayout::btnBrowseTitleImageClick);
    connect(btnHelp, &QPushButton::clicked, this, &TfrmReportLayout::btnHelpClick);
    connect(btnVideo, &QToolButton::clicked, this, &TfrmReportLayout::btnVideoClick);

    FormCreate();
}

void TfrmReportLayout::FormCreate()
{
    // An absent text key reads as empty. An absent flag reads as "False", so it is unchecked. An
    // absent number takes the default given at each call.
    const IniFile ini(m_ini);
    const auto text = [&](const char *key) { return ini.readString(kSection, QString::fromLatin1(key), QString()); };
    const auto flag = [&](const char *key) {
        return ini.readString(kSection, QString::fromLatin1(key), QStringLiteral("False")) == QLatin1String("True");
    };
    const auto number = [&](const char *key, int def) {
        return ini.readInteger(kSection, QString::fromLatin1(key), def);
    };

    edTitleImage->setText(text("TitleImageFile"));
    edOverlayImage->setText(text("OverlayImageFile"));
    edSignatureImage->setText(text("SignatureImageFile"));
    cbShowTitleImage->setChecked(flag("ShowTitleImage"));
    cbShowOverlay->setChecked(flag("ShowOverlayImage"));
    cbShowSignature->setChecked(flag("ShowSignatureImage"));
    seOverlayTop->setValue(number("OverlayTop", 0));
    seOverlayLeft->setValue(number("OverlayLeft", 0));
    // The width and height fall back to 210 and 292, matching the overlay defaults the report
    // window starts with.
    seOverlayWidth->setValue(number("OverlayWidth", 210));
    seOverlayHeight->setValue(number("OverlayHeight", 292));
    seTitleImageHeight->setValue(number("TitleImageHeight", 0));
    seTitleImageLeft->setValue(number("TitleImageLeft", 0));
    seMarginTop->setValue(number("MarginTop", 0));
    seMarginBottom->setValue(number("MarginBottom", 0));
    seMarginTitle->setValue(number("MarginTitle", 0));
}

// The check is inclusive. For example, top 60, bottom 50 and title 30 sum to 140 and pass, while a
// title of 31 gives 141 and is refused.
bool TfrmReportLayout::FormCloseQuery()
{
    // Summed wide so that huge typed values cannot wrap round into an acceptable total.
    const qint64 total = qint64(seMarginTop->value()) + seMarginBottom->value() + seMarginTitle->value();
    if (total <= kMaxMarginTotal)
        return true;
    prompts().information(QStringLiteral("Combined total of Top, Bottom and Title Margins are excessive and will "
                                         "prevent report from giving any display. Please edit to usable values."));
    // Focus goes to the first margin field so the user can start correcting at once.
    seMarginTop->setFocus();
    return false;
}

// With "Save Settings For Session" nothing is written; the caller still reads the values from the
// controls. Otherwise every key FormCreate reads is written, including the hidden title-image
// ones.
void TfrmReportLayout::FormClose()
{
    if (!rbSaveDefault->isChecked())
        return;
    IniFile ini(m_ini);
    const auto text = [&](const char *key, const QString &v) {
        ini.writeString(kSection, QString::fromLatin1(key), v);
    };
    const auto number = [&](const char *key, int v) { ini.writeInteger(kSection, QString::fromLatin1(key), v); };
    text("TitleImageFile", edTitleImage->text());
    text("OverlayImageFile", edOverlayImage->text());
    text("SignatureImageFile", edSignatureImage->text());
    // Flags go through writeString as "True"/"False" rather than as numbers, so FormCreate's text
    // comparison reads them back.
    text("ShowTitleImage", boolText(cbShowTitleImage->isChecked()));
    text("ShowOverlayImage", boolText(cbShowOverlay->isChecked()));
    text("ShowSignatureImage", boolText(cbShowSignature->isChecked()));
    number("OverlayTop", seOverlayTop->value());
    number("OverlayLeft", seOverlayLeft->value());
    number("OverlayHeight", seOverlayHeight->value());
    number("OverlayWidth", seOverlayWidth->value());
    number("TitleImageHeight", seTitleImageHeight->value());
    number("TitleImageLeft", seTitleImageLeft->value());
    number("MarginTop", seMarginTop->value());
    number("MarginBottom", seMarginBottom->value());
    number("MarginTitle", seMarginTitle->value());
}

// A refused margin check returns without writing or closing, so the dialog stays open. FormClose
// runs before QDialog::reject, so the settings are on disk by the time exec returns.
void TfrmReportLayout::reject()
{
    if (!FormCloseQuery())
        return;
    FormClose();
    QDialog::reject();
}

// The chooser opens in the folder of the path already typed, or in the dialog's own default place
// when the box is empty.
void TfrmReportLayout::browse(QLineEdit *edit)
{
    Prompts::FileDialog d;
    d.title = QStringLiteral("Open Picture");
    d.directory = edit->text().isEmpty() ? QString() : QFileInfo(edit->text()).absolutePath();
    d.filter = QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp *.gif);;All files (*)");
    // Cancelling leaves the box unchanged. A chosen file is stored as an absolute path.
    if (const auto file = prompts().openFile(d))
        edit->setText(QFileInfo(*file).absoluteFilePath());
}

void TfrmReportLayout::btnBrowseOverlayImageClick()
{
    browse(edOverlayImage);
}

void TfrmReportLayout::btnBrowseSignatureClick()
{
    browse(edSignatureImage);
}

void TfrmReportLayout::btnBrowseTitleImageClick()
{
    browse(edTitleImage);
}

void TfrmReportLayout::btnHelpClick()
{
    // The topic number goes through the shared help helper together with the showHelp hook the
    // caller set.
    showReportHelp(this, showHelp, 515);
}

void TfrmReportLayout::btnVideoClick()
{
    // The page name comes from FEstVideos, and both it and doShellExecute must be filled in by the
    // caller before the button is pressed.
    openReportVideo(doShellExecute, FEstVideos.Layout);
}
