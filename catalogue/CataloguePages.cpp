/*
 * Renders the catalogue's HTML pages from the game list held by GCataloguePages. Each public
 * method builds its body as UTF-16 text from the helpers here: Tile and Grid for picture tiles,
 * TopList for ranked lists, and CategoryStrip and Foot for the shared navigation and game count.
 * Page then adds the document head and style and converts the whole text with ToAnsi. Game names,
 * keywords and titles pass through EscapeHtml, while link names and category names go in as they
 * are. The class keeps only a reference to the GCatalogueData, which therefore has to outlive it.
 */
#include "catalogue/CataloguePages.h"

#include "catalogue/LinkText.h"
#include "platform/Number.h"
#include "platform/Text.h"

namespace qm::catalogue
{

namespace
{

// One style sheet, inlined into the head of every page.
const char16_t kStyle[] =
    u"body{margin:0;padding:8px;font:12px/1.6 \"WenQuanYi Zen Hei\",\"Noto Sans CJK SC\",SimSun,"
    u"sans-serif;color:#333;background:#fff}"
    u"h1{font-size:14px;margin:0 0 8px;padding:4px 8px;color:#fff;background:#fe9208;"
    u"border-radius:3px}"
    u"h2{font-size:13px;margin:14px 0 6px;padding-bottom:2px;color:#e07000;"
    u"border-bottom:1px solid #fe9208}"
    u"h2 a{color:#e07000}"
    u"a{color:#333;text-decoration:none}a:hover{color:#e07000;text-decoration:underline}"
    u".grid{display:flex;flex-wrap:wrap;gap:10px}"
    u".game{width:124px;text-align:center}"
    u".game img{width:120px;height:90px;border:2px solid #fed9a8;display:block;margin:0 auto 2px}"
    u".game a:hover img{border-color:#fe9208}"
    u".game .name{display:block;white-space:nowrap;overflow:hidden;text-overflow:ellipsis}"
    u".meta{color:#999}"
    u".menu a{display:block;padding:3px 8px;border-bottom:1px dashed #fed9a8}"
    u".menu a:hover{background:#fff4e0}"
    u"ol.top{margin:0;padding-left:24px}ol.top li{padding:2px 0;border-bottom:1px dashed #fed9a8}"
    u".cats a{display:inline-block;margin:0 8px 4px 0}"
    u".charts{display:flex;flex-wrap:wrap;gap:8px 24px}.charts>div{width:200px}"
    u".foot{margin-top:16px;padding-top:4px;border-top:1px solid #fed9a8;color:#999}";

// Widens each byte to one UTF-16 unit, which carries ASCII text over unchanged.
std::u16string Ascii(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

std::u16string Number(int64_t value)
{
    return ToDecimal(value);
}

// The title is escaped here but the body is not: callers escape game names and keywords before
// they reach the body. The meta tag names gbk for the text that ToAnsi returns.
std::string Page(const std::u16string& title, const std::u16string& body)
{
    std::u16string html = u"<!DOCTYPE html>\r\n<html><head><meta charset=\"gbk\">\r\n<title>" +
                          EscapeHtml(title) + u"</title>\r\n<style>" + kStyle +
                          u"</style></head>\r\n<body>\r\n" + body + u"</body></html>\r\n";
    return ToAnsi(html);
}

std::u16string GameLink(const TGame& game)
{
    return Ascii(GameLinkName(game.name, game.id));
}

// Matches the /flash/falshimg/N.gif route, which the site answers from falshimg/N.gif in the data
// folder; game 42 shows /flash/falshimg/42.gif.
std::u16string Picture(const TGame& game)
{
    return u"/flash/falshimg/" + Number(game.id) + u".gif";
}

// The name is escaped once and then fills the link title, the image alt text and the caption. The
// category name under it is inserted unescaped.
std::u16string Tile(const TGame& game)
{
    std::u16string name = EscapeHtml(game.name);
    return u"<div class=\"game\"><a href=\"" + GameLink(game) + u"\" title=\"" + name + u"\"><img src=\"" +
           Picture(game) + u"\" alt=\"" + name + u"\"><span class=\"name\">" + name +
           u"</span></a><span class=\"meta\">" + CategoryName(game.category) + u"</span></div>\r\n";
}

std::u16string Grid(const std::vector<TGame>& games)
{
    std::u16string out = u"<div class=\"grid\">\r\n";
    for (const TGame& game : games)
        out += Tile(game);
    return out + u"</div>\r\n";
}

// withPlays adds each game's play count after its link. The numbering comes from the <ol> element,
// so the rank is simply the order of games.
std::u16string TopList(const std::vector<TGame>& games, bool withPlays)
{
    std::u16string out = u"<ol class=\"top\">\r\n";
    for (const TGame& game : games)
    {
        out += u"<li><a href=\"" + GameLink(game) + u"\">" + EscapeHtml(game.name) + u"</a>";
        if (withPlays)
            out += u" <span class=\"meta\">" + Number(game.plays) + u"人玩过</span>";
        out += u"</li>\r\n";
    }
    return out + u"</ol>\r\n";
}

// Links categories 1 to kCategoryCount only; the all-games view, category 0, has no entry here.
std::u16string CategoryStrip()
{
    std::u16string out = u"<div class=\"cats\">";
    for (int c = 1; c <= kCategoryCount; ++c)
        out += u"<a href=\"" + Ascii(CategoryLinkName(c)) + u"\">" + CategoryName(c) + u"</a>";
    return out + u"</div>\r\n";
}

// The count covers every game the parser kept, whichever page it closes.
std::u16string Foot(const GCatalogueData& data)
{
    return u"<div class=\"foot\">Quillmoor 游戏目录 · 共 " +
           Number(static_cast<int64_t>(data.Games().size())) + u" 个游戏</div>\r\n";
}

} // namespace

// Each category line shows its game count, found as the size of InCategory(c). The sections after
// it are fixed links.
std::string GCataloguePages::Left() const
{
    std::u16string body = u"<h1>游戏分类</h1>\r\n<div class=\"menu\">\r\n";
    for (int c = 1; c <= kCategoryCount; ++c)
        body += u"<a href=\"" + Ascii(CategoryLinkName(c)) + u"\">" + CategoryName(c) +
                u" <span class=\"meta\">(" + Number(static_cast<int64_t>(m_data.InCategory(c).size())) +
                u")</span></a>\r\n";
    body += u"</div>\r\n<h2>精彩推荐</h2>\r\n<div class=\"menu\">\r\n"
            u"<a href=\"torvanelle_page_tuijian\">推荐游戏</a>\r\n"
            u"<a href=\"torvanelle_page_charts\">游戏排行榜</a>\r\n</div>\r\n"
            u"<h2>我的游戏</h2>\r\n<div class=\"menu\">\r\n"
            u"<a href=\"torvanelle_local_new\">最近玩过的游戏</a>\r\n"
            u"<a href=\"torvanelle_local_old\">以前玩过的游戏</a>\r\n</div>\r\n"
            u"<h2>友情链接</h2>\r\n<div class=\"menu\">\r\n"
            u"<a href=\"https://ruffle.rs/\">Ruffle 播放器</a>\r\n"
            u"<a href=\"https://www.debian.org/\">Debian</a>\r\n"
            u"<a href=\"javascript:window.scrollTo(0,0)\">回到顶部</a>\r\n</div>\r\n";
    return Page(u"游戏分类", body);
}

std::string GCataloguePages::Charts() const
{
    // The ten most played games overall as a grid, then the top three of every category with play
    // counts. Categories without games still get a heading, with an empty list under it.
    std::u16string body = u"<h1>游戏排行榜</h1>\r\n<h2>总排行</h2>\r\n" + Grid(m_data.MostPlayed(0, 10)) +
                          u"<h2>分类排行</h2>\r\n<div class=\"charts\">\r\n";
    for (int c = 1; c <= kCategoryCount; ++c)
    {
        body += u"<div><b><a href=\"" + Ascii(CategoryLinkName(c)) + u"\">" + CategoryName(c) +
                u"</a></b>\r\n" + TopList(m_data.MostPlayed(c, 3), true) + u"</div>\r\n";
    }
    body += u"</div>\r\n" + Foot(m_data);
    return Page(u"游戏排行榜", body);
}

std::optional<std::string> GCataloguePages::Bang(int category) const
{
    // Only 0 to kCategoryCount are known. The site caches the std::nullopt for any other number as
    // an unknown page.
    if (category < 0 || category > kCategoryCount)
        return std::nullopt;
    // Category 0 gets a fixed title, and its more link leads to the charts page. A real category's
    // title is its name plus the same suffix, and its link leads to its list.
    std::u16string title = (category == 0 ? std::u16string(u"热门游戏") : CategoryName(category)) + u"排行";
    std::u16string more =
        category == 0 ? std::u16string(u"torvanelle_page_charts") : Ascii(CategoryLinkName(category));
    return Page(title, u"<h1>" + title + u"</h1>\r\n" + TopList(m_data.MostPlayed(category, 10), true) +
                           u"<p style=\"text-align:right\"><a href=\"" + more +
                           u"\">更多游戏 &raquo;</a></p>\r\n");
}

std::string GCataloguePages::Subject() const
{
    std::u16string body = u"<h1>全部游戏</h1>\r\n" + CategoryStrip();
    // Categories without games are left out here, unlike in the left pane, which lists all of
    // them.
    for (int c = 1; c <= kCategoryCount; ++c)
    {
        std::vector<TGame> games = m_data.InCategory(c);
        if (games.empty())
            continue;
        body += u"<h2><a href=\"" + Ascii(CategoryLinkName(c)) + u"\">" + CategoryName(c) + u"</a></h2>\r\n" +
                Grid(games);
    }
    body += Foot(m_data);
    return Page(u"全部游戏", body);
}

std::optional<std::string> GCataloguePages::List(int category) const
{
    if (category < 0 || category > kCategoryCount)
        return std::nullopt;
    // Category 0 makes InCategory return every game, so list/0.html is the whole catalogue.
    std::vector<TGame> games = m_data.InCategory(category);
    std::u16string title = category == 0 ? std::u16string(u"全部游戏") : CategoryName(category);
    std::u16string body = u"<h1>" + title + u" <span style=\"font-weight:normal\">(共 " +
                          Number(static_cast<int64_t>(games.size())) + u" 个游戏)</span></h1>\r\n" +
                          CategoryStrip();
    body += games.empty() ? std::u16string(u"<p>这个分类还没有游戏。</p>\r\n") : Grid(games);
    body += Foot(m_data);
    return Page(title, body);
}

std::string GCataloguePages::Tuijian() const
{
    // Newest(10) and MostPlayed(0, 10) are chosen independently, so one game may appear in both
    // grids.
    std::u16string body = u"<h1>推荐游戏</h1>\r\n<h2>最新上架</h2>\r\n" + Grid(m_data.Newest(10)) +
                          u"<h2>热门推荐</h2>\r\n" + Grid(m_data.MostPlayed(0, 10)) + Foot(m_data);
    return Page(u"推荐游戏", body);
}

std::string GCataloguePages::Search(const std::u16string& keyword, int category) const
{
    std::vector<TGame> games = m_data.Search(keyword, category);
    std::u16string where = category == 0 ? std::u16string(u"全部分类") : CategoryName(category);
    // The keyword clause appears only for a non-empty keyword; otherwise the sentence just gives
    // the count for the whole category. The site resets any type outside 0 to kCategoryCount to 0
    // before calling.
    std::u16string body = u"<h1>搜索结果</h1>\r\n<p>在“" + where + u"”中";
    if (!keyword.empty())
        body += u"搜索“<b>" + EscapeHtml(keyword) + u"</b>”，";
    body += u"找到 " + Number(static_cast<int64_t>(games.size())) + u" 个游戏。</p>\r\n";
    // With no hits, the category strip is offered instead of an empty grid.
    if (games.empty())
        body += u"<p>没有找到相关的游戏，换个关键字或分类试试。</p>\r\n" + CategoryStrip();
    else
        body += Grid(games);
    body += Foot(m_data);
    return Page(u"搜索结果", body);
}

} // namespace qm::catalogue
