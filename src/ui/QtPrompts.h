#pragma once

#include "Prompts.h"

class QWidget;

// The real dialogs: QMessageBox, QInputDialog, QFileDialog, QColorDialog.
class QtPrompts final : public Prompts
{
public:
    Answer message(Kind kind, const QString &text, Buttons buttons, const QString &caption) override;
    std::optional<QString> inputText(const QString &caption, const QString &prompt, const QString &value) override;
    InputChoice inputTextChoice(const QString &caption, const QString &prompt, const QString &value,
                                const QStringList &choices, const QString &cancelCaption) override;
    std::optional<QString> openFile(FileDialog &dialog) override;
    std::optional<QString> saveFile(FileDialog &dialog) override;
    std::optional<QString> chooseFolder(const QString &title, const QString &directory) override;
    std::optional<QColor> pickColour(const QColor &initial, const QString &title) override;

    // The smallest width of an input box whose title bar shows `caption` whole (the window
    // manager draws it in about the application's font, beside its icon and buttons).
    static int inputBoxWidth(const QString &caption);

private:
    static QWidget *parentWindow();
};
