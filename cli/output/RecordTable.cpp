/*
 * Lays out the service record as a plain table: the record-text helpers give seven cells per line,
 * each column is as wide as its longest cell, and every row is padded to those widths.
 */
#include "cli/output/RecordTable.h"

#include <QStringList>
#include <algorithm>
#include <array>

#include "core/record/RecordText.h"
#include "database/RecordSource.h"

QString recordTable(const RecordRead& read)
{
    QString text = read.fromDatabase ? QStringLiteral("Service record of all stations, from the plant database %1:\n").arg(read.source)
                                     : QStringLiteral("Service record of this station, from %1:\n").arg(read.source);
    if (read.lines.empty())
        return text + QStringLiteral("  No line.\n");
    constexpr size_t kColumns = 7;
    std::vector<std::array<QString, kColumns>> rows;
    std::array<qsizetype, kColumns> widths{};
    for (const QJsonObject& l : read.lines) {
        rows.push_back({timeText(l), whoText(l), adapterText(l), sensorText(l), actionText(l), outcomeText(l), changeText(l)});
        // Widths end as the longest cell per column over all rows: cells "ab" and "abcd" give 4.
        for (size_t c = 0; c < kColumns; ++c)
            widths[c] = std::max(widths[c], rows.back()[c].size());
    }
    for (const auto& row : rows) {
        QStringList cells;
        for (size_t c = 0; c < kColumns; ++c)
            if (widths[c] > 0) // a column empty in every line takes no room
                cells << row[c].leftJustified(widths[c]);
        // trimmed removes the padding of the last column and of empty cells at the end, so no line
        // has trailing spaces.
        text += QStringLiteral("  ") + cells.join(QStringLiteral("  ")).trimmed() + QLatin1Char('\n');
    }
    return text;
}
