/*
 * Turns one HTTP request into an answer for the catalogue site. GCatalogueSite forwards to TImpl,
 * which first sorts the Host header into a role and then matches the path against fixed routes. A
 * route yields a generated page, the in-memory config.ini or mirror list, or a file below the data
 * folder. A file answer carries only the path: Handle reads it afterwards and turns a missing or
 * folder path into 404, while Answer returns it unread. After construction, only the page and
 * search caches change, and one mutex guards both.
 */
#include "catalogue/CatalogueSite.h"

#include "catalogue/CataloguePages.h"
#include "catalogue/LinkText.h"
#include "platform/FileSystem.h"
#include "platform/Number.h"
#include "platform/Text.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <unordered_map>

namespace qm::catalogue
{

namespace
{

const char kHtml[] = "text/html; charset=gbk";
/// The mirror list as searver.js carries it: the list on the first line (the
/// only part the client reads), then script text for ordinary browsers.
std::string MirrorScript(const std::string& list)
{
    return list +
           "\r\n// Mirror list of this catalogue: the download mirrors of server type 0, a bar,\r\n"
           "// then those of server type 1.\r\nvar quillmoorMirrorList = \"" +
           list + "\";\r\n";
}

// The cast to unsigned char keeps std::isalnum defined for bytes above 0x7F. Which of those bytes
// count as letters follows the current C locale.
bool AllOf(std::string_view text, std::string_view allowed)
{
    return std::all_of(text.begin(), text.end(),
                       [&](char c)
                       {
                           auto u = static_cast<unsigned char>(c);
                           return std::isalnum(u) || allowed.find(c) != std::string_view::npos;
                       });
}

// maxLength caps the digit count: 10 for game ids, 3 for category numbers and for each IPv4 part.
// An empty text fails.
bool IsDigits(std::string_view text, size_t maxLength)
{
    return !text.empty() && text.size() <= maxLength &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

/// "name" of "name:port" or "[v6]:port".
std::string HostName(std::string_view header)
{
    if (!header.empty() && header.front() == '[')
    {
        size_t close = header.find(']');
        return ToLowerAscii(header.substr(0, close == std::string_view::npos ? header.size() : close + 1));
    }
    size_t colon = header.find(':');
    return ToLowerAscii(header.substr(0, colon));
}

bool IsIpv4Literal(std::string_view name)
{
    int parts = 0;
    while (true)
    {
        size_t dot = name.find('.');
        std::string_view part = name.substr(0, dot);
        if (!IsDigits(part, 3))
            return false;
        ++parts;
        if (dot == std::string_view::npos)
            break;
        name = name.substr(dot + 1);
    }
    return parts == 4;
}

/// The text between prefix and suffix when the text has both; std::nullopt
/// otherwise.
std::optional<std::string_view> Between(std::string_view text, std::string_view prefix,
                                        std::string_view suffix)
{
    // The size test keeps prefix and suffix from overlapping. Between("/game/42.swf", "/game/",
    // ".swf") gives "42", and an empty suffix just strips the prefix.
    if (text.size() < prefix.size() + suffix.size() || text.substr(0, prefix.size()) != prefix ||
        text.substr(text.size() - suffix.size()) != suffix)
        return std::nullopt;
    return text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
}

/// A relative path below the maintenance folder made of plain names
/// (letters, digits, '.', '_', '-'), none starting with a dot.
bool IsSafeRelativePath(std::string_view path)
{
    // "setup/a.exe" passes; "a//b", "a/", "../x" and ".x" fail on an empty or dot-led part.
    if (path.empty())
        return false;
    while (true)
    {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        if (part.empty() || part.front() == '.' || !AllOf(part, "._-"))
            return false;
        if (slash == std::string_view::npos)
            return true;
        path = path.substr(slash + 1);
    }
}

// Answers and caches hold the same shared body, so a cache can drop an entry while an answer still
// uses it.
std::shared_ptr<const std::string> Shared(std::string bytes)
{
    return std::make_shared<const std::string>(std::move(bytes));
}

TSiteAnswer NotFound()
{
    // Built once, on first use. The empty fourth field, the file path, makes Handle send this
    // body.
    static const std::shared_ptr<const std::string> kBody = Shared(
        "<!DOCTYPE html>\r\n<html><head><title>404</title></head><body>404 Not Found</body></html>\r\n");
    return {404, kHtml, kBody, {}};
}

TSiteAnswer MethodNotAllowed()
{
    static const std::shared_ptr<const std::string> kBody =
        Shared("<!DOCTYPE html>\r\n<html><body>405 Method Not Allowed</body></html>\r\n");
    return {405, kHtml, kBody, {}};
}

TSiteAnswer Ok(std::string contentType, std::shared_ptr<const std::string> body)
{
    return {200, std::move(contentType), std::move(body), {}};
}

/// Search pages kept at most, in number and in bytes (a keyword is anything
/// a visitor types); past either the kept ones are dropped.
constexpr size_t kMaxCachedSearches = 256;
// 8 << 20 is 8,388,608 bytes.
constexpr size_t kMaxCachedSearchBytes = 8 << 20;

std::string ContentTypeOf(std::string_view path)
{
    // The extension is taken after the last dot of the whole path and lowercased, so "game/42.SWF"
    // counts as a movie. A name without a dot gets application/octet-stream.
    size_t dot = path.rfind('.');
    std::string ext = dot == std::string_view::npos ? std::string() : ToLowerAscii(path.substr(dot + 1));
    if (ext == "html" || ext == "htm")
        return kHtml;
    if (ext == "txt" || ext == "ini")
        return "text/plain; charset=gbk";
    if (ext == "js")
        return "application/javascript; charset=gbk";
    if (ext == "gif")
        return "image/gif";
    if (ext == "swf")
        return "application/x-shockwave-flash";
    return "application/octet-stream";
}

} // namespace

class GCatalogueSite::TImpl
{
public:
    // m_pages keeps a reference to m_data, so m_data must be declared, and thus built, before
    // m_pages. TImpl is reached only through the unique_ptr, so that reference stays valid.
    TImpl(TSiteOptions options, GCatalogueData data)
        : m_options(std::move(options)), m_data(std::move(data)), m_pages(m_data)
    {
        m_options.catalogueHost = ToLowerAscii(m_options.catalogueHost);
        size_t dot = m_options.catalogueHost.find('.');
        m_mirrorSuffix = "." + (dot == std::string::npos ? m_options.catalogueHost
                                                         : m_options.catalogueHost.substr(dot + 1));
        m_updateInfo = Shared("[LoadInfo]\r\nVersionNo=" + m_options.version +
                              "\r\nLoadAddress=" + m_options.loadAddress + "\r\n");
        m_defaultMirrors = Shared(MirrorScript(m_options.mirrors ? *m_options.mirrors : "b,a,g|h"));
    }

