#include "net/Endpoints.h"

#include "platform/Text.h"
#include "tests/support/CatalogueHostGuard.h"

#include <gtest/gtest.h>

namespace
{

using namespace qm::net;

struct TMirrorCase
{
    const char16_t* catalogueHost;
    const char16_t* code;
    const char16_t* expected;
};

TEST(EndpointsTest, MirrorHostIsPrefixCodeAndDomainWithPort)
{
    const TMirrorCase cases[] = {
        {u"www.quillmoor.localhost:8408", u"b", u"dlb.quillmoor.localhost:8408"},
        {u"www.quillmoor.localhost:8408", u"h", u"dlh.quillmoor.localhost:8408"},
        {u"www.example.com", u"a", u"dla.example.com"},
        {u"quillmoor.localhost:8408", u"g", u"dlg.localhost:8408"},
        {u"a.b.c.example:1", u"x", u"dlx.b.c.example:1"},
        // One label: nothing to drop, the mirror is a sub-domain of it.
        {u"localhost:8080", u"b", u"dlb.localhost:8080"},
        {u"localhost", u"b", u"dlb.localhost"},
        // Address literals have no sub-domains: the catalogue host serves all.
        {u"127.0.0.1:8408", u"b", u"127.0.0.1:8408"},
        {u"[::1]:8408", u"b", u"[::1]:8408"},
        // The empty code of an empty list still gives a host.
        {u"www.quillmoor.localhost:8408", u"", u"dl.quillmoor.localhost:8408"},
        {u"www.q.localhost:8408", u"b-2.c_D", u"dlb-2.c_D.q.localhost:8408"},
        {u"www.q.localhost:8408", u"12", u"dl12.q.localhost:8408"},
        // Codes that would move the address to another host count as empty.
        {u"www.q.localhost:8408", u"x/evil", u"dl.q.localhost:8408"},
        {u"www.q.localhost:8408", u"x\\evil", u"dl.q.localhost:8408"},
        {u"www.q.localhost:8408", u"a b", u"dl.q.localhost:8408"},
        {u"www.q.localhost:8408", u"100,101", u"dl.q.localhost:8408"},
        {u"www.q.localhost:8408", u"a:1", u"dl.q.localhost:8408"},
        {u"www.q.localhost:8408", u"evil@x", u"dl.q.localhost:8408"},
        {u"www.q.localhost:8408", u"中", u"dl.q.localhost:8408"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(MirrorHostOf(c.catalogueHost, c.code), c.expected)
            << qm::Utf16ToUtf8(c.catalogueHost) << " / " << qm::Utf16ToUtf8(c.code);
    }
}

TEST(EndpointsTest, HostNameAndPortOfAHost)
{
    struct TCase
    {
        const char16_t* host;
        const char16_t* name;
        uint16_t port;
    };
    const TCase cases[] = {
        {u"www.quillmoor.localhost:8408", u"www.quillmoor.localhost", 8408},
        {u"www.example.com", u"www.example.com", 80},
        {u"host:65535", u"host", 65535},
        {u"host:1", u"host", 1},
        {u"host:0", u"host", 80},
        {u"host:65536", u"host", 80},
        {u"host:", u"host", 80},
        {u"host:8x", u"host", 80},
        {u"host:1234567", u"host", 80},
        {u"127.0.0.1:8408", u"127.0.0.1", 8408},
        {u"[::1]:8408", u"::1", 8408},
        {u"[::1]", u"::1", 80},
        {u"[::1]:1", u"::1", 1},
        {u"[::1]:65536", u"::1", 80},
        {u"[::1]:", u"::1", 80},
        {u"[::1]x", u"::1", 80},
        {u"[fe80::1%eth0]:8408", u"fe80::1%eth0", 8408},
        {u"[::1", u"[::1", 80},
        {u"::1", u"::1", 80},
        {u"2001:db8::7", u"2001:db8::7", 80},
        {u"host:12ab", u"host", 80},
        {u"host:-1", u"host", 80},
        {u"host: 80", u"host", 80},
        {u"", u"", 80},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(HostNameOf(c.host), c.name) << qm::Utf16ToUtf8(c.host);
        EXPECT_EQ(PortOf(c.host), c.port) << qm::Utf16ToUtf8(c.host);
    }
}

TEST(EndpointsTest, AddressLiterals)
{
    EXPECT_TRUE(IsAddressLiteral(u"127.0.0.1"));
    EXPECT_TRUE(IsAddressLiteral(u"10.0.0.255"));
    EXPECT_TRUE(IsAddressLiteral(u"::1"));
    EXPECT_FALSE(IsAddressLiteral(u"1.2.3"));
    EXPECT_FALSE(IsAddressLiteral(u"1.2.3.4.5"));
    EXPECT_FALSE(IsAddressLiteral(u"1.2.3.4a"));
    EXPECT_FALSE(IsAddressLiteral(u"www.quillmoor.localhost"));
    EXPECT_FALSE(IsAddressLiteral(u"localhost"));
}

TEST(EndpointsTest, BuiltInValuesFollowTheConfiguredHost)
{
    const std::u16string host = qm::Utf8ToUtf16(QUILLMOOR_CATALOGUE_HOST);
    EXPECT_EQ(CatalogueHost(), host);
    EXPECT_EQ(ProbeHostName(), HostNameOf(host));
    EXPECT_EQ(ProbeHostName().find(u':'), std::u16string::npos);
    EXPECT_EQ(CataloguePort(), PortOf(host));
    EXPECT_EQ(MirrorHost(u"b"), MirrorHostOf(host, u"b"));
    EXPECT_EQ(std::u16string(kMirrorHostPrefix), u"dl");
}

TEST(EndpointsTest, DefaultBuildValues)
{
    if (std::string(QUILLMOOR_CATALOGUE_HOST) != "www.quillmoor.localhost:8408")
        GTEST_SKIP() << "built against another catalogue host";
    EXPECT_EQ(CatalogueHost(), u"www.quillmoor.localhost:8408");
    EXPECT_EQ(MirrorHost(u"b"), u"dlb.quillmoor.localhost:8408");
    EXPECT_EQ(ProbeHostName(), u"www.quillmoor.localhost");
    EXPECT_EQ(CataloguePort(), 8408);
}

TEST(EndpointsTest, InternalLinkHostIsNeverResolvable)
{
    const std::u16string host = kInternalLinkHost;
    ASSERT_GT(host.size(), 8u);
    EXPECT_EQ(host.substr(host.size() - 8), u".invalid");
    EXPECT_NE(host, CatalogueHost());
}

} // namespace

namespace
{

TEST(CatalogueAddressTest, OnlyWebAddressesOnTheCatalogueHost)
{
    struct TCase
    {
        const char16_t* catalogue;
        const char16_t* address;
        bool own;
    };
    const TCase cases[] = {
        {u"www.c.test:8408", u"http://www.c.test:8408/flash/clientweb/search.php", true},
        {u"www.c.test:8408", u"HTTP://WWW.C.Test:8408/x", true},
        {u"www.c.test:8408", u"https://www.c.test:8408/x", true},
        {u"www.c.test:8408", u"http://www.c.test:8408", true},
        {u"www.c.test:8408", u"http://www.c.test:8408?q", true},
        {u"www.c.test:8408", u"http://www.c.test:8408\\x", true},
        {u"www.c.test:8408", u"http://www.c.test/x", false},
        {u"www.c.test:8408", u"http://www.c.test:8409/x", false},
        {u"www.c.test:8408", u"http://www.c.test:08408/x", true},
        {u"www.c.test:8408", u"http://www.c.test:84a8/x", false},
        {u"www.c.test:8408", u"http://www.c.test:/x", false},
        {u"www.c.test:8408", u"http://dlb.c.test:8408/x", false},
        {u"www.c.test:8408", u"http://www.c.test.evil:8408/x", false},
        {u"www.c.test:8408", u"http://www.c.test:8408@evil.test/x", false},
        {u"www.c.test:8408", u"http://evil.test/www.c.test:8408/x", false},
        {u"www.c.test:8408", u"smb://www.c.test:8408/search.php", false},
        {u"www.c.test:8408", u"ftp://www.c.test:8408/x", false},
        {u"www.c.test:8408", u"file:///www.c.test:8408/x", false},
        {u"www.c.test:8408", u"http:www.c.test:8408/x", false},
        {u"www.c.test:8408", u"//www.c.test:8408/x", false},
        {u"www.c.test:8408", u"search.php", false},
        {u"www.c.test:8408", u"", false},
        // Default ports of the schemes.
        {u"www.c.test", u"http://www.c.test/x", true},
        {u"www.c.test", u"http://www.c.test:80/x", true},
        {u"www.c.test", u"https://www.c.test/x", false},
        {u"www.c.test:443", u"https://www.c.test/x", true},
        {u"127.0.0.1:9000", u"http://127.0.0.1:9000/x", true},
        {u"127.0.0.1:9000", u"http://localhost:9000/x", false},
        {u"[::1]:9000", u"http://[::1]:9000/x", true},
        {u"[::1]:9000", u"http://[::2]:9000/x", false},
        {u"[::1]", u"http://[::1]/x", true},
        {u"[::1]", u"http://::1/x", false},
        {u"::1", u"http://[::1]/x", true},
    };
    for (const TCase& c : cases)
    {
        qm::test::GCatalogueHostGuard catalogue(c.catalogue);
        EXPECT_EQ(IsCatalogueAddress(c.address), c.own)
            << qm::Utf16ToUtf8(c.catalogue) << " " << qm::Utf16ToUtf8(c.address);
    }
    // Back on the built-in host.
    EXPECT_EQ(CatalogueHost(), qm::Utf8ToUtf16(QUILLMOOR_CATALOGUE_HOST));
    EXPECT_TRUE(IsCatalogueAddress(u"http://" + CatalogueHost() + u"/flash/clientweb/search.php"));
}

} // namespace
