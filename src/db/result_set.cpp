/*
 * Holds every row of one query result column by column: fixed-size values packed into one cell
 * buffer per column, variable-length values back to back in arenas with a 16-bit end offset per
 * cell, and NULL and hex marks as bit maps that grow only as far as their last set bit. A fetch
 * appends one value per column in column order and then calls endRow(), which settles the row's
 * hex marks and advances rows_; finish() then trims reserved room. Text-protocol values are parsed
 * into native integers, floats and packed dates, or raise EDatabaseError when they do not read as
 * the column's type. Readers locate a fixed cell by row times width, and a Bytes value by
 * searching the column's segments for the row.
 */
#include "result_set.h"

#include <mysql.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "big_area.h"
#include "byte_values.h"
#include "db_error.h"

namespace {

// Room for one column's values. Small buffers live on the heap; bigger ones are areas of their own
// (big_area.h), so that the room a grown buffer leaves goes back to the system at once.
class Buffer {
public:
    Buffer() = default;
    // Takes over the storage and leaves the source with no data, size or capacity; the std::vector
    // of Columns and each Column's vector of arenas relocate their elements through this
    // constructor when they grow.
    Buffer(Buffer&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)), mapped_(other.mapped_) {}
    Buffer& operator=(Buffer&&) = delete;
    ~Buffer() { release(); }

    char* data() { return data_; }
    const char* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }

    // n more bytes at the end, not initialised.
    char* extend(std::size_t n)
    {
        // Grows to the largest of the needed size, twice the capacity and 256 bytes: an empty
        // buffer asked for 2 bytes reserves 256, and a full 256-byte buffer asked for 1 more
        // reserves 512.
        if (capacity_ - size_ < n)
            reserve(std::max({size_ + n, capacity_ * 2, std::size_t(256)}));
        char* end = data_ + size_;
        size_ += n;
        return end;
    }
    void reserve(std::size_t capacity)
    {
        if (capacity <= capacity_)
            return;
        // Below 64 KiB the block stays on the heap; realloc of a null pointer allocates, and on
        // failure the buffer is left as it was before bad_alloc is thrown.
        if (capacity < kMapped) {
            void* grown = std::realloc(data_, capacity);
            if (!grown)
                throw std::bad_alloc();
            data_ = static_cast<char*>(grown);
            capacity_ = capacity;
            return;
        }
        // Rounded to whole pages, or to whole huge pages once that large: with 4096-byte pages,
        // 70000 bytes become 73728.
        capacity = roundUp(capacity, capacity < big_area::kHugePage ? big_area::pageSize() : big_area::kHugePage);
        if (mapped_) {
            data_ = big_area::grow(data_, capacity_, capacity);
            capacity_ = capacity;
            return;
        }
        // Moving from the heap to a mapped area copies only the used bytes; from then on mapped_
        // stays set, so later growth and release go through big_area.
        char* fresh = big_area::map(capacity);
        if (size_ > 0)
            std::memcpy(fresh, data_, size_);
        std::free(data_);
        data_ = fresh;
        capacity_ = capacity;
        mapped_ = true;
    }
    // Gives back the room after the last byte.
    void shrink()
    {
        // A full buffer has nothing to give back, and an empty one keeps its room.
        if (size_ == capacity_ || size_ == 0)
            return;
        if (mapped_) {
            // A mapped area can only be trimmed in whole pages: 70000 used bytes keep 73728 with
            // 4096-byte pages.
            const std::size_t kept = roundUp(size_, big_area::pageSize());
            if (kept < capacity_) {
                big_area::trim(data_, capacity_, kept);
                capacity_ = kept;
            }
        } else if (void* shrunk = std::realloc(data_, size_)) {
            data_ = static_cast<char*>(shrunk);
            capacity_ = size_;
        }
    }

private:
    static constexpr std::size_t kMapped = std::size_t(64) << 10;

    // Rounds up to a multiple of unit: roundUp(5000, 4096) is 8192.
    static std::size_t roundUp(std::size_t n, std::size_t unit) { return (n + unit - 1) / unit * unit; }

    // Frees through whichever allocator made the block, as mapped_ records.
    void release()
    {
        if (mapped_)
            big_area::release(data_, capacity_);
        else
            std::free(data_);
    }

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    bool mapped_ = false;
};

