#include "cli/app/Runner.h"

#include <algorithm>
#include <optional>
#include <thread>

#include "cli/app/ExitStatus.h"
#include "cli/app/Interrupt.h"
#include "cli/app/PlantDelivery.h"
#include "cli/app/SessionProgress.h"
#include "cli/commands/Command.h"
#include "cli/output/Console.h"
#include "cli/output/Output.h"
#include "cli/output/ProgressLines.h"
#include "cli/output/Report.h"
#include "cli/output/UpdateProgress.h"
#include "core/link/Ft.h"
#include "core/record/ServiceRecorder.h"
#include "core/session/Outcomes.h"
#include "core/session/Session.h"

namespace {

std::vector<Adapter> listAdapters()
{
    std::vector<Adapter> adapters;
    for (const ListedAdapter& l : FtListAdapters()) {
        Adapter a;
        a.portId = l.portId;
        a.info = l.info;
        a.occurrence = int(std::count_if(adapters.begin(), adapters.end(),
                                         [&a](const Adapter& b) { return b.portId == a.portId; }));
        adapters.push_back(std::move(a));
    }
    return adapters;
}

QString listText(const std::vector<Adapter>& adapters)
{
    QString text;
    for (const Adapter& a : adapters)
        text += QStringLiteral("  %1\n").arg(adapterTitle(a));
    return text;
}

// The adapters the command works on, in list order: those with a port ID or a serial number asked
// for; port IDs asked for but not listed follow.
std::vector<Adapter> chosenAdapters(const Invocation& inv, const std::vector<Adapter>& listed)
{
    if (inv.portIds.empty() && inv.serials.isEmpty())
        return listed;
    std::vector<Adapter> chosen;
    for (const Adapter& a : listed)
        if (std::find(inv.portIds.begin(), inv.portIds.end(), a.portId) != inv.portIds.end()
            || inv.serials.contains(a.serial()))
            chosen.push_back(a);
    std::vector<uint32_t> missing;
    for (uint32_t id : inv.portIds) {
        const bool found = std::any_of(listed.begin(), listed.end(), [id](const Adapter& a) { return a.portId == id; });
        if (!found && std::find(missing.begin(), missing.end(), id) == missing.end())
            missing.push_back(id);
    }
    for (uint32_t id : missing) {
        Adapter a;
        a.portId = id;
        a.listed = false;
        chosen.push_back(a);
    }
    return chosen;
}

// Why a serial number asked for does not name one adapter (none, or two alike, as cloned adapters
// have), or empty when each names exactly one; status gets the exit status to end with.
QString serialProblem(const QStringList& serials, const std::vector<Adapter>& listed, int& status)
{
    for (const QString& serial : serials) {
        QStringList matches;
        for (const Adapter& a : listed)
            if (a.serial() == serial)
                matches << (a.busPath().isEmpty() ? adapterTitle(a)
                                                  : QStringLiteral("%1 at USB %2").arg(adapterTitle(a), a.busPath()));
        if (matches.size() == 1)
            continue;
        if (matches.isEmpty()) {
            QStringList known;
            for (const Adapter& a : listed)
                known << (a.serial().isEmpty() ? QStringLiteral("(none: %1)").arg(a.portId) : a.serial());
            status = kExitFailed;
            return QStringLiteral("No adapter with serial %1 is listed; the listed serials: %2")
                .arg(serial, known.isEmpty() ? QStringLiteral("none") : known.join(QStringLiteral(", ")));
        }
        status = kExitUsage;
        return QStringLiteral("Serial %1 names %2 adapters, so none is chosen: %3")
            .arg(serial).arg(matches.size()).arg(matches.join(QStringLiteral(" and ")));
    }
    return {};
}

// Reads the sensor before a command changes it: the record shows what it held, and a sensor that
// does not answer is not written. False when the command must not go on.
bool readBeforeChange(SensorJob& job)
{
    if (!job.carryOn(QStringLiteral("the sensor was read")))
        return false;
    const ReadAllResult before = job.session->readAll(false);
    job.recorder->sensorRead(before);
    const Outcome read = readOutcome(before);
    if (read.ok())
        return true;
    job.report.take(read.status == Outcome::Status::Stopped
                        ? read
                        : Outcome::failed(read.reason + QStringLiteral(" before the change: nothing was sent")));
    return false;
}

// The work on one adapter, from connecting the sensor to putting it back into operating mode.
// Whatever happened on the way, the record gets one line for it, with the outcome the report
// gives the exit status and the JSON.
AdapterReport runOne(const Command& command, const Adapter& adapter, int index, int count,
                     UpdateProgress* progress, ProgressLines* lines, const ServiceRecord* record)
{
    AdapterReport report(adapter);
    if (!adapter.listed) {
        report.fail(kExitFailed, QStringLiteral("No adapter with this port ID is listed"));
        return report;
    }
    SensorJob job{nullptr, report, progress, nullptr, index, count};
    job.lines = lines;
    if (!command.needsSensor()) {
        command.run(job);
        return report;
    }
    if (!job.carryOn(QStringLiteral("the sensor was connected")))
        return report;
    Session session;
    session.selectAdapter(adapter.portId, adapter.occurrence);
    // A station works on every adapter it lists, also past the twentieth.
    session.setOpenCapacity(kListCapacity);
    session.setStopCheck([] { return interrupt::stopRequested(); });
    SessionProgress shown(adapter.portId, index, progress, lines);
    session.setObserver(&shown);
    job.session = &session;
    ServiceRecorder recorder(session, record, QStringLiteral("cli"), [&report](const QString& error) {
        report.warn(QStringLiteral("service record not written: %1").arg(error));
    });
    job.recorder = &recorder;
    if (const std::optional<RecordedAs> as = command.recordedAs())
        recorder.begin(as->action, as->detail);

    job.progressEvent(QStringLiteral("connect"));
    const Exchange connected = session.connect();
    const auto finish = [&] {
        session.close();
        recorder.write(report.outcome());
        job.progressEvent(QStringLiteral("done"), {{QStringLiteral("ok"), report.ok()}});
        return report;
    };
    if (connected != Exchange::Done)
        report.take(connectOutcome(connected));
    if (connected == Exchange::NoAdapter)
        return finish();
    if (connected == Exchange::Done) {
        report.say(QStringLiteral("Connected: the sensor is in configuration mode."));
        if (!command.changesSensor() || readBeforeChange(job))
            command.run(job);
        // A Ctrl-C during the last exchange lets it finish; the run still counts as stopped.
        if (interrupt::stopRequested() && !report.stopped())
            report.stop(QStringLiteral("stopped by Ctrl-C (after the command's last exchange)"));
    }
    // Also after a failed handshake or a stop: the sensor may have come up in configuration mode.
    // After the update mode the lines are only left as operating mode wants them at the power cycle.
    job.progressEvent(QStringLiteral("put_back"));
    const Outcome released = disconnectOutcome(session.disconnect());
    report.take(released);
    if (released.ok() && !job.powerCycleNeeded)
        report.say(QStringLiteral("The sensor is back in operating mode."));
    report.set(QStringLiteral("power_cycle_needed"), job.powerCycleNeeded);
    return finish();
}

std::vector<AdapterReport> runAll(const Command& command, const std::vector<Adapter>& adapters,
                                  UpdateProgress* progress, ProgressLines* lines, const ServiceRecord* record)
{
    const int count = int(adapters.size());
    std::vector<std::optional<AdapterReport>> results(adapters.size());
    if (count == 1 || !command.needsSensor()) {
        for (int i = 0; i < count; ++i)
            results[size_t(i)] = runOne(command, adapters[size_t(i)], i, count, progress, lines, record);
    } else {
        // The serial lines are the limit: every sensor gets a session and a thread of its own.
        std::vector<std::thread> threads;
        for (int i = 0; i < count; ++i)
            threads.emplace_back([&, i] {
                results[size_t(i)] = runOne(command, adapters[size_t(i)], i, count, progress, lines, record);
            });
        for (std::thread& t : threads)
            t.join();
    }
    std::vector<AdapterReport> reports;
    for (auto& r : results)
        reports.push_back(std::move(*r));
    return reports;
}

} // namespace

