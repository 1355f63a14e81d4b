#pragma once
// The test bench: the main window on the virtual clock, its adapter list holding one simulated
// sensor, scripted operator services, a private per-user preference store and a private state
// folder for the service record.
#include <QJsonObject>
#include <QStringList>
#include <QVariant>
#include <QTemporaryDir>
#include <memory>

#include "window/app/Formmain.h"
#include "core/clock/Clock.h"
#include "sim/SimBackend.h"
#include "sim/Sensor.h"
#include "support/ScriptedServices.h"

class Bench {
public:
    struct Options {
        bool withAdapter = true;       // one simulated adapter in the list
        bool configurationMode = true; // the sensor answers commands (as after a connect)
        bool show = false;             // show the window (runs the adapter search)
    };
    Bench();
    // storeDir: a preference store folder kept across benches (a restart); the bench's own if empty.
    explicit Bench(Options options, const QString& storeDir = QString());
    ~Bench();

    // Creates the main window (after the test has prepared the store or the sensor).
    TForm1& start();
    TForm1& form() { return *form_; }

    template <typename T>
    T* w(const char* name) const
    {
        return form_->findChild<T*>(QLatin1String(name));
    }
    QWidget* widget(const char* name) const { return w<QWidget>(name); }

    // Lines of the message log as the user sees them.
    QStringList log() const;
    // The log from the first line equal to line on (empty when it is not there).
    QStringList logFrom(const QString& line) const;
    // The bytes the tool wrote since the last clearWire, each write as "01 FE FF".
    QStringList writes() const;
    // Select the simulated adapter like the search does and clear the wire log.
    void selectAdapter();
    // The fixed waits so far, in ms.
    QList<int> waitsMs() const;
    // The service record's file, and its lines so far (an empty object for a line that is no JSON).
    QString recordPath() const;
    QList<QJsonObject> recorded() const;

    // The per-user preference store as the program sees it (private to the bench).
    static void storeValue(const QString& name, const QVariant& value);
    // A stored value as an integer; -999 when it is missing or not a number.
    static int storedValue(const QString& name);

    VirtualClock clock;
    ScriptedServices services;
    std::shared_ptr<sim::Sensor> sensor;
    std::shared_ptr<SimBackend> backend;
    QTemporaryDir store;
    QTemporaryDir state; // XDG_STATE_HOME while the bench is up

private:
    Options options_;
    std::unique_ptr<TForm1> form_;
};

// Hex text of bytes: "EE F9 E7".
QString hexBytes(const std::vector<uint8_t>& bytes);
