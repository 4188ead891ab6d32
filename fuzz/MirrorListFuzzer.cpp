// The mirror list: a downloaded list file passes the refresh filter only as
// accepted characters, the stored form parses into bounded lists, and every
// code drawn from them makes a movie address on a mirror host of the
// catalogue's domain.

#include "fuzz/FuzzSupport.h"
#include "games/ServerConfig.h"
#include "net/Address.h"
#include "net/Endpoints.h"
#include "net/MirrorList.h"
#include "platform/Text.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace
{

using namespace qm;

// Runs three checks on one stored mirror text: the parse, the code drawn from it, and the movie
// address built from that code. The text is either the filtered download or the raw bytes.
void CheckLists(const std::u16string& stored, int32_t serverType, int random, int32_t id)
{
    const net::TMirrorLists lists = net::ParseMirrorLists(stored);
    QM_FUZZ_CHECK(lists.list0.size() <= net::kMaxMirrorCodes && lists.list1.size() <= net::kMaxMirrorCodes,
                  "a mirror list longer than its bound");
    // The bar decides both lists together. With a bar, both lists are non-empty. Without one, both
    // are empty.
    const bool bar = stored.find(u'|') != std::u16string::npos;
    QM_FUZZ_CHECK(bar != lists.list0.empty() && bar != lists.list1.empty(), "lists without or despite a bar");

    // serverType runs from -1 to 2 and random can be negative, so the draw is exercised outside
    // its ordinary values.
    const std::u16string code = net::ChooseMirrorCode(lists, serverType, random);
    if (!bar)
    {
        QM_FUZZ_CHECK(code.empty(), "a code drawn from no list");
    }
    else
    {
        // Any serverType other than 0, including -1 and 2, is checked against list1.
        const auto& list = serverType == 0 ? lists.list0 : lists.list1;
        QM_FUZZ_CHECK(std::find(list.begin(), list.end(), code) != list.end(),
                      "a code from outside its list");
    }

    // The movie address: "http://dl" + code characters + "." + the
    // catalogue's domain and port + "/game/N.swf", whatever the code holds.
    const std::u16string address = net::MovieAddressOn(code, id);
    // For example, id 42 gives the tail "/game/42.swf".
    const std::u16string tail = u"/game/" + Utf8ToUtf16(std::to_string(id)) + u".swf";
    QM_FUZZ_CHECK(address.rfind(u"http://", 0) == 0, "a movie address that is not http");
    QM_FUZZ_CHECK(address.size() > tail.size() &&
                      address.compare(address.size() - tail.size(), tail.size(), tail) == 0,
                  "a movie address with another path");
    const std::u16string host = address.substr(7, address.size() - 7 - tail.size());
    QM_FUZZ_CHECK(host == net::MirrorHost(code), "a movie address on another host");
    const std::u16string catalogue = net::CatalogueHost();
    const size_t dot = catalogue.find(u'.');
    // The domain checks apply only to a dotted host name. An address literal has no domain for
    // mirrors to share.
    if (dot != std::u16string::npos && !net::IsAddressLiteral(net::HostNameOf(catalogue)))
    {
        // The domain starts at the first dot and keeps the port. For example,
        // "cat.example.org:8080" gives ".example.org:8080".
        const std::u16string domain = catalogue.substr(dot);
        QM_FUZZ_CHECK(host.rfind(u"dl", 0) == 0, "a mirror host without its prefix");
        QM_FUZZ_CHECK(host.size() > domain.size() &&
                          host.compare(host.size() - domain.size(), domain.size(), domain) == 0,
                      "a mirror host outside the catalogue's domain");
        // The part before the domain ("dl" plus the code) must be ASCII and free of any separator
        // that would end the host early or turn part of it into user info, a port, a path, a query
        // or a fragment.
        for (char16_t c : host.substr(0, host.size() - domain.size()))
            QM_FUZZ_CHECK(c < 0x80 && c != u'/' && c != u'\\' && c != u'@' && c != u':' && c != u'?' &&
                              c != u'#',
                          "a mirror host with a character that changes the address");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::u16string file = fuzz::FuzzRootFolder() + u"server.js";
    FuzzedDataProvider input(data, size);
    // The ranges reach beyond the valid values on purpose.
    const int32_t serverType = input.ConsumeIntegralInRange<int32_t>(-1, 2);
    const int random = input.ConsumeIntegralInRange<int>(-5, 32767);
    const int32_t id = input.ConsumeIntegralInRange<int32_t>(1, 999999);
    const std::string bytes = input.ConsumeRemainingBytesAsString();

    // The refresh filter on the downloaded file.
    fuzz::WriteBytes(Utf16ToUtf8(file), bytes);
    const std::optional<std::u16string> stored = games::ServerConfigFromFile(file);
    // The filter must give a list exactly when the file is within the byte bound, and nothing when
    // it is over.
    QM_FUZZ_CHECK(stored.has_value() == (bytes.size() <= games::kMaxServerListBytes),
                  "the size bound of the list file misapplied");
    if (stored)
    {
        for (char16_t c : *stored)
            QM_FUZZ_CHECK(games::IsServerListCharacter(c), "the filter let a character through");
        // The expected text is rebuilt independently. It is cut at the first NUL, converted from
        // the ANSI code page, and stripped of a leading byte-order mark.
        std::string cut = bytes.substr(0, bytes.find('\0'));
        std::u16string text = FromAnsi(cut);
        if (!text.empty() && text.front() == u'\xFEFF')
            text.erase(0, 1);
        QM_FUZZ_CHECK(text.rfind(*stored, 0) == 0, "the filtered list is not a prefix of the file");
        // The filter may stop only at the end of the text or at a character it rejects.
        QM_FUZZ_CHECK(stored->size() == text.size() || !games::IsServerListCharacter(text[stored->size()]),
                      "the filter cut before a character it accepts");
        CheckLists(*stored, serverType, random, id);
    }

    // Any stored value, as a settings file edited by hand could hold.
    CheckLists(Utf8ToUtf16(bytes), serverType, random, id);
    return 0;
}