    EHostRole RoleOf(std::string_view header) const
    {
        std::string name = HostName(header);
        // An address has no mirror sub-domains: the client fetches every movie
        // from the catalogue host itself then, even when it is the --host.
        if (name.empty() || name == "localhost" || IsIpv4Literal(name) || name.front() == '[')
            return EHostRole::Both;
        if (name == m_options.catalogueHost)
            return EHostRole::Catalogue;
        std::optional<std::string_view> code = Between(name, "dl", m_mirrorSuffix);
        if (code && !code->empty() && AllOf(*code, "._-"))
            return EHostRole::Mirror;
        return EHostRole::Unknown;
    }

    TSiteAnswer Answer(const TSiteRequest& request) const
    {
        EHostRole role = RoleOf(request.host);
        // An unknown host gets 404 before the method is looked at.
        if (role == EHostRole::Unknown)
            return NotFound();
        bool isGet = request.method == "GET" || request.method == "HEAD";
        bool isPost = request.method == "POST";
        if (!isGet && !isPost)
            return MethodNotAllowed();
        std::string_view target = request.target;
        // The query is cut off for routing only; the full target still goes on, so search.php can
        // read its parameters.
        std::string_view path = target.substr(0, target.find('?'));

        // Mirror and Both hosts serve the movies. A pure mirror serves nothing else, while Both
        // goes on to the catalogue routes; the catalogue host itself never serves /game/.
        if (role != EHostRole::Catalogue)
        {
            if (auto id = Between(path, "/game/", ".swf"); id && IsDigits(*id, 10))
                return isGet ? File(u"game/" + Utf8ToUtf16(*id) + u".swf") : MethodNotAllowed();
            if (role == EHostRole::Mirror)
                return NotFound();
        }

        if (auto page = Between(path, "/flash/clientweb/", ""))
        {
            if (std::optional<TSiteAnswer> answer = PageOrFile(*page, target, isGet))
                return *answer;
            return NotFound();
        }
        if (auto id = Between(path, "/flash/falshimg/", ".gif"); id && IsDigits(*id, 10))
            return isGet ? File(u"falshimg/" + Utf8ToUtf16(*id) + u".gif") : MethodNotAllowed();
        if (auto name = Between(path, "/flash/rivgame/", ""))
        {
            // A non-GET request for a name that could be served gets 405; any other name gets 404,
            // as a GET would.
            if (!isGet)
                return IsSafeRelativePath(*name) ? MethodNotAllowed() : NotFound();
            // config.ini is answered from memory before the folder is consulted, so a file of that
            // name in rivgame/ is never sent.
            if (*name == "config.ini")
                return Ok("text/plain; charset=gbk", m_updateInfo);
            if (IsSafeRelativePath(*name))
                return File(u"rivgame/" + Utf8ToUtf16(*name));
        }
        return NotFound();
    }

