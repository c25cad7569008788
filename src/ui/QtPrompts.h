#pragma once

#include "Prompts.h"

class QWidget;

// The real dialogs: QMessageBox, QInputDialog, QFileDialog, QColorDialog.
class QtPrompts final : public Prompts
{
public:
    Answer message(Kind kind, const QString &text, Buttons buttons, const QString &caption) override;
    std::optional<QString> inputText(const QString &caption, const QString &prompt, const QString &value) override;
    std::optional<QString> openFile(FileDialog &dialog) override;
    std::optional<QString> saveFile(FileDialog &dialog) override;
    std::optional<QString> chooseFolder(const QString &title, const QString &directory) override;
    std::optional<QColor> pickColour(const QColor &initial, const QString &title) override;

private:
    static QWidget *parentWindow();
};
