#pragma once
// Walks the hash chain of the service record's lines and names the first line that was changed,
// removed or inserted. Lines written unchained and lines from before the chain are counted and
// named, never taken for tampering.
//
// The chain cannot tell a change of its newest line or the loss of its newest lines: nothing
// after them holds their hashes. The plant database's copy does (record verify compares them).
#include <QString>
#include <optional>
#include <vector>

#include "core/record/RecordFiles.h"

struct ChainFault {
    enum class Kind {
        Changed,    // the line's bytes are not those the next line's hash was made of
        Removed,    // sequence numbers are missing before the line
        Inserted,   // the line does not belong where it stands
        NotARecord, // the line is no record line at all (changed, or torn by a failed write)
    };
    Kind kind = Kind::Changed;
    FileLine line; // the line named
    // Says what was found, in a few words ("line 8 holds another hash of it").
    QString detail;
};

struct ChainReport {
    int lines = 0;      // every line read
    int chained = 0;    // lines that hold in the chain
    qint64 firstSeq = 0; // of the first and last chained line; 0: none
    qint64 lastSeq = 0;
    // The first chained line continues lines that were not read (rotated away, or not given).
    bool startsMidway = false;
    std::vector<FileLine> unchained;
    int beforeChain = 0;
    std::optional<ChainFault> fault;

    bool holds() const { return !fault.has_value(); }
};

// The lines in the order they were written, oldest first (as readLines gives them).
ChainReport verifyChain(const std::vector<FileLine>& lines);

// "service-record.jsonl line 7"; the file's name without its folder.
QString linePlace(const FileLine& line);
// "changed", "removed", "inserted", "not a record line".
QString faultKindName(ChainFault::Kind kind);
