/*
 * Builds an SQL literal for a key value whenever the cell's display text would not read back as
 * the same value. KeyLiteral chooses by the column's value kind. Number and date candidates pass
 * through unlessShown, which drops them when they equal the full display text. Byte values go to
 * bytesLiteral, which chooses hex, a geometry constructor or the decimal's digits.
 */
#include "key_literal.h"

#include <array>
#include <charconv>
#include <mysql.h>

#include "byte_values.h"
#include "display_text.h"
#include "geometry.h"

namespace {

// The shortest text that reads back as the same double; a FLOAT is compared as its double.
QString numberText(double value)
{
    // Without a format or precision, to_chars writes the shortest round-trip form. A FLOAT widened
    // to double keeps its exact binary value, e.g. 0.1f becomes "0.10000000149011612".
    std::array<char, 64> buffer{};
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return QString::fromLatin1(buffer.data(), qsizetype(written.ptr - buffer.data()));
}

// The literal of a number or date, unless the display text already is that value.
std::optional<QString> unlessShown(const ResultSet& result, qsizetype row, int column, const QString& text,
                                   const QString& literal)
{
    // The comparison uses the untruncated display text, so a cell text cut short for drawing never
    // counts as a match.
    if (text == DisplayText(result, row, column, MemoText::Whole))
        return std::nullopt;
    return literal;
}

std::optional<QString> bytesLiteral(const ResultSet& result, qsizetype row, int column)
{
    const FieldInfo& field = result.field(column);
    const QByteArrayView bytes = result.bytesValue(row, column);
    // Hex is used whenever the cell shows hex or WithoutPadding trims bytes, since the display
    // text then differs from the stored bytes.
    if (result.showsAsHex(row, column) || WithoutPadding(field, bytes).size() != bytes.size())
        return HexText(bytes);
    if (field.type == MYSQL_TYPE_GEOMETRY)
        return QStringLiteral("ST_GeomFromText(\"%1\", %2)").arg(GeometryText(bytes)).arg(GeometrySrid(bytes));
    if (field.type == MYSQL_TYPE_NEWDECIMAL || field.type == MYSQL_TYPE_DECIMAL) {
        // The DECIMAL value's bytes are its digits as text.
        const QString number = QString::fromLatin1(bytes);
        return unlessShown(result, row, column, number, number);
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> KeyLiteral(const ResultSet& result, qsizetype row, int column)
{
    if (result.isNull(row, column))
        return std::nullopt;
    const FieldInfo& field = result.field(column);
    const ValueKind kind = result.kind(column);
    switch (kind) {
    case ValueKind::Signed:
    case ValueKind::Unsigned:
        // A truth value shows "True" or "False"; other integers show their number.
        if (field.type != MYSQL_TYPE_TINY || field.length != 1)
            return std::nullopt;
        return kind == ValueKind::Signed ? QString::number(result.signedValue(row, column))
                                         : QString::number(result.unsignedValue(row, column));
    case ValueKind::Float: {
        const QString number = numberText(double(result.floatValue(row, column)));
        return unlessShown(result, row, column, number, number);
    }
    case ValueKind::Double: {
        const QString number = numberText(result.doubleValue(row, column));
        return unlessShown(result, row, column, number, number);
    }
    case ValueKind::Date:
    case ValueKind::Time:
    case ValueKind::DateTime: {
        // The server's text with the column's digits of a second, quoted only when it differs from
        // the display text.
        const QString text = ServerText(result.temporalValue(row, column), kind, field.decimals);
        return unlessShown(result, row, column, text, u'"' + text + u'"');
    }
    case ValueKind::Bytes: return bytesLiteral(result, row, column);
    }
    // Reached only by a kind the switch does not list.
    return std::nullopt;
}