// Variable-length values go back to back into arenas: a column's first one small and growing, the
// others of kArenaBytes (a bigger value gets one of its own size). An arena's bytes are cut into
// segments of at most kSegmentBytes, so that a cell needs no more than a 16-bit offset to the end
// of its value in its segment; a longer value is a segment of its own.
constexpr std::size_t kArenaBytes = std::size_t(4) << 20;
// The first arena starts this small so that a column of few or short values takes little room.
constexpr std::size_t kFirstArenaBytes = 1024;
// The largest end offset a 16-bit cell can hold.
constexpr std::size_t kSegmentBytes = 0xFFFF;

// Native sizes: a DATE as (year * 16 + month) * 32 + day in 32 bits; a DATETIME as that date
// followed by hour (5 bits), minute (6), second (6) and microsecond (20) in 64 bits; a TIME as
// its signed count of microseconds.
constexpr int kMicroBits = 20, kSecondBits = 6, kMinuteBits = 6, kHourBits = 5;

// Month takes 4 bits and day 5: 2024-01-31 packs to (2024 * 16 + 1) * 32 + 31 = 1036351.
qint32 packDate(const TemporalValue& t) { return (t.year * 16 + t.month) * 32 + t.day; }

void unpackDate(qint64 date, TemporalValue& t)
{
    // Reverses packDate: 1036351 gives day 1036351 % 32 = 31, month 32385 % 16 = 1 and year
    // 1036351 / 512 = 2024.
    t.day = int(date % 32);
    t.month = int(date / 32 % 16);
    t.year = int(date / 512);
}

qint64 packDateTime(const TemporalValue& t)
{
    // Each field must fit its bit width or it spills into the next; an hour of at most 23 fits 5
    // bits, and 999999 microseconds fit 20.
    qint64 v = packDate(t);
    v = (v << kHourBits) | t.hour;
    v = (v << kMinuteBits) | t.minute;
    v = (v << kSecondBits) | t.second;
    return (v << kMicroBits) | t.microsecond;
}

TemporalValue unpackDateTime(qint64 v)
{
    TemporalValue t;
    // Peels the fields off from the lowest bits in the reverse order of packing.
    t.microsecond = int(v & ((1 << kMicroBits) - 1));
    v >>= kMicroBits;
    t.second = int(v & ((1 << kSecondBits) - 1));
    v >>= kSecondBits;
    t.minute = int(v & ((1 << kMinuteBits) - 1));
    v >>= kMinuteBits;
    t.hour = int(v & ((1 << kHourBits) - 1));
    unpackDate(v >> kHourBits, t);
    return t;
}

qint64 packTime(const TemporalValue& t)
{
    // Example: -838:59:59 is 3020399 seconds, held as -3020399000000.
    const qint64 micro =
        ((qint64(t.hour) * 60 + t.minute) * 60 + t.second) * 1000000 + t.microsecond;
    return t.negative ? -micro : micro;
}

TemporalValue unpackTime(qint64 v)
{
    TemporalValue t;
    t.negative = v < 0;
    // The magnitude is split into fields; the sign is kept apart in negative.
    quint64 micro = t.negative ? quint64(-v) : quint64(v);
    t.microsecond = int(micro % 1000000);
    micro /= 1000000;
    t.second = int(micro % 60);
    t.minute = int(micro / 60 % 60);
    t.hour = int(micro / 3600);
    return t;
}

// A row's bit in a map that keeps one bit per row only as far as the last bit set.
void setBit(Buffer& bits, qsizetype row)
{
    // Row 19 is bit 3 of byte 2; the map is zero-filled only up to that byte, so a column with no
    // NULLs keeps an empty map.
    const std::size_t byte = std::size_t(row) / 8;
    if (bits.size() <= byte) {
        const std::size_t missing = byte + 1 - bits.size();
        std::memset(bits.extend(missing), 0, missing);
    }
    bits.data()[byte] = char(uchar(bits.data()[byte]) | (1u << (row % 8)));
}

bool testBit(const Buffer& bits, qsizetype row)
{
    const std::size_t byte = std::size_t(row) / 8;
    // Rows past the end of the map read as unset, which is how every row after the last mark reads
    // as clear.
    return byte < bits.size() && (uchar(bits.data()[byte]) >> (row % 8) & 1);
}

bool isZeroDate(const TemporalValue& t) { return t.year == 0 && t.month == 0 && t.day == 0; }

