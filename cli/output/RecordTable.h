#pragma once
// record show's text for people: where the lines come from, then one line per record line in
// columns (time, who and where, adapter, sensor, action, outcome, values before -> after).
#include <QString>

struct RecordRead;

QString recordTable(const RecordRead& read);
