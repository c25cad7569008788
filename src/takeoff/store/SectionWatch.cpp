#include "SectionWatch.h"

#include "AppError.h"
#include "Db.h"
#include "TdmPlan.h"

#include <QSqlDriver>

TSectionWatch::TSectionWatch(TdmPlan &plan, QObject *parent) : QObject(parent), m_plan(plan)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(100);
    connect(&m_settle, &QTimer::timeout, this, [this] { check(); });
}

TSectionWatch::~TSectionWatch()
{
    stop();
}

QString TSectionWatch::eventName(int sectionId)
{
    return QStringLiteral("QVX_SECTION_%1").arg(sectionId);
}

bool TSectionWatch::available()
{
    const QSqlDatabase db = Db::connection();
    return db.isOpen() && !db.hostName().isEmpty() && db.driver() &&
           db.driver()->hasFeature(QSqlDriver::EventNotifications);
}

void TSectionWatch::watch(int sectionId)
{
    if (sectionId == m_sectionId && (sectionId <= 0 || !m_event.isEmpty()))
        return;
    stop();
    if (sectionId <= 0 || !available())
        return;
    QSqlDriver *driver = Db::connection().driver();
    const QString name = eventName(sectionId);
    if (!driver->subscribeToNotification(name))
        return;
    if (!m_connected) {
        // The driver is the connection's and lives as long as it; the connection is dropped
        // when the watch goes.
        connect(driver, &QSqlDriver::notification, this,
                [this](const QString &event, QSqlDriver::NotificationSource, const QVariant &) { notified(event); });
        m_connected = true;
    }
    m_sectionId = sectionId;
    m_event = name;
}

void TSectionWatch::stop()
{
    m_settle.stop();
    if (!m_event.isEmpty()) {
        const QSqlDatabase db = Db::connection();
        if (db.isOpen() && db.driver())
            db.driver()->unsubscribeFromNotification(m_event);
    }
    m_event.clear();
    m_sectionId = 0;
}

void TSectionWatch::notified(const QString &name)
{
    if (name != m_event)
        return;
    // A seat storing a path writes a transaction a click; one look after the burst will do.
    if (!m_settle.isActive())
        m_settle.start();
}

bool TSectionWatch::check()
{
    if (m_sectionId <= 0 || m_plan.FPlanSectionID != m_sectionId)
        return false;
    try {
        if (!m_plan.SectionDiffersFromDatabase())
            return false;
    } catch (const AppError &) {
        // A look that failed (the server busy, the connection gone) tells nothing; the next
        // event looks again.
        return false;
    }
    emit changedElsewhere(m_sectionId);
    return true;
}
