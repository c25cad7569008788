/*
 * Shows HTML help pages from one folder in a top-level window with Back, Forward and Contents
 * buttons. The static lookups topicPage and keywordPage turn a topic number or a keyword into a
 * file path in that folder, or into an empty string when no such file exists. showTopic,
 * showKeyword and showContents pass that result to showPage. showPage either loads the file into
 * the browser or writes a "not found" note in its place, then brings the window to the front.
 */
#include "HelpWindow.h"

#include <QDir>
#include <QFileInfo>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>

// Qt::Window makes this a separate top-level window even when it has a parent.
HelpWindow::HelpWindow(const QString &helpDir, QWidget *parent) : QWidget(parent, Qt::Window), m_dir(helpDir)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Quorvex Help"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QToolBar(this);
    m_browser = new QTextBrowser(this);
    m_browser->setOpenExternalLinks(true);
    // With the help folder as search path, relative links such as the "index.html" of the
    // missing-page note are looked up there.
    m_browser->setSearchPaths({helpDir});
    QAction *back = bar->addAction(QStringLiteral("Back"), m_browser, &QTextBrowser::backward);
    QAction *forward = bar->addAction(QStringLiteral("Forward"), m_browser, &QTextBrowser::forward);
    bar->addAction(QStringLiteral("Contents"), this, &HelpWindow::showContents);
    // Both start disabled because the browser has no history yet; the two connections below keep
    // them in step with it.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    layout->addWidget(bar);
    layout->addWidget(m_browser, 1);
    resize(820, 640);
}

QString HelpWindow::topicPage(const QString &helpDir, int topic)
{
    // Topic 809 gives "<helpDir>/809.html".
    const QString file = QDir(helpDir).filePath(QString::number(topic) + QStringLiteral(".html"));
    return QFileInfo::exists(file) ? file : QString();
}

QString HelpWindow::keywordPage(const QString &helpDir, const QString &keyword)
{
    // Keywords name files of their own; anything but letters, digits and blanks is dropped so a
    // keyword can never reach outside the folder.
    QString name;
    // Example: " Assembly Line_2 " becomes "assembly-line-2", while "../" loses every character
    // and ends up empty.
    for (const QChar c : keyword.trimmed().toLower()) {
        if (c.isLetterOrNumber())
            name += c;
        else if (c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('_'))
            name += QLatin1Char('-');
    }
    if (name.isEmpty())
        return QString();
    const QString file = QDir(helpDir).filePath(name + QStringLiteral(".html"));
    return QFileInfo::exists(file) ? file : QString();
}

void HelpWindow::showTopic(int topic)
{
    showPage(topicPage(m_dir, topic), QStringLiteral("topic %1").arg(topic));
}

void HelpWindow::showKeyword(const QString &keyword)
{
    // The keyword is escaped because showPage puts it into HTML; a topic number needs no escaping.
    showPage(keywordPage(m_dir, keyword), QStringLiteral("\"%1\"").arg(keyword.toHtmlEscaped()));
}

void HelpWindow::showContents()
{
    const QString index = QDir(m_dir).filePath(QStringLiteral("index.html"));
    showPage(QFileInfo::exists(index) ? index : QString(), QStringLiteral("contents"));
}

void HelpWindow::showPage(const QString &file, const QString &missingWhat)
{
    if (file.isEmpty()) {
        m_browser->setHtml(QStringLiteral("<h2>Help not found</h2><p>The help page for %1 is not installed in "
                                          "%2.</p><p><a href=\"index.html\">Contents</a></p>")
                               .arg(missingWhat, m_dir.toHtmlEscaped()));
    } else {
        m_browser->setSource(QUrl::fromLocalFile(file));
    }
    // Runs whether or not the page was found, so the window comes forward in both cases.
    show();
    raise();
    activateWindow();
}

QUrl HelpWindow::currentPage() const
{
    return m_browser->source();
}
