// record show, record verify and record sync: the service record read back, its chain checked
// against tampering (and against the plant database's copy), and the lines that wait for the
// plant database delivered. None of them touches an adapter.
#include <QJsonArray>
#include <QJsonObject>

#include "cli/app/ExitStatus.h"
#include "cli/app/Invocation.h"
#include "cli/commands/Command.h"
#include "cli/commands/CommandTable.h"
#include "cli/commands/FileChecks.h"
#include "cli/output/Console.h"
#include "cli/output/Output.h"
#include "cli/output/RecordTable.h"
#include "core/record/RecordFiles.h"
#include "core/record/RecordVerify.h"
#include "core/record/ServiceRecord.h"
#include "database/DatabaseCheck.h"
#include "database/Outbox.h"
#include "database/RecordSource.h"

namespace {

// How long reading or checking against the plant database may take; a sync may take longer.
constexpr qint64 kReadMs = 10000;
// Two minutes for a sync, against ten seconds for a read or a check.
constexpr qint64 kSyncMs = 120000;


// Ends a record command that could not run: the reason on standard error, and in the document.
int refuse(const Invocation& inv, Console& console, int status, const QString& why)
{
    // The reason always goes to standard error. The document carrying it is printed only under
    // --json. The status comes back unchanged, so callers can return refuse(...) directly.
    console.err(QStringLiteral("tarvo-cli: %1\n").arg(why));
    if (inv.json)
        printDocument(console, {{QStringLiteral("error"), why}});
    return status;
}

// A record line's place as its file and its line number.
QJsonObject placeJson(const FileLine& line)
{
    return QJsonObject{{QStringLiteral("file"), line.file}, {QStringLiteral("line"), line.number}};
}

// Null when there is no place, so the JSON keeps the key either way.
QJsonValue placeJson(const std::optional<FileLine>& line) { return line ? QJsonValue(placeJson(*line)) : QJsonValue::Null; }

// A command on the record: it runs once, on no adapter.
class RecordCommand : public Command {
public:
    // needsSensor false and worksOnRecord true route these commands to runOnRecord. The empty run
    // does no work.
    bool needsSensor() const override { return false; }
    bool worksOnRecord() const override { return true; }
    void run(SensorJob&) const override {}
};

// Shows record lines that pass the filters, from the plant database or else from the station's own
// record file.
class RecordShowCommand : public RecordCommand {
public:
    int runOnRecord(const Invocation& inv, Console& console) const override
    {
        // The serial, port, action and outcome filters pass from the invocation as given; only the
        // times need parsing.
        RecordFilter filter;
        filter.serials = inv.serials;
        filter.portIds = inv.portIds;
        filter.actions = inv.actions;
        filter.outcomes = inv.outcomes;
        // One pass for --since and one for --until: option name, given texts, the endOfDay flag
        // handed to parseFilterTime (false for since, true for until), and the filter field to
        // fill.
        for (const auto& [option, texts, endOfDay, time] :
             {std::tuple{"since", inv.since, false, &filter.since}, std::tuple{"until", inv.until, true, &filter.until}}) {
            // A time option given twice is a usage error, checked before its text is parsed.
            if (texts.size() > 1)
                return refuse(inv, console, kExitUsage, QStringLiteral("--%1 may be given once").arg(QLatin1String(option)));
            if (texts.isEmpty())
                continue;
            *time = parseFilterTime(texts[0], endOfDay);
            // An unparseable time is a usage error that quotes the text and names the option.
            if (!*time)
                return refuse(inv, console, kExitUsage,
                              QStringLiteral("Bad time \"%1\" for --%2: expected 2026-12-06, 2026-12-06T09:30 or "
                                             "2026-12-06T09:30:00+01:00")
                                  .arg(texts[0], QLatin1String(option)));
        }

        // Reads from the default record path and the configured database, within ten seconds.
        const RecordRead read = readRecord(filter, ServiceRecord::defaultPath(), configuredDatabase(), std::nullopt, Deadline(kReadMs));
        QString problem;
        // A database error takes precedence over a file error, so only one problem is reported.
        // Its wording tells the reader that the lines came from the station's record instead.
        if (!read.databaseError.isEmpty())
            problem = QStringLiteral("the plant database cannot be read (%1): this station's record instead").arg(read.databaseError);
        else if (!read.fileError.isEmpty())
            problem = read.fileError;
        // Whatever lines were read are printed, as a JSON document or as a table, even when there
        // was a problem.
        if (inv.json) {
            QJsonArray lines;
            for (const QJsonObject& l : read.lines)
                lines.append(l);
            printDocument(console, {{QStringLiteral("source"), read.fromDatabase ? QStringLiteral("database") : QStringLiteral("file")},
                                    {QStringLiteral("lines"), lines},
                                    {QStringLiteral("error"), nullOr(problem)}});
        } else {
            console.out(recordTable(read));
        }
        // A problem turns the exit status to kExitFailed after the output. Standard error gets it
        // too, even though the JSON already carries it under "error".
        if (problem.isEmpty())
            return kExitDone;
        console.err(QStringLiteral("tarvo-cli: %1\n").arg(problem));
        return kExitFailed;
    }
};

// Checks the record's chain over the given files, or over the record's own files when none are
// given. For its own record it also compares with the plant database's copy.
class RecordVerifyCommand : public RecordCommand {
public:
    explicit RecordVerifyCommand(QStringList files) : files_(std::move(files)) {}

