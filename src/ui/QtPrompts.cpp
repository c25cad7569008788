/*
 * Implements Prompts with real Qt dialogs. Each is created on the stack, run modally with exec and
 * parented to the window the user is working in. message maps the Kind to an icon and a default
 * title and the Buttons to standard buttons, then maps the button pressed back to an Answer.
 * inputText is a thin wrapper over inputTextChoice, which builds its own dialog with a line edit
 * and any extra buttons. The file dialogs share one set-up helper and write the chosen filter back
 * into the caller's FileDialog.
 */
#include "QtPrompts.h"

#include <QPushButton>
#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QVBoxLayout>

QWidget *QtPrompts::parentWindow()
{
    // An open modal dialog takes priority so the new box stacks above it; with neither, the result
    // is null and the box becomes a top-level window.
    QWidget *w = QApplication::activeModalWidget();
    if (!w)
        w = QApplication::activeWindow();
    return w;
}

Prompts::Answer QtPrompts::message(Kind kind, const QString &text, Buttons buttons, const QString &caption)
{
    QMessageBox box(parentWindow());
    // An empty caption is replaced below by a title matching the kind.
    QString title = caption;
    switch (kind) {
    case Kind::Information:
        box.setIcon(QMessageBox::Information);
        if (title.isEmpty())
            title = QStringLiteral("Information");
        break;
    case Kind::Warning:
        box.setIcon(QMessageBox::Warning);
        if (title.isEmpty())
            title = QStringLiteral("Warning");
        break;
    case Kind::Error:
        box.setIcon(QMessageBox::Critical);
        if (title.isEmpty())
            title = QStringLiteral("Error");
        break;
    case Kind::Confirmation:
        box.setIcon(QMessageBox::Question);
        if (title.isEmpty())
            title = QStringLiteral("Confirm");
        break;
    }
    box.setWindowTitle(title);
    box.setText(displayText(text));
    switch (buttons) {
    case Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        // A question with only OK is answered by OK alone: closing it is "no".
        if (kind == Kind::Confirmation) {
            // The hidden Cancel serves only as escape button, so Escape or the close button
            // returns Cancel rather than Ok.
            QPushButton *closed = box.addButton(QMessageBox::Cancel);
            closed->hide();
            box.setEscapeButton(closed);
        }
        break;
    case Buttons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    const int r = box.exec();
    // For this box only a click on OK counts as Ok; anything else is Cancel.
    if (buttons == Buttons::Ok && kind == Kind::Confirmation)
        return r == QMessageBox::Ok ? Answer::Ok : Answer::Cancel;
    // exec returns the standard button pressed; an explicit Cancel click also lands in the default
    // branch and gives Cancel for OkCancel and YesNoCancel.
    switch (r) {
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        // Closing the box with Escape or the title bar counts as the negative answer.
        return buttons == Buttons::Ok ? Answer::Ok : (buttons == Buttons::YesNo ? Answer::No : Answer::Cancel);
    }
}

int QtPrompts::inputBoxWidth(const QString &caption)
{
    QFont title = QApplication::font();
    title.setBold(true);
    // Room for the window's icon and its three buttons, which take about as much as a
    // dozen letters of the title.
    const int frame = QFontMetrics(title).horizontalAdvance(QStringLiteral("MMMMMMMMMMMM"));
    // Example: if the twelve bold letters measure 130 px and the caption 300 px, the box needs 430
    // px; a short caption still gets at least 360 px.
    return std::max(360, QFontMetrics(title).horizontalAdvance(caption) + frame);
}

std::optional<QString> QtPrompts::inputText(const QString &caption, const QString &prompt, const QString &value)
{
    const InputChoice answer = inputTextChoice(caption, prompt, value, {}, QString());
    // Only OK counts; with no extra choices the only other result is -1.
    if (answer.button != 0)
        return std::nullopt;
    return answer.text;
}

Prompts::InputChoice QtPrompts::inputTextChoice(const QString &caption, const QString &prompt, const QString &value,
                                                const QStringList &choices, const QString &cancelCaption)
{
    // A box of our own rather than QInputDialog: it must be wide enough for its title, which
    // the window manager cuts short otherwise, and it may carry more buttons.
    QDialog box(parentWindow());
    box.setObjectName(QStringLiteral("inputBox"));
    box.setWindowTitle(caption);
    auto *layout = new QVBoxLayout(&box);
    auto *label = new QLabel(displayText(prompt), &box);
    label->setWordWrap(false);
    auto *edit = new QLineEdit(value, &box);
    edit->setObjectName(QStringLiteral("inputText"));
    label->setBuddy(edit);
    // The value shows whole as it is proposed (a file name, a plan's description), up to about
    // two thirds of the screen.
    const int valueWidth = edit->fontMetrics().horizontalAdvance(value + QStringLiteral("MM"));
    const QScreen *screen = box.screen();
    // On a screen 1920 px wide the cap is 1280 px; without a screen it falls back to 1000 px.
    const int widest = screen ? screen->availableGeometry().width() * 2 / 3 : 1000;
    edit->setMinimumWidth(std::min(valueWidth, widest));
    layout->addWidget(label);
    layout->addWidget(edit);
    auto *buttons = new QDialogButtonBox(&box);
    QPushButton *ok = buttons->addButton(QDialogButtonBox::Ok);
    // OK is the default button, so Enter accepts the entered text.
    ok->setDefault(true);
    QList<QPushButton *> extra;
    for (const QString &choice : choices)
        extra << buttons->addButton(choice, QDialogButtonBox::ActionRole);
    QPushButton *cancel = buttons->addButton(QDialogButtonBox::Cancel);
    if (!cancelCaption.isEmpty())
        cancel->setText(cancelCaption);
    layout->addWidget(buttons);
    // Starts as the cancelled answer; the click handler fills it in.
    InputChoice answer{value, -1};
    QObject::connect(buttons, &QDialogButtonBox::clicked, &box, [&](QAbstractButton *b) {
        if (b == ok)
            answer.button = 0;
        else if (const int i = int(extra.indexOf(static_cast<QPushButton *>(b))); i >= 0)
            answer.button = i + 1;
        else
            answer.button = -1;
        // The text is read at the click, before the dialog closes.
        answer.text = edit->text();
        // Cancel, and any button not found among OK and the choices, rejects, so exec reports the
        // box as cancelled.
        if (answer.button < 0)
            box.reject();
        else
            box.accept();
    });
    // The wider of two widths wins: what the title needs, or what the label, edit and buttons ask
    // for.
    box.setMinimumWidth(std::max(inputBoxWidth(caption), box.sizeHint().width()));
    // The proposal is selected so that typing replaces it.
    edit->selectAll();
    edit->setFocus();
    // When rejected or closed, the typed text is dropped and the original value comes back with
    // -1.
    if (box.exec() != QDialog::Accepted)
        return InputChoice{value, -1};
    return answer;
}

// Copies each non-empty field of the caller's description onto the Qt dialog; empty fields leave
// the dialog's own defaults.
static void prepare(QFileDialog &fd, const Prompts::FileDialog &d)
{
    fd.setWindowTitle(d.title);
    if (!d.directory.isEmpty())
        fd.setDirectory(d.directory);
    if (!d.filter.isEmpty())
        fd.setNameFilters(d.filter.split(QLatin1String(";;")));
    // The initial filter is selected only after the list is set, since it must be one of them.
    if (!d.selectedFilter.isEmpty())
        fd.selectNameFilter(d.selectedFilter);
    if (!d.defaultSuffix.isEmpty())
        fd.setDefaultSuffix(d.defaultSuffix);
    if (!d.fileName.isEmpty())
        fd.selectFile(d.fileName);
}

std::optional<QString> QtPrompts::openFile(FileDialog &dialog)
{
    QFileDialog fd(parentWindow());
    fd.setAcceptMode(QFileDialog::AcceptOpen);
    // ExistingFile limits the choice to one file that already exists.
    fd.setFileMode(QFileDialog::ExistingFile);
    prepare(fd, dialog);
    if (fd.exec() != QDialog::Accepted || fd.selectedFiles().isEmpty())
        return std::nullopt;
    // The chosen filter is written back only on acceptance; a cancel leaves the caller's struct as
    // it was.
    dialog.selectedFilter = fd.selectedNameFilter();
    return fd.selectedFiles().constFirst();
}

std::optional<QString> QtPrompts::saveFile(FileDialog &dialog)
{
    QFileDialog fd(parentWindow());
    fd.setAcceptMode(QFileDialog::AcceptSave);
    fd.setFileMode(QFileDialog::AnyFile);
    // With confirmation turned off the dialog returns the name without asking; the caller may ask
    // instead, for example with confirmReplace.
    if (!dialog.confirmOverwrite)
        fd.setOption(QFileDialog::DontConfirmOverwrite);
    prepare(fd, dialog);
    if (fd.exec() != QDialog::Accepted || fd.selectedFiles().isEmpty())
        return std::nullopt;
    dialog.selectedFilter = fd.selectedNameFilter();
    return fd.selectedFiles().constFirst();
}

std::optional<QString> QtPrompts::chooseFolder(const QString &title, const QString &directory)
{
    const QString dir = QFileDialog::getExistingDirectory(parentWindow(), title, directory);
    // An empty result means the user cancelled.
    if (dir.isEmpty())
        return std::nullopt;
    // cleanPath removes trailing separators and "." or ".." parts.
    return QDir::cleanPath(dir);
}

std::optional<QColor> QtPrompts::pickColour(const QColor &initial, const QString &title)
{
    const QColor c = QColorDialog::getColor(initial, parentWindow(), title);
    // QColorDialog returns an invalid colour when cancelled.
    if (!c.isValid())
        return std::nullopt;
    return c;
}
