// The navigation router: an address and the state of the library give a
// decision. Whatever the address, only an http or https address with a host
// reaches the desktop's default handler, at most one per navigation, and a
// game link becomes play exactly when the game is stored under that name; a
// page loads nothing itself but scripts and the catalogue's own addresses.

#include "fuzz/FuzzSupport.h"
#include "games/LinkRouter.h"
#include "net/Endpoints.h"
#include "platform/DefaultHandler.h"
#include "platform/Text.h"
#include "storage/GameRecords.h"
#include "storage/StorageLayout.h"
#include "tests/support/RecordingCommands.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace
{

using namespace qm;

class GRecordingHandler : public GDefaultHandler
{
public:
    std::vector<std::u16string> opened;
    bool Open(const std::u16string& address) override
    {
        opened.push_back(address);
        return true;
    }
};

bool IsWebAddressWithHost(const std::u16string& address)
{
    std::u16string_view rest;
    if (address.rfind(u"http://", 0) == 0)
        rest = std::u16string_view(address).substr(7);
    else if (address.rfind(u"https://", 0) == 0)
        rest = std::u16string_view(address).substr(8);
    else
        return false;
    if (rest.empty() || rest.front() == u'/' || rest.front() == u'?' || rest.front() == u'#')
        return false;
    for (char16_t c : address)
    {
        if (c <= 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

/// What a page may load itself: a script address, or a web address on the
/// catalogue's own host.
bool MayLoadInPage(const std::u16string& address)
{
    const std::u16string lower = ToLowerAscii(address);
    if (lower.rfind(u"javascript:", 0) == 0)
        return true;
    size_t start = 0;
    if (lower.rfind(u"http://", 0) == 0)
        start = 7;
    else if (lower.rfind(u"https://", 0) == 0)
        start = 8;
    else
        return false;
    const std::u16string authority = lower.substr(start, lower.find_first_of(u"/?#\\", start) - start);
    if (authority.find(u'@') != std::u16string::npos)
        return false;
    const std::u16string host = authority.substr(0, authority.rfind(u':'));
    return host == ToLowerAscii(net::HostNameOf(net::CatalogueHost()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::u16string& root = fuzz::FuzzRootFolder();
    const std::string root8 = Utf16ToUtf8(root);
    FuzzedDataProvider input(data, size);

    // The library: up to three stored games (record + movie), some with a
    // record but no movie.
    fuzz::EmptyFolder(root8);
    const int games = input.ConsumeIntegralInRange<int>(0, 3);
    for (int i = 0; i < games; ++i)
    {
        const int id = input.ConsumeIntegralInRange<int>(1, 40);
        std::string name = input.ConsumeRandomLengthString(40);
        for (char& c : name)
        {
            if (c == '\r' || c == '\n')
                c = ' ';
        }
        const bool withMovie = input.ConsumeBool();
        const std::string folder = root8 + "data/" + std::to_string(id) + "/";
        fuzz::WriteBytes(folder + "config.ini",
                         "[main]\r\nname=" + name + "\r\nswf=" + std::to_string(id) + ".swf\r\n");
        if (withMovie)
            fuzz::WriteBytes(folder + std::to_string(id) + ".swf", "FWS");
    }

    const std::u16string address = Utf8ToUtf16(input.ConsumeRemainingBytesAsString());
    test::GRecordingCommandSink commands;
    GRecordingHandler handler;
    games::GLinkRouter router(&commands, &handler);
    const bool cancelled = router.Route(address);

    QM_FUZZ_CHECK(handler.opened.size() <= 1, "one navigation handed over more than once");
    for (const auto& opened : handler.opened)
        QM_FUZZ_CHECK(IsWebAddressWithHost(opened), "a non-web address reached the default handler");
    const std::vector<test::TPostedCommand> posted = commands.Posted();
    QM_FUZZ_CHECK(posted.size() <= 1, "one navigation posted more than one command");
    if (!posted.empty() || !handler.opened.empty())
        QM_FUZZ_CHECK(cancelled, "a navigation that became a command or a hand-over was let through");
    if (!cancelled)
        QM_FUZZ_CHECK(MayLoadInPage(address),
                      "a page may load an address that is neither a script nor the catalogue's");
    for (const test::TPostedCommand& one : posted)
    {
        if (one.command == command::kPlay || one.command == command::kDownload)
        {
            QM_FUZZ_CHECK(one.arguments.size() == 1, "a game command without exactly one name");
            QM_FUZZ_CHECK(one.number >= 0, "a game command with a negative id");
            const bool stored = storage::IsStored(one.arguments[0], one.number);
            QM_FUZZ_CHECK(stored == (one.command == command::kPlay), "play and download mixed up");
        }
    }
    return 0;
}