// Integer cells take the width of their server type (YEAR takes 2, BIGINT and BIT take 8); a Bytes
// cell holds its 16-bit end offset.
unsigned widthOf(const FieldInfo& field, ValueKind kind)
{
    switch (kind) {
    case ValueKind::Signed:
    case ValueKind::Unsigned:
        switch (field.type) {
        case MYSQL_TYPE_TINY: return 1;
        case MYSQL_TYPE_SHORT:
        case MYSQL_TYPE_YEAR: return 2;
        case MYSQL_TYPE_INT24:
        case MYSQL_TYPE_LONG: return 4;
        default: return 8; // BIGINT, BIT
        }
    case ValueKind::Bytes: return 2; // a Bytes cell holds its value's end offset in its segment
    case ValueKind::Float:
    case ValueKind::Date: return 4;
    case ValueKind::Double:
    case ValueKind::Time:
    case ValueKind::DateTime: return 8;
    }
    return 8;
}

// --- the text protocol's forms: "2024-01-31", "23:59:59.5", "-838:59:59", "2024-01-31 23:59:59"

class TextReader {
public:
    TextReader(const char* text, unsigned long length) : p_(text), end_(text + length) {}

    bool atEnd() const { return p_ == end_; }
    bool skip(char c)
    {
        if (p_ == end_ || *p_ != c)
            return false;
        ++p_;
        return true;
    }
    // Reads digits until the value passes max, so it stops one digit after the overflow and fails:
    // with max 12, "123" reads up to 123 and returns false. No digits also fails.
    bool number(int& out, int max)
    {
        const char* start = p_;
        qint64 v = 0;
        while (p_ != end_ && *p_ >= '0' && *p_ <= '9' && v <= max)
            v = v * 10 + (*p_++ - '0');
        out = int(v);
        return p_ != start && v <= max;
    }
    bool date(TemporalValue& t)
    {
        // Zero months and days pass here, so a zero date reads and is later held as NULL.
        return number(t.year, 9999) && skip('-') && number(t.month, 12) && skip('-')
            && number(t.day, 31);
    }
    // hh:mm:ss with an optional fraction of up to six digits.
    bool clock(TemporalValue& t, int maxHour)
    {
        if (!(number(t.hour, maxHour) && skip(':') && number(t.minute, 59) && skip(':')
              && number(t.second, 59)))
            return false;
        // Without a fraction the microseconds keep their default of 0.
        if (!skip('.'))
            return true;
        int digits = 0;
        t.microsecond = 0;
        // A seventh digit fails the read; fewer are scaled up, so ".5" becomes 500000
        // microseconds.
        for (; p_ != end_ && *p_ >= '0' && *p_ <= '9'; ++p_, ++digits) {
            if (digits == 6)
                return false;
            t.microsecond = t.microsecond * 10 + (*p_ - '0');
        }
        for (int d = digits; d < 6; ++d)
            t.microsecond *= 10;
        // A point with no digits after it does not read.
        return digits > 0;
    }

private:
    const char* p_;
    const char* end_;
};

template <typename T>
bool parseNumber(const char* text, unsigned long length, T& value)
{
    // The whole text must be the number: from_chars takes no leading '+' or whitespace, and
    // trailing characters make end fall short.
    const auto [end, error] = std::from_chars(text, text + length, value);
    return error == std::errc() && end == text + length;
}

} // namespace

// YEAR is Signed whatever its flags; everything not listed, DECIMAL included, is kept as bytes.
ValueKind KindOf(const FieldInfo& field)
{
    switch (field.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
        return field.flags & UNSIGNED_FLAG ? ValueKind::Unsigned : ValueKind::Signed;
    case MYSQL_TYPE_YEAR: return ValueKind::Signed;
    case MYSQL_TYPE_BIT: return ValueKind::Unsigned;
    case MYSQL_TYPE_FLOAT: return ValueKind::Float;
    case MYSQL_TYPE_DOUBLE: return ValueKind::Double;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE: return ValueKind::Date;
    case MYSQL_TYPE_TIME:
    case MYSQL_TYPE_TIME2: return ValueKind::Time;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_DATETIME2:
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_TIMESTAMP2: return ValueKind::DateTime;
    default: return ValueKind::Bytes;
    }
}

struct ResultSet::Column {
    // Segments are appended with rows_ rising, so they stay sorted by firstRow as bytesValue's
    // binary search needs.
    struct Segment {
        qsizetype firstRow = 0;
        quint32 arena = 0;  // index in `arenas`
        quint32 offset = 0; // where it starts in its arena
        quint32 length = 0; // bytes so far; more than kSegmentBytes for a long value's own segment
    };

