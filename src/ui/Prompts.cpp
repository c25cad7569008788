/*
 * Holds the shared logic behind the abstract Prompts interface. The shorthand boxes all funnel
 * into the virtual message, and a default inputTextChoice is built on inputText. The file also
 * supplies the replace question and the clean-up of texts for display. A process-wide pointer
 * picks the implementation that instance returns. Until one is installed, a built-in silent
 * implementation answers every box with its negative choice and every dialog with nothing.
 */
#include "Prompts.h"

#include <QDir>
#include <QFileInfo>

namespace {

class SilentPrompts final : public Prompts
{
public:
    Answer message(Kind, const QString &, Buttons buttons, const QString &) override
    {
        // Ok gives Ok, OkCancel gives Cancel, and both YesNo and YesNoCancel give No.
        return buttons == Buttons::Ok ? Answer::Ok : (buttons == Buttons::OkCancel ? Answer::Cancel : Answer::No);
    }
    std::optional<QString> inputText(const QString &, const QString &, const QString &) override { return {}; }
    std::optional<QString> openFile(FileDialog &) override { return {}; }
    std::optional<QString> saveFile(FileDialog &) override { return {}; }
    std::optional<QString> chooseFolder(const QString &, const QString &) override { return {}; }
    std::optional<QColor> pickColour(const QColor &, const QString &) override { return {}; }
};

SilentPrompts silentPrompts;
Prompts *installed = nullptr;

} // namespace

Prompts::~Prompts() = default;

void Prompts::information(const QString &text, const QString &caption)
{
    message(Kind::Information, text, Buttons::Ok, caption);
}

void Prompts::warning(const QString &text, const QString &caption)
{
    message(Kind::Warning, text, Buttons::Ok, caption);
}

void Prompts::error(const QString &text, const QString &caption)
{
    message(Kind::Error, text, Buttons::Ok, caption);
}

Prompts::Answer Prompts::confirm(const QString &text, Buttons buttons, Kind kind, const QString &caption)
{
    return message(kind, text, buttons, caption);
}

Prompts::InputChoice Prompts::inputTextChoice(const QString &caption, const QString &prompt, const QString &value,
                                              const QStringList &, const QString &)
{
    const std::optional<QString> text = inputText(caption, prompt, value);
    // The choices and cancel caption are ignored here: OK yields button 0 with the entered text,
    // and Cancel yields -1 with the value passed in.
    return text ? InputChoice{*text, 0} : InputChoice{value, -1};
}

QString Prompts::replaceQuestion(const QString &file)
{
    return QDir::toNativeSeparators(file) + QStringLiteral(" already exists.\rDo you want to replace it?");
}

bool Prompts::confirmReplace(const QString &file)
{
    // No question is asked when the file is absent, so writing a new file goes ahead at once.
    if (!QFileInfo::exists(file))
        return true;
    return yes(replaceQuestion(file), Kind::Warning);
}

Prompts &Prompts::instance()
{
    return installed ? *installed : silentPrompts;
}

void Prompts::install(Prompts *prompts)
{
    installed = prompts;
}

QString Prompts::displayText(const QString &text)
{
    QString shown = text;
    // "\r\n" is replaced first so it becomes a single break; replacing '\r' alone first would turn
    // "a\r\nb" into "a\n\nb".
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}
