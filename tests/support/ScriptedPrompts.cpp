/*
 * Implements the scripted Prompts service used by tests. Each prompt is appended to shown and
 * takes the front of m_script only if that reply has the matching type. A reply of the wrong type
 * stays at the front for the next fitting prompt. Installation works like a stack through
 * currentlyInstalled, so instances are expected to be destroyed in reverse order of construction.
 */
#include "ScriptedPrompts.h"

// The instance installed most recently here, saved by each new one so its destructor can put the
// earlier one back.
static Prompts *currentlyInstalled = nullptr;

ScriptedPrompts::ScriptedPrompts()
{
    m_previous = currentlyInstalled;
    currentlyInstalled = this;
    Prompts::install(this);
}

// Reinstalls whatever service was current at construction, which may be null.
ScriptedPrompts::~ScriptedPrompts()
{
    currentlyInstalled = m_previous;
    Prompts::install(m_previous);
}

ScriptedPrompts &ScriptedPrompts::answer(Answer a)
{
    m_script.emplace_back(a);
    return *this;
}

ScriptedPrompts &ScriptedPrompts::input(std::optional<QString> text)
{
    m_script.emplace_back(std::move(text));
    return *this;
}

// Paths share the std::optional<QString> alternative with input(), so a file reply can answer an
// input box and a text reply can answer a file dialog.
ScriptedPrompts &ScriptedPrompts::file(std::optional<QString> path)
{
    m_script.emplace_back(std::move(path));
    return *this;
}

ScriptedPrompts &ScriptedPrompts::colour(std::optional<QColor> c)
{
    m_script.emplace_back(std::move(c));
    return *this;
}

ScriptedPrompts &ScriptedPrompts::choice(int button, const QString &text)
{
    m_script.emplace_back(InputChoice{text, button});
    return *this;
}

Prompts::Answer ScriptedPrompts::message(Kind kind, const QString &text, Buttons buttons, const QString &caption)
{
    shown.append(Shown{QStringLiteral("message"), kind, buttons, text, caption, {}, {}});
    if (onShow)
        onShow(shown.last());
    // An OK-only box answers itself before the script is looked at, so it never consumes a reply
    // or counts as unexpected.
    if (buttons == Buttons::Ok)
        return Answer::Ok;
    if (!m_script.empty() && std::holds_alternative<Answer>(m_script.front())) {
        const Answer a = std::get<Answer>(m_script.front());
        m_script.pop_front();
        return a;
    }
    unexpected.append(text);
    // Without a fitting reply, a YesNo box gets No and any other box gets Cancel.
    return buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
}

std::optional<QString> ScriptedPrompts::inputText(const QString &caption, const QString &prompt, const QString &value)
{
    Shown s{QStringLiteral("input"), Kind::Information, Buttons::OkCancel, prompt, caption, {}, {}};
    // The proposed value is kept in the file name field, since Shown has no field of its own for
    // it.
    s.file.fileName = value; // the proposed value
    shown.append(s);
    if (onShow)
        onShow(shown.last());
    return nextText(prompt);
}

Prompts::InputChoice ScriptedPrompts::inputTextChoice(const QString &caption, const QString &prompt,
                                                      const QString &value, const QStringList &choices,
                                                      const QString &)
{
    Shown s{QStringLiteral("input"), Kind::Information, Buttons::OkCancel, prompt, caption, {}, {}};
    s.file.fileName = value;
    s.choices = choices;
    shown.append(s);
    if (onShow)
        onShow(shown.last());
    if (!m_script.empty()) {
        if (auto *c = std::get_if<InputChoice>(&m_script.front())) {
            const InputChoice out = *c;
            m_script.pop_front();
            return out;
        }
        if (auto *r = std::get_if<std::optional<QString>>(&m_script.front())) {
            // A plain text reply means OK, button 0, with that text. A nullopt reply means Cancel,
            // -1, with the proposed value unchanged.
            const InputChoice out = *r ? InputChoice{**r, 0} : InputChoice{value, -1};
            m_script.pop_front();
            return out;
        }
    }
    unexpected.append(prompt);
    return InputChoice{value, -1};
}

std::optional<QString> ScriptedPrompts::openFile(FileDialog &dialog)
{
    // File, folder and colour dialogs are recorded but do not call onShow.
    shown.append(Shown{QStringLiteral("open"), Kind::Information, Buttons::OkCancel, dialog.title, {}, dialog, {}});
    return nextText(QStringLiteral("open: ") + dialog.title);
}

std::optional<QString> ScriptedPrompts::saveFile(FileDialog &dialog)
{
    shown.append(Shown{QStringLiteral("save"), Kind::Information, Buttons::OkCancel, dialog.title, {}, dialog, {}});
    return nextText(QStringLiteral("save: ") + dialog.title);
}

std::optional<QString> ScriptedPrompts::chooseFolder(const QString &title, const QString &directory)
{
    FileDialog d;
    d.title = title;
    d.directory = directory;
    shown.append(Shown{QStringLiteral("folder"), Kind::Information, Buttons::OkCancel, title, {}, d, {}});
    return nextText(QStringLiteral("folder: ") + title);
}

std::optional<QColor> ScriptedPrompts::pickColour(const QColor &, const QString &title)
{
    shown.append(Shown{QStringLiteral("colour"), Kind::Information, Buttons::OkCancel, title, {}, {}, {}});
    // The initial colour is ignored; only a queued colour reply answers.
    if (!m_script.empty() && std::holds_alternative<std::optional<QColor>>(m_script.front())) {
        auto r = std::get<std::optional<QColor>>(m_script.front());
        m_script.pop_front();
        return r;
    }
    unexpected.append(QStringLiteral("colour: ") + title);
    return std::nullopt;
}

std::optional<QString> ScriptedPrompts::nextText(const QString &what)
{
    if (!m_script.empty()) {
        if (auto *r = std::get_if<std::optional<QString>>(&m_script.front())) {
            std::optional<QString> out = std::move(*r);
            m_script.pop_front();
            return out;
        }
    }
    unexpected.append(what);
    return std::nullopt;
}

QStringList ScriptedPrompts::messages() const
{
    QStringList out;
    for (const Shown &s : shown)
        if (s.what == QLatin1String("message"))
            out.append(s.text);
    return out;
}

// onShow and the installed service are left as they were.
void ScriptedPrompts::clear()
{
    shown.clear();
    unexpected.clear();
    m_script.clear();
}
