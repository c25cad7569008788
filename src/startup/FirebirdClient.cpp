/*
 * Wraps the few Firebird client-library calls the logon uses. AttachedUserNames builds a parameter
 * buffer in SPB with BuildPBString and attaches. It then reuses SPB as a one-item info request,
 * parses the reply with ParseUserNames and detaches. Error turns Status_Vector into an AppError.
 * SPB, Status_Vector and DBHandle are shared by these steps, and the destructor detaches any
 * handle still set.
 */
#include "FirebirdClient.h"

#include "AppError.h"
#include "FbClient.h"

#include <cstring>

void BuildPBString(unsigned char *buffer, int capacity, std::uint16_t &used, unsigned char item,
                   const QByteArray &contents)
{
    // One length byte says at most 255; the buffer is fixed and must never be overrun.
    if (contents.size() > 255 || int(used) + 2 + int(contents.size()) > capacity)
        throw AppError(QStringLiteral("The logon details are too long for the database's parameter buffer."));
    // Example: with used = 1 and contents "VEXADBA" (7 bytes), buffer[1] is the item, buffer[2] is
    // 7, bytes 3 to 9 hold the name and used becomes 10.
    buffer[used] = item;
    buffer[used + 1] = static_cast<unsigned char>(contents.size());
    if (!contents.isEmpty())
        std::memcpy(buffer + used + 2, contents.constData(), size_t(contents.size()));
    used = std::uint16_t(used + 2 + contents.size());
}

TFirebirdClient::TFirebirdClient() = default;

TFirebirdClient::~TFirebirdClient()
{
    // AttachedUserNames zeroes the handle on each of its paths, so this runs only if a handle was
    // set some other way; its status is discarded.
    if (DBHandle) {
        ISC_STATUS_ARRAY status;
        isc_detach_database(status, &DBHandle);
    }
}

void TFirebirdClient::Error()
{
    ErrorMessages = FbClient::interpret(reinterpret_cast<const long *>(Status_Vector));
    // The last CR LF separated line; a one-line message gives the whole text.
    lastMsg = ErrorMessages.section(QLatin1String("\r\n"), -1);
    throw AppError(ErrorMessages);
}

QStringList TFirebirdClient::ParseUserNames(const unsigned char *reply, int size)
{
    QStringList names;
    int pos = 0;
    while (pos < size) {
        const unsigned char tag = reply[pos];
        if (tag == isc_info_end || tag == isc_info_truncated || tag == isc_info_error)
            break;
        // tag, 2-byte length, name length, name
        if (pos + 4 > size)
            break;
        // len is the entry's 2-byte little-endian length, covering the name-length byte and the
        // name. Example: "USER1" gives len 6 and n 5, and the next entry starts 9 bytes on (tag,
        // two length bytes, then len).
        const int len = int(isc_vax_integer(reinterpret_cast<const ISC_SCHAR *>(reply + pos + 1), 2));
        const int n = reply[pos + 3];
        if (pos + 4 + n > size)
            break;
        const QString name = QString::fromUtf8(reinterpret_cast<const char *>(reply + pos + 4), n);
        if (name != QLatin1String("SYSDBA") && name != QLatin1String("VEXADBA"))
            names.append(name);
        // Stops on a zero length, which would otherwise never advance; this is also where the
        // zero-filled tail of the reply ends the loop.
        if (len <= 0)
            break;
        pos += len + 3;
    }
    return names;
}

QStringList TFirebirdClient::AttachedUserNames(const QString &database, const QString &user, const QString &password,
                                               const QString &role)
{
    // The database path goes to the client library in the local 8-bit encoding; names and
    // passwords go as UTF-8.
    const QByteArray name = database.toLocal8Bit();
    unsigned char reply[kReplySize];
    // The client library requires a zero handle before attaching.
    DBHandle = 0;
    std::memset(SPB, 0, sizeof SPB);
    std::memset(reply, 0, sizeof reply);
    SPB[0] = isc_dpb_version1;
    SPBLength = 1;
    BuildPBString(SPB, kPBSize, SPBLength, isc_dpb_user_name, user.toUtf8());
    BuildPBString(SPB, kPBSize, SPBLength, isc_dpb_password, password.toUtf8());
    // The role clumplet is added only when a role is given, so an empty role asks for none.
    if (!role.isEmpty())
        BuildPBString(SPB, kPBSize, SPBLength, isc_dpb_sql_role_name, role.toUtf8());

    if (isc_attach_database(Status_Vector, short(name.size()), name.constData(), &DBHandle, short(SPBLength),
                            reinterpret_cast<const ISC_SCHAR *>(SPB))) {
        // Cleared so neither the destructor nor a later call tries to detach a failed attachment.
        DBHandle = 0;
        Error();
    }

    QStringList names;
    try {
        // SPB now serves as the info item list: one byte, the user-names request.
        std::memset(SPB, 0, sizeof SPB);
        SPB[0] = isc_info_user_names;
        SPBLength = 1;
        if (isc_database_info(Status_Vector, &DBHandle, 1, reinterpret_cast<const ISC_SCHAR *>(SPB), kReplySize,
                              reinterpret_cast<ISC_SCHAR *>(reply)))
            Error();
        // The whole buffer is passed; it was zero-filled before the call, so whatever the server
        // did not fill ends parsing through the zero-length guard.
        names = ParseUserNames(reply, kReplySize);
    } catch (...) {
        // A separate status array keeps Status_Vector holding the original error while the handle
        // is detached, then the exception is rethrown.
        ISC_STATUS_ARRAY status;
        isc_detach_database(status, &DBHandle);
        DBHandle = 0;
        throw;
    }
    // A failed detach is still raised as an error, after the handle has been cleared.
    if (DBHandle && isc_detach_database(Status_Vector, &DBHandle)) {
        DBHandle = 0;
        Error();
    }
    DBHandle = 0;
    return names;
}
