#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm::net
{

/// Page kinds: the small numbers with which views ask for their pages.
namespace page
{
inline constexpr int kAbout = 1;         ///< local "about.html"
inline constexpr int kCatalogLeft = 2;   ///< remote "left.html"
inline constexpr int kConfig = 3;        ///< local "config.html"
inline constexpr int kDownload = 4;      ///< local "download.html"
inline constexpr int kCharts = 5;        ///< remote "charts.html"
inline constexpr int kExplain = 6;       ///< local "explain.html"
inline constexpr int kHotest = 7;        ///< remote "bang/N_bang.html"
inline constexpr int kList = 8;          ///< remote "subject.html" or "list/A.html"
inline constexpr int kLocal = 9;         ///< local "local_new.html" or "local_A.html"
inline constexpr int kNewest = 10;       ///< remote "tuijian.html"
inline constexpr int kSearch = 12;       ///< remote "search.php?..."
inline constexpr int kNoExplain = 13;    ///< local "noexplain.html" or "noexplain.html?A"
inline constexpr int kHotestTitle = 14;  ///< local "hotest_title.html"
inline constexpr int kCatalogTitle = 15; ///< local "catalog_title.html"
inline constexpr int kServerList = 16;   ///< remote "searver.js"
} // namespace page

/// The first part of every internal link name.
inline constexpr char16_t kInternalLinkMark[] = u"torvanelle";

/// "http://" + catalogue host + "/flash/clientweb/": the remote pages.
std::u16string WebRoot();
/// Web root + "text/": the description texts of games.
std::u16string TextRoot();
/// "http://" + catalogue host + "/flash/falshimg/": the pictures of games.
std::u16string ImageRoot();
/// "http://" + catalogue host + "/flash/rivgame/": update descriptor, setup
/// package and player installer.
std::u16string MaintenanceFolder();

/// True for the kinds served from the html folder.
bool IsLocalPage(int kind);
/// True for the kinds served below the web root.
bool IsRemotePage(int kind);

/// The "file://" address of a local page in the html folder; only the first
/// argument is used. Kind 9 with A gives "local_" + A + ".html"; kind 13 with
/// A gives "noexplain.html?" + A. The file name and the query are
/// percent-escaped as UTF-8 (a page script reads the query back with
/// decodeURIComponent). Empty for a kind that is not local.
std::u16string LocalPageAddress(int kind, const std::vector<std::u16string>& arguments);

/// The address of a remote page below the web root; only the first argument
/// is used, unchanged (it comes from a link of the catalogue itself), and
/// extra only by the search page (kind 12): "search.php?keyword=" + encoded A
/// + "&type=" + extra, "search.php?type=" + extra when A is empty, and
/// "search.php?type=0" without arguments. Empty for a kind that is not remote.
std::u16string RemotePageAddress(int kind, const std::vector<std::u16string>& arguments, int32_t extra);

/// The local or remote address of any page kind; empty for an unknown kind.
std::u16string PageAddress(int kind, const std::vector<std::u16string>& arguments, int32_t extra);

/// "http://" + mirror host of the code + "/game/" + id + ".swf".
std::u16string MovieAddressOn(std::u16string_view mirrorCode, int32_t id);
/// The movie address on a mirror drawn for this one address (reads the
/// settings file at every call).
std::u16string MovieAddress(int32_t id);
/// Text root + id + ".txt".
std::u16string TextAddress(int32_t id);
/// Image root + id + ".gif".
std::u16string PictureAddress(int32_t id);
/// Maintenance folder + name.
std::u16string MaintenanceAddress(std::u16string_view name);

/// The link of a library game in the generated local pages:
/// "http://" + internal link host + "/game/torvanelle_game_" + encoded name
/// + "_" + id text.
std::u16string InternalGameLink(std::u16string_view name, std::u16string_view idText);

} // namespace qm::net