    int runOnRecord(const Invocation& inv, Console& console) const override
    {
        // Any filter is a usage error, because the chain can only be checked whole.
        if (inv.filtersGiven())
            return refuse(inv, console, kExitUsage, QStringLiteral("record verify takes no filter: it checks the whole record"));
        const QString path = ServiceRecord::defaultPath();
        const QStringList files = files_.isEmpty() ? recordFiles(path) : files_;
        // Every file is checked before any is read, and the first unreadable one ends the command
        // with kExitFile and its reason.
        for (const QString& f : files)
            if (QString why; !readableFile(f, why))
                return refuse(inv, console, kExitFile, QStringLiteral("Cannot read %1: %2").arg(f, why));
        QString readError;
        const std::vector<FileLine> lines = readLines(files, &readError);
        if (!readError.isEmpty())
            return refuse(inv, console, kExitFile, readError);
        const ChainReport chain = verifyChain(lines);

        // The plant database's copy is the station's own record's: checked without FILE arguments.
        const DatabaseSetting setting = files_.isEmpty() ? configuredDatabase() : DatabaseSetting{};
        std::optional<DatabaseComparison> copy;
        if (setting.database)
            copy = compareWithDatabase(lines, Outbox(path).deliveredUpTo(*setting.database), *setting.database,
                                       Station::current().host, Deadline(kReadMs));
        else if (!setting.error.isEmpty())
            copy = DatabaseComparison{0, 0, std::nullopt, std::nullopt, setting.error};

        // Without a comparison only the chain decides; with one, both the chain and the comparison
        // must hold.
        const bool ok = chain.holds() && (!copy || copy->holds());
        if (inv.json)
            printDocument(console, document(chain, setting, copy, ok));
        else
            console.out(text(chain, setting, copy));
        // Errors go to standard error in text and JSON mode alike, after the main output.
        for (const QString& e : errors(chain, copy))
            console.err(QStringLiteral("tarvo-cli: %1\n").arg(e));
        return ok ? kExitDone : kExitFailed;
    }

private:
    // Words one chain fault for a person, with the line's place first. The final return covers a
    // kind outside the four cases.
    static QString faultText(const ChainFault& f)
    {
        const QString place = linePlace(f.line);
        switch (f.kind) {
        case ChainFault::Kind::Changed: return QStringLiteral("%1 was changed: %2").arg(place, f.detail);
        case ChainFault::Kind::Removed: return QStringLiteral("lines were removed before %1: %2").arg(place, f.detail);
        case ChainFault::Kind::Inserted: return QStringLiteral("%1 was inserted: %2").arg(place, f.detail);
        case ChainFault::Kind::NotARecord: return QStringLiteral("%1 is not a record line: %2").arg(place, f.detail);
        }
        return {};
    }

