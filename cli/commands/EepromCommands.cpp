// eeprom read, dump and write: single bytes and the whole EEPROM, as the EEPROM window does them.
#include <QJsonArray>

#include "cli/app/ExitStatus.h"
#include "cli/commands/Arguments.h"
#include "cli/commands/Command.h"
#include "cli/commands/CommandTable.h"
#include "cli/commands/SensorData.h"
#include "cli/output/Report.h"
#include "core/device/CalibrationDate.h"
#include "core/record/ServiceRecorder.h"
#include "core/session/Outcomes.h"
#include "core/session/Session.h"

namespace {

// Above this address the command code of a write is one of the sensor's commands.
constexpr int kLastWritableAddress = 248;

// Address in decimal, value in hex and in decimal: address 10 with value 200 gives "Address 10:
// 0xC8 (200)".
QString byteLine(int address, uint8_t value)
{
    return QString::asprintf("Address %d: 0x%02X (%d)", address, unsigned(value), int(value));
}

// Reads one EEPROM byte. The address is set in the report before the read, so a failed read still
// reports which address it was.
class EepromReadCommand : public Command {
public:
    explicit EepromReadCommand(int address) : address_(address) {}
    void run(SensorJob& job) const override
    {
        // When carryOn returns false, nothing is read and the report gets none of this command's
        // fields.
        if (!job.carryOn(QStringLiteral("the byte was read")))
            return;
        job.report.set(QStringLiteral("address"), address_);
        // The maker bounds address_ to 0..255, so the cast to uint8_t loses nothing.
        const EepromByte read = job.session->eepromRead(uint8_t(address_));
        if (read.status != Exchange::Done) {
            // The value field is still present, as null, so a JSON reader finds the same keys on
            // failure.
            job.report.set(QStringLiteral("value"), QJsonValue::Null);
            job.report.fail(kExitFailed, QStringLiteral("no valid answer to the read of the byte"));
            return;
        }
        job.report.set(QStringLiteral("value"), int(read.value));
        job.report.say(byteLine(address_, read.value));
    }

private:
    int address_;
};

class EepromDumpCommand : public Command {
public:
    void run(SensorJob& job) const override
    {
        if (!job.carryOn(QStringLiteral("the EEPROM was read")))
            return;
        // One event before the dump and one after it. The second shows 256 of 256 only when the
        // dump was done, and 0 of 256 otherwise, so a listener never sees completion for a failed
        // dump.
        job.progressEvent(QStringLiteral("dump"), {{QStringLiteral("address"), 0}, {QStringLiteral("addresses"), 256}});
        const EepromDump dump = job.session->eepromDump();
        job.progressEvent(QStringLiteral("dump"), {{QStringLiteral("address"), dump.status == Exchange::Done ? 256 : 0},
                                             {QStringLiteral("addresses"), 256}});
        if (dump.status != Exchange::Done) {
            job.report.fail(kExitFailed, QStringLiteral("no valid answer to the EEPROM dump"));
            return;
        }
        QJsonArray bytes;
        for (uint8_t b : dump.bytes)
            bytes.append(int(b));
        job.report.set(QStringLiteral("eeprom"), bytes);
        // Sixteen bytes a row, the row's first address in front.
        for (int row = 0; row < int(dump.bytes.size()); row += 16) {
            QString line = QString::asprintf("%02X:", row);
            for (int i = row; i < row + 16; ++i)
                line += QString::asprintf(" %02X", unsigned(dump.bytes[size_t(i)]));
            job.report.say(line);
        }
    }
};

// Writes one byte, then reads it back to judge the write. The outcome comes from comparing the
// read-back with the value sent.
class EepromWriteCommand : public Command {
public:
    EepromWriteCommand(int address, int value) : address_(address), value_(value) {}
    std::optional<RecordedAs> recordedAs() const override { return RecordedAs{QStringLiteral("eeprom-write"), {}}; }
    void run(SensorJob& job) const override
    {
        AdapterReport& report = job.report;
        if (!job.carryOn(QStringLiteral("the byte was written")))
            return;
        report.set(QStringLiteral("address"), address_);
        report.set(QStringLiteral("value"), value_);
        job.session->eepromWrite(uint8_t(address_), uint8_t(value_));
        // Recorded right after the write and before the read-back, so the record holds the write
        // even when the read-back gets no answer.
        job.recorder->eepromWrite(uint8_t(address_), uint8_t(value_), true);
        // The write is not answered: reading the byte back tells whether it took.
        theClock().sleepMs(kEepromWriteGapMs);
        const EepromByte back = job.session->eepromRead(uint8_t(address_));
        const bool answered = back.status == Exchange::Done;
        // read_back is null when the read gets no answer. The text line is printed only for an
        // answered read.
        report.set(QStringLiteral("read_back"), answered ? QJsonValue(int(back.value)) : QJsonValue::Null);
        if (answered)
            report.say(byteLine(address_, back.value));
        report.take(eepromWriteReadBackOutcome(uint8_t(address_), uint8_t(value_), back));
    }

private:
    int address_;
    int value_;
};

} // namespace

// Expects at least one argument; args[0] is the address, accepted in 0..255.
std::unique_ptr<Command> makeEepromReadCommand(const QStringList& args, QString& error)
{
    if (const auto address = parseNumberArgument(args[0], 255))
        return std::make_unique<EepromReadCommand>(*address);
    error = QStringLiteral("Bad EEPROM address \"%1\": expected 0..255").arg(args[0]);
    return nullptr;
}

std::unique_ptr<Command> makeEepromDumpCommand(const QStringList&, QString&) { return std::make_unique<EepromDumpCommand>(); }

// A write takes its address in 0..248 and its value in 0..255. Address "250" is refused with "a
// write goes to 0..248", even though a read of 250 is accepted.
std::unique_ptr<Command> makeEepromWriteCommand(const QStringList& args, QString& error)
{
    const auto address = parseNumberArgument(args[0], kLastWritableAddress);
    if (!address) {
        error = QStringLiteral("Bad EEPROM address \"%1\": a write goes to 0..%2").arg(args[0]).arg(kLastWritableAddress);
        return nullptr;
    }
    const auto value = parseNumberArgument(args[1], 255);
    if (!value) {
        error = QStringLiteral("Bad value \"%1\": expected 0..255").arg(args[1]);
        return nullptr;
    }
    return std::make_unique<EepromWriteCommand>(*address, *value);
}
