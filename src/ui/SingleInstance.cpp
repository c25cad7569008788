/*
 * Lets only one copy per user run. The constructor first tries to connect to a local socket named
 * after the program and the user; when a copy answers, it sends "raise" and marks itself as the
 * other copy. Otherwise it listens on that name and emits raiseRequested for each later start that
 * sends "raise".
 */
#include "SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <unistd.h>

// The user id in the name keeps each user's copies apart.
SingleInstance::SingleInstance(const QString &name, QObject *parent)
    : QObject(parent), m_name(name + QLatin1Char('-') + QString::number(getuid()))
{
    QLocalSocket probe;
    probe.connectToServer(m_name);
    if (probe.waitForConnected(500)) {
        probe.write("raise\n");
        probe.waitForBytesWritten(500);
        probe.disconnectFromServer();
        m_other = true;
        return;
    }
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        // A socket left behind by a copy that crashed: nobody answered, so take it over.
        QLocalServer::removeServer(m_name);
        m_server->listen(m_name);
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *s = m_server->nextPendingConnection()) {
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                if (s->readAll().startsWith("raise"))
                    emit raiseRequested();
                s->disconnectFromServer();
            });
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        }
    });
}

SingleInstance::~SingleInstance() = default;
