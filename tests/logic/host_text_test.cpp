/*
 * Checks host_text::parse against a table of host field texts. Each HostCase pairs a text with the
 * Target it must yield: a kind, the host part and an optional port. The single parameterized test
 * parses the text and compares the whole Target. Any text that fits no address or host:port form
 * is expected back as a plain name, unsplit and with no port.
 */
#include "host_text.h"

#include "qt_print.h"

#include <gtest/gtest.h>

namespace {

using host_text::Kind;
using host_text::Target;

struct HostCase {
    const char* text;
    Target target;
};

// Names each case in gtest's output by its input text in quotes, since a Target has no printer of
// its own.
void PrintTo(const HostCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class HostText : public testing::TestWithParam<HostCase> {};

TEST_P(HostText, Parses)
{
    EXPECT_EQ(host_text::parse(QString::fromUtf8(GetParam().text)), GetParam().target);
}

// The fallback result: the whole text as a name with no port, including for the empty text.
Target name(const char* text) { return {Kind::Name, QString::fromUtf8(text), std::nullopt}; }

INSTANTIATE_TEST_SUITE_P(
    Forms, HostText,
    testing::Values(
        HostCase{"db.example.com", name("db.example.com")},
        HostCase{"localhost", name("localhost")},
        HostCase{"", name("")},
        HostCase{"db.example.com:3307", {Kind::Name, u"db.example.com"_qs, 3307}},
        HostCase{"127.0.0.1", {Kind::IPv4, u"127.0.0.1"_qs, std::nullopt}},
        HostCase{"127.0.0.1:13306", {Kind::IPv4, u"127.0.0.1"_qs, 13306}},
        HostCase{"::1", {Kind::IPv6, u"::1"_qs, std::nullopt}},
        HostCase{"2001:db8::3306", {Kind::IPv6, u"2001:db8::3306"_qs, std::nullopt}},
        HostCase{"fe80::1%eth0", {Kind::IPv6, u"fe80::1%eth0"_qs, std::nullopt}},
        HostCase{"[::1]", {Kind::IPv6, u"::1"_qs, std::nullopt}},
        HostCase{"[::1]:3307", {Kind::IPv6, u"::1"_qs, 3307}},
        HostCase{"[fe80::1%eth0]:3307", {Kind::IPv6, u"fe80::1%eth0"_qs, 3307}},
        HostCase{"::ffff:127.0.0.1", {Kind::IPv6, u"::ffff:127.0.0.1"_qs, std::nullopt}},
        // The port's bounds: one to five digits, leading zeros allowed, 1 to 65535.
        HostCase{"h:1", {Kind::Name, u"h"_qs, 1}},
        HostCase{"h:65535", {Kind::Name, u"h"_qs, 65535}},
        HostCase{"h:03307", {Kind::Name, u"h"_qs, 3307}},
        HostCase{"h:00001", {Kind::Name, u"h"_qs, 1}},
        HostCase{"h:0", name("h:0")},
        HostCase{"h:00000", name("h:00000")},
        HostCase{"h:65536", name("h:65536")},
        HostCase{"h:70000", name("h:70000")},
        HostCase{"h:003307", name("h:003307")},
        // Nothing else is a port: the text stays a name, as typed.
        HostCase{"host:abc", name("host:abc")},
        HostCase{"host:", name("host:")},
        HostCase{"host: 3307", name("host: 3307")},
        HostCase{"host:3307 ", name("host:3307 ")},
        HostCase{" host:3307", {Kind::Name, u" host"_qs, 3307}},
        HostCase{"host:+3307", name("host:+3307")},
        HostCase{"host:-1", name("host:-1")},
        HostCase{"host:\uff13\uff13\uff10\uff17", name("host:\uff13\uff13\uff10\uff17")},
        HostCase{":3307", name(":3307")},
        HostCase{"a:b:3307", name("a:b:3307")},
        HostCase{"[::1]3307", name("[::1]3307")},
        HostCase{"[::1]:", name("[::1]:")},
        HostCase{"[::1]:99999", name("[::1]:99999")},
        HostCase{"[::1", name("[::1")},
        HostCase{"[127.0.0.1]:3307", name("[127.0.0.1]:3307")},
        HostCase{"[db.example.com]:3307", name("[db.example.com]:3307")},
        HostCase{"fe80::1%", name("fe80::1%")},
        HostCase{"fe80::1%eth0:3307", name("fe80::1%eth0:3307")},
        HostCase{"127.0.0.256", name("127.0.0.256")},
        HostCase{"127.0.0.256:3307", {Kind::Name, u"127.0.0.256"_qs, 3307}},
        HostCase{"\uc11c\ubc84:3307", {Kind::Name, u"\uc11c\ubc84"_qs, 3307}}));

} // namespace
