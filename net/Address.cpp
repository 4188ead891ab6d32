/*
 * Builds the addresses the client loads: local html pages as file addresses in the html folder,
 * remote pages below the catalogue host's web root, and movie, text, picture and maintenance
 * addresses from ids or names. A page kind is looked up first as a local page, then as a remote
 * one. Each lookup returns an empty name for any kind it does not handle, and both the Is…Page
 * tests and the address builders read that as "not this kind". Only the first argument of a page
 * request is ever used.
 */
#include "net/Address.h"

#include "net/AddressEncoding.h"
#include "net/Endpoints.h"
#include "net/MirrorList.h"
#include "platform/Number.h"
#include "storage/StorageLayout.h"

#include <optional>

namespace qm::net
{
namespace
{

// Null when no argument was given, so each page kind falls back to its argument-free default.
const std::u16string* FirstArgument(const std::vector<std::u16string>& arguments)
{
    return arguments.empty() ? nullptr : &arguments.front();
}

std::u16string HttpRoot()
{
    return u"http://" + CatalogueHost();
}

struct TLocalPage
{
    std::u16string file;                 ///< file name in the html folder; empty for another kind
    std::optional<std::u16string> query; ///< text after "?", unescaped
};

TLocalPage Plain(std::u16string file)
{
    return TLocalPage{std::move(file), std::nullopt};
}

TLocalPage LocalPage(int kind, const std::u16string* a)
{
    switch (kind)
    {
    case page::kAbout:
        return Plain(u"about.html");
    case page::kConfig:
        return Plain(u"config.html");
    case page::kDownload:
        return Plain(u"download.html");
    case page::kExplain:
        return Plain(u"explain.html");
    case page::kLocal:
        // For example, argument "3" gives local_3.html, and no argument gives local_new.html.
        return Plain(a ? u"local_" + *a + u".html" : u"local_new.html");
    case page::kNoExplain:
        // This is the only kind that carries a query; LocalPageAddress escapes it later.
        return TLocalPage{u"noexplain.html", a ? std::optional<std::u16string>(*a) : std::nullopt};
    case page::kHotestTitle:
        return Plain(u"hotest_title.html");
    case page::kCatalogTitle:
        return Plain(u"catalog_title.html");
    default:
        return Plain({});
    }
}

std::u16string SearchPageName(const std::u16string* keyword, int32_t type)
{
    // With no keyword at all the page lists type 0, an empty keyword keeps the given type, and
    // otherwise the keyword is address-encoded.
    if (!keyword)
        return u"search.php?type=0";
    if (keyword->empty())
        return u"search.php?type=" + ToDecimal(type);
    return u"search.php?keyword=" + EncodeForAddress(*keyword) + u"&type=" + ToDecimal(type);
}

/// Page name of a remote kind; empty for another kind.
std::u16string RemotePageName(int kind, const std::u16string* a, int32_t extra)
{
    switch (kind)
    {
    case page::kCatalogLeft:
        return u"left.html";
    case page::kCharts:
        return u"charts.html";
    case page::kHotest:
        // Only the text before the first '_' is used: "12_3" gives bang/12_bang.html. Without a
        // '_', find returns npos and substr keeps the whole argument.
        return a ? u"bang/" + a->substr(0, a->find(u'_')) + u"_bang.html" : u"bang/0_bang.html";
    case page::kList:
        return a ? u"list/" + *a + u".html" : u"subject.html";
    case page::kNewest:
        return u"tuijian.html";
    case page::kSearch:
        return SearchPageName(a, extra);
    case page::kServerList:
        return u"searver.js";
    default:
        return {};
    }
}

} // namespace

std::u16string WebRoot()
{
    return HttpRoot() + u"/flash/clientweb/";
}
std::u16string TextRoot()
{
    return WebRoot() + u"text/";
}
std::u16string ImageRoot()
{
    return HttpRoot() + u"/flash/falshimg/";
}
std::u16string MaintenanceFolder()
{
    return HttpRoot() + u"/flash/rivgame/";
}

bool IsLocalPage(int kind)
{
    // Passing no argument is enough, because every handled kind yields a non-empty name without
    // one, so this tests only the kind.
    return !LocalPage(kind, nullptr).file.empty();
}
bool IsRemotePage(int kind)
{
    return !RemotePageName(kind, nullptr, 0).empty();
}

std::u16string LocalPageAddress(int kind, const std::vector<std::u16string>& arguments)
{
    TLocalPage local = LocalPage(kind, FirstArgument(arguments));
    if (local.file.empty())
        return {};
    // The file name is escaped as one component, so an argument holding a '/'
    // cannot lead out of the html folder.
    std::u16string address = FileAddress(storage::HtmlFolder()) + EncodeComponentUtf8(local.file);
    if (local.query)
        address += u"?" + EncodeComponentUtf8(*local.query);
    return address;
}

std::u16string RemotePageAddress(int kind, const std::vector<std::u16string>& arguments, int32_t extra)
{
    std::u16string name = RemotePageName(kind, FirstArgument(arguments), extra);
    return name.empty() ? std::u16string() : WebRoot() + name;
}

std::u16string PageAddress(int kind, const std::vector<std::u16string>& arguments, int32_t extra)
{
    // Local kinds take precedence; a kind that is neither gets an empty address from
    // RemotePageAddress.
    if (IsLocalPage(kind))
        return LocalPageAddress(kind, arguments);
    return RemotePageAddress(kind, arguments, extra);
}

std::u16string MovieAddressOn(std::u16string_view mirrorCode, int32_t id)
{
    return u"http://" + MirrorHost(mirrorCode) + u"/game/" + ToDecimal(id) + u".swf";
}

std::u16string MovieAddress(int32_t id)
{
    return MovieAddressOn(PickMirrorCode(), id);
}

std::u16string TextAddress(int32_t id)
{
    return TextRoot() + ToDecimal(id) + u".txt";
}

std::u16string PictureAddress(int32_t id)
{
    return ImageRoot() + ToDecimal(id) + u".gif";
}

std::u16string MaintenanceAddress(std::u16string_view name)
{
    return MaintenanceFolder() + std::u16string(name);
}

std::u16string InternalGameLink(std::u16string_view name, std::u16string_view idText)
{
    // The name is address-encoded, but idText is appended exactly as given.
    return u"http://" + std::u16string(kInternalLinkHost) + u"/game/" + kInternalLinkMark + u"_game_" +
           EncodeForAddress(name) + u"_" + std::u16string(idText);
}

} // namespace qm::net
