#pragma once
// What a command did on one adapter: its exit status, the lines for people, the errors, and the
// members its JSON object carries besides port_id, type, ok and error.
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "core/link/AdapterBackend.h"
#include "core/session/Outcome.h"

// One adapter as listed, which a command works on.
struct Adapter {
    uint32_t portId = 0;
    // Several adapters may announce the same port ID; this tells which of them (0: the first).
    int occurrence = 0;
    AdapterInfo info;
    // False for a port ID asked for with --port-id that is not listed.
    bool listed = true;

    QString serial() const { return QString::fromStdString(info.serial); }
    QString description() const { return QString::fromStdString(info.description); }
    // Its USB bus path ("1-1.4"); empty for other adapters.
    QString busPath() const { return QString::fromStdString(info.location); }
};

// "FT232R", "FT-X", the type number, or "Simulated sensor" for the demo's adapter.
QString adapterTypeName(const AdapterInfo& info);
// "2052063233 (FT232R, USB sensor adapter)"; the description left out where it repeats the type.
QString adapterTitle(const Adapter& adapter);

class AdapterReport {
public:
    explicit AdapterReport(Adapter adapter) : adapter_(std::move(adapter)) {}

    const Adapter& adapter() const { return adapter_; }
    int status() const { return status_; }
    bool ok() const { return status_ == 0; }
    const QStringList& lines() const { return lines_; }
    const QStringList& errors() const { return errors_; }
    const QJsonObject& fields() const { return fields_; }
    // Notes for standard error that do not change the outcome (a record line not written).
    const QStringList& warnings() const { return warnings_; }

    // A line of the text for people.
    void say(const QString& line) { lines_ << line; }
    // Something failed: the report keeps the highest status and every error, in order.
    void fail(int status, const QString& error);
    // Stopped on request before the next step (exit status 1).
    void stop(const QString& why);
    bool stopped() const { return stopped_; }
    // A step's outcome: nothing when it was done, else its reason as an error (a step that
    // failed with exit status 1, one stopped as a stop).
    void take(const Outcome& outcome);
    // How the work on this adapter ended, as its exit status and its errors tell: the outcome
    // the service record keeps.
    Outcome outcome() const;
    void set(const QString& key, const QJsonValue& value) { fields_.insert(key, value); }
    void warn(const QString& note) { warnings_ << note; }

private:
    Adapter adapter_;
    int status_ = 0;
    bool stopped_ = false;
    QStringList lines_;
    QStringList errors_;
    QJsonObject fields_;
    QStringList warnings_;
};
