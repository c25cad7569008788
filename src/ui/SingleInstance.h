#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// Keeps one copy of the program per user: a second start asks the first to come to the front and
// ends at once.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(const QString &name, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when another copy answered: it has been asked to come forward.
    bool anotherIsRunning() const { return m_other; }

signals:
    // A later start asked this copy to come forward.
    void raiseRequested();

private:
    QString m_name;
    QLocalServer *m_server = nullptr;
    bool m_other = false;
};
