#pragma once

#include <QString>
#include <QUrl>
#include <functional>

// Help pages and tutorial videos for the windows that are not the main window. The main window
// installs its own help viewer here; until it does, a help page opens in the system browser.
namespace WindowHelp
{

using HelpHandler = std::function<void(const QString &keyword)>;
using UrlOpener = std::function<bool(const QUrl &url)>;

// nullptr puts the defaults back.
void setHelpHandler(HelpHandler handler);
// How addresses are handed to the operating system (tests record them instead).
void setUrlOpener(UrlOpener opener);

// The help page of a keyword ("new", "open", "default").
void showHelpKeyword(const QString &keyword);
// The help file of a keyword: the program folder's Help/<keyword>.html.
QString helpPageFile(const QString &keyword);

// Opens a tutorial video page: the [WebPages] QvxVideos address of the settings file followed by
// the page name, with the same two messages as the main window's video commands.
void openVideoPage(const QString &pageName, const QString &programIni);

} // namespace WindowHelp
