// Values that are not always text, read from real tables: geometry of every type as well-known
// text (beside the server's own ST_AsText), and values of binary columns as their text or as hex
// (beside the server's hex()), in the result grid, its accessible text and a list.
#include <QApplication>
#include <QtTest>
#include <memory>

#include "bound_grid.h"

namespace {

struct Shape {
    const char* wkt; // as inserted, with SRID 0 and 4326
    const char* shown; // nullptr: as the server's ST_AsText writes it
};

const Shape kShapes[] = {
    {"POINT(-112.8185647 49.6999986)", nullptr},
    {"LINESTRING(0 0,10 0.5,-3.25 7)", nullptr},
    {"POLYGON((0 0,10 0,10 10,0 0))", nullptr},
    {"POLYGON((0 0,10 0,10 10,0 10,0 0),(2 2,3 2,3 3,2 2))", nullptr},
    {"MULTIPOINT(1 1,2 2)", nullptr},
    {"MULTILINESTRING((0 0,1 1),(2 2,3 3))", nullptr},
    {"MULTIPOLYGON(((0 0,1 0,1 1,0 0)),((2 2,3 2,3 3,2 2)))", nullptr},
    {"GEOMETRYCOLLECTION(POINT(1 1),LINESTRING(0 0,1 1))", nullptr},
    {"GEOMETRYCOLLECTION(MULTIPOINT(1 1,2 2),GEOMETRYCOLLECTION(POINT(3 4)))", nullptr},
    {"GEOMETRYCOLLECTION EMPTY", nullptr},
    {"POINT(1e20 -2.5e-300)", nullptr},
    {"POINT(123456789012345.6 1e15)", nullptr},
    {"POINT(0.00001 -0.0001)", nullptr},
    // The server writes 1e-7 plainly; below 1e-5 the cell takes an exponent.
    {"POINT(1e-7 0.1)", "POINT(1e-7 0.1)"},
    {"POINT(-0 5)", "POINT(0 5)"},
};

struct Bytes {
    const char* type;
    const char* literal;
    const char* text; // nullptr: shown as hex, "0x" and the server's hex() of the value
};

const Bytes kBytes[] = {
    {"BINARY(16)", "unhex('0123456789ABCDEF00112233445566FF')", nullptr},
    {"BINARY(4)", "'ab'", "ab"},                // the server's NUL padding is no part of the text
    {"BINARY(4)", "x'00000000'", nullptr},      // padding alone would look like NULL
    {"BINARY(4)", "x'61006200'", nullptr},      // a NUL inside is no padding
    {"BLOB", "x'89504E470D0A1A0A0000000D49484452'", nullptr}, // the start of a PNG
    {"VARBINARY(40)", "_utf8mb4'한글 text'", "한글 text"},
    {"BLOB", "_utf8mb4'라인 1\\n\\tline 2\\r'", "라인 1\n\tline 2\r"},
    {"MEDIUMBLOB", "_utf8mb4'😀'", "😀"},
    {"VARBINARY(10)", "x'410042'", nullptr},    // NUL
    {"VARBINARY(10)", "x'41FF42'", nullptr},    // not UTF-8
    {"VARBINARY(10)", "x'C0AF'", nullptr},      // overlong "/"
    {"VARBINARY(10)", "x'EDA080'", nullptr},    // an encoded surrogate
    {"VARBINARY(10)", "x'F4908080'", nullptr},  // above U+10FFFF
    {"VARBINARY(10)", "x'E282'", nullptr},      // cut in the middle of a character
    {"VARBINARY(10)", "x'41C28042'", nullptr},  // U+0080, a C1 control
    {"VARBINARY(10)", "x'417F'", nullptr},      // DEL
    {"LONGBLOB", "x'C3'", nullptr},
    {"VARBINARY(10)", "''", ""},
    {"VARBINARY(10)", "x'EFBBBF61'", "\xEF\xBB\xBF" "a"}, // a byte-order mark is part of the text
    // A character column keeps its text whatever it holds, a _bin collation included.
    {"VARCHAR(10) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin", "concat('a', char(1), 'b')", "a\x01" "b"},
    {"VARCHAR(10) CHARACTER SET latin1 COLLATE latin1_bin", "'0x41'", "0x41"},
};

template <typename T, std::size_t N>
QString columns(const T (&)[N], const QString& type)
{
    QStringList list;
    for (std::size_t i = 0; i < N; ++i)
        list << QStringLiteral("c%1 %2").arg(i).arg(type);
    return list.join(u',');
}

} // namespace

class RawValuesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStringList shapes0, shapes4326, bytes, byteColumns;
        for (const Shape& s : kShapes) {
            shapes0 << QStringLiteral("st_geomfromtext('%1')").arg(QLatin1String(s.wkt));
            shapes4326 << QStringLiteral("st_geomfromtext('%1', 4326)").arg(QLatin1String(s.wkt));
        }
        for (std::size_t i = 0; i < std::size(kBytes); ++i) {
            byteColumns << QStringLiteral("c%1 %2").arg(i).arg(QLatin1String(kBytes[i].type));
            bytes << QString::fromUtf8(kBytes[i].literal);
        }
        test_server::exec(QStringLiteral("create database if not exists grid_test; use grid_test;"
                                         "create or replace table shapes (%1);"
                                         "insert into shapes values (%2), (%3);"
                                         "create or replace table raw (%4);"
                                         "insert into raw values (%5)")
                              .arg(columns(kShapes, QStringLiteral("geometry")), shapes0.join(u','),
                                   shapes4326.join(u','), byteColumns.join(u','), bytes.join(u',')));
        grid = opened(kResultGrid, "select * from shapes");
        list = opened(kTableList, "select * from shapes");
        raw = opened(kResultGrid, "select * from raw");
    }

    void geometry_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(std::size(kShapes)); ++i)
            QTest::newRow(kShapes[i].wkt) << i;
    }
    void geometry()
    {
        QFETCH(int, index);
        const Shape& shape = kShapes[index];
        const QString expected = shape.shown ? QString::fromLatin1(shape.shown)
                                             : test_server::value(QStringLiteral("select st_astext(c%1) from grid_test.shapes limit 1").arg(index));
        for (int row : {1, 2}) { // SRID 0, then 4326: never shown
            QCOMPARE(grid->grid.Cells(index + 1, row), expected);
            QCOMPARE(list->grid.Cells(index + 1, row), expected);
        }
    }

    void bytes_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(std::size(kBytes)); ++i)
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(kBytes[i].type, kBytes[i].literal))) << i;
    }
    void bytes()
    {
        QFETCH(int, index);
        const Bytes& b = kBytes[index];
        // Compared as UTF-8: a text must encode back to exactly the bytes it came from.
        const QByteArray expected = b.text ? QByteArray(b.text)
                                           : "0x" + test_server::value(QStringLiteral("select hex(c%1) from grid_test.raw").arg(index)).toUtf8();
        QCOMPARE(raw->grid.Cells(index + 1, 1).toUtf8(), expected);
        const QModelIndex cell = raw->grid.model()->index(0, index);
        QCOMPARE(cell.data(Qt::AccessibleTextRole).toString().toUtf8(), expected);
        QCOMPARE(cell.data(Qt::DisplayRole).toString().toUtf8(), expected);
    }

    // A large object in a list stays "(MEMO)", whatever it holds.
    void listsKeepTheMemoPlaceholder()
    {
        BoundGrid bound(kTableList, QStringLiteral("grid_test"));
        bound.open(QStringLiteral("select * from raw"));
        QCOMPARE(bound.grid.Cells(5, 1), QStringLiteral("(MEMO)"));
        QCOMPARE(bound.grid.Cells(1, 1), raw->grid.Cells(1, 1));
    }

private:
    std::unique_ptr<BoundGrid> grid, list, raw;

    static std::unique_ptr<BoundGrid> opened(const GridDesign& design, const char* select)
    {
        auto bound = std::make_unique<BoundGrid>(design, QStringLiteral("grid_test"));
        bound->open(QString::fromLatin1(select));
        return bound;
    }
};

QTEST_MAIN(RawValuesTest)
#include "raw_values_test.moc"
