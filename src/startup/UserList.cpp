/*
 * Asks a Firebird server's services manager for the user list of its security database. It builds
 * a service parameter block with the user and password, attaches to the address with
 * ":service_mgr", starts the display-user action, queries the reply and parses user names out of
 * it. After a successful attach it detaches before returning or throwing.
 */
#include "UserList.h"

#include "AppError.h"
#include "FbClient.h"

#include <ibase.h>

#include <vector>

namespace {

QString statusText(const ISC_STATUS *status)
{
    return FbClient::interpret(reinterpret_cast<const long *>(status));
}

// The first error code of a status vector.
ISC_STATUS errorCode(const ISC_STATUS *status)
{
    // A vector that starts with isc_arg_gds carries its code next; anything else reads as 0, which
    // is not isc_login.
    return status[0] == isc_arg_gds ? status[1] : 0;
}

} // namespace

QStringList FbServerUsers(const TConnection &connection, const QString &user, const QString &password,
                          ServiceAnswer *answer)
{
    // Failed is set first, so any throw not classified below leaves *answer as Failed.
    auto set = [answer](ServiceAnswer a) {
        if (answer)
            *answer = a;
    };
    set(ServiceAnswer::Failed);
    // The embedded engine has no server to ask.
    if (connection.ServerAddress.isEmpty()) {
        set(ServiceAnswer::NoServiceManager);
        throw AppError(QStringLiteral("Cannot attach to services manager: service service_mgr is not defined"));
    }

    std::vector<char> spb;
    spb.push_back(isc_spb_version);
    spb.push_back(isc_spb_current_version);
    // Each item goes in as tag, one length byte, then the bytes, so a value over 255 bytes cannot
    // be written; a six-byte user name adds 8 bytes to the block.
    auto add = [&spb](char item, const QByteArray &value) {
        if (value.size() > 255)
            throw AppError(QStringLiteral("The logon details are too long for the services manager."));
        spb.push_back(item);
        spb.push_back(char(value.size()));
        spb.insert(spb.end(), value.constData(), value.constData() + value.size());
    };
    add(isc_spb_user_name, user.toUtf8());
    add(isc_spb_password, password.toUtf8());

    ISC_STATUS_ARRAY status;
    isc_svc_handle svc = 0;
    // The embedded engine's empty address was already refused above, so an address is always
    // present here.
    const QByteArray service = (connection.ServerAddress + QStringLiteral(":service_mgr")).toLocal8Bit();
    if (isc_service_attach(status, 0, service.constData(), &svc, short(spb.size()), spb.data())) {
        const QString text = statusText(status);
        if (text.contains(QLatin1String("service_mgr")) && text.contains(QLatin1String("not defined")))
            set(ServiceAnswer::NoServiceManager);
        else if (errorCode(status) == isc_login)
            set(ServiceAnswer::Refused);
        throw AppError(text);
    }

    const char action[] = {isc_action_svc_display_user};
    if (isc_service_start(status, &svc, nullptr, sizeof action, action)) {
        const QString text = statusText(status);
        ISC_STATUS_ARRAY ignored;
        isc_service_detach(ignored, &svc);
        throw AppError(text);
    }

    QStringList users;
    const char request[] = {isc_info_svc_get_users};
    std::vector<char> reply(64 * 1024);
    if (isc_service_query(status, &svc, nullptr, 0, nullptr, sizeof request, request, short(reply.size() - 1),
                          reply.data())) {
        const QString text = statusText(status);
        ISC_STATUS_ARRAY ignored;
        isc_service_detach(ignored, &svc);
        throw AppError(text);
    }
    const char *p = reply.data();
    const char *end = reply.data() + reply.size();
    // Reply layout: the request tag, a two-byte little-endian total length, then items until
    // isc_info_end; string items carry their own two-byte length and numeric ones take four bytes.
    // Parsing stops at that length, the buffer end, a truncated item or an unknown tag, keeping
    // the names read so far.
    if (*p == isc_info_svc_get_users) {
        ++p;
        const int total = isc_vax_integer(p, 2);
        p += 2;
        const char *stop = std::min(end, p + total);
        while (p < stop && *p != isc_info_end) {
            const char tag = *p++;
            if (tag == isc_spb_sec_username || tag == isc_spb_sec_firstname || tag == isc_spb_sec_middlename ||
                tag == isc_spb_sec_lastname || tag == isc_spb_sec_groupname) {
                if (p + 2 > stop)
                    break;
                const int len = isc_vax_integer(p, 2);
                p += 2;
                if (p + len > stop)
                    break;
                // Only user names are kept; first, middle, last and group names are skipped over.
                if (tag == isc_spb_sec_username)
                    users.append(QString::fromUtf8(p, len));
                p += len;
            } else if (tag == isc_spb_sec_userid || tag == isc_spb_sec_groupid || tag == isc_spb_sec_admin) {
                p += 4;
            } else {
                break;
            }
        }
    }
    ISC_STATUS_ARRAY ignored;
    isc_service_detach(ignored, &svc);
    set(ServiceAnswer::Listed);
    return users;
}
