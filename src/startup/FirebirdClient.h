#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ibase.h>

#include <cstdint>

// The few direct calls to the Firebird client library the logon needs: attach under a given
// user, ask the database which users are attached, detach, and turn a status vector into the
// server's message lines. Each object keeps its own status vector, handle and buffers, so two
// of them never share state.
class TFirebirdClient
{
public:
    static constexpr int kPBSize = 128;
    static constexpr int kReplySize = 256;

    TFirebirdClient();
    ~TFirebirdClient();
    TFirebirdClient(const TFirebirdClient &) = delete;
    TFirebirdClient &operator=(const TFirebirdClient &) = delete;

    // The user names of the database's attachments, in the order the server reports them,
    // without "SYSDBA" and "VEXADBA". `database` is "host:path" or a path; the attach runs as
    // `user` with `password` and, when given, the SQL role `role`. Throws AppError with the
    // server's message lines; the attachment is always detached again.
    QStringList AttachedUserNames(const QString &database, const QString &user, const QString &password,
                                  const QString &role = QString());

    // Raises the current status vector as an AppError whose text is the server's lines joined by
    // CR LF (repeated lines once).
    [[noreturn]] void Error();

    // The reply of isc_info_user_names taken apart: one name an entry, until the end,
    // truncation or error tag; names "SYSDBA" and "VEXADBA" are left out.
    static QStringList ParseUserNames(const unsigned char *reply, int size);

    ISC_STATUS_ARRAY Status_Vector = {};
    isc_db_handle DBHandle = 0;
    unsigned char SPB[kPBSize] = {};
    std::uint16_t SPBLength = 0;
    QString ErrorMessages;
    QString lastMsg;
};

// Appends one clumplet (item, length, contents) to a parameter buffer of `capacity` bytes whose
// first `used` bytes are taken, and advances `used`. A clumplet that would not fit, or contents
// longer than a length byte can say, is refused with an AppError and nothing is written.
void BuildPBString(unsigned char *buffer, int capacity, std::uint16_t &used, unsigned char item,
                   const QByteArray &contents);
