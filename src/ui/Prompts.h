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

    // The installed service. Installing does not take ownership; nullptr restores the default,
    // which answers nothing (Cancel/No) and is only there so early start-up never crashes.
    static Prompts &instance();
    static void install(Prompts *prompts);

    // "\r" line breaks of the fixed texts become real line breaks for display.
    static QString displayText(const QString &text);
};

inline Prompts &prompts() { return Prompts::instance(); }
