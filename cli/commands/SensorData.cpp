#include "cli/commands/SensorData.h"

#include <QJsonArray>

#include "cli/app/ExitStatus.h"
#include "cli/output/Report.h"
#include "core/device/DeviceBlock.h"
#include "core/device/Versions.h"
#include "core/params/SettingsFile.h"
#include "core/text/Catalogue.h"
#include "core/text/Format.h"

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

QString identificationLine(uint8_t firmware, uint8_t hardwareId, uint8_t required)
{
    return QStringLiteral("Model %1, firmware %2, needs manager %3")
        .arg(modelName(hardwareId), versionText(firmware), managerVersionText(required));
}

QString compatibilityLine(uint8_t required)
{
    if (managerCompatible(required))
        return format(_("Manager-Software V%d.%d ist kompatibel"), kToolVersionMajor, kToolVersionMinor);
    return format(_("Falsche Manager-Software Version, benötige V%d.%dx !!!"), required / 10, required % 10);
}

void describeBlock(const DeviceDataBlock& block, AdapterReport& report)
{
    const DeviceBlock b = decodeBlock(block.data());
    uint8_t samples[kCurveCapacity] = {};
    const int last = assembleCurve(block.data(), samples);
    QJsonArray curve;
    for (int i = 0; i <= last; ++i)
        curve.append(int(samples[i]));
    const int celsius = temperatureC(b.rawTemperature, b.temperatureOffset, b.hardwareId);

    report.set(QStringLiteral("parameters"), parametersJson(b.params.data()));
    report.set(QStringLiteral("curve"), curve);
    report.set(QStringLiteral("temperature_c"), celsius);
    report.set(QStringLiteral("identification"), identificationJson(b.firmwareVersion, b.hardwareId, b.managerVersion));
    report.set(QStringLiteral("compatible"), managerCompatible(b.managerVersion));

    report.say(_("Gerät wurde ausgelesen!"));
    report.say(identificationLine(b.firmwareVersion, b.hardwareId, b.managerVersion));
    report.say(compatibilityLine(b.managerVersion));
    report.say(QStringLiteral("Temperature %1 (raw/offset %2)")
                   .arg(temperatureText(celsius), rawTemperatureText(b.rawTemperature, b.temperatureOffset)));
    if (b.Reference1 <= b.Reference0)
        report.say(_("Gerät muss kalibriert werden !"));
    for (int j = 0; j < kParamCount; ++j)
        report.say(QStringLiteral("%1 %2").arg(QLatin1String(kSettingsParamKeys[j]), -13).arg(b.params[size_t(j)]));
    QStringList values;
    for (int i = 0; i <= last; ++i)
        values << QString::number(samples[i]);
    report.say(QStringLiteral("Curve, %1 samples: %2").arg(last + 1).arg(values.join(QLatin1Char(' '))));
}
