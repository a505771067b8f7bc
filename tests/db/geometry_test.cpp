// Geometry values as the store holds them, built byte by byte: what reads as a geometry and
// what does not, and the well-known text of those that do.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QtEndian>
#include <cmath>
#include <limits>
#include <string>

#include "geometry.h"
#include "qt_print.h"

namespace {

// WKB built up in either byte order, after four bytes of SRID.
class Wkb {
public:
    // The SRID is always written little-endian, whatever bigEndian says; the flag only governs
    // what follows. For example, srid 4326 (0x10E6) gives the bytes E6 10 00 00.
    explicit Wkb(bool bigEndian = false, quint32 srid = 0) : big_(bigEndian)
    {
        quint32 le = qToLittleEndian(srid);
        bytes_.append(reinterpret_cast<const char*>(&le), 4);
    }
    // Writes the byte-order flag (0 for big-endian, 1 for little-endian) and then the type as a
    // 4-byte integer in that order. A point after the SRID is therefore 1 + 4 + 16 = 21 bytes.
    Wkb& head(quint32 type)
    {
        bytes_.append(char(big_ ? 0 : 1));
        return count(type);
    }
    // Writes a 32-bit count of points, rings or parts in the builder's byte order. Nothing checks
    // it against what follows, so cases can state counts the bytes cannot hold, such as
    // 0xFFFFFFFF.
    Wkb& count(quint32 n)
    {
        n = big_ ? qToBigEndian(n) : qToLittleEndian(n);
        bytes_.append(reinterpret_cast<const char*>(&n), 4);
        return *this;
    }
    // Each coordinate's IEEE bits are copied into an integer so they can be byte-swapped like the
    // counts: 16 bytes per pair.
    Wkb& xy(double x, double y)
    {
        for (double v : {x, y}) {
            quint64 bits;
            std::memcpy(&bits, &v, 8);
            bits = big_ ? qToBigEndian(bits) : qToLittleEndian(bits);
            bytes_.append(reinterpret_cast<const char*>(&bits), 8);
        }
        return *this;
    }
    Wkb& point(double x, double y) { return head(1).xy(x, y); }
    // Appends bytes as given. With mid(4), another builder's output loses its SRID, so it can
    // stand as a part in the other byte order.
    Wkb& raw(const QByteArray& more)
    {
        bytes_ += more;
        return *this;
    }
    QByteArray bytes() const { return bytes_; }

private:
    // Fixed at construction, so every head, count and xy of one builder shares a single byte
    // order.
    bool big_;
    QByteArray bytes_;
};

// Wraps a point in depth collections of one part each. nested(64) must read as a geometry and
// nested(65) must not, which pins the depth limit between them.
QByteArray nested(int depth)
{
    Wkb wkb;
    for (int i = 0; i < depth; ++i)
        wkb.head(7).count(1);
    return wkb.point(1, 2).bytes();
}

} // namespace

