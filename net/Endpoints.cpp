/*
 * Derives the host names and ports the client talks to from one catalogue host string, either
 * fixed at build time or set by a test. SplitHost cuts "name[:port]" into name and port text, and
 * HostNameOf, PortOf, the catalogue address check and the mirror host builder all work from that
 * split. The test override is shared state behind a mutex, so any CatalogueHost call after
 * SetCatalogueHostForTest sees the new host.
 */
#include "net/Endpoints.h"

#include "platform/Text.h"

#include <mutex>

#ifndef QUILLMOOR_CATALOGUE_HOST
#error "QUILLMOOR_CATALOGUE_HOST must be defined by the build (net/CMakeLists.txt)"
#endif

namespace qm::net
{
namespace
{

struct THostParts
{
    std::u16string_view name; ///< as written, brackets of an IPv6 literal included
    std::u16string_view port; ///< ":port" as written, or empty
};

// Examples: "[::1]:8408" gives "[::1]" and ":8408"; "example.test:80" gives "example.test" and
// ":80"; "::1" gives "::1" with no port. An opening bracket without a closing one makes the whole
// text the name.
THostParts SplitHost(std::u16string_view host)
{
    if (!host.empty() && host.front() == u'[')
    {
        size_t close = host.find(u']');
        if (close != std::u16string_view::npos)
            return {host.substr(0, close + 1), host.substr(close + 1)};
        return {host, {}};
    }
    size_t colon = host.find(u':');
    // A second colon outside brackets can only belong to a bare IPv6
    // address, which has no room for a port.
    if (colon == std::u16string_view::npos || host.find(u':', colon + 1) != std::u16string_view::npos)
        return {host, {}};
    return {host.substr(0, colon), host.substr(colon)};
}

bool IsIpv4Literal(std::u16string_view name)
{
    int parts = 0;
    size_t start = 0;
    while (true)
    {
        size_t dot = name.find(u'.', start);
        // With no further dot, the part runs to the end. Each part must have one to three digits
        // and exactly four parts are needed, so "1.2.3" and "1..2.3" are rejected.
        std::u16string_view part = name.substr(start, dot == std::u16string_view::npos ? dot : dot - start);
        if (part.empty() || part.size() > 3)
            return false;
        for (char16_t c : part)
        {
            if (!IsAsciiDigit(c))
                return false;
        }
        ++parts;
        if (dot == std::u16string_view::npos)
            break;
        start = dot + 1;
    }
    return parts == 4;
}

bool IsMirrorCodeCharacter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || IsAsciiDigit(c) || c == u'-' ||
           c == u'_' || c == u'.';
}

// Read and written from any thread through CatalogueHost and SetCatalogueHostForTest; each access
// holds the mutex.
std::mutex g_testHostMutex;
std::optional<std::u16string> g_testHost;

} // namespace

std::u16string CatalogueHost()
{
    std::lock_guard lock(g_testHostMutex);
    if (g_testHost)
        return *g_testHost;
    return Utf8ToUtf16(QUILLMOOR_CATALOGUE_HOST);
}

void SetCatalogueHostForTest(std::optional<std::u16string> host)
{
    std::lock_guard lock(g_testHostMutex);
    g_testHost = std::move(host);
}

bool IsCatalogueAddress(std::u16string_view address)
{
    const size_t colon = address.find(u':');
    if (colon == std::u16string_view::npos)
        return false;
    const std::u16string scheme = ToLowerAscii(address.substr(0, colon));
    uint16_t defaultPort = 0;
    if (scheme == u"http")
        defaultPort = kDefaultHttpPort;
    else if (scheme == u"https")
        defaultPort = kDefaultHttpsPort;
    else
        return false;
    std::u16string_view rest = address.substr(colon + 1);
    if (rest.size() < 2 || rest[0] != u'/' || rest[1] != u'/')
        return false;
    rest.remove_prefix(2);
    // The authority ends at the first '/', '?', '#' or backslash; the backslash is included
    // because browsers treat it like '/'.
    const std::u16string_view authority = rest.substr(0, rest.find_first_of(u"/?#\\"));
    if (authority.empty() || authority.find(u'@') != std::u16string_view::npos)
        return false;
    // An address names an IPv6 host only in brackets.
    if (authority.front() != u'[' && authority.find(u':') != authority.rfind(u':'))
        return false;
    const std::u16string_view portText = SplitHost(authority).port;
    uint16_t port = defaultPort;
    if (!portText.empty())
    {
        // Only digits after the colon; anything else is no address of ours.
        if (portText.size() < 2 || portText.find_first_not_of(u"0123456789", 1) != std::u16string_view::npos)
            return false;
        port = PortOf(authority);
        // PortOf falls back to 80 for text it rejects, so 80 is accepted only from the literal
        // ":80". Texts such as ":99999", ":0" and ":080" all give 80 and are refused.
        if (port == kDefaultHttpPort && portText != u":80")
            return false;
    }
    const std::u16string catalogue = CatalogueHost();
    return ToLowerAscii(HostNameOf(authority)) == ToLowerAscii(HostNameOf(catalogue)) &&
           port == PortOf(catalogue);
}

std::u16string HostNameOf(std::u16string_view host)
{
    std::u16string_view name = SplitHost(host).name;
    if (name.size() >= 2 && name.front() == u'[' && name.back() == u']')
        name = name.substr(1, name.size() - 2);
    return std::u16string(name);
}

uint16_t PortOf(std::u16string_view host)
{
    std::u16string_view port = SplitHost(host).port;
    // More than five digits is refused before the loop, which also keeps the value within uint32_t
    // (at most 99999).
    if (port.size() < 2 || port.front() != u':' || port.size() > 6)
        return kDefaultHttpPort;
    uint32_t value = 0;
    for (char16_t c : port.substr(1))
    {
        if (!IsAsciiDigit(c))
            return kDefaultHttpPort;
        value = value * 10 + static_cast<uint32_t>(c - u'0');
    }
    if (value == 0 || value > 65535)
        return kDefaultHttpPort;
    return static_cast<uint16_t>(value);
}

bool IsAddressLiteral(std::u16string_view hostName)
{
    // A host name with its port already removed can hold a colon only as an IPv6 literal.
    return hostName.find(u':') != std::u16string_view::npos || IsIpv4Literal(hostName);
}

std::u16string MirrorHostOf(std::u16string_view catalogueHost, std::u16string_view code)
{
    THostParts parts = SplitHost(catalogueHost);
    if (IsAddressLiteral(HostNameOf(catalogueHost)))
        return std::u16string(catalogueHost);
    std::u16string_view domain = parts.name;
    if (size_t dot = domain.find(u'.'); dot != std::u16string_view::npos)
        domain = domain.substr(dot + 1);
    for (char16_t c : code)
    {
        if (!IsMirrorCodeCharacter(c))
        {
            code = {};
            break;
        }
    }
    std::u16string host(kMirrorHostPrefix);
    host += code;
    host += u'.';
    host += domain;
    host += parts.port;
    return host;
}

std::u16string MirrorHost(std::u16string_view code)
{
    return MirrorHostOf(CatalogueHost(), code);
}

std::u16string ProbeHostName()
{
    return HostNameOf(CatalogueHost());
}

uint16_t CataloguePort()
{
    return PortOf(CatalogueHost());
}

} // namespace qm::net
