#pragma once

#include <QString>
#include <QStringList>

// Simple MAPI result codes: the numbers and texts users and support know.
enum MapiResult : int {
    SUCCESS_SUCCESS = 0,
    MAPI_USER_ABORT = 1,
    MAPI_E_FAILURE = 2,
    MAPI_E_LOGIN_FAILURE = 3,
    MAPI_E_DISK_FULL = 4,
    MAPI_E_INSUFFICIENT_MEMORY = 5,
    MAPI_E_ACCESS_DENIED = 6,
    MAPI_E_TOO_MANY_SESSIONS = 8,
    MAPI_E_TOO_MANY_FILES = 9,
    MAPI_E_TOO_MANY_RECIPIENTS = 10,
    MAPI_E_ATTACHMENT_NOT_FOUND = 11,
    MAPI_E_ATTACHMENT_OPEN_FAILURE = 12,
    MAPI_E_ATTACHMENT_WRITE_FAILURE = 13,
    MAPI_E_UNKNOWN_RECIPIENT = 14,
    MAPI_E_BAD_RECIPTYPE = 15,
    MAPI_E_NO_MESSAGES = 16,
    MAPI_E_INVALID_MESSAGE = 17,
    MAPI_E_TEXT_TOO_LARGE = 18,
    MAPI_E_INVALID_SESSION = 19,
    MAPI_E_TYPE_NOT_SUPPORTED = 20,
    MAPI_E_AMBIGUOUS_RECIPIENT = 21,
    MAPI_E_MESSAGE_IN_USE = 22,
    MAPI_E_NETWORK_FAILURE = 23,
    MAPI_E_INVALID_EDITFIELDS = 24,
    MAPI_E_INVALID_RECIPS = 25,
    MAPI_E_NOT_SUPPORTED = 26,
};

// The text of a result code; "Unknown Error Code: " and the number for codes it does not know.
QString getMAPIError(int code);

// Opens a new message in the user's mail program through xdg-email: the compose window shows
// the recipient, subject, text and attachments for the user to edit and send, so nothing
// leaves without the user seeing it. A mailto address carries no display names and no sender:
// the recipient's name and the sender are left to the mail program's own address book and
// account. A listed file that does not exist is reported and left out. Any result other than
// success is shown as "MAPI Information:<code> :<text>" and returned.
class MailClient
{
public:
    QString program = QStringLiteral("xdg-email");
    // How long to wait for the launcher to report. A launcher still running after that has
    // handed over to a mail program that stays open, which counts as success.
    int waitMs = 5000;

    int send(const QString &recipientName, const QString &recipientAddress, const QString &senderName,
             const QString &senderAddress, const QString &subject, const QString &messageText,
             const QStringList &attachments, bool showBeforeSending) const;
};

int SendMail(const QString &recipientName, const QString &recipientAddress, const QString &senderName,
             const QString &senderAddress, const QString &subject, const QString &messageText,
             const QStringList &attachments, bool showBeforeSending);
