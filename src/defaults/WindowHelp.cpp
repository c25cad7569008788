/*
 * Routes help keywords and tutorial video pages to whatever opens them. An installed help handler
 * takes a keyword first; otherwise the page file goes through the URL opener, or through the
 * desktop services when no opener is set. Both hooks are function-local statics created on first
 * use, and setting an empty function brings the fallback back.
 */
#include "WindowHelp.h"

#include "Initialise.h"
#include "Prompts.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace WindowHelp
{

namespace
{

HelpHandler &helpHandler()
{
    static HelpHandler handler;
    return handler;
}

UrlOpener &urlOpener()
{
    static UrlOpener opener;
    return opener;
}

bool openUrl(const QUrl &url)
{
    // The installed opener's result is returned as it stands, so its false counts as a failed
    // open.
    if (urlOpener())
        return urlOpener()(url);
    return QDesktopServices::openUrl(url);
}

} // namespace

void setHelpHandler(HelpHandler handler)
{
    helpHandler() = std::move(handler);
}

void setUrlOpener(UrlOpener opener)
{
    urlOpener() = std::move(opener);
}

QString helpPageFile(const QString &keyword)
{
    return programFolder() + QStringLiteral("/Help/") + keyword + QStringLiteral(".html");
}

void showHelpKeyword(const QString &keyword)
{
    if (helpHandler()) {
        helpHandler()(keyword);
        return;
    }
    const QString file = helpPageFile(keyword);
    // A missing file and a refused open show the same message, which names the folder that was
    // searched, for example programFolder()/Help for "default".
    if (!QFileInfo::exists(file) || !openUrl(QUrl::fromLocalFile(file)))
        prompts().information(QStringLiteral("No help page for \"") + keyword + QStringLiteral("\" in ") +
                              QFileInfo(file).absolutePath());
}

void openVideoPage(const QString &pageName, const QString &programIni)
{
    const TWebPages pages = GetWebPages(programIni);
    if (pages.QvxVideos.isEmpty()) {
        prompts().information(QStringLiteral("Resource identifier is empty, unable to load resource"));
        return;
    }
    // The page name is appended to the address as it stands, with no separator added.
    if (!openUrl(QUrl(pages.QvxVideos + pageName)))
        prompts().error(QStringLiteral("Unable to access resource\rIf resource is on the internet make sure your "
                                       "internet access is working."));
}

} // namespace WindowHelp