int runInvocation(const Invocation& inv, Console& console)
{
    const auto refuse = [&](int status, const QString& why, const QString& more = QString()) {
        console.err(QStringLiteral("tarvo-cli: %1\n").arg(why) + more);
        if (inv.json)
            printJson({}, why, console);
        return status;
    };
    const QString tryHelp = QStringLiteral("Try 'tarvo-cli --help'.\n");

    switch (inv.action) {
    case Invocation::Action::Help:
    case Invocation::Action::Version:
        console.out(inv.message);
        return kExitDone;
    case Invocation::Action::UsageError:
        return refuse(kExitUsage, inv.message, tryHelp);
    case Invocation::Action::Run:
        break;
    }

    QString error;
    const std::unique_ptr<Command> command = makeCommand(inv.command, inv.arguments, error);
    if (!command)
        return refuse(kExitUsage, error, tryHelp);
    // The record's commands choose no adapter: --serial and --port-id filter their lines.
    if (command->worksOnRecord())
        return command->runOnRecord(inv, console);
    if (inv.recordFiltersGiven())
        return refuse(kExitUsage, QStringLiteral("--action, --outcome, --since and --until filter record show only"), tryHelp);
    if (command->changesSensor() && !inv.yes)
        return refuse(kExitUsage, QStringLiteral("%1 changes the sensor: nothing was sent. Add --yes to allow it.")
                                      .arg(command->name()));
    const QString fileProblem = command->prepare();
    if (!fileProblem.isEmpty())
        return refuse(kExitFile, fileProblem);

    const std::vector<Adapter> listed = listAdapters();
    int serialStatus = kExitDone;
    if (const QString problem = serialProblem(inv.serials, listed, serialStatus); !problem.isEmpty())
        return refuse(serialStatus, problem);
    if (command->needsSensor() && !inv.all && inv.portIds.empty() && inv.serials.isEmpty() && listed.size() != 1) {
        if (listed.empty())
            return refuse(kExitUsage, QStringLiteral("No adapter is listed"));
        return refuse(kExitUsage,
                      QStringLiteral("%1 adapters are listed: choose one with --port-id ID, or all with --all").arg(listed.size()),
                      listText(listed));
    }
    const std::vector<Adapter> chosen = chosenAdapters(inv, listed);
    if (command->needsSensor() && chosen.empty())
        return refuse(kExitFailed, QStringLiteral("No adapter is listed"));

    // Progress for programs replaces the one for people.
    std::optional<ProgressLines> lines;
    if (inv.progressJson)
        lines.emplace(console);
    std::optional<UpdateProgress> progress;
    if (command->showsProgress() && !lines) {
        QStringList labels;
        for (const Adapter& a : chosen)
            labels << QString::number(a.portId);
        progress.emplace(console, inv.json, labels);
    }
    // One record for every thread: each line goes in with a single append.
    std::optional<ServiceRecord> record;
    if (!inv.noRecord)
        record.emplace();
    const std::vector<AdapterReport> reports =
        runAll(*command, chosen, progress ? &*progress : nullptr, lines ? &*lines : nullptr, record ? &*record : nullptr);

    int status = kExitDone;
    for (const AdapterReport& r : reports)
        status = std::max(status, r.status());
    if (inv.json) {
        printJson(reports, QString(), console);
        for (const AdapterReport& r : reports)
            for (const QString& e : r.errors())
                console.err(QStringLiteral("tarvo-cli: %1: %2\n").arg(r.adapter().portId).arg(e));
    } else {
        printText(*command, reports, console);
    }
    for (const AdapterReport& r : reports)
        for (const QString& w : r.warnings())
            console.err(QStringLiteral("tarvo-cli: %1: %2\n").arg(r.adapter().portId).arg(w));
    if (record && command->needsSensor())
        deliverToPlant(*record, console);
    return status;
}
