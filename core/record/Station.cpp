#include "core/record/Station.h"

#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

// The effective user's name from the password database: unlike $USER, which any caller sets as it
// likes, it is the account whose rights the command ran with. A user the database does not know
// (a container's bare UID) is named by the number.
QString loginName()
{
    const uid_t uid = ::geteuid();
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

} // namespace

Station Station::current() { return {loginName(), QSysInfo::machineHostName()}; }
