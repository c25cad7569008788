#pragma once

#include <QObject>
#include <QString>
#include <functional>

// Asks whether the database has reached the schema version a module needs; when it has not, or
// the question cannot be asked, tells the user and starts the module's updater without waiting.
class TDataModuleChkSQL : public QObject
{
    Q_OBJECT
public:
    // Starts a program detached; false when it could not be started.
    using Launcher = std::function<bool(const QString &program)>;

    explicit TDataModuleChkSQL(QObject *parent = nullptr);

    // The window argument of the original is the owner of the launched updater; Qt needs none.
    void Chk_SQL_Version();
    void Chk_SQL_QVX_Version();
    void Chk_SQL_Kwq_Version();
    void Chk_SQL_JXF_Version();

    // Tests replace the launcher to see what would be started.
    void setLauncher(Launcher launcher) { m_launch = std::move(launcher); }
    static bool launchDetached(const QString &program);

private:
    void check(const QString &table, int threshold, const QString &updater);
    Launcher m_launch;
};
