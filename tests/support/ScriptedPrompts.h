#pragma once

#include "Prompts.h"

#include <QList>
#include <QStringList>
#include <deque>
#include <functional>
#include <variant>

// Answers prompts from a script, in order, and records everything shown.
// Boxes with only an OK button answer themselves and consume nothing from the script.
// A prompt that finds no fitting reply next in the script is recorded in `unexpected`
// and gets the negative answer (Cancel/No/nothing).
// Constructing one installs it; destroying it restores the previous service.
class ScriptedPrompts final : public Prompts
{
public:
    struct Shown {
        QString what; // "message", "input", "open", "save", "folder", "colour"
        Kind kind = Kind::Information;
        Buttons buttons = Buttons::Ok;
        QString text;    // message text or input prompt or dialog title
        QString caption; // box caption or input caption
        FileDialog file; // for open/save dialogs
        QStringList choices; // the extra buttons of an input box with choices
    };

    ScriptedPrompts();
    ~ScriptedPrompts() override;

    ScriptedPrompts &answer(Answer a);
    ScriptedPrompts &input(std::optional<QString> text);
    ScriptedPrompts &file(std::optional<QString> path);
    ScriptedPrompts &colour(std::optional<QColor> c);
    // The answer of an input box with choices: the button (0 OK, 1.. a choice, -1 Cancel) and
    // the text it held. A plain input() reply answers such a box too: OK with its text, or Cancel.
    ScriptedPrompts &choice(int button, const QString &text = QString());

    Answer message(Kind kind, const QString &text, Buttons buttons, const QString &caption) override;
    std::optional<QString> inputText(const QString &caption, const QString &prompt, const QString &value) override;
    InputChoice inputTextChoice(const QString &caption, const QString &prompt, const QString &value,
                                const QStringList &choices, const QString &cancelCaption) override;
    std::optional<QString> openFile(FileDialog &dialog) override;
    std::optional<QString> saveFile(FileDialog &dialog) override;
    std::optional<QString> chooseFolder(const QString &title, const QString &directory) override;
    std::optional<QColor> pickColour(const QColor &initial, const QString &title) override;

    // The texts of every message box shown, in order.
    QStringList messages() const;
    // Replies still queued (a test that queued too many has a wrong idea of the flow).
    int pending() const { return int(m_script.size()); }
    void clear();

    QList<Shown> shown;
    QStringList unexpected;
    // Called as each message or input box is shown, before it is answered: a test looks at the
    // window as the user sees it behind the box.
    std::function<void(const Shown &)> onShow;

private:
    std::optional<QString> nextText(const QString &what);
    using Reply = std::variant<Answer, std::optional<QString>, std::optional<QColor>, InputChoice>;
    std::deque<Reply> m_script;
    Prompts *m_previous = nullptr;
};