    // field is declared before kind and width, so both are computed from the moved-in field.
    explicit Column(FieldInfo info) : field(std::move(info)), kind(KindOf(field)), width(widthOf(field, kind)) {}

    FieldInfo field;
    ValueKind kind;
    unsigned width;            // bytes per cell in `cells`
    Buffer cells;                  // the fixed-size values, or a Bytes value's end in its segment
    Buffer nulls;                  // one bit per row, only as far as the last NULL
    Buffer hex;                    // likewise, a bit per value shown as hex
    std::vector<Buffer> arenas;    // Bytes only: the values, back to back
    std::vector<Segment> segments; // Bytes only

    // Each row appends exactly one cell per column, so a row's cell sits at row times width.
    const char* cell(qsizetype row) const { return cells.data() + std::size_t(row) * width; }
    quint16 end(qsizetype row) const { return fixed<quint16>(row); }
    template <typename T>
    T fixed(qsizetype row) const
    {
        // memcpy reads the cell without relying on the buffer's alignment or type.
        T v;
        std::memcpy(&v, cell(row), sizeof v);
        return v;
    }
    template <typename T>
    void put(T v)
    {
        std::memcpy(cells.extend(sizeof v), &v, sizeof v);
    }
};

// rawColumns_ records the indices of the columns HoldsRawBytes picks, so endRow() visits only
// those.
ResultSet::ResultSet(std::vector<FieldInfo> fields)
{
    columns_.reserve(fields.size());
    for (FieldInfo& field : fields) {
        if (HoldsRawBytes(field))
            rawColumns_.push_back(int(columns_.size()));
        columns_.emplace_back(std::move(field));
    }
}

ResultSet::~ResultSet() = default;

const ResultSet::Column& ResultSet::column(int index) const { return columns_[std::size_t(index)]; }
ResultSet::Column& ResultSet::column(int index) { return columns_[std::size_t(index)]; }

int ResultSet::columnCount() const { return int(columns_.size()); }
qsizetype ResultSet::rowCount() const { return rows_; }
const FieldInfo& ResultSet::field(int c) const { return column(c).field; }
ValueKind ResultSet::kind(int c) const { return column(c).kind; }

bool ResultSet::isNull(qsizetype row, int c) const { return testBit(column(c).nulls, row); }
bool ResultSet::showsAsHex(qsizetype row, int c) const { return testBit(column(c).hex, row); }

qint64 ResultSet::signedValue(qsizetype row, int c) const
{
    const Column& col = column(c);
    // The width chosen at construction says how many bytes a cell holds; narrower values are
    // widened with their sign.
    switch (col.width) {
    case 1: return col.fixed<qint8>(row);
    case 2: return col.fixed<qint16>(row);
    case 4: return col.fixed<qint32>(row);
    default: return col.fixed<qint64>(row);
    }
}

quint64 ResultSet::unsignedValue(qsizetype row, int c) const
{
    const Column& col = column(c);
    switch (col.width) {
    case 1: return col.fixed<quint8>(row);
    case 2: return col.fixed<quint16>(row);
    case 4: return col.fixed<quint32>(row);
    default: return col.fixed<quint64>(row);
    }
}

float ResultSet::floatValue(qsizetype row, int c) const { return column(c).fixed<float>(row); }
double ResultSet::doubleValue(qsizetype row, int c) const { return column(c).fixed<double>(row); }

// A Date cell is 32 bits; Time and DateTime cells are 64.
TemporalValue ResultSet::temporalValue(qsizetype row, int c) const
{
    const Column& col = column(c);
    switch (col.kind) {
    case ValueKind::Date: {
        TemporalValue t;
        unpackDate(col.fixed<qint32>(row), t);
        return t;
    }
    case ValueKind::Time: return unpackTime(col.fixed<qint64>(row));
    default: return unpackDateTime(col.fixed<qint64>(row));
    }
}

