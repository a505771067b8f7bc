#pragma once

#include <QString>
#include <optional>

#include "result_set.h"

// A stored value as an SQL literal that the server reads back as exactly that value, for values
// whose display text is not the value: bytes shown as hex or cut of their padding (0x0123ABCD),
// a truth value (its number), FLOAT, DOUBLE and DECIMAL (the number with "."), dates and times
// (the server's text between double quotes), geometry (ST_GeomFromText("...", srid)).
// Nothing for a NULL and for every value whose display text is its value: the text then serves.
std::optional<QString> KeyLiteral(const ResultSet& result, qsizetype row, int column);