    const GCatalogueData& Data() const { return m_data; }

private:
    std::optional<TSiteAnswer> PageOrFile(std::string_view page, std::string_view target, bool isGet) const
    {
        // Pages answer GET and POST (the client's own navigations post a marker).
        if (page == "left.html")
            return Page(page, [&] { return std::optional(m_pages.Left()); });
        if (page == "charts.html")
            return Page(page, [&] { return std::optional(m_pages.Charts()); });
        if (page == "subject.html")
            return Page(page, [&] { return std::optional(m_pages.Subject()); });
        if (page == "tuijian.html")
            return Page(page, [&] { return std::optional(m_pages.Tuijian()); });
        if (page == "search.php")
            return Search(target);
        if (auto n = Between(page, "bang/", "_bang.html"); n && IsDigits(*n, 3))
            return Page(page, [&] { return m_pages.Bang(ParseInt32(Utf8ToUtf16(*n))); });
        if (auto n = Between(page, "list/", ".html"); n && IsDigits(*n, 3))
            return Page(page, [&] { return m_pages.List(ParseInt32(Utf8ToUtf16(*n))); });

        // Files are fetched with GET only.
        if (page == "searver.js")
            return isGet ? MirrorList() : MethodNotAllowed();
        if (auto id = Between(page, "text/", ".txt"); id && IsDigits(*id, 10))
            return isGet ? File(u"text/" + Utf8ToUtf16(*id) + u".txt") : MethodNotAllowed();
        return std::nullopt;
    }

    /// The page under its name, made on its first request. A name the pages
    /// do not know (an unknown category) is remembered as unknown too: the
    /// names are checked as short numbers, so there are few of them.
    template <typename TMake> std::optional<TSiteAnswer> Page(std::string_view name, TMake make) const
    {
        // A cached nullptr marks a name the pages rejected. No entry ever expires, because the
        // game list does not change after construction.
        std::shared_ptr<const std::string> body;
        {
            std::lock_guard<std::mutex> lock(m_cacheMutex);
            if (auto found = m_pageCache.find(std::string(name)); found != m_pageCache.end())
                body = found->second;
            else
            {
                // Made under the lock: a burst of first requests makes it once.
                std::optional<std::string> html = make();
                body = html ? Shared(std::move(*html)) : nullptr;
                m_pageCache.emplace(std::string(name), body);
            }
        }
        if (!body)
            return std::nullopt;
        return Ok(kHtml, std::move(body));
    }

