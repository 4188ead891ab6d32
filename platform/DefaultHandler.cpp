/*
 * Vets an address before it goes to the desktop's web handler. It trims surrounding spaces and
 * control characters, refuses any inside, and lets through only http or https followed by "//" and
 * the start of a host.
 */
#include "platform/DefaultHandler.h"

#include "platform/Text.h"

namespace qm
{
namespace
{

bool IsSpaceOrControl(char16_t c)
{
    // Everything at or below U+0020 counts, which means all C0 controls and the space, plus DEL;
    // characters above DEL are never refused here.
    return c <= u' ' || c == u'\x7F';
}

} // namespace

std::optional<std::u16string> WebAddressForHandOver(std::u16string_view address)
{
    while (!address.empty() && IsSpaceOrControl(address.front()))
        address.remove_prefix(1);
    while (!address.empty() && IsSpaceOrControl(address.back()))
        address.remove_suffix(1);
    for (char16_t c : address)
    {
        if (IsSpaceOrControl(c))
            return std::nullopt;
    }

    size_t colon = address.find(u':');
    if (colon == std::u16string_view::npos)
        return std::nullopt;
    std::u16string scheme;
    for (char16_t c : address.substr(0, colon))
        scheme.push_back(LowerAscii(c));
    if (scheme != u"http" && scheme != u"https")
        return std::nullopt;

    std::u16string_view rest = address.substr(colon + 1);
    // "//" and at least one character of the host before the path.
    if (rest.size() < 3 || rest[0] != u'/' || rest[1] != u'/' || rest[2] == u'/' || rest[2] == u'\\' ||
        rest[2] == u'?' || rest[2] == u'#')
        return std::nullopt;
    return scheme + u":" + std::u16string(rest);
}

} // namespace qm
