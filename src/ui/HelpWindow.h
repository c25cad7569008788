#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

class QTextBrowser;

// The program's help: HTML pages shipped in the Help folder, one per topic number
// ("809.html") or keyword ("assembly.html"), with "index.html" as the contents page.
class HelpWindow : public QWidget
{
    Q_OBJECT
public:
    explicit HelpWindow(const QString &helpDir, QWidget *parent = nullptr);

    // The page of a topic or keyword; empty when it is not installed.
    static QString topicPage(const QString &helpDir, int topic);
    static QString keywordPage(const QString &helpDir, const QString &keyword);

    // Shows the page (or a note that it is missing) and brings the window forward.
    void showTopic(int topic);
    void showKeyword(const QString &keyword);
    void showContents();

    QUrl currentPage() const;
    const QString &helpDir() const { return m_dir; }

private:
    void showPage(const QString &file, const QString &missingWhat);

    QString m_dir;
    QTextBrowser *m_browser = nullptr;
};
