#pragma once

#include <QString>
#include <optional>

// How the host field's text names a server: a name, an IPv4 address, an IPv6 address (with a
// zone, "fe80::1%eth0"), or an IPv6 address in brackets; a name, an IPv4 address or a bracketed
// IPv6 address may be followed by ":" and a port of one to five digits, 1 to 65535. Any other
// text is a name exactly as typed, so that it fails the way it always has.
namespace host_text {

enum class Kind { Name, IPv4, IPv6 };

struct Target {
    Kind kind = Kind::Name;
    QString host; // the name or the address, without brackets or port
    std::optional<quint16> port;
    bool operator==(const Target&) const = default;
};

Target parse(const QString& text);

} // namespace host_text