QByteArrayView ResultSet::bytesValue(qsizetype row, int c) const
{
    const Column& col = column(c);
    // The segment holding the row is the last one that starts at or before it.
    const auto next = std::upper_bound(col.segments.begin(), col.segments.end(), row,
        [](qsizetype r, const Column::Segment& s) { return r < s.firstRow; });
    // No segment starts before the first non-empty value, so rows before it read as empty.
    if (next == col.segments.begin())
        return {};
    const Column::Segment& segment = *(next - 1);
    const char* base = col.arenas[segment.arena].data() + segment.offset;
    // A value longer than kSegmentBytes fills its own segment; empty values after it join that
    // segment but read as empty.
    if (segment.length > kSegmentBytes) // one long value; the empty ones after it hold nothing
        return row == segment.firstRow ? QByteArrayView(base, qsizetype(segment.length)) : QByteArrayView();
    // Offsets in a shared segment run from its start, so a value spans from the previous row's end
    // to its own: ends 2 and 5 give the second value bytes 2 to 5. A NULL or empty value repeats
    // the previous end and reads as empty.
    const quint16 start = row > segment.firstRow ? col.end(row - 1) : 0;
    return QByteArrayView(base + start, qsizetype(col.end(row) - start));
}

// The bit goes to rows_, the row still being built; a Bytes column appends an empty value so that
// end offsets stay continuous.
void ResultSet::appendNull(int c)
{
    Column& col = column(c);
    setBit(col.nulls, rows_);
    if (col.kind == ValueKind::Bytes)
        appendBytes(c, {});
    else
        std::memset(col.cells.extend(col.width), 0, col.width);
}

void ResultSet::appendSigned(int c, qint64 value)
{
    Column& col = column(c);
    switch (col.width) {
    case 1: col.put(qint8(value)); break;
    case 2: col.put(qint16(value)); break;
    case 4: col.put(qint32(value)); break;
    default: col.put(value); break;
    }
}

void ResultSet::appendUnsigned(int c, quint64 value)
{
    Column& col = column(c);
    switch (col.width) {
    case 1: col.put(quint8(value)); break;
    case 2: col.put(quint16(value)); break;
    case 4: col.put(quint32(value)); break;
    default: col.put(value); break;
    }
}

void ResultSet::appendFloat(int c, float value) { column(c).put(value); }
void ResultSet::appendDouble(int c, double value) { column(c).put(value); }

// A DateTime whose date part is zero becomes NULL whatever its time; TIME values are never turned
// into NULL.
void ResultSet::appendTemporal(int c, const TemporalValue& value)
{
    Column& col = column(c);
    switch (col.kind) {
    case ValueKind::Time: col.put(packTime(value)); break;
    case ValueKind::Date:
        if (isZeroDate(value))
            appendNull(c);
        else
            col.put(packDate(value));
        break;
    default:
        if (isZeroDate(value))
            appendNull(c);
        else
            col.put(packDateTime(value));
        break;
    }
}

void ResultSet::appendBytes(int c, QByteArrayView value)
{
    // An empty value gets no room, so nothing is copied.
    if (char* room = appendBytesRoom(c, std::size_t(value.size())))
        std::memcpy(room, value.data(), std::size_t(value.size()));
}

char* ResultSet::appendBytesRoom(int c, std::size_t length)
{
    Column& col = column(c);
    // Segment offsets and lengths are 32-bit, so a longer value could not be recorded.
    if (length > std::numeric_limits<quint32>::max())
        throw EDatabaseError(QStringLiteral("A value of column '%1' is too large to hold").arg(col.field.name));
    Column::Segment* segment = col.segments.empty() ? nullptr : &col.segments.back();
    char* room = nullptr;
    if (length > 0) {
        Buffer* arena = col.arenas.empty() ? nullptr : &col.arenas.back();
        // An arena counts as full once the value would pass 4 MiB, or its own capacity when it was
        // made larger for one long value; a first arena below 4 MiB still has room and grows
        // further down.
        const bool arenaHasRoom = arena && arena->size() + length <= std::max(kArenaBytes, arena->capacity());
        // An existing arena always has a segment, so segment is only read here when the arena had
        // room.
        if (!arenaHasRoom || segment->length + length > kSegmentBytes) {
            if (!arenaHasRoom) {
                // Full: keep it at its size and go on in a new one, a full-size one unless this is
                // the column's first.
                if (arena)
                    arena->shrink();
                arena = &col.arenas.emplace_back();
                // The column's first arena starts at 1 KiB and later ones at 4 MiB, or at the
                // value's length when that is larger.
                arena->reserve(std::max(col.arenas.size() > 1 ? kArenaBytes : kFirstArenaBytes, length));
            }
            // The new segment starts at the current row and at the arena's current end.
            segment = &col.segments.emplace_back(Column::Segment{
                rows_, quint32(col.arenas.size() - 1), quint32(arena->size()), 0});
        }
        // Only a column's first arena grows: the others are made at their full size.
        if (arena->capacity() < arena->size() + length)
            arena->reserve(std::min(kArenaBytes, std::max(arena->capacity() * 2, arena->size() + length)));
        room = arena->extend(length);
        segment->length += quint32(length);
    }
    // The cell holds the segment's running length as the value's end; 0 when there is no segment
    // yet or the segment is one long value.
    col.put(quint16(segment && segment->length <= kSegmentBytes ? segment->length : 0));
    return room;
}

