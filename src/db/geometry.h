#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

// Geometry values as the server stores and sends them: four bytes of SRID (little-endian), then
// the geometry in well-known binary (WKB), two coordinates per point.
// Reading never goes beyond the value, and nothing is allocated in proportion to the counts a
// value claims: a malformed value is only ever a short read.

// Whether the value is one whole geometry: not truncated, no bytes after it, a known type
// (nested collections included), parts of their container's type, every coordinate finite.
bool IsGeometry(QByteArrayView value);

// The value in well-known text, as the server's ST_AsText writes it: "POINT(1 2)",
// "GEOMETRYCOLLECTION EMPTY". Meant for values IsGeometry accepted. maxChars, when not
// negative, stops reading once the text is that long, so that a cell's text of a huge geometry
// costs no more than what the cell shows.
QString GeometryText(QByteArrayView value, qsizetype maxChars = -1);

quint32 GeometrySrid(QByteArrayView value);

// A coordinate: the shortest decimal that reads back as the same double, plain from 1e-5 up to
// below 1e15 in magnitude, else with an exponent ("1e20", "2.5e-300"); negative zero as "0".
QString CoordinateText(double value);