    // In order: the chain fault, the database error, the delivered line missing from the database,
    // the line that differs from the database.
    static QStringList errors(const ChainReport& chain, const std::optional<DatabaseComparison>& copy)
    {
        QStringList out;
        if (chain.fault)
            out << faultText(*chain.fault);
        if (copy && !copy->error.isEmpty())
            out << QStringLiteral("the plant database cannot be compared: %1").arg(copy->error);
        if (copy && copy->missing)
            out << QStringLiteral("%1 is missing from the plant database, though it was delivered").arg(linePlace(*copy->missing));
        if (copy && copy->differs)
            out << QStringLiteral("%1 differs from the plant database's copy").arg(linePlace(*copy->differs));
        return out;
    }

    static QString text(const ChainReport& chain, const DatabaseSetting& setting, const std::optional<DatabaseComparison>& copy)
    {
        QStringList out;
        // The plural follows the count: 1 gives "1 line", 5 gives "5 lines".
        if (chain.lines == 0)
            out << QStringLiteral("The record has no lines.");
        else if (chain.holds())
            out << QStringLiteral("The chain holds: %1 line%2 (sequence numbers %3 to %4).")
                       .arg(chain.chained).arg(chain.chained == 1 ? QString() : QStringLiteral("s"))
                       .arg(chain.firstSeq).arg(chain.lastSeq);
        else
            out << QStringLiteral("The chain does not hold: %1.").arg(faultText(*chain.fault));
        if (chain.startsMidway)
            out << QStringLiteral("Its first line follows lines that were not read (rotated away, or in a file not given).");
        if (!chain.unchained.empty()) {
            QStringList places;
            for (const FileLine& l : chain.unchained)
                places << linePlace(l);
            out << QStringLiteral("Written without the chain (another writer held the record's lock): %1.")
                       .arg(places.join(QStringLiteral(", ")));
        }
        if (chain.beforeChain > 0)
            out << QStringLiteral("Written before the chain: %1 line%2.").arg(chain.beforeChain)
                       .arg(chain.beforeChain == 1 ? QString() : QStringLiteral("s"));
        // The database line appears only when the comparison holds. "waits" is used for exactly
        // one waiting line, "wait" for any other count.
        if (copy && copy->holds())
            out << QStringLiteral("The plant database %1 holds the same %2 line%3; %4 wait%5 to be delivered.")
                       .arg(setting.database->shown).arg(copy->same).arg(copy->same == 1 ? QString() : QStringLiteral("s"))
                       .arg(copy->waiting).arg(copy->waiting == 1 ? QStringLiteral("s") : QString());
        return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }

    // The JSON form of the verify result. Its "error" is always null here; problems show through
    // "ok", "fault" and "database".
    static QJsonObject document(const ChainReport& chain, const DatabaseSetting& setting,
                                const std::optional<DatabaseComparison>& copy, bool ok)
    {
        QJsonArray unchained;
        for (const FileLine& l : chain.unchained)
            unchained.append(placeJson(l));
        QJsonValue fault = QJsonValue::Null;
        if (chain.fault)
            fault = QJsonObject{{QStringLiteral("kind"), faultKindName(chain.fault->kind)},
                                {QStringLiteral("file"), chain.fault->line.file},
                                {QStringLiteral("line"), chain.fault->line.number},
                                {QStringLiteral("detail"), chain.fault->detail}};
        QJsonValue database = QJsonValue::Null;
        if (copy)
            database = QJsonObject{{QStringLiteral("address"), setting.database ? QJsonValue(setting.database->shown) : QJsonValue::Null},
                                   {QStringLiteral("same"), copy->same},
                                   {QStringLiteral("waiting"), copy->waiting},
                                   {QStringLiteral("missing"), placeJson(copy->missing)},
                                   {QStringLiteral("differs"), placeJson(copy->differs)},
                                   {QStringLiteral("error"), nullOr(copy->error)}};
        return {{QStringLiteral("ok"), ok},
                {QStringLiteral("lines"), chain.lines},
                {QStringLiteral("chained"), chain.chained},
                {QStringLiteral("first_seq"), chain.firstSeq},
                {QStringLiteral("last_seq"), chain.lastSeq},
                {QStringLiteral("starts_midway"), chain.startsMidway},
                {QStringLiteral("unchained"), unchained},
                {QStringLiteral("before_chain"), chain.beforeChain},
                {QStringLiteral("fault"), fault},
                {QStringLiteral("database"), database},
                {QStringLiteral("error"), QJsonValue::Null}};
    }

