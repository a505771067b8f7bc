/*
 * Checks geometry values and renders them as text. A WkbReader walks the WKB after the four SRID
 * bytes exactly once. Its geometry() reads an order byte and a type, then hands off to points,
 * rings or parts, which call geometry() again for each member of a multi-geometry or collection.
 * The same walk serves IsGeometry, which only checks, and GeometryText, which also writes text and
 * stops at maxChars. Every read goes through take(), so a claimed count larger than the bytes left
 * fails at the first short read.
 */
#include "geometry.h"

#include <QtEndian>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// The SRID prefix: IsGeometry needs more bytes than this, and GeometryText returns empty text
// without them.
constexpr qsizetype kSridBytes = 4;
// Collections nest; a value nested deeper than any real one is malformed, not a deep recursion.
constexpr int kMaxDepth = 64;

enum Type : quint32 {
    // The WKB type codes 1 to 7; geometry() rejects any code outside this range before typeName
    // indexes by it.
    Point = 1, LineString, Polygon, MultiPoint, MultiLineString, MultiPolygon, GeometryCollection
};

const char* typeName(quint32 type)
{
    static const char* const names[] = {"POINT", "LINESTRING", "POLYGON", "MULTIPOINT",
                                        "MULTILINESTRING", "MULTIPOLYGON", "GEOMETRYCOLLECTION"};
    // Type 1 maps to names[0]; the only caller passes codes already checked to lie in 1..7.
    return names[type - 1];
}

// Walks the WKB once, checking it and, unless only checking, writing its text.
class WkbReader {
public:
    WkbReader(QByteArrayView wkb, bool write, qsizetype maxChars)
        : p_(wkb.data()), end_(wkb.data() + wkb.size()), write_(write), maxChars_(maxChars) {}

    // One geometry of any type (expected 0) or of the given type, then the end of the value.
    bool whole() { return geometry(0, 0, true) && (full() || p_ == end_); }
    QString text() const { return text_; }

private:
    // A negative maxChars never fills. Once the text reaches maxChars the loops stop reading, so
    // the rest of the value goes unchecked and whole() accepts it.
    bool full() const { return maxChars_ >= 0 && text_.size() >= maxChars_; }
    void put(const QString& s)
    {
        if (write_ && !full())
            text_ += s;
    }
    void put(const char* s) { put(QString::fromLatin1(s)); }

