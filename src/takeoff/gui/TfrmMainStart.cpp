// The window as a project is opened and closed: the start screen shown while no project is open
// (the New and Open commands and the recent projects), the window title, and the plan and
// section this user had last in each project.
#include "TfrmMain.h"

#include "AppError.h"
#include "Db.h"
#include "IniFile.h"
#include "Prompts.h"
#include "TPlanCommands.h"
#include "TdmPlan.h"

#include <QAction>
#include <QCommandLinkButton>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace
{

// The text of a recent project's button below its code.
QString recentDetails(const TfrmMain::TRecentProject &r)
{
    QStringList parts;
    if (!r.client.trimmed().isEmpty())
        parts << r.client.trimmed();
    if (!r.site.trimmed().isEmpty())
        parts << r.site.trimmed();
    if (r.lastOpened.isValid())
        parts << QStringLiteral("last opened ") + QLocale().toString(r.lastOpened, QLocale::ShortFormat);
    else
        parts << QStringLiteral("not opened yet");
    return parts.join(QStringLiteral("  \u00b7  "));
}

// The database this window works on, as this user's view of its projects is keyed: the server
// and the database as the connection names them (a local file by its real path).
QString databaseIdentity()
{
    const QSqlDatabase db = Db::connection();
    QString name = db.databaseName();
    if (db.hostName().isEmpty()) {
        const QFileInfo file(name);
        if (file.exists())
            name = file.canonicalFilePath();
    }
    QString host = db.hostName();
    if (db.port() > 0)
        host += QLatin1Char(':') + QString::number(db.port());
    return host + QLatin1Char('|') + name;
}

QString viewKey(const QString &project)
{
    const QByteArray id = (databaseIdentity() + QLatin1Char('|') + project).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(id, QCryptographicHash::Sha1).toHex());
}

const QString kViewSection = QStringLiteral("ProjectView");

} // namespace

// --- The start screen ------------------------------------------------------------------------------

// What the Plan page shows while no project is open: where to begin.
class TStartScreen : public QScrollArea
{
public:
    explicit TStartScreen(TfrmMain &main) : QScrollArea(&main), m_main(main)
    {
        setObjectName(QStringLiteral("StartScreen"));
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        auto *page = new QWidget(this);
        auto *outer = new QHBoxLayout(page);
        outer->addStretch(1);
        auto *column = new QWidget(page);
        column->setMaximumWidth(720);
        column->setMinimumWidth(420);
        outer->addWidget(column, 4);
        outer->addStretch(1);
        auto *layout = new QVBoxLayout(column);
        layout->setContentsMargins(12, 36, 12, 24);
        layout->setSpacing(10);

        auto *title = new QLabel(QStringLiteral("Quorvex"), column);
        QFont big = title->font();
        big.setPointSizeF(big.pointSizeF() * 2.2);
        big.setBold(true);
        title->setFont(big);
        layout->addWidget(title);
        auto *intro = new QLabel(QStringLiteral("Start with a project: create one for a client and a site, or open "
                                                "one you have worked on. Then import its drawings on the Plan tab "
                                                "(Import Pdf Plan or Import Non Pdf), calibrate them and measure."),
                                 column);
        intro->setWordWrap(true);
        layout->addWidget(intro);

        auto *buttons = new QHBoxLayout;
        const TfrmMain::TActions &a = main.actions();
        m_new = commandButton(a.acNewProject, QStringLiteral("btnStartNew"), column);
        m_open = commandButton(a.acOpenProject, QStringLiteral("btnStartOpen"), column);
        buttons->addWidget(m_new);
        buttons->addWidget(m_open);
        buttons->addStretch(1);
        layout->addLayout(buttons);

        auto *recentTitle = new QLabel(QStringLiteral("Recent projects"), column);
        QFont bold = recentTitle->font();
        bold.setBold(true);
        bold.setPointSizeF(bold.pointSizeF() * 1.2);
        recentTitle->setFont(bold);
        layout->addSpacing(14);
        layout->addWidget(recentTitle);
        m_recent = new QVBoxLayout;
        m_recent->setSpacing(2);
        layout->addLayout(m_recent);
        m_none = new QLabel(QStringLiteral("No projects yet: choose New Project to create the first one."), column);
        m_none->setObjectName(QStringLiteral("lblNoRecent"));
        m_none->setWordWrap(true);
        layout->addWidget(m_none);
        layout->addStretch(1);
        setWidget(page);
    }

    // The recent projects, most recent first, one button each.
    void showRecent(const QList<TfrmMain::TRecentProject> &recent)
    {
        // A button may be the one whose click is being handled: it goes once that is over.
        for (QCommandLinkButton *b : std::as_const(m_buttons)) {
            b->hide();
            b->deleteLater();
        }
        m_buttons.clear();
        for (const TfrmMain::TRecentProject &r : recent) {
            auto *b = new QCommandLinkButton(r.project, recentDetails(r), widget());
            b->setObjectName(QStringLiteral("btnRecentProject"));
            b->setToolTip(QStringLiteral("Open ") + r.project);
            const QString project = r.project;
            connect(b, &QAbstractButton::clicked, this, [this, project] { m_main.OpenRecentChecked(project); });
            m_recent->addWidget(b);
            b->show(); // at once, also while the screen shows
            m_buttons.append(b);
        }
        m_none->setVisible(recent.isEmpty());
    }

private:
    QPushButton *commandButton(QAction *action, const QString &name, QWidget *parent)
    {
        QString caption = action->text();
        caption.remove(QLatin1Char('&'));
        auto *b = new QPushButton(action->icon(), caption, parent);
        b->setObjectName(name);
        b->setToolTip(action->toolTip());
        b->setMinimumHeight(34);
        b->setIconSize(QSize(24, 24));
        connect(b, &QAbstractButton::clicked, this, [this, action] { m_main.runCommand(action); });
        return b;
    }