void ResultSet::appendText(int c, const char* text, unsigned long length)
{
    Column& col = column(c);
    bool ok = true;
    switch (col.kind) {
    case ValueKind::Signed: {
        qint64 v;
        const int bits = int(col.width) * 8;
        // The value must fit the cell's signed width: a TINY column takes -128 to 127, so "200"
        // fails.
        ok = parseNumber(text, length, v) && (bits == 64 || (v >= -(qint64(1) << (bits - 1)) && v < (qint64(1) << (bits - 1))));
        if (ok)
            appendSigned(c, v);
        break;
    }
    case ValueKind::Unsigned:
        if (col.field.type == MYSQL_TYPE_BIT) {
            // BIT arrives as its bytes, most significant first.
            ok = length <= 8;
            quint64 v = 0;
            for (unsigned long i = 0; ok && i < length; ++i)
                v = v << 8 | uchar(text[i]);
            if (ok)
                appendUnsigned(c, v);
        } else {
            quint64 v;
            const int bits = int(col.width) * 8;
            // A 2-byte cell takes values below 65536; from_chars rejects a '-' sign for an
            // unsigned type.
            ok = parseNumber(text, length, v) && (bits == 64 || v < (quint64(1) << bits));
            if (ok)
                appendUnsigned(c, v);
        }
        break;
    case ValueKind::Float: {
        float v;
        ok = parseNumber(text, length, v);
        if (ok)
            appendFloat(c, v);
        break;
    }
    case ValueKind::Double: {
        double v;
        ok = parseNumber(text, length, v);
        if (ok)
            appendDouble(c, v);
        break;
    }
    case ValueKind::Date:
    case ValueKind::Time:
    case ValueKind::DateTime: {
        TextReader reader(text, length);
        TemporalValue t;
        if (col.kind == ValueKind::Date) {
            ok = reader.date(t);
        } else if (col.kind == ValueKind::Time) {
            // A TIME may carry a sign and up to 838 hours; a DATETIME or TIMESTAMP below allows at
            // most 23.
            t.negative = reader.skip('-');
            ok = reader.clock(t, 838);
        } else {
            ok = reader.date(t) && reader.skip(' ') && reader.clock(t, 23);
        }
        // Anything left over after the value makes the read fail.
        ok = ok && reader.atEnd();
        if (ok)
            appendTemporal(c, t);
        break;
    }
    case ValueKind::Bytes: appendBytes(c, QByteArrayView(text, qsizetype(length))); break;
    }
    // The message quotes at most the value's first 64 bytes.
    if (!ok)
        throw EDatabaseError(QStringLiteral("Malformed reply from the server: \"%1\" in column '%2' "
                                            "does not read as a value of the column's type")
                                 .arg(QString::fromUtf8(text, qsizetype(std::min(length, 64ul))),
                                      col.field.name));
}

// values and lengths hold one entry per column.
void ResultSet::appendTextRow(const char* const* values, const unsigned long* lengths)
{
    for (int c = 0; c < columnCount(); ++c) {
        if (values[c])
            appendText(c, values[c], lengths[c]);
        else
            appendNull(c);
    }
    endRow();
}

void ResultSet::endRow()
{
    // Decided here, once the row's bytes are all written, so that painting never looks again.
    for (const int c : rawColumns_) {
        Column& col = column(c);
        // NULL rows are skipped; the row's cell is already written, so bytesValue can read the
        // current row.
        if (!isNull(rows_, c) && ShowsAsHex(col.field, bytesValue(rows_, c)))
            setBit(col.hex, rows_);
    }
    ++rows_;
}

// Earlier arenas were shrunk when they filled, so only the last one per column still has spare
// room.
void ResultSet::finish()
{
    for (Column& col : columns_) {
        col.cells.shrink();
        col.hex.shrink();
        if (!col.arenas.empty())
            col.arenas.back().shrink();
    }
}
