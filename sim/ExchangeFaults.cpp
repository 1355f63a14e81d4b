/*
 * Fault specifications from the command line are parsed into ExchangeFault values, and received
 * frames are classified into exchanges so that a FaultPlan can decide which answer to spoil. Text
 * goes through parseExchangeFault and is added to a plan; for each complete frame, exchangeOf
 * names the exchange, FaultPlan::next counts it and returns a matching fault, and applyFault
 * changes the answer for the kinds that alter bytes. The two name tables serve both the parsing
 * and the usage text.
 */
#include "sim/ExchangeFaults.h"

#include <charconv>

#include "sim/Commands.h"

namespace sim {

namespace {
template <typename T>
struct Named {
    const char* name;
    T value;
};
// The lookup matches a name exactly and with case; the table order only sets the order of the
// usage list.
constexpr Named<Exchange> kExchanges[] = {
    {"handshake", Exchange::Handshake},   {"read-all", Exchange::ReadAll},
    {"version", Exchange::Version},       {"calibration", Exchange::Calibration},
    {"store-reference", Exchange::StoreReference}, {"eeprom-read", Exchange::EepromRead},
    {"write", Exchange::Write},           {"dump", Exchange::Dump},
    {"update-mode", Exchange::UpdateMode}, {"boot-connect", Exchange::BootConnect},
    {"block", Exchange::Block},           {"end", Exchange::End},
    {"lines", Exchange::Lines},
};
constexpr Named<FaultKind> kKinds[] = {
    {"silent", FaultKind::Silent}, {"short", FaultKind::Short}, {"long", FaultKind::Long},
    {"wrong", FaultKind::Wrong},   {"cut", FaultKind::Cut},     {"late", FaultKind::Late},
};

template <typename T, size_t N>
std::optional<T> byName(const Named<T> (&table)[N], std::string_view name)
{
    for (const Named<T>& n : table)
        if (name == n.name)
            return n.value;
    return std::nullopt;
}

template <typename T, size_t N>
std::string names(const Named<T> (&table)[N])
{
    std::string out;
    for (const Named<T>& n : table)
        out += (out.empty() ? "" : ", ") + std::string(n.name);
    return out;
}
} // namespace

std::optional<ExchangeFault> parseExchangeFault(std::string_view text, std::string& error)
{
    // The first colon splits the exchange from the kind, and any "@N" stays with the kind until it
    // is cut off below.
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        error = "expected EXCHANGE:KIND[@N]";
        return std::nullopt;
    }
    const std::string_view exchange = text.substr(0, colon);
    std::string_view kind = text.substr(colon + 1);
    ExchangeFault fault;
    if (const size_t at = kind.find('@'); at != std::string_view::npos) {
        const std::string_view n = kind.substr(at + 1);
        const auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), fault.occurrence);
        // The whole text after @ must be a number of at least 1, so "@0", "@" and "@2x" are
        // rejected; without @ the occurrence stays 0, which means every exchange.
        if (ec != std::errc() || end != n.data() + n.size() || fault.occurrence < 1) {
            error = "the occurrence after @ must be a number from 1";
            return std::nullopt;
        }
        kind = kind.substr(0, at);
    }
    // The occurrence is checked first, so a bad number is reported before an unknown name.
    const std::optional<Exchange> named = byName(kExchanges, exchange);
    if (!named) {
        error = "unknown exchange '" + std::string(exchange) + "' (" + exchangeNames() + ")";
        return std::nullopt;
    }
    const std::optional<FaultKind> namedKind = byName(kKinds, kind);
    if (!namedKind) {
        error = "unknown fault '" + std::string(kind) + "' (" + faultKindNames() + ")";
        return std::nullopt;
    }
    fault.exchange = *named;
    fault.kind = *namedKind;
    return fault;
}

Exchange exchangeOf(const std::vector<uint8_t>& frame)
{
    // The size decides first: 1 byte is BootConnect, 2 is End, kBlockFrameBytes is Block, and any
    // other size except 3 counts as Write.
    if (frame.size() == 1)
        return Exchange::BootConnect;
    if (frame.size() == 2)
        return Exchange::End;
    if (frame.size() == kBlockFrameBytes)
        return Exchange::Block;
    if (frame.size() != 3)
        return Exchange::Write;
    switch (frame[1]) {
    case kCodeConnect: return Exchange::Handshake;
    case kCodeUpdate: return Exchange::UpdateMode;
    case kCodeEepromRead: return Exchange::EepromRead;
    // For three bytes the code byte decides: {4, 252, c} is StoreReference and {0, 252, c} is
    // Calibration, while codes up to 248 fall to Write. Lines never comes from a frame.
    case kCodeCalibrate: return frame[0] == kSelectorStoreReference ? Exchange::StoreReference : Exchange::Calibration;
    case kCodeVersion: return Exchange::Version;
    case kCodeReadAll: return Exchange::ReadAll;
    case kCodeDump: return Exchange::Dump;
    default: return Exchange::Write;
    }
}

std::vector<uint8_t> applyFault(FaultKind kind, std::vector<uint8_t> answer)
{
    switch (kind) {
    case FaultKind::Silent:
        answer.clear();
        break;
    case FaultKind::Short:
        if (!answer.empty())
            answer.pop_back();
        break;
    case FaultKind::Long:
        // Long repeats the last byte, or adds 0x00 to an empty answer; Wrong flips the lowest bit,
        // so 0xE7 becomes 0xE6.
        answer.push_back(answer.empty() ? 0x00 : answer.back());
        break;
    case FaultKind::Wrong:
        if (!answer.empty())
            answer.back() ^= 0x01;
        break;
    case FaultKind::Cut:
    // Cut and Late leave the bytes alone; their timing is up to the caller.
    case FaultKind::Late:
        break;
    }
    return answer;
}

std::optional<FaultKind> FaultPlan::next(Exchange exchange)
{
    // Every call counts, whether a fault matches or not, so the first exchange of a kind is n = 1.
    // When several faults match, the first one added wins.
    const int n = ++counts_[int(exchange)];
    for (const ExchangeFault& f : faults_)
        if (f.exchange == exchange && (f.occurrence == 0 || f.occurrence == n))
            return f.kind;
    return std::nullopt;
}

std::string exchangeNames() { return names(kExchanges); }

std::string faultKindNames() { return names(kKinds); }

} // namespace sim
