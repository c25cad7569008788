#include "SendMail.h"

#include "Prompts.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

QString getMAPIError(int code)
{
    // clang-format off
    switch (code) {
    case MAPI_USER_ABORT: return QStringLiteral("User cancelled request");
    case MAPI_E_FAILURE: return QStringLiteral("General MAPI failure");
    case MAPI_E_LOGIN_FAILURE: return QStringLiteral("Logon failure");
    case MAPI_E_DISK_FULL: return QStringLiteral("Disk full");
    case MAPI_E_INSUFFICIENT_MEMORY: return QStringLiteral("Insufficient memory");
    case MAPI_E_ACCESS_DENIED: return QStringLiteral("Access denied");
    case MAPI_E_TOO_MANY_SESSIONS: return QStringLiteral("Too many sessions");
    case MAPI_E_TOO_MANY_FILES: return QStringLiteral("Too many files open");
    case MAPI_E_TOO_MANY_RECIPIENTS: return QStringLiteral("Too many recipients");
    case MAPI_E_ATTACHMENT_NOT_FOUND: return QStringLiteral("Attachment not found");
    case MAPI_E_ATTACHMENT_OPEN_FAILURE: return QStringLiteral("Failed to open attachment");
    case MAPI_E_ATTACHMENT_WRITE_FAILURE: return QStringLiteral("Failed to write attachment");
    case MAPI_E_UNKNOWN_RECIPIENT: return QStringLiteral("Unknown recipient");
    case MAPI_E_BAD_RECIPTYPE: return QStringLiteral("Invalid recipient type");
    case MAPI_E_NO_MESSAGES: return QStringLiteral("No messages");
    case MAPI_E_INVALID_MESSAGE: return QStringLiteral("Invalid message");
    case MAPI_E_TEXT_TOO_LARGE: return QStringLiteral("Text too large.");
    case MAPI_E_INVALID_SESSION: return QStringLiteral("Invalid session");
    case MAPI_E_TYPE_NOT_SUPPORTED: return QStringLiteral("Type not supported");
    case MAPI_E_AMBIGUOUS_RECIPIENT: return QStringLiteral("Ambiguous recipient");
    case MAPI_E_MESSAGE_IN_USE: return QStringLiteral("Message in use");
    case MAPI_E_NETWORK_FAILURE: return QStringLiteral("Network failure");
    case MAPI_E_INVALID_EDITFIELDS: return QStringLiteral("Invalid edit fields");
    case MAPI_E_INVALID_RECIPS: return QStringLiteral("Invalid recipients");
    case MAPI_E_NOT_SUPPORTED: return QStringLiteral("Not supported");
    default: return QStringLiteral("Unknown Error Code: ") + QString::number(code);
    }
    // clang-format on
}

// One plain address. Anything that could read as an option, a second recipient or a header
// of its own is refused, since the address usually comes from a contact's stored e-mail field.
static bool isPlainAddress(const QString &address)
{
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    if (at <= 0 || at == address.size() - 1 || address.startsWith(QLatin1Char('-')))
        return false;
    for (const QChar c : address) {
        if (c <= QLatin1Char(' ') || c.isSpace() || QStringView(u",;<>\"()[]\\?&").contains(c))
            return false;
    }
    return true;
}

// xdg-email's exit status as a Simple MAPI result.
static int resultOfExitCode(int exitCode)
{
    switch (exitCode) {
    case 0:
        return SUCCESS_SUCCESS;
    case 2:
        return MAPI_E_ATTACHMENT_NOT_FOUND; // a file vanished before the launcher saw it
    case 5:
        return MAPI_E_ATTACHMENT_OPEN_FAILURE; // no permission to read a file
    default:
        return MAPI_E_FAILURE; // syntax, no mail program, launch failed
    }
}

// Runs the launcher and waits for its verdict; the result code of what it reports.
static int launch(const QString &program, const QStringList &arguments, int waitMs)
{
    // Owned by nobody: a launcher that outlives this call must keep running (its mail program
    // holds the user's draft), and it removes itself when it ends.
    auto *process = new QProcess;
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());

    QEventLoop loop;
    bool done = false;
    const auto finish = [&] {
        done = true;
        loop.quit();
    };
    QObject::connect(process, &QProcess::finished, &loop, finish);
    QObject::connect(process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            finish();
    });
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    process->start();
    // Windows keep painting meanwhile, but take no clicks or keys.
    if (!done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    if (!done) {
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        return SUCCESS_SUCCESS;
    }
    const bool failed = process->error() == QProcess::FailedToStart || process->exitStatus() == QProcess::CrashExit;
    const int result = failed ? MAPI_E_FAILURE : resultOfExitCode(process->exitCode());
    delete process;
    return result;
}

int MailClient::send(const QString &recipientName, const QString &recipientAddress, const QString &senderName,
                     const QString &senderAddress, const QString &subject, const QString &messageText,
                     const QStringList &attachments, bool showBeforeSending) const
{
    // A mailto message always opens for the user, so there is no sending unseen; names and
    // sender have no place in it (see the header).
    Q_UNUSED(recipientName);
    Q_UNUSED(senderName);
    Q_UNUSED(senderAddress);
    Q_UNUSED(showBeforeSending);

    int result = SUCCESS_SUCCESS;
    const QString address = recipientAddress.trimmed();
    if (!address.isEmpty() && !isPlainAddress(address)) {
        result = MAPI_E_INVALID_RECIPS;
    } else {
        QStringList arguments{QStringLiteral("--utf8")};
        if (!subject.isEmpty())
            arguments << QStringLiteral("--subject") << subject;
        if (!messageText.isEmpty())
            arguments << QStringLiteral("--body") << messageText;
        for (const QString &path : attachments) {
            const QFileInfo file(path);
            if (!file.isFile()) {
                prompts().warning(QStringLiteral("File ") + path +
                                  QStringLiteral(" Not Found. Unable to Attach to Email!"));
                continue;
            }
            arguments << QStringLiteral("--attach") << file.absoluteFilePath();
        }
        if (!address.isEmpty())
            arguments << address;
        result = launch(program, arguments, waitMs);
    }

    if (result != SUCCESS_SUCCESS)
        prompts().information(QStringLiteral("MAPI Information:") + QString::number(result) + QStringLiteral(" :") +
                              getMAPIError(result));
    return result;
}

int SendMail(const QString &recipientName, const QString &recipientAddress, const QString &senderName,
             const QString &senderAddress, const QString &subject, const QString &messageText,
             const QStringList &attachments, bool showBeforeSending)
{
    return MailClient().send(recipientName, recipientAddress, senderName, senderAddress, subject, messageText,
                             attachments, showBeforeSending);
}
