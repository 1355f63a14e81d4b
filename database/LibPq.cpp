/*
 * Loads libpq at run time and resolves each client function into a LibPq table. libPq hands out
 * that table, or null together with the first failure message when the library or any symbol is
 * missing.
 */
#include "database/LibPq.h"

#include <QLibrary>

#include <algorithm>
#include <iterator>

namespace {

struct Loaded {
    LibPq functions{};
    bool ok = false;
    QString error;
};

template <typename F>
bool resolve(QLibrary& library, const char* name, F& function, QString& error)
{
    // The symbol is cast to the exact pointer type of its libpq declaration, which the header
    // takes through decltype.
    function = reinterpret_cast<F>(library.resolve(name));
    // Only the first missing symbol is named, and later ones leave the message unchanged.
    if (!function && error.isEmpty())
        error = QStringLiteral("%1 lacks %2").arg(library.fileName(), QLatin1String(name));
    return function != nullptr;
}

Loaded load()
{
    Loaded out;
    // The run-time name of the library the programs are built against; it stays loaded.
    QLibrary library(QStringLiteral("libpq.so.5"));
    if (!library.load()) {
        out.error = QStringLiteral("the PostgreSQL client library cannot be loaded: %1").arg(library.errorString());
        return out;
    }
    LibPq& f = out.functions;
    QString& e = out.error;
    // An array rather than a chain of && makes every resolve run, so each pointer is tried even
    // after one fails.
    const bool found[] = {
        resolve(library, "PQclear", f.clear, e),
        resolve(library, "PQcmdTuples", f.cmdTuples, e),
        resolve(library, "PQconnectPoll", f.connectPoll, e),
        resolve(library, "PQconnectStartParams", f.connectStartParams, e),
        resolve(library, "PQconninfoFree", f.conninfoFree, e),
        resolve(library, "PQconninfoParse", f.conninfoParse, e),
        resolve(library, "PQconsumeInput", f.consumeInput, e),
        resolve(library, "PQerrorMessage", f.errorMessage, e),
        resolve(library, "PQfinish", f.finish, e),
        resolve(library, "PQflush", f.flush, e),
        resolve(library, "PQfreemem", f.freemem, e),
        resolve(library, "PQgetResult", f.getResult, e),
        resolve(library, "PQgetisnull", f.getisnull, e),
        resolve(library, "PQgetlength", f.getlength, e),
        resolve(library, "PQgetvalue", f.getvalue, e),
        resolve(library, "PQisBusy", f.isBusy, e),
        resolve(library, "PQntuples", f.ntuples, e),
        resolve(library, "PQresultErrorMessage", f.resultErrorMessage, e),
        resolve(library, "PQresultStatus", f.resultStatus, e),
        resolve(library, "PQsendQueryParams", f.sendQueryParams, e),
        resolve(library, "PQsetnonblocking", f.setnonblocking, e),
        resolve(library, "PQsocket", f.socket, e),
        resolve(library, "PQstatus", f.status, e),
    };
    out.ok = std::all_of(std::begin(found), std::end(found), [](bool b) { return b; });
    return out;
}

} // namespace

const LibPq* libPq(QString* error)
{
    // A function-local static is initialised once even with concurrent callers, so loading happens
    // at most once and a failure is never retried.
    static const Loaded loaded = load();
    if (!loaded.ok && error)
        *error = loaded.error;
    return loaded.ok ? &loaded.functions : nullptr;
}
