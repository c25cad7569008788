/*
 * Builds the Help and Tutorial buttons that the secondary windows share. Each button's click
 * handler captures only its keyword or member pointer, and the page to open is found when the
 * button is clicked.
 */
#include "WindowCommon.h"

#include "WindowHelp.h"

#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace WindowCommon
{

QPushButton *helpButton(QWidget *parent, const QString &keyword)
{
    auto *b = new QPushButton(QStringLiteral("Help"), parent);
    b->setObjectName(QStringLiteral("btnHelp"));
    // Without this, a QDialog would make the button the default while it has focus, and Enter
    // would show help instead of reaching the dialog's default button.
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, b, [keyword] { WindowHelp::showHelpKeyword(keyword); });
    return b;
}

QToolButton *videoButton(QWidget *parent, const QString &hint, QString TQvxVideos::*page)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QStringLiteral("btnVideo"));
    b->setIcon(b->style()->standardIcon(QStyle::SP_MediaPlay));
    b->setText(QStringLiteral("Tutorial"));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setToolTip(hint);
    QObject::connect(b, &QToolButton::clicked, b, [page] {
        // Folders and the video page names are read again on each click, so the current settings
        // file is always used.
        const TFolders folders = GetFolders();
        WindowHelp::openVideoPage(GetQvxVideos(folders.ProgramIni).*page, folders.ProgramIni);
    });
    return b;
}

} // namespace WindowCommon
