#include "sim/ExchangeFaults.h"

#include <charconv>

#include "sim/Commands.h"

namespace sim {

namespace {
struct Named {
    const char* name;
    Exchange exchange;
};
constexpr Named kExchanges[] = {
    {"handshake", Exchange::Handshake},   {"read-all", Exchange::ReadAll},
    {"version", Exchange::Version},       {"calibration", Exchange::Calibration},
    {"store-reference", Exchange::StoreReference}, {"eeprom-read", Exchange::EepromRead},
    {"write", Exchange::Write},           {"dump", Exchange::Dump},
    {"update-mode", Exchange::UpdateMode}, {"boot-connect", Exchange::BootConnect},
    {"block", Exchange::Block},           {"end", Exchange::End},
    {"lines", Exchange::Lines},
};
struct NamedKind {
    const char* name;
    FaultKind kind;
};
constexpr NamedKind kKinds[] = {
    {"silent", FaultKind::Silent}, {"short", FaultKind::Short}, {"long", FaultKind::Long},
    {"wrong", FaultKind::Wrong},   {"cut", FaultKind::Cut},     {"late", FaultKind::Late},
};
} // namespace

std::optional<ExchangeFault> parseExchangeFault(std::string_view text, std::string& error)
{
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
        if (ec != std::errc() || end != n.data() + n.size() || fault.occurrence < 1) {
            error = "the occurrence after @ must be a number from 1";
            return std::nullopt;
        }
        kind = kind.substr(0, at);
    }
    bool found = false;
    for (const Named& e : kExchanges)
        if (exchange == e.name) {
            fault.exchange = e.exchange;
            found = true;
        }
    if (!found) {
        error = "unknown exchange '" + std::string(exchange) + "' (" + exchangeNames() + ")";
        return std::nullopt;
    }
    found = false;
    for (const NamedKind& k : kKinds)
        if (kind == k.name) {
            fault.kind = k.kind;
            found = true;
        }
    if (!found) {
        error = "unknown fault '" + std::string(kind) + "' (" + faultKindNames() + ")";
        return std::nullopt;
    }
    return fault;
}

Exchange exchangeOf(const std::vector<uint8_t>& frame)
{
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
    case kCodeCalibrate: return frame[0] == 4 ? Exchange::StoreReference : Exchange::Calibration;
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
        answer.push_back(answer.empty() ? 0x00 : answer.back());
        break;
    case FaultKind::Wrong:
        if (!answer.empty())
            answer.back() ^= 0x01;
        break;
    case FaultKind::Cut:
    case FaultKind::Late:
        break;
    }
    return answer;
}

std::optional<FaultKind> FaultPlan::next(Exchange exchange)
{
    const int n = ++counts_[int(exchange)];
    for (const ExchangeFault& f : faults_)
        if (f.exchange == exchange && (f.occurrence == 0 || f.occurrence == n))
            return f.kind;
    return std::nullopt;
}

std::string exchangeNames()
{
    std::string out;
    for (const Named& e : kExchanges)
        out += (out.empty() ? "" : ", ") + std::string(e.name);
    return out;
}

std::string faultKindNames()
{
    std::string out;
    for (const NamedKind& k : kKinds)
        out += (out.empty() ? "" : ", ") + std::string(k.name);
    return out;
}

} // namespace sim
