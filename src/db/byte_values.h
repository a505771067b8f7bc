#pragma once

#include <QByteArrayView>
#include <QString>

#include "result_set.h"

// Values that may not be text: those of a string column whose character set is binary (BINARY,
// VARBINARY, the BLOB family; not a character column of a _bin collation), and geometry. Whether
// each one shows as its text or as hex is decided once, when the result stores it.
bool HoldsRawBytes(const FieldInfo& field);

// Whether a value of such a column shows as hex: bytes that are not text (strict UTF-8 without
// control characters other than tab, line feed and carriage return; a BINARY(n) value's NUL
// padding aside), or a geometry that does not read as one.
bool ShowsAsHex(const FieldInfo& field, QByteArrayView value);

// A text value of a BINARY(n) column without the NULs the server pads it with.
QByteArrayView WithoutPadding(const FieldInfo& field, QByteArrayView value);

// "0x" and the bytes in upper-case hex digits; at most maxBytes of them when not negative.
QString HexText(QByteArrayView value, qsizetype maxBytes = -1);
