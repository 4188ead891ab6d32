// Address decoding and the code page 936 conversion: every conversion pair
// reads back what it wrote, escaped forms hold only what an address may hold,
// and a library game's link carries its name through the router unchanged.

#include "fuzz/FuzzSupport.h"
#include "games/LinkRouter.h"
#include "net/Address.h"
#include "net/AddressEncoding.h"
#include "platform/DefaultHandler.h"
#include "platform/Text.h"
#include "tests/support/RecordingCommands.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace
{

using namespace qm;

bool IsUpperHex(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
}

/// The bytes of a percent-escaped text, checking that every character is
/// either kept (kept(c)) or a '%' with two upper-case hexadecimal digits.
template <typename TKept> std::string Unescape(const std::u16string& escaped, TKept kept)
{
    std::string bytes;
    for (size_t i = 0; i < escaped.size(); ++i)
    {
        const char16_t c = escaped[i];
        if (c == u'%')
        {
            QM_FUZZ_CHECK(i + 2 < escaped.size() && IsUpperHex(escaped[i + 1]) && IsUpperHex(escaped[i + 2]),
                          "a '%' without two upper-case hexadecimal digits");
            bytes.push_back(static_cast<char>(std::stoi(Utf16ToUtf8(escaped.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
            continue;
        }
        QM_FUZZ_CHECK(c < 0x80 && kept(static_cast<char>(c)),
                      "an escaped form keeps a character it must escape");
        bytes.push_back(static_cast<char>(c));
    }
    return bytes;
}

bool IsUnreserved(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

bool IsKeptInGameName(char c)
{
    static const std::string kKept = "!()*-.@[]^_`{|}~";
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           kKept.find(c) != std::string::npos;
}

/// What a name reads back as after code page 936 (up to its first zero
/// byte, a leading byte order mark dropped).
std::u16string AsStored(const std::u16string& name)
{
    std::string bytes = ToAnsi(name);
    if (size_t zero = bytes.find('\0'); zero != std::string::npos)
        bytes.resize(zero);
    std::u16string back = FromAnsi(bytes);
    if (!back.empty() && back.front() == u'\xFEFF')
        back.erase(0, 1);
    return back;
}

class GNoHandler : public GDefaultHandler
{
public:
    bool Open(const std::u16string&) override { return true; }
};

std::u16string Utf16From(const std::string& bytes)
{
    std::u16string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                             (static_cast<uint8_t>(bytes[i + 1]) << 8)));
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)fuzz::FuzzRootFolder(); // the router looks games up in the library
    FuzzedDataProvider input(data, size);
    const int32_t id = input.ConsumeIntegralInRange<int32_t>(1, 999999);
    const std::string bytes = input.ConsumeRemainingBytesAsString();
    const std::u16string text = Utf16From(bytes);

    // Code page 936 both ways: one round settles the text.
    const std::u16string fromBytes = FromAnsi(bytes);
    QM_FUZZ_CHECK(FromAnsi(ToAnsi(fromBytes)) == fromBytes, "code page 936 text changed on a second round");
    const std::string ansi = ToAnsi(text);
    QM_FUZZ_CHECK(ToAnsi(FromAnsi(ansi)) == ansi, "code page 936 bytes changed on a round");

    // UTF-8 both ways: well-formed text comes back, a lone surrogate as U+FFFD.
    std::u16string wellFormed = text;
    for (size_t i = 0; i < wellFormed.size(); ++i)
    {
        const char16_t c = wellFormed[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wellFormed.size() && wellFormed[i + 1] >= 0xDC00 &&
            wellFormed[i + 1] <= 0xDFFF)
            ++i;
        else if (c >= 0xD800 && c <= 0xDFFF)
            wellFormed[i] = u'\xFFFD';
    }
    QM_FUZZ_CHECK(Utf8ToUtf16(Utf16ToUtf8(text)) == wellFormed, "UTF-8 round changed the text");
    (void)Utf16ToUtf8(Utf8ToUtf16(bytes));

    // Escaping for addresses and back.
    const std::u16string encoded = net::EncodeForAddress(text);
    Unescape(encoded, IsKeptInGameName);
    QM_FUZZ_CHECK(net::DecodeFromAddress(encoded) == AsStored(text), "a name did not decode to itself");
    (void)net::DecodeFromAddress(text);
    (void)net::DecodeFromAddress(fromBytes);

    const std::u16string component = net::EncodeComponentUtf8(text);
    QM_FUZZ_CHECK(Unescape(component, IsUnreserved) == Utf16ToUtf8(text),
                  "a component did not decode to itself");

    const std::u16string file = net::FileAddress(text);
    QM_FUZZ_CHECK(file.rfind(u"file://", 0) == 0, "a file address without its scheme");
    Unescape(file.substr(7), [](char c) { return IsUnreserved(c) || c == '/'; });

    // A library game's link, clicked, names that game.
    test::GRecordingCommandSink commands;
    GNoHandler handler;
    games::GLinkRouter router(&commands, &handler);
    const std::u16string idText = Utf8ToUtf16(std::to_string(id));
    QM_FUZZ_CHECK(router.Route(net::InternalGameLink(text, idText)), "a game link was let through");
    const std::vector<test::TPostedCommand> posted = commands.Posted();
    QM_FUZZ_CHECK(posted.size() == 1 &&
                      (posted[0].command == command::kDownload || posted[0].command == command::kPlay) &&
                      posted[0].arguments.size() == 1,
                  "a game link did not give one game command");
    QM_FUZZ_CHECK(posted[0].arguments[0] == AsStored(text), "a game link carried another name");
    QM_FUZZ_CHECK(posted[0].number == id, "a game link carried another id");
    return 0;
}
