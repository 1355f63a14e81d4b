#pragma once
// Intel HEX records for tests, with their checksums.
#include <QByteArray>
#include <cstdint>

// One well-formed record: ":" count, address, type, data, checksum, without a line end.
inline QByteArray record(int type, int address, const QByteArray& data)
{
    QByteArray line = ":";
    uint8_t sum = 0;
    auto put = [&](int value) {
        const auto byte = static_cast<uint8_t>(value);
        line += QByteArray::number(byte, 16).rightJustified(2, '0').toUpper();
        sum = static_cast<uint8_t>(sum + byte);
    };
    put(int(data.size()));
    put(address >> 8);
    put(address & 0xFF);
    put(type);
    for (char c : data)
        put(static_cast<uint8_t>(c));
    put(-sum);
    return line;
}
