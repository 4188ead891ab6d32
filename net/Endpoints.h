#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qm::net
{

/// The fixed prefix of every download mirror host: the mirror of code "b" is
/// "dlb." followed by the catalogue host's domain.
inline constexpr char16_t kMirrorHostPrefix[] = u"dl";

/// The host named in the links of the generated local pages. It is never
/// contacted (the router reads only the link's last path component); the
/// ".invalid" top-level domain guarantees that it never resolves either.
inline constexpr char16_t kInternalLinkHost[] = u"links.quillmoor.invalid";

/// Port of an "http://" address without an explicit one.
inline constexpr uint16_t kDefaultHttpPort = 80;
/// Port of an "https://" address without an explicit one.
inline constexpr uint16_t kDefaultHttpsPort = 443;

/// The built-in catalogue host, "name" or "name:port", fixed when the client
/// is built (CMake cache variable QUILLMOOR_CATALOGUE_HOST).
std::u16string CatalogueHost();

/// Test seam: the catalogue host to use instead of the built-in one (a
/// loopback server of the test); std::nullopt returns to the built-in host.
void SetCatalogueHostForTest(std::optional<std::u16string> host);

/// True for an "http://" or "https://" address (scheme in any case) on the
/// catalogue host: the host name equal ignoring ASCII case, the port as
/// written or the scheme's default (80, 443) equal to the catalogue's. An
/// address with user information before the host ("http://host@other/") is
/// not the catalogue's.
bool IsCatalogueAddress(std::u16string_view address);

/// The host name of "name[:port]" without the port. A bracketed IPv6 literal
/// ("[::1]:8408") gives the address without its brackets ("::1").
std::u16string HostNameOf(std::u16string_view host);

/// The port of "name[:port]"; kDefaultHttpPort when there is none or it is not
/// a number from 1 to 65535.
uint16_t PortOf(std::u16string_view host);

/// True when the host name (without port or brackets) is an IPv4 or IPv6
/// address literal rather than a name.
bool IsAddressLiteral(std::u16string_view hostName);

/// The host ("name:port") serving the movies of a mirror code: the prefix, the
/// code, a dot, and the catalogue host without its first label, port kept
/// ("www.example.test:8408" and "b" give "dlb.example.test:8408"). A
/// catalogue host of one label keeps that label ("localhost:80" gives
/// "dlb.localhost:80"); an address literal has no sub-domains, so every code
/// is served by the catalogue host itself. A code holding anything but ASCII
/// letters, digits, '-', '_' and '.' would move the address to another host
/// (a '/' ends the host part), so it is treated as the empty code.
std::u16string MirrorHostOf(std::u16string_view catalogueHost, std::u16string_view code);

/// MirrorHostOf for the built-in catalogue host.
std::u16string MirrorHost(std::u16string_view code);

/// The bare host name that the reachability probe contacts: the built-in
/// catalogue host without its port.
std::u16string ProbeHostName();

/// The port of the built-in catalogue host (the probe's TCP fallback).
uint16_t CataloguePort();

} // namespace qm::net
