#pragma once
// Faults of a sensor endpoint at one exchange at a time: the endpoint serves the simulated sensor
// as usual, and when the n-th frame of a kind reaches it, the answer goes wrong in one chosen way.
// A test (or a technician trying the tool) names them on tarvo-sim's command line as
// EXCHANGE:KIND[@N], e.g. "read-all:silent@1" (the first read-all gets no answer) or "lines:cut@6"
// (the connection is cut right after the sixth line change).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// What the sensor is asked, told from the frame it received.
enum class Exchange {
    Handshake,      // EE F9 E7, answered E7
    ReadAll,        // the device data block
    Version,        // the version reply
    Calibration,    // a teach or reference calibration, answered value, status, check
    StoreReference, // calibration selector 4: no answer
    EepromRead,     // one byte, answered twice
    Write,          // a parameter or EEPROM byte: no answer
    Dump,           // the whole EEPROM
    UpdateMode,     // FA FA F4, answered with one byte
    BootConnect,    // A3 to the bootloader, answered D4
    Block,          // a block frame, answered 00 or FF
    End,            // EE EE to the bootloader: no answer
    Lines,          // a change of the CBUS lines (counted by its bit-mode message)
};

enum class FaultKind {
    Silent, // no answer (the line still echoes)
    Short,  // the answer one byte short
    Long,   // one byte more than the answer
    Wrong,  // the answer's last byte changed (check byte, handshake byte, block answer)
    Cut,    // the connection ends after half the answer (at a line change: at once)
    Late,   // the answer comes kLateMs later than usual
};

constexpr int kLateMs = 1200;

struct ExchangeFault {
    Exchange exchange = Exchange::ReadAll;
    FaultKind kind = FaultKind::Silent;
    int occurrence = 0; // 1: the first such exchange, 2: the second ...; 0: every one
};

// "read-all:silent@1"; none and why in error when the text is no fault.
std::optional<ExchangeFault> parseExchangeFault(std::string_view text, std::string& error);
// The exchange a complete frame starts; frames of a parameter or EEPROM write are Write.
Exchange exchangeOf(const std::vector<uint8_t>& frame);
// The answer as the fault makes it (Silent, Short, Long, Wrong; the others leave it alone).
std::vector<uint8_t> applyFault(FaultKind kind, std::vector<uint8_t> answer);

// The faults of one endpoint, counting the exchanges as they come.
class FaultPlan {
public:
    void add(const ExchangeFault& fault) { faults_.push_back(fault); }
    // Counts one more exchange of this kind; the fault it meets, if any.
    std::optional<FaultKind> next(Exchange exchange);

private:
    std::vector<ExchangeFault> faults_;
    int counts_[int(Exchange::Lines) + 1] = {};
};

// The names the command line uses, for the usage text: "handshake, read-all, ...".
std::string exchangeNames();
std::string faultKindNames();

} // namespace sim
