/*
 * Converts texts to and from the percent-encoded form used in addresses, builds link names for
 * games and categories, and pulls one raw value out of a request target's query. Encoding first
 * turns the UTF-16 text into ToAnsi's bytes; decoding returns bytes and never converts them back.
 */
#include "catalogue/LinkText.h"

#include "platform/Text.h"

namespace qm::catalogue
{

namespace
{

bool IsSafe(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    // A backslash is escaped: browsers read it as a path separator, which
    // would cut a game link in two.
    return std::string_view("!()*-.@[]^_`{|}~").find(static_cast<char>(c)) != std::string_view::npos;
}

} // namespace

std::string EncodeForAddress(std::u16string_view text)
{
    // A byte can grow to three characters, hence the reserve; byte 0xB0 gives 'B' from its high
    // nibble 11 and '0' from its low nibble, so "%B0", and a space gives "%20".
    static const char kDigits[] = "0123456789ABCDEF";
    std::string bytes = ToAnsi(text);
    std::string out;
    out.reserve(bytes.size() * 3);
    for (char ch : bytes)
    {
        auto c = static_cast<unsigned char>(ch);
        if (IsSafe(c))
        {
            out += ch;
        }
        else
        {
            out += '%';
            out += kDigits[c >> 4];
            out += kDigits[c & 0x0F];
        }
    }
    return out;
}

std::string DecodeFromAddress(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        char c = text[i];
        if (c == '+')
        {
            out += ' ';
        }
        else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0)
        {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        }
        else
        {
            out += c;
        }
    }
    return out;
}

std::string GameLinkName(std::u16string_view name, int32_t id)
{
    return "torvanelle_game_" + EncodeForAddress(name) + "_" + std::to_string(id);
}

std::string CategoryLinkName(int category)
{
    return "torvanelle_caregory_" + std::to_string(category);
}

std::optional<std::string> QueryValue(std::string_view target, std::string_view name)
{
    size_t question = target.find('?');
    if (question == std::string_view::npos)
        return std::nullopt;
    std::string_view query = target.substr(question + 1);
    size_t hash = query.find('#');
    if (hash != std::string_view::npos)
        query = query.substr(0, hash);
    // Items are split on '&' and matched on the part before '='; for "/p?a=1&flag&b=2#x", name "b"
    // gives "2" and name "flag" gives an empty string.
    while (true)
    {
        size_t amp = query.find('&');
        std::string_view item = query.substr(0, amp);
        size_t eq = item.find('=');
        if (item.substr(0, eq) == name)
            return std::string(eq == std::string_view::npos ? std::string_view() : item.substr(eq + 1));
        if (amp == std::string_view::npos)
            return std::nullopt;
        query = query.substr(amp + 1);
    }
}

} // namespace qm::catalogue
