#include "host_text.h"

#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

namespace host_text {

namespace {

// Addresses are plain ASCII; converting anything else could make one out of a name.
std::optional<QByteArray> ascii(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() == 0 || c.unicode() > 0x7F)
            return std::nullopt;
    return text.toLatin1();
}

bool isIPv4(QStringView text)
{
    const auto bytes = ascii(text);
    in_addr address;
    return bytes && inet_pton(AF_INET, bytes->constData(), &address) == 1;
}

// Whether the text is an IPv6 address, with a zone or without; the zone itself is left to the
// system to know, so an unknown one fails at the connect.
bool isIPv6(QStringView text)
{
    const qsizetype percent = text.indexOf(QLatin1Char('%'));
    if (percent >= 0) {
        const QStringView zone = text.mid(percent + 1);
        if (zone.isEmpty() || zone.contains(QLatin1Char(':')))
            return false;
        text = text.left(percent);
    }
    const auto bytes = ascii(text);
    in6_addr address;
    return bytes && inet_pton(AF_INET6, bytes->constData(), &address) == 1;
}

std::optional<quint16> port(QStringView digits)
{
    if (digits.isEmpty() || digits.size() > 5)
        return std::nullopt;
    int value = 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    if (value < 1 || value > 65535)
        return std::nullopt;
    return quint16(value);
}

// "[address]" or "[address]:port".
std::optional<Target> bracketed(const QString& text)
{
    const qsizetype close = text.indexOf(QLatin1Char(']'));
    if (!text.startsWith(QLatin1Char('[')) || close < 0)
        return std::nullopt;
    const QString address = text.mid(1, close - 1);
    if (!isIPv6(address))
        return std::nullopt;
    if (close == text.size() - 1)
        return Target{Kind::IPv6, address, std::nullopt};
    if (text[close + 1] != QLatin1Char(':'))
        return std::nullopt;
    if (const auto written = port(QStringView(text).mid(close + 2)))
        return Target{Kind::IPv6, address, written};
    return std::nullopt;
}

// "name:port" or "IPv4:port". A name never starts with a bracket: that text is a bracketed
// address or nothing.
std::optional<Target> withPort(const QString& text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon <= 0 || colon != text.lastIndexOf(QLatin1Char(':')) || text.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const auto written = port(QStringView(text).mid(colon + 1));
    if (!written)
        return std::nullopt;
    const QString host = text.left(colon);
    return Target{isIPv4(host) ? Kind::IPv4 : Kind::Name, host, written};
}

} // namespace

Target parse(const QString& text)
{
    if (isIPv4(text))
        return {Kind::IPv4, text, std::nullopt};
    if (isIPv6(text))
        return {Kind::IPv6, text, std::nullopt};
    if (const auto target = bracketed(text))
        return *target;
    if (const auto target = withPort(text))
        return *target;
    return {Kind::Name, text, std::nullopt};
}

} // namespace host_text