TEST(Geometry, WellFormedValuesShowAsWellKnownText)
{
    const struct {
        QByteArray value;
        // A null text means the case only checks that the value reads as a geometry.
        const char* text;
    } cases[] = {
        {Wkb(false, 4326).point(-112.8185647, 49.6999986).bytes(), "POINT(-112.8185647 49.6999986)"},
        {Wkb(true).point(1.5, -2).bytes(), "POINT(1.5 -2)"},
        {Wkb().head(2).count(2).xy(0, 0).xy(1, 1).bytes(), "LINESTRING(0 0,1 1)"},
        {Wkb().head(3).count(1).count(4).xy(0, 0).xy(10, 0).xy(10, 10).xy(0, 0).bytes(), "POLYGON((0 0,10 0,10 10,0 0))"},
        // Each part carries its own byte order.
        {Wkb().head(4).count(2).point(1, 1).raw(Wkb(true).point(2, 2).bytes().mid(4)).bytes(), "MULTIPOINT(1 1,2 2)"},
        {Wkb().head(5).count(1).head(2).count(2).xy(0, 0).xy(1, 1).bytes(), "MULTILINESTRING((0 0,1 1))"},
        {Wkb().head(6).count(1).head(3).count(1).count(1).xy(0, 0).bytes(), "MULTIPOLYGON(((0 0)))"},
        {Wkb().head(7).count(2).point(1, 1).head(7).count(0).bytes(), "GEOMETRYCOLLECTION(POINT(1 1),GEOMETRYCOLLECTION EMPTY)"},
        {Wkb().head(7).count(0).bytes(), "GEOMETRYCOLLECTION EMPTY"},
        {Wkb().head(4).count(0).bytes(), "MULTIPOINT EMPTY"},
        {Wkb().point(-0.0, 1e-7).bytes(), "POINT(0 1e-7)"},
        {nested(64), nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(IsGeometry(c.value)) << c.value.toHex().toStdString();
        if (c.text) {
            EXPECT_EQ(GeometryText(c.value), QString::fromLatin1(c.text));
        }
    }
    // Only the first case was built with SRID 4326; the others carry 0.
    EXPECT_EQ(GeometrySrid(cases[0].value), 4326u);
}

TEST(Geometry, MalformedValuesAreNoGeometry)
{
    const QByteArray point = Wkb().point(1, 2).bytes();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* why;
        QByteArray value;
    } cases[] = {
        {"empty", {}},
        {"SRID only", point.left(4)},
        {"truncated", point.chopped(1)},
        {"a byte after it", point + '\0'},
        {"byte order 2", QByteArray(point).replace(4, 1, "\x02")},
        {"type 0", Wkb().head(0).xy(1, 2).bytes()},
        {"type 8", Wkb().head(8).xy(1, 2).bytes()},
        {"a point with Z", Wkb().head(1001).xy(1, 2).xy(3, 4).bytes()},
        {"NaN", Wkb().point(nan, 1).bytes()},
        {"infinite", Wkb().point(1, -inf).bytes()},
        {"no points", Wkb().head(2).count(0).bytes()},
        {"no rings", Wkb().head(3).count(0).bytes()},
        {"more points than bytes", Wkb().head(2).count(0xFFFFFFFF).xy(0, 0).bytes()},
        {"more parts than bytes", Wkb().head(7).count(0xFFFFFFFF).point(0, 0).bytes()},
        {"a line in a multipoint", Wkb().head(4).count(1).head(2).count(1).xy(0, 0).bytes()},
        {"nested too deep", nested(65)},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(IsGeometry(c.value)) << c.why;
}

// A cell's text of a huge geometry stops early, as the start of the whole text.
TEST(Geometry, TextStopsWhereAskedAsTheStartOfTheWhole)
{
    Wkb line;
    // 10000 pairs make a text far longer than the 100 asked for.
    line.head(2).count(10000);
    for (int i = 0; i < 10000; ++i)
        line.xy(i, -i);
    const QString whole = GeometryText(line.bytes());
    const QString cut = GeometryText(line.bytes(), 100);
    EXPECT_TRUE(whole.startsWith(cut));
    // The cut may overrun the limit, since the bounds allow it to end past 100 characters but
    // before 150.
    EXPECT_GE(cut.size(), 100);
    EXPECT_LT(cut.size(), 150);
}

// Each double becomes its shortest text that reads back as the same value. Plain digits are used
// from 1e-5 up to below 1e15, and exponent form outside that range: 1e-5 gives "0.00001" but
// 9.99e-6 gives "9.99e-6", and 999999999999999.9 stays plain while 1e15 gives "1e15". -0.0 drops
// its sign.
TEST(Geometry, CoordinatesAreTheShortestTextOfTheirDouble)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"}, {-0.0, "0"}, {0.1, "0.1"}, {-112.8185647, "-112.8185647"}, {1e-5, "0.00001"},
        {9.99e-6, "9.99e-6"}, {1e-7, "1e-7"}, {123456789012345.6, "123456789012345.6"},
        {999999999999999.9, "999999999999999.9"}, {1e15, "1e15"}, {-2.5e20, "-2.5e20"},
        {1e300, "1e300"}, {5e-324, "5e-324"}, {0.1 + 0.2, "0.30000000000000004"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CoordinateText(c.value), QString::fromLatin1(c.text)) << c.text;
}
