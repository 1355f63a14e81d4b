#pragma once
// The adapter layer: a few free functions with simple result codes over the adapter backends. The
// handle they work on belongs to its caller (a session holds its own).
#include <cstdint>
#include <string>
#include <vector>

#include "core/link/AdapterBackend.h"

using FtHandle = AdapterDevice*;

// What FtWrite, FtRead, FtSetCbusLines and FtQueuedBytes return: done, the adapter reported a
// failure, or a write took fewer bytes than it was given; a read returns the count it received
// instead of kFtDone. FtClosePort and FtPurge hand back the library's own status instead (kFtOk,
// or its failure code), as its close and purge calls give it.
constexpr int kFtDone = 0;
constexpr int kFtError = -1;
constexpr int kFtShortWrite = -2;

constexpr int kBaud = 2400;
constexpr int kReadTimeoutMs = 1500;
constexpr int kListCapacity = 50;
constexpr int kOpenCapacity = 20;
// Closing waits for the transmit queue at most its bytes' line time plus this margin.
constexpr int kDrainMarginMs = 100;

int FtListPorts(int capacity, uint32_t* portIds);
// One adapter of the list, with what it tells about itself.
struct ListedAdapter {
    uint32_t portId = 0;
    AdapterInfo info;
};
// The adapters FtListPorts lists, in the same order, up to capacity.
std::vector<ListedAdapter> FtListAdapters(int capacity = kListCapacity);
// What an open looks for: the adapter with this port ID among the first `capacity` accepted ones
// (the window opens among the first 20, as it always has; a station's command line among all it
// lists); occurrence picks among adapters that share a port ID (0: the first listed, 1: the
// second, ...).
struct OpenTarget {
    uint32_t portId = 1;
    int occurrence = 0;
    int capacity = kOpenCapacity;
};
// Opens the adapter; opened, when given, gets what the adapter tells about itself.
FtHandle FtOpenPort(const OpenTarget& target, int baud, AdapterInfo* opened = nullptr);
inline FtHandle FtOpenPort(uint32_t portId, int baud) { return FtOpenPort(OpenTarget{portId}, baud); }
int FtClosePort(FtHandle handle);
// How long closing waits for this many queued bytes to leave at the baud rate.
int64_t drainDeadlineMs(uint32_t queuedBytes, int baud);
int FtWrite(FtHandle handle, const uint8_t* bytes, int count);
int FtRead(FtHandle handle, uint8_t* buffer, int count);
int FtSetCbusLines(FtHandle handle, uint8_t direction, uint8_t select);
// How many received bytes wait in the adapter's receive queue.
int FtQueuedBytes(FtHandle handle, uint32_t& received);
// Clears the adapter's queues (mask 3: receive and transmit). Callers purge to start clean and do
// not judge the result: an adapter that fails here fails the next exchange too.
int FtPurge(FtHandle handle, int mask);
// What EnsurePortOpen did: nothing (a handle was open), or an open attempt and its outcome,
// which the caller shows (the port box turns green or red).
enum class PortOpening { AlreadyOpen, Opened, Failed };
PortOpening EnsurePortOpen(FtHandle& handle, const OpenTarget& target, int baud, AdapterInfo* opened = nullptr);
