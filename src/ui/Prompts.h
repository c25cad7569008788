#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <optional>

// Every message box, question, input box and file dialog of the program goes through one
// Prompts object, so tests can answer them in order and read back the exact texts shown.
class Prompts
{
public:
    enum class Kind { Information, Warning, Error, Confirmation };
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
    enum class Answer { Ok, Cancel, Yes, No };

    struct FileDialog {
        QString title;
        QString directory;     // starting folder
        QString fileName;      // proposed file name
        QString filter;        // Qt filter text: "Images (*.png *.jpg);;All files (*)"
        QString defaultSuffix; // added when the user types a name without one ("FDB")
        QString selectedFilter; // the filter chosen initially; on return, the filter the user chose
        bool confirmOverwrite = true;
    };

    virtual ~Prompts();

    // The message box itself. A "\r" in the text is a line break.
    virtual Answer message(Kind kind, const QString &text, Buttons buttons = Buttons::Ok,
                           const QString &caption = QString()) = 0;
    // Input box: the entered text, or nothing when cancelled.
    virtual std::optional<QString> inputText(const QString &caption, const QString &prompt,
                                             const QString &value = QString()) = 0;
    // An input box with more ways out than OK and Cancel: `choices` are the captions of buttons
    // shown between OK and Cancel, `cancelCaption` replaces "Cancel" when given. The answer's
    // button is 0 for OK, 1.. for the choices in order, -1 for Cancel (or the box closed); its
    // text is what the box held. By default the plain input box (OK or Cancel only).
    struct InputChoice {
        QString text;
        int button = -1;
    };
    virtual InputChoice inputTextChoice(const QString &caption, const QString &prompt, const QString &value,
                                        const QStringList &choices, const QString &cancelCaption = QString());
    virtual std::optional<QString> openFile(FileDialog &dialog) = 0;
    virtual std::optional<QString> saveFile(FileDialog &dialog) = 0;
    virtual std::optional<QString> chooseFolder(const QString &title, const QString &directory) = 0;
    virtual std::optional<QColor> pickColour(const QColor &initial, const QString &title = QString()) = 0;

    // Shorthands for the usual boxes.
    void information(const QString &text, const QString &caption = QString());
    void warning(const QString &text, const QString &caption = QString());
    void error(const QString &text, const QString &caption = QString());
    Answer confirm(const QString &text, Buttons buttons = Buttons::YesNo, Kind kind = Kind::Confirmation,
                   const QString &caption = QString());
    bool yes(const QString &text, Kind kind = Kind::Confirmation, const QString &caption = QString())
    {
        return confirm(text, Buttons::YesNo, kind, caption) == Answer::Yes;
    }

    // Before a file is written over: true when `file` does not exist yet or the user agreed
    // to replace it ("... already exists.\rDo you want to replace it?").
    bool confirmReplace(const QString &file);
    static QString replaceQuestion(const QString &file);

    // The installed service. Installing does not take ownership; nullptr restores the default,
    // which answers nothing (Cancel/No) and is only there so early start-up never crashes.
    static Prompts &instance();
    static void install(Prompts *prompts);

    // "\r" line breaks of the fixed texts become real line breaks for display.
    static QString displayText(const QString &text);
};

inline Prompts &prompts() { return Prompts::instance(); }
