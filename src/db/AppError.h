#pragma once

#include <QString>
#include <exception>

// A failure passed on to the caller, carrying the text that the user is shown.
class AppError : public std::exception
{
public:
    explicit AppError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A failing database step. `sqlCode` is the server's SQLCODE; `iscCode` the Firebird error
// code where it is known (335544352 for a missing permission).
class DbError : public AppError
{
public:
    DbError(QString message, int sqlCode = 0, qint64 iscCode = 0)
        : AppError(std::move(message)), m_sqlCode(sqlCode), m_iscCode(iscCode) {}
    int sqlCode() const noexcept { return m_sqlCode; }
    qint64 iscCode() const noexcept { return m_iscCode; }

private:
    int m_sqlCode;
    qint64 m_iscCode;
};