    QStringList files_;
};

// Delivers every line that waits in the outbox of the station's record to the configured plant
// database.
class RecordSyncCommand : public RecordCommand {
public:

    int runOnRecord(const Invocation& inv, Console& console) const override
    {
        // Refusals come in order: a filter first, then a configuration error, then no database
        // set. All three exit with kExitUsage.
        if (inv.filtersGiven())
            return refuse(inv, console, kExitUsage, QStringLiteral("record sync takes no filter: it delivers every waiting line"));
        const DatabaseSetting setting = configuredDatabase();
        if (!setting.error.isEmpty())
            return refuse(inv, console, kExitUsage, setting.error);
        if (!setting.database)
            return refuse(inv, console, kExitUsage,
                          QStringLiteral("No plant database is set: TARVO_RECORD_DATABASE or the preference RecordDatabase names it"));
        const PlantDatabase& db = *setting.database;
        // The delivery gets two minutes, and the station's host name is passed with the lines.
        const Delivery d = Outbox(ServiceRecord::defaultPath()).deliver(db, Station::current().host, Deadline(kSyncMs));
        QString error = d.error;
        // A busy outbox replaces any error text from the delivery with this message.
        if (d.busy)
            error = QStringLiteral("another program is delivering the record just now");
        if (inv.json) {
            printDocument(console, {{QStringLiteral("database"), db.shown},
                                    {QStringLiteral("delivered"), d.delivered},
                                    {QStringLiteral("waiting"), d.waiting},
                                    {QStringLiteral("conflicts"), QJsonArray::fromStringList(d.conflicts)},
                                    {QStringLiteral("error"), nullOr(error)}});
        } else {
            // The two-argument arg fills the plural and the database's name. Three delivered and
            // none waiting gives "Delivered 3 lines to the plant database X; none wait."; one
            // waiting gives "1 waits".
            console.out(QStringLiteral("Delivered %1 line%2 to the plant database %3; %4 wait%5.\n")
                            .arg(d.delivered).arg(d.delivered == 1 ? QString() : QStringLiteral("s"), db.shown)
                            .arg(d.waiting == 0 ? QStringLiteral("none") : QString::number(d.waiting))
                            .arg(d.waiting == 1 ? QStringLiteral("s") : QString()));
        }
        for (const QString& c : d.conflicts)
            console.err(QStringLiteral("tarvo-cli: %1\n").arg(c));
        if (!error.isEmpty())
            console.err(QStringLiteral("tarvo-cli: %1\n").arg(error));
        // Done only when there is no error, no conflict and nothing left waiting. Five lines
        // delivered with one still waiting exits with kExitFailed.
        return error.isEmpty() && d.conflicts.isEmpty() && d.waiting == 0 ? kExitDone : kExitFailed;
    }
};

} // namespace

std::unique_ptr<Command> makeRecordShowCommand(const QStringList&, QString&) { return std::make_unique<RecordShowCommand>(); }

// Every argument is taken as a record file to verify; no arguments means the record's own files.
std::unique_ptr<Command> makeRecordVerifyCommand(const QStringList& args, QString&)
{
    return std::make_unique<RecordVerifyCommand>(args);
}

std::unique_ptr<Command> makeRecordSyncCommand(const QStringList&, QString&) { return std::make_unique<RecordSyncCommand>(); }
