#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qm
{

/// The desktop's default handler for web addresses (the user's own browser).
/// Callback-style interface without data: the router holds a plain pointer.
class GDefaultHandler
{
public:
    virtual ~GDefaultHandler() = default;

    /// Hands the address over and returns at once, without waiting for the
    /// handler. True when the handler was started; callers may ignore it.
    virtual bool Open(const std::u16string& address) = 0;
};

/// The form of an address that may be handed to the default handler, or
/// std::nullopt when it must not be: only "http://" and "https://" addresses
/// with a host go out, so a page can never make the desktop open a local file,
/// run a program or start another scheme's handler. Surrounding spaces and
/// control characters are dropped first (as a browser drops them); an address
/// with such characters inside is refused. The scheme is compared ignoring
/// ASCII case and written in lower case.
std::optional<std::u16string> WebAddressForHandOver(std::u16string_view address);

/// The desktop's default handler of this platform (process-wide, never null).
GDefaultHandler& SystemDefaultHandler();

} // namespace qm