    // Every read of the value passes here: a short remainder fails instead of reading past end_,
    // and the cursor moves only on success.
    bool take(void* out, qsizetype n)
    {
        if (end_ - p_ < n)
            return false;
        std::memcpy(out, p_, std::size_t(n));
        p_ += n;
        return true;
    }
    bool count(quint32& n)
    {
        if (!take(&n, sizeof n))
            return false;
        // The byte order is that of the geometry being read, set by its own order byte, so nested
        // parts may differ from their container.
        if (bigEndian_)
            n = qFromBigEndian(n);
        else
            n = qFromLittleEndian(n);
        return true;
    }
    bool coordinate(double& v)
    {
        quint64 bits;
        if (!take(&bits, sizeof bits))
            return false;
        bits = bigEndian_ ? qFromBigEndian(bits) : qFromLittleEndian(bits);
        std::memcpy(&v, &bits, sizeof v);
        // A NaN or infinite coordinate makes the value malformed.
        return std::isfinite(v);
    }
    bool point()
    {
        double x, y;
        if (!coordinate(x) || !coordinate(y))
            return false;
        if (write_ && !full())
            put(CoordinateText(x) + u' ' + CoordinateText(y));
        return true;
    }
    // n points, "x y,x y", in parentheses when asked.
    bool points(bool parenthesised)
    {
        quint32 n;
        // An empty point list is malformed, whereas parts() accepts a count of zero as EMPTY.
        if (!count(n) || n == 0)
            return false;
        put(parenthesised ? "(" : "");
        for (quint32 i = 0; i < n && !full(); ++i) {
            put(i > 0 ? "," : "");
            if (!point())
                return false;
        }
        put(parenthesised ? ")" : "");
        return true;
    }
    bool rings()
    {
        quint32 n;
        if (!count(n) || n == 0)
            return false;
        put("(");
        // A polygon is a list of rings, each a parenthesised point list: "((0 0,1 0,1 1,0 0))".
        for (quint32 i = 0; i < n && !full(); ++i) {
            put(i > 0 ? "," : "");
            if (!points(true))
                return false;
        }
        put(")");
        return true;
    }
    // The parts of a multi-geometry or collection, each a whole WKB geometry of its own.
    bool parts(quint32 partType, int depth)
    {
        quint32 n;
        if (!count(n))
            return false;
        // A container with no parts becomes e.g. "MULTIPOINT EMPTY"; the space separates it from
        // the type name already written.
        if (n == 0) {
            put(" EMPTY");
            return true;
        }
        put("(");
        for (quint32 i = 0; i < n && !full(); ++i) {
            put(i > 0 ? "," : "");
            // A multi-geometry's parts must have its part type and write no name, so a MULTIPOINT
            // of two points gives "MULTIPOINT(1 2,3 4)". A collection's parts may be any type and
            // keep their names; each part counts one level deeper.
            if (!geometry(partType, depth + 1, partType == 0))
                return false;
        }
        put(")");
        return true;
    }
    // A byte-order byte, a type, then the body; a part of a multi-geometry writes no type name.
    bool geometry(quint32 expected, int depth, bool named)
    {
        char order;
        quint32 type;
        // Order byte 0 means big-endian and 1 little-endian, as in WKB; any other byte, or nesting
        // beyond kMaxDepth, fails.
        if (depth > kMaxDepth || !take(&order, 1) || (order != 0 && order != 1))
            return false;
        bigEndian_ = order == 0;
        if (!count(type) || type < Point || type > GeometryCollection || (expected != 0 && type != expected))
            return false;
        if (named)
            put(typeName(type));
        switch (type) {
        case Point:
            // Only a named point gets its own parentheses, "POINT(1 2)"; inside a multi-point it
            // stays bare.
            put(named ? "(" : "");
            if (!point())
                return false;
            put(named ? ")" : "");
            return true;
        case LineString: return points(true);
        case Polygon: return rings();
        case MultiPoint: return parts(Point, depth);
        case MultiLineString: return parts(LineString, depth);
        case MultiPolygon: return parts(Polygon, depth);
        default: return parts(0, depth);
        }
    }

    const char* p_;
    const char* end_;
    const bool write_;
    const qsizetype maxChars_;
    bool bigEndian_ = false;
    QString text_;
};

} // namespace

bool IsGeometry(QByteArrayView value)
{
    // The value must have geometry bytes after the SRID; this reader writes nothing.
    return value.size() > kSridBytes && WkbReader(value.sliced(kSridBytes), false, -1).whole();
}

QString GeometryText(QByteArrayView value, qsizetype maxChars)
{
    if (value.size() <= kSridBytes)
        return {};
    WkbReader reader(value.sliced(kSridBytes), true, maxChars);
    // The result is not looked at: a walk that fails part-way returns the text written up to that
    // point.
    reader.whole();
    return reader.text();
}

quint32 GeometrySrid(QByteArrayView value)
{
    quint32 srid = 0;
    if (value.size() >= kSridBytes)
        std::memcpy(&srid, value.data(), sizeof srid);
    // A value shorter than four bytes gives SRID 0.
    return qFromLittleEndian(srid);
}

QString CoordinateText(double value)
{
    if (value == 0)
        return QStringLiteral("0"); // negative zero too
    const double magnitude = std::fabs(value);
    // Fixed notation applies in the plain range, e.g. 0.5 as "0.5". Outside it, to_chars writes
    // scientific, e.g. 1e20 as "1e+20".
    const bool plain = magnitude >= 1e-5 && magnitude < 1e15;
    std::array<char, 64> buffer{};
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                       plain ? std::chars_format::fixed : std::chars_format::scientific);
    std::string text(buffer.data(), written.ptr);
    // "1e+20" and "1e-07" as the server writes them: "1e20", "1e-7".
    if (auto e = text.find('e'); e != std::string::npos) {
        if (text[++e] == '+')
            text.erase(e, 1);
        else if (text[e] == '-')
            ++e;
        while (text[e] == '0' && e + 1 < text.size())
            text.erase(e, 1);
    }
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}
