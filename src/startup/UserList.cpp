#include "UserList.h"

#include "AppError.h"
#include "FbClient.h"
#include "Secrets.h"

#include <ibase.h>

#include <vector>

QStringList FbServerUsers(const TConnection &connection, bool *noServiceManager)
{
    if (noServiceManager)
        *noServiceManager = false;
    // The embedded engine has no server to ask.
    if (connection.ServerAddress.isEmpty()) {
        if (noServiceManager)
            *noServiceManager = true;
        throw AppError(QStringLiteral("Cannot attach to services manager: service service_mgr is not defined"));
    }

    std::vector<char> spb;
    spb.push_back(isc_spb_version);
    spb.push_back(isc_spb_current_version);
    auto add = [&spb](char item, const QByteArray &value) {
        spb.push_back(item);
        spb.push_back(char(std::min<int>(value.size(), 255)));
        spb.insert(spb.end(), value.constData(), value.constData() + std::min<int>(value.size(), 255));
    };
    add(isc_spb_user_name, QByteArrayLiteral("SYSDBA"));
    add(isc_spb_password, Secrets::sysdbaPassword().toUtf8());

    ISC_STATUS_ARRAY status;
    isc_svc_handle svc = 0;
    const QByteArray service = (connection.ServerAddress + QStringLiteral(":service_mgr")).toLocal8Bit();
    if (isc_service_attach(status, 0, service.constData(), &svc, short(spb.size()), spb.data())) {
        const QString text = FbClient::interpret(reinterpret_cast<const long *>(status));
        if (noServiceManager && text.contains(QLatin1String("service_mgr")) &&
            text.contains(QLatin1String("not defined")))
            *noServiceManager = true;
        throw AppError(text);
    }

    const char action[] = {isc_action_svc_display_user};
    if (isc_service_start(status, &svc, nullptr, sizeof action, action)) {
        const QString text = FbClient::interpret(reinterpret_cast<const long *>(status));
        isc_service_detach(status, &svc);
        throw AppError(text);
    }

    QStringList users;
    const char request[] = {isc_info_svc_get_users};
    std::vector<char> reply(64 * 1024);
    if (isc_service_query(status, &svc, nullptr, 0, nullptr, sizeof request, request, short(reply.size() - 1),
                          reply.data())) {
        const QString text = FbClient::interpret(reinterpret_cast<const long *>(status));
        isc_service_detach(status, &svc);
        throw AppError(text);
    }
    const char *p = reply.data();
    const char *end = reply.data() + reply.size();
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
    isc_service_detach(status, &svc);
    return users;
}

int GetFbUserCount(const TConnection &connection)
{
    bool noServiceManager = false;
    try {
        return int(FbServerUsers(connection, &noServiceManager).size());
    } catch (const AppError &) {
        return noServiceManager ? -1 : 0;
    }
}

TUser Logon(const QString &, const TConnection &connection, const TUser &commandLineUser, const QString &,
            const QString &)
{
    const int count = GetFbUserCount(connection);
    if (count >= 1)
        return commandLineUser;
    TUser result;
    if (commandLineUser.Username.isEmpty() || commandLineUser.Username == QLatin1String("NONAME")) {
        result.Username = QStringLiteral("NONAME");
        result.Password = Secrets::nonamePassword();
        result.Role = QStringLiteral("SUPERVISOR");
    }
    // Without a server list there is no window to show; with one, the logon window chooses.
    // Until that window exists a command-line user is taken as given.
    return result;
}
