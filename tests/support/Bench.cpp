/*
 * A test harness around the main window. The constructor points the per-user preference store and
 * the state folder at temporary folders, installs the virtual clock and sets up the simulated
 * adapter backends. start() builds the window and its second form. The other methods read back
 * what the window did: its log, the bytes written to the wire, the fixed waits and the service
 * record. start() must run before log(), logFrom() and selectAdapter(), since they use the window
 * directly.
 */
#include "support/Bench.h"

#include <QComboBox>
#include <QFile>
#include <QJsonDocument>
#include <QPlainTextEdit>
#include <QSettings>

#include "core/text/Catalogue.h"
#include "window/eeprom/Unit2.h"

// Each byte becomes two uppercase hex digits joined by single spaces, so {0x01, 0xFE} gives "01
// FE"; an empty vector gives an empty string.
QString hexBytes(const std::vector<uint8_t>& bytes)
{
    QStringList parts;
    for (uint8_t b : bytes)
        parts << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char(' '));
}

Bench::Bench() : Bench(Options{}) {}

Bench::Bench(Options options, const QString& storeDir) : options_(options)
{
    // The static local makes setupTranslation run once per process, however many benches a test
    // program creates.
    static const bool translated = (setupTranslation(), true);
    Q_UNUSED(translated);
    setClock(&clock);
    // No test writes to the service record of the user running it.
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    // Settings written under UserScope land in the given storeDir, or in the bench's own temporary
    // folder when it is empty.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       storeDir.isEmpty() ? store.path() : storeDir);
    sensor = std::make_shared<sim::Sensor>();
    backend = std::make_shared<SimBackend>(sensor);
    if (options_.configurationMode)
        sensor->setMode(sim::Mode::Configuration);
    if (options_.withAdapter)
        setAdapterBackends({backend});
    else
        setAdapterBackends({});
}

Bench::~Bench()
{
    if (form_) {
        // The second form is deleted and the pointer nulled before the window itself is destroyed,
        // so the window never holds a deleted form.
        delete form_->Form2;
        form_->Form2 = nullptr;
    }
    form_.reset(); // its session closes the adapter
    // The adapter list and the clock are unhooked only after the window is gone, because its
    // teardown still uses them.
    setAdapterBackends({});
    setClock(nullptr);
}

TForm1& Bench::start()
{
    form_ = std::make_unique<TForm1>();
    form_->Form2 = new TForm2(form_.get(), *form_, form_->session(), form_->recorder());
    form_->startPlantDelivery(); // the program starts it after the first frame
    if (options_.show)
        form_->show();
    return *form_;
}

QStringList Bench::log() const
{
    // Reads the log widget's text; an empty log gives an empty list rather than one empty line.
    const QString text = form_->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"))->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

QStringList Bench::logFrom(const QString& line) const
{
    const QStringList all = log();
    const int at = all.indexOf(line);
    // For log {"a","b","c"} and line "b", the result is {"b","c"}; it starts at the first match
    // only.
    return at < 0 ? QStringList() : all.mid(at);
}

QStringList Bench::writes() const
{
    QStringList out;
    for (const auto& w : backend->writes())
        out << hexBytes(w);
    return out;
}

void Bench::selectAdapter()
{
    uint32_t id = 0;
    backend->portId(0, id);
    form_->session().selectAdapter(id);
    auto* cb = form_->findChild<QComboBox*>(QStringLiteral("cbCom"));
    cb->clear();
    cb->addItem(QString::number(id));
    cb->setCurrentIndex(0);
    // Clearing the wire log and the waits here means writes() and waitsMs() report only what
    // happens after the selection.
    backend->clearWire();
    clock.clearWaits();
}

QList<int> Bench::waitsMs() const
{
    QList<int> out;
    for (const auto& w : clock.waits())
        out << w.ms;
    return out;
}

QString Bench::recordPath() const { return state.filePath(QStringLiteral("tarvo/service-record.jsonl")); }

QList<QJsonObject> Bench::recorded() const
{
    QFile file(recordPath());
    QList<QJsonObject> out;
    if (!file.open(QIODevice::ReadOnly))
        return out;
    // Lines are split on '\n', and empty lines, such as the one after the final newline, are
    // skipped.
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.isEmpty())
            out << QJsonDocument::fromJson(line).object();
    return out;
}

void Bench::storeValue(const QString& name, const QVariant& value)
{
    // Uses the same organisation and application names the program uses; the constructor has
    // already redirected the file's location.
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Velmar"), QStringLiteral("Tarvo"));
    s.setValue(name, value);
    s.sync();
}

int Bench::storedValue(const QString& name)
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Velmar"), QStringLiteral("Tarvo"));
    bool ok = false;
    const int v = s.value(name).toInt(&ok);
    return ok ? v : -999;
}
