/*
 * Collects what one adapter's work produced and turns it into an Outcome: fail raises the status
 * and gathers errors, stop also marks the report stopped, take maps a step's Outcome onto these
 * two, and outcome joins the errors into one reason.
 */
#include "cli/output/Report.h"

#include <algorithm>

#include "cli/app/ExitStatus.h"
#include "core/link/AdapterBackend.h"

QString adapterTypeName(const AdapterInfo& info)
{
    if (info.simulated)
        return QStringLiteral("Simulated sensor");
    switch (info.type) {
    case kFtTypeFT232R:
        return QStringLiteral("FT232R");
    case kFtTypeFTX:
        return QStringLiteral("FT-X");
    default:
        // An unknown type is shown as its number.
        return QString::number(info.type);
    }
}

QString adapterTitle(const Adapter& adapter)
{
    if (!adapter.listed)
        return QString::number(adapter.portId);
    QString details = adapterTypeName(adapter.info);
    // The description is added only when it is non-empty and differs from the type name.
    if (!adapter.description().isEmpty() && adapter.description() != details)
        details += QStringLiteral(", ") + adapter.description();
    return QStringLiteral("%1 (%2)").arg(adapter.portId).arg(details);
}

void AdapterReport::fail(int status, const QString& error)
{
    // The highest status wins: a fail with 1 after one with 2 keeps 2.
    status_ = std::max(status_, status);
    if (!error.isEmpty())
        errors_ << error;
}

void AdapterReport::stop(const QString& why)
{
    stopped_ = true;
    fail(kExitFailed, why);
}

void AdapterReport::take(const Outcome& outcome)
{
    switch (outcome.status) {
    case Outcome::Status::Ok:
        return;
    case Outcome::Status::Stopped:
        stop(outcome.reason);
        return;
    case Outcome::Status::Failed:
    // A cancelled step counts as a plain failure, not as a stop.
    case Outcome::Status::Cancelled:
        fail(kExitFailed, outcome.reason);
        return;
    }
}

Outcome AdapterReport::outcome() const
{
    if (status_ == 0)
        return Outcome::done();
    const QString why = errors_.join(QStringLiteral("; "));
    // Errors are joined with "; ", so "a" and "b" give "a; b"; once stopped, a report stays
    // stopped even after later failures.
    return stopped_ ? Outcome::stopped(why) : Outcome::failed(why);
}
