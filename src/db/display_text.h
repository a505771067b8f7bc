#pragma once

#include <QString>

#include "result_set.h"

// The text a grid cell shows for one stored value, by the column's type: made on demand for the
// cells being drawn, never stored. NULL shows empty.
// maxBytes, when not negative, decodes at most that many bytes of a string value (cut at a
// character boundary): enough for what a cell can show without laying out a huge value whole.
QString DisplayText(const ResultSet& result, qsizetype row, int column, MemoText memo,
                    qsizetype maxBytes = -1);

// A date, time or date-and-time value in the server's own text form ("2005-05-24 22:53:30.5"),
// with the column's digits of a second.
QString ServerText(const TemporalValue& value, ValueKind kind, unsigned decimals);
