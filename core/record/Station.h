#pragma once
// Who wrote a line of the service record, and where: the account the program runs under and the
// computer's host name. A plant's database tells its stations apart by the host.
#include <QString>

struct Station {
    QString operatorName; // the login name of the effective user
    QString host;

    // The user and the computer this program runs as and on.
    static Station current();
};
