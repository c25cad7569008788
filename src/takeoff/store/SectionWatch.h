#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class TdmPlan;

// Tells a seat that the section it shows was changed by another seat. The database posts the
// event "QVX_SECTION_<section ID>" when a transaction that stored, changed or deleted items or
// groups of the section commits; the watch listens for it through the connection's driver,
// lets a burst of them settle, and then compares the section as the database holds it with the
// seat's own lists: only a difference (another seat's work, not this seat's own) is reported.
//
// Events need a Firebird server; with the embedded engine (one seat) the watch stays idle.
class TSectionWatch : public QObject
{
    Q_OBJECT
public:
    explicit TSectionWatch(TdmPlan &plan, QObject *parent = nullptr);
    ~TSectionWatch() override;

    static QString eventName(int sectionId);
    // Whether the connection can deliver events (a server connection whose driver has them).
    static bool available();

    // Listens for the section `sectionId` (0 or less: none). Safe to call again with the same one.
    void watch(int sectionId);
    void stop();
    int sectionId() const { return m_sectionId; }

    // How long a burst of events is left to settle before the section is compared.
    void setSettleTime(int ms) { m_settle.setInterval(ms); }

    // Compares now, as a settled event does: true (and `changedElsewhere` emitted) when the
    // database holds other rows for the section than the seat's lists.
    bool check();

signals:
    // Another seat changed the section the seat shows; its lists need reading again.
    void changedElsewhere(int sectionId);

private:
    void notified(const QString &name);

    TdmPlan &m_plan;
    QTimer m_settle;
    int m_sectionId = 0;
    QString m_event;
    bool m_connected = false;
};
