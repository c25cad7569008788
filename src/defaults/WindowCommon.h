#pragma once

#include "AppError.h"
#include "Initialise.h"
#include "Prompts.h"

class QPushButton;
class QToolButton;
class QWidget;

// What the windows other than the main window share: their Help and Tutorial buttons, and
// running a command so that its failure is shown to the user instead of leaving the window.
namespace WindowCommon
{

// "Help" (btnHelp): shows the help page of `keyword`. It never takes Enter from the default button.
QPushButton *helpButton(QWidget *parent, const QString &keyword);

// "Tutorial" (btnVideo) with a play icon: opens the tutorial video page `page` names in the
// settings file.
QToolButton *videoButton(QWidget *parent, const QString &hint, QString TQvxVideos::*page);

template <typename Fn> void guarded(Fn &&fn)
{
    try {
        fn();
    } catch (const AppError &e) {
        prompts().error(e.message());
    }
}

} // namespace WindowCommon
