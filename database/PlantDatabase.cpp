#include "database/PlantDatabase.h"

#include <QSettings>

#include "core/ProgramInfo.h"
#include "database/LibPq.h"

std::optional<PlantDatabase> plantDatabase(const QString& conninfo, const QString& origin)
{
    // Without libpq nothing can be parsed, so the string counts as unreadable.
    const LibPq* pq = libPq();
    if (!pq)
        return std::nullopt;
    // The parser's message is freed unread, because it could repeat the password.
    char* message = nullptr;
    PQconninfoOption* options = pq->conninfoParse(conninfo.toUtf8().constData(), &message);
    // libpq's message may quote the string, password and all.
    pq->freemem(message);
    // A null option array means libpq could not read the string.
    if (!options)
        return std::nullopt;
    QString user, host, port, dbname;
    // The option array ends at the entry whose keyword is null. An option the string gives no
    // value has a null val and is skipped. The password is never copied out.
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (!o->val)
            continue;
        const QString keyword = QString::fromLatin1(o->keyword);
        const QString value = QString::fromUtf8(o->val);
        if (keyword == QLatin1String("user"))
            user = value;
        else if (keyword == QLatin1String("host"))
            host = value;
        else if (keyword == QLatin1String("port"))
            port = value;
        else if (keyword == QLatin1String("dbname"))
            dbname = value;
    }
    pq->conninfoFree(options);
    QString shown = QStringLiteral("postgresql://");
    if (!user.isEmpty())
        shown += user + QLatin1Char('@');
    shown += host.startsWith(QLatin1Char('/')) ? QStringLiteral("[%1]").arg(host) : host;
    if (!port.isEmpty())
        shown += QLatin1Char(':') + port;
    shown += QLatin1Char('/') + dbname;
    return PlantDatabase{conninfo, shown, origin};
}

DatabaseSetting configuredDatabase()
{
    // An empty environment variable counts as unset, so the preference is read instead.
    QString text = qEnvironmentVariable("TARVO_RECORD_DATABASE");
    QString origin = QStringLiteral("TARVO_RECORD_DATABASE");
    if (text.isEmpty()) {
        const QSettings store(QSettings::NativeFormat, QSettings::UserScope, QLatin1String(kOrganisationName),
                              QLatin1String(kApplicationName));
        text = store.value(QStringLiteral("RecordDatabase")).toString();
        origin = QStringLiteral("the preference RecordDatabase");
    }
    DatabaseSetting setting;
    // A blank or whitespace-only setting gives neither a database nor an error, so the station
    // keeps its file only.
    if (text.trimmed().isEmpty())
        return setting;
    QString unloadable;
    // This is checked before parsing because plantDatabase also returns none without libpq.
    // Checking first makes the error name the real cause.
    if (!libPq(&unloadable)) {
        setting.error = QStringLiteral("%1 names a plant database, but %2").arg(origin, unloadable);
        return setting;
    }
    setting.database = plantDatabase(text, origin);
    // The error names only where the setting came from, never its text, which may hold a password.
    if (!setting.database)
        setting.error = QStringLiteral("%1 is not a PostgreSQL connection string (postgresql://USER@HOST/DATABASE)").arg(origin);
    return setting;
}
