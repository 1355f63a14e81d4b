/*
 * Turns what the sensor reports into JSON members and lines for people on an AdapterReport.
 * describeBlock decodes a whole data block and feeds the smaller builders: parametersJson for the
 * settings, identificationJson and identificationLine for firmware, model and required tool
 * version, and compatibilityLine for the tool check. The identification builders take raw bytes
 * rather than a block, so a command holding only a version answer uses them as well.
 */
#include "cli/commands/SensorData.h"

#include <QJsonArray>

#include "cli/app/ExitStatus.h"
#include "cli/output/Report.h"
#include "core/device/CalibrationDate.h"
#include "core/device/DeviceBlock.h"
#include "core/device/Versions.h"
#include "core/params/SettingsFile.h"

// Reads exactly kParamCount bytes from params12, so the caller must pass at least that many; each
// member is named by the settings file's key for that position, so the JSON and the file use the
// same names.
QJsonObject parametersJson(const uint8_t* params12)
{
    QJsonObject o;
    for (int j = 0; j < kParamCount; ++j)
        o.insert(QLatin1String(kSettingsParamKeys[j]), int(params12[j]));
    return o;
}

QJsonObject identificationJson(uint8_t firmware, uint8_t hardwareId, uint8_t required)
{
    return QJsonObject{
        {QStringLiteral("firmware"), int(firmware)},
        {QStringLiteral("hardware_id"), int(hardwareId)},
        {QStringLiteral("required"), int(required)},
        {QStringLiteral("model"), modelName(hardwareId)},
        {QStringLiteral("firmware_text"), versionText(firmware)},
        {QStringLiteral("required_text"), managerVersionText(required)},
    };
}

namespace {
// The tool's own version, shown by compatibilityLine and incompatibility next to what the firmware
// asks for.
QString toolVersionText() { return QStringLiteral("V%1.%2").arg(kToolVersionMajor).arg(kToolVersionMinor); }
} // namespace

QString identificationLine(uint8_t firmware, uint8_t hardwareId, uint8_t required)
{
    return QStringLiteral("Model %1, firmware %2, needs tool %3")
        .arg(modelName(hardwareId), versionText(firmware), managerVersionText(required));
}

QString incompatibility(uint8_t required)
{
    return QStringLiteral("the firmware needs tool %1; this is %2").arg(managerVersionText(required), toolVersionText());
}

QString compatibilityLine(uint8_t required)
{
    // Compatible firmware gets a confirmation; otherwise the error text of incompatibility is
    // reused with its first letter raised and a full stop added, so the two wordings cannot drift
    // apart.
    if (managerCompatible(required))
        return QStringLiteral("The firmware fits this tool (%1).").arg(toolVersionText());
    const QString why = incompatibility(required);
    return why.at(0).toUpper() + why.mid(1) + QLatin1Char('.');
}

QString firstCalibrationLine(const CalibrationDate& date)
{
    return QStringLiteral("First temperature calibration: %1").arg(dateLabelText(date));
}

void describeBlock(const DeviceDataBlock& block, AdapterReport& report)
{
    const DeviceBlock b = decodeBlock(block.data());
    uint8_t samples[kCurveCapacity] = {};
    // assembleCurve fills samples and returns the index of the last sample, so the curve holds
    // last + 1 values; the loops run up to last inclusive, so a result of -1 leaves the curve
    // empty.
    const int last = assembleCurve(block.data(), samples);
    QJsonArray curve;
    for (int i = 0; i <= last; ++i)
        curve.append(int(samples[i]));
    // The conversion takes the model's hardware ID as well as the raw value and offset.
    const int celsius = temperatureC(b.rawTemperature, b.temperatureOffset, b.hardwareId);

    report.set(QStringLiteral("parameters"), parametersJson(b.params.data()));
    report.set(QStringLiteral("curve"), curve);
    report.set(QStringLiteral("temperature_c"), celsius);
    report.set(QStringLiteral("identification"), identificationJson(b.firmwareVersion, b.hardwareId, b.managerVersion));
    report.set(QStringLiteral("compatible"), managerCompatible(b.managerVersion));

    report.say(QStringLiteral("The sensor was read."));
    report.say(identificationLine(b.firmwareVersion, b.hardwareId, b.managerVersion));
    report.say(compatibilityLine(b.managerVersion));
    report.say(QStringLiteral("Temperature %1 (raw/offset %2)")
                   .arg(temperatureText(celsius), rawTemperatureText(b.rawTemperature, b.temperatureOffset)));
    // Equal references count as uncalibrated too, not only a second reference below the first.
    if (b.Reference1 <= b.Reference0)
        report.say(QStringLiteral("The sensor needs calibrating: run calibrate both."));
    for (int j = 0; j < kParamCount; ++j)
        report.say(QStringLiteral("%1 %2").arg(QLatin1String(kSettingsParamKeys[j]), -13).arg(b.params[size_t(j)]));
    QStringList values;
    for (int i = 0; i <= last; ++i)
        values << QString::number(samples[i]);
    // The same samples as the JSON curve, in the same order.
    report.say(QStringLiteral("Curve, %1 samples: %2").arg(last + 1).arg(values.join(QLatin1Char(' '))));
}