    TSiteAnswer Search(std::string_view target) const
    {
        std::u16string keyword;
        // The keyword is address-decoded to bytes and then converted by FromAnsi, the reverse of
        // the conversion the pages go through.
        if (std::optional<std::string> raw = QueryValue(target, "keyword"))
            keyword = FromAnsi(DecodeFromAddress(*raw));
        int type = 0;
        if (std::optional<std::string> raw = QueryValue(target, "type"))
            type = ParseInt32(Utf8ToUtf16(DecodeFromAddress(*raw)));
        // A type outside 0 to kCategoryCount falls back to 0, every category.
        if (type < 0 || type > kCategoryCount)
            type = 0;
        // Type 3 with the keyword "abc" gives the key "3|abc".
        std::string key = std::to_string(type) + "|" + Utf16ToUtf8(keyword);
        // The lock is held while the page is made, so searches and page builds wait on one
        // another.
        std::lock_guard<std::mutex> lock(m_cacheMutex);
        if (auto found = m_searchCache.find(key); found != m_searchCache.end())
            return Ok(kHtml, found->second);
        std::shared_ptr<const std::string> body = Shared(m_pages.Search(keyword, type));
        // Past either limit the whole cache is dropped, not just old entries: once 256 pages are
        // kept, the next new search clears them all and starts over with its own page.
        if (m_searchCache.size() >= kMaxCachedSearches ||
            m_searchBytes + body->size() > kMaxCachedSearchBytes)
        {
            m_searchCache.clear();
            m_searchBytes = 0;
        }
        // A page larger than 8,388,608 bytes is sent but not kept.
        if (body->size() <= kMaxCachedSearchBytes)
        {
            m_searchBytes += body->size();
            m_searchCache.emplace(std::move(key), body);
        }
        return Ok(kHtml, std::move(body));
    }

    TSiteAnswer MirrorList() const
    {
        std::u16string stored = m_options.dataFolder + u"searver.js";
        // Without --mirrors, a regular file named searver.js in the data folder takes precedence
        // over the default list. When --mirrors is given, the option's list is always used.
        if (!m_options.mirrors && fs::Exists(stored) && !fs::IsFolder(stored))
            return {200, ContentTypeOf(".js"), nullptr, stored};
        return Ok(ContentTypeOf(".js"), m_defaultMirrors);
    }

    TSiteAnswer File(const std::u16string& relative) const
    {
        // Only the path is carried; the bytes are read by Handle, or by whoever calls Answer.
        return {200, ContentTypeOf(Utf16ToUtf8(relative)), nullptr, m_options.dataFolder + relative};
    }

    TSiteOptions m_options;
    GCatalogueData m_data;
    GCataloguePages m_pages;
    std::string m_mirrorSuffix;
    std::shared_ptr<const std::string> m_updateInfo;
    std::shared_ptr<const std::string> m_defaultMirrors;
    mutable std::mutex m_cacheMutex;
    // Maps each page name to its body, or to nullptr for names the pages rejected.
    mutable std::unordered_map<std::string, std::shared_ptr<const std::string>> m_pageCache;
    mutable std::unordered_map<std::string, std::shared_ptr<const std::string>> m_searchCache;
    mutable size_t m_searchBytes = 0;
};

GCatalogueSite::GCatalogueSite(TSiteOptions options, GCatalogueData data)
    : m_impl(std::make_unique<TImpl>(std::move(options), std::move(data)))
{
}

GCatalogueSite::~GCatalogueSite() = default;

TSiteResponse GCatalogueSite::Handle(const TSiteRequest& request) const
{
    TSiteAnswer answer = m_impl->Answer(request);
    // A folder path or a failed read becomes the 404 answer, replacing both the status and the
    // body.
    if (!answer.file.empty())
    {
        std::optional<std::string> bytes;
        if (!fs::IsFolder(answer.file))
            bytes = fs::ReadFile(answer.file);
        if (!bytes)
            answer = NotFound();
        else
            return {answer.status, answer.contentType, std::move(*bytes)};
    }
    return {answer.status, answer.contentType, answer.body ? *answer.body : std::string()};
}

// Unlike Handle, this leaves a file answer unread, so the caller can send the file itself.
TSiteAnswer GCatalogueSite::Answer(const TSiteRequest& request) const
{
    return m_impl->Answer(request);
}

TSiteAnswer GCatalogueSite::NotFoundAnswer()
{
    return NotFound();
}

EHostRole GCatalogueSite::RoleOf(std::string_view hostHeader) const
{
    return m_impl->RoleOf(hostHeader);
}

const GCatalogueData& GCatalogueSite::Data() const
{
    return m_impl->Data();
}

} // namespace qm::catalogue