    TfrmMain &m_main;
    QPushButton *m_new = nullptr;
    QPushButton *m_open = nullptr;
    QVBoxLayout *m_recent = nullptr;
    QLabel *m_none = nullptr;
    QList<QCommandLinkButton *> m_buttons;
};

void TfrmMain::createStartScreen()
{
    // The Plan page shows the start screen or the plan with its items, one at a time.
    QLayout *layout = FPages.tsPlan->layout();
    layout->removeWidget(FPages.splitPlan);
    FPlanStack = new QStackedWidget(FPages.tsPlan);
    FPlanStack->setObjectName(QStringLiteral("stkPlan"));
    FStartScreen = new TStartScreen(*this);
    FPlanStack->addWidget(FStartScreen);
    FPlanStack->addWidget(FPages.splitPlan);
    layout->addWidget(FPlanStack);
    FPlanStack->setCurrentWidget(FStartScreen);
}

QWidget *TfrmMain::startScreen() const
{
    return FStartScreen;
}

void TfrmMain::ShowRecentOnStartScreen()
{
    if (FStartScreen)
        static_cast<TStartScreen *>(FStartScreen)->showRecent(FRecentDetails);
}

void TfrmMain::ShowProjectState()
{
    TdmPlan &dm = *FdmPlan;
    QString title = QStringLiteral("Quorvex");
    if (projectOpen()) {
        const QString client = dm.qryHeader.isOpen() && !dm.qryHeader.isEmpty()
                                   ? dm.qryHeader.asString(QStringLiteral("CLIENT")).trimmed()
                                   : QString();
        title = dm.FProject + (client.isEmpty() ? QString() : QStringLiteral(" - ") + client) +
                QStringLiteral(" - Quorvex");
    }
    setWindowTitle(title);
    if (!FPlanStack)
        return;
    QWidget *page = projectOpen() ? static_cast<QWidget *>(FPages.splitPlan) : FStartScreen;
    if (FPlanStack->currentWidget() == page)
        return;
    FPlanStack->setCurrentWidget(page);
    // The item panel was not laid out while it was hidden.
    if (page == FPages.splitPlan && isVisible())
        FormResize();
}

// --- Opening from the recent lists -----------------------------------------------------------------

bool TfrmMain::projectExists(const QString &project) const
{
    return Db::scalar(QStringLiteral("Select Count(*) From PlanHeader Where Project = :Project"),
                      {{QStringLiteral("Project"), project}})
               .toInt() > 0;
}

void TfrmMain::OpenRecentChecked(const QString &project)
{
    const auto gone = [this, &project] {
        prompts().information(QStringLiteral("The project \"%1\" is no longer in the database; it may have been "
                                             "deleted on another seat. It has been taken off the recent projects.")
                                  .arg(project));
        LoadRecentFiles();
    };
    try {
        // A project deleted since the list was made: the open project stays as it is.
        if (!projectExists(project)) {
            gone();
            return;
        }
        OpenRecentProject(project);
        if (!projectOpen() && !projectExists(project))
            gone();
    } catch (const AppError &e) {
        prompts().error(e.message());
    }
}

// --- This user's view of each project --------------------------------------------------------------

QString TfrmMain::DefaultViewMemoryFile()
{
    return userDataFolder() + QStringLiteral("/Tavrino/ProjectViews.ini");
}

TfrmMain::TProjectView TfrmMain::RecalledProjectView(const QString &project) const
{
    TProjectView v;
    if (FViewMemoryFile.isEmpty() || project.isEmpty())
        return v;
    const QStringList parts =
        IniFile(FViewMemoryFile).readString(kViewSection, viewKey(project)).split(QLatin1Char('|'));
    if (parts.size() == 2) {
        v.planId = parts.at(0).toInt();
        v.sectionId = parts.at(1).toInt();
    }
    return v;
}

void TfrmMain::RememberProjectView()
{
    const TdmPlan &dm = *FdmPlan;
    if (FViewMemoryFile.isEmpty() || dm.FProject.isEmpty() || dm.FPlanID <= 0)
        return;
    const QString value = QString::number(dm.FPlanID) + QLatin1Char('|') + QString::number(std::max(dm.FPlanSectionID, 0));
    IniFile file(FViewMemoryFile);
    const QString key = viewKey(dm.FProject);
    if (file.readString(kViewSection, key) != value)
        file.writeString(kViewSection, key, value);
}

void TfrmMain::OpenProjectWhereLeft()
{
    const TProjectView v = RecalledProjectView(FdmPlan->FProject);
    // A plan or section deleted since is not found, and the first is taken instead.
    if (FPlanCommands)
        FPlanCommands->preferSection(v.sectionId);
    OpenFiles(v.planId > 0 ? v.planId : -1, true);
    if (FPlanCommands)
        FPlanCommands->preferSection(0);
}
