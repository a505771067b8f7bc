#include "byte_values.h"

#include <mysql.h>

#include "geometry.h"

namespace {

constexpr unsigned kBinaryCharset = 63;

bool isStringType(int type)
{
    switch (type) {
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB: return true;
    default: return false;
    }
}

// A character a cell cannot show as itself: C0 controls but tab, line feed and carriage return
// (which the cell's first-line rule handles), DEL and the C1 controls.
bool isControl(char32_t c)
{
    return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || (c >= 0x7F && c <= 0x9F);
}

// Strict UTF-8: no overlong form, no encoded surrogate, nothing above U+10FFFF, no control.
bool isText(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        const uchar lead = *p++;
        int more;
        char32_t c;
        if (lead < 0x80) {
            more = 0;
            c = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
            c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            c = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            c = lead & 0x07;
        } else {
            return false;
        }
        if (end - p < more)
            return false;
        for (int i = 0; i < more; ++i, ++p) {
            if ((*p & 0xC0) != 0x80)
                return false;
            c = c << 6 | (*p & 0x3F);
        }
        const bool overlong = (more == 2 && c < 0x800) || (more == 3 && c < 0x10000);
        if (overlong || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF || isControl(c))
            return false;
    }
    return true;
}

} // namespace

bool HoldsRawBytes(const FieldInfo& field)
{
    return field.type == MYSQL_TYPE_GEOMETRY || (field.charsetnr == kBinaryCharset && isStringType(field.type));
}

QByteArrayView WithoutPadding(const FieldInfo& field, QByteArrayView value)
{
    if (field.type != MYSQL_TYPE_STRING || field.charsetnr != kBinaryCharset)
        return value;
    qsizetype end = value.size();
    while (end > 0 && value[end - 1] == '\0')
        --end;
    // A value of padding alone would show as an empty cell, like NULL: it stays whole.
    return end > 0 ? value.first(end) : value;
}

bool ShowsAsHex(const FieldInfo& field, QByteArrayView value)
{
    if (field.type == MYSQL_TYPE_GEOMETRY)
        return !IsGeometry(value);
    return !isText(WithoutPadding(field, value));
}

QString HexText(QByteArrayView value, qsizetype maxBytes)
{
    if (maxBytes >= 0 && value.size() > maxBytes)
        value = value.first(maxBytes);
    return QStringLiteral("0x") + QString::fromLatin1(value.toByteArray().toHex().toUpper());
}
