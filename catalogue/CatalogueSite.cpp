#include "catalogue/CatalogueSite.h"

#include "catalogue/CataloguePages.h"
#include "catalogue/LinkText.h"
#include "platform/FileSystem.h"
#include "platform/Number.h"
#include "platform/Text.h"

#include <algorithm>
#include <cctype>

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

std::string Lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool AllOf(std::string_view text, std::string_view allowed)
{
    return std::all_of(text.begin(), text.end(),
                       [&](char c)
                       {
                           auto u = static_cast<unsigned char>(c);
                           return std::isalnum(u) || allowed.find(c) != std::string_view::npos;
                       });
}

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
        return Lower(header.substr(0, close == std::string_view::npos ? header.size() : close + 1));
    }
    size_t colon = header.find(':');
    return Lower(header.substr(0, colon));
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
    if (text.size() < prefix.size() + suffix.size() || text.substr(0, prefix.size()) != prefix ||
        text.substr(text.size() - suffix.size()) != suffix)
        return std::nullopt;
    return text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
}

/// A relative path below the maintenance folder made of plain names
/// (letters, digits, '.', '_', '-'), none starting with a dot.
bool IsSafeRelativePath(std::string_view path)
{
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

TSiteResponse NotFound()
{
    return {404, kHtml,
            "<!DOCTYPE html>\r\n<html><head><title>404</title></head><body>404 Not Found</body></html>\r\n"};
}

TSiteResponse Ok(std::string contentType, std::string body)
{
    return {200, std::move(contentType), std::move(body)};
}

std::string ContentTypeOf(std::string_view path)
{
    size_t dot = path.rfind('.');
    std::string ext = dot == std::string_view::npos ? std::string() : Lower(path.substr(dot + 1));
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
    TImpl(TSiteOptions options, GCatalogueData data)
        : m_options(std::move(options)), m_data(std::move(data)), m_pages(m_data)
    {
        m_options.catalogueHost = Lower(m_options.catalogueHost);
        size_t dot = m_options.catalogueHost.find('.');
        m_mirrorSuffix = "." + (dot == std::string::npos ? m_options.catalogueHost
                                                         : m_options.catalogueHost.substr(dot + 1));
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

    TSiteResponse Handle(const TSiteRequest& request) const
    {
        EHostRole role = RoleOf(request.host);
        if (role == EHostRole::Unknown)
            return NotFound();
        bool isGet = request.method == "GET" || request.method == "HEAD";
        bool isPost = request.method == "POST";
        if (!isGet && !isPost)
            return {405, kHtml, "<!DOCTYPE html>\r\n<html><body>405 Method Not Allowed</body></html>\r\n"};
        std::string_view target = request.target;
        std::string_view path = target.substr(0, target.find('?'));

        if (role != EHostRole::Catalogue)
        {
            if (auto id = Between(path, "/game/", ".swf"); id && IsDigits(*id, 10))
                return isGet ? File(u"game/" + Utf8ToUtf16(*id) + u".swf") : MethodNotAllowed();
            if (role == EHostRole::Mirror)
                return NotFound();
        }

        if (auto page = Between(path, "/flash/clientweb/", ""))
        {
            if (std::optional<TSiteResponse> answer = PageOrFile(*page, target, isGet))
                return *answer;
            return NotFound();
        }
        if (auto id = Between(path, "/flash/falshimg/", ".gif"); id && IsDigits(*id, 10))
            return isGet ? File(u"falshimg/" + Utf8ToUtf16(*id) + u".gif") : MethodNotAllowed();
        if (auto name = Between(path, "/flash/rivgame/", ""))
        {
            if (!isGet)
                return IsSafeRelativePath(*name) ? MethodNotAllowed() : NotFound();
            if (*name == "config.ini")
                return Ok("text/plain; charset=gbk", "[LoadInfo]\r\nVersionNo=" + m_options.version +
                                                         "\r\nLoadAddress=" + m_options.loadAddress + "\r\n");
            if (IsSafeRelativePath(*name))
                return File(u"rivgame/" + Utf8ToUtf16(*name));
        }
        return NotFound();
    }

    const GCatalogueData& Data() const { return m_data; }

private:
    static TSiteResponse MethodNotAllowed()
    {
        return {405, kHtml, "<!DOCTYPE html>\r\n<html><body>405 Method Not Allowed</body></html>\r\n"};
    }

    std::optional<TSiteResponse> PageOrFile(std::string_view page, std::string_view target, bool isGet) const
    {
        // Pages answer GET and POST (the client's own navigations post a marker).
        if (page == "left.html")
            return Ok(kHtml, m_pages.Left());
        if (page == "charts.html")
            return Ok(kHtml, m_pages.Charts());
        if (page == "subject.html")
            return Ok(kHtml, m_pages.Subject());
        if (page == "tuijian.html")
            return Ok(kHtml, m_pages.Tuijian());
        if (page == "search.php")
            return Ok(kHtml, Search(target));
        if (auto n = Between(page, "bang/", "_bang.html"); n && IsDigits(*n, 3))
            return AsPage(m_pages.Bang(ParseInt32(Utf8ToUtf16(*n))));
        if (auto n = Between(page, "list/", ".html"); n && IsDigits(*n, 3))
            return AsPage(m_pages.List(ParseInt32(Utf8ToUtf16(*n))));

        // Files are fetched with GET only.
        if (page == "searver.js")
            return isGet ? MirrorList() : MethodNotAllowed();
        if (auto id = Between(page, "text/", ".txt"); id && IsDigits(*id, 10))
            return isGet ? File(u"text/" + Utf8ToUtf16(*id) + u".txt") : MethodNotAllowed();
        return std::nullopt;
    }

    static std::optional<TSiteResponse> AsPage(std::optional<std::string> html)
    {
        if (!html)
            return std::nullopt;
        return Ok(kHtml, std::move(*html));
    }

    std::string Search(std::string_view target) const
    {
        std::u16string keyword;
        if (std::optional<std::string> raw = QueryValue(target, "keyword"))
            keyword = FromAnsi(DecodeFromAddress(*raw));
        int type = 0;
        if (std::optional<std::string> raw = QueryValue(target, "type"))
            type = ParseInt32(Utf8ToUtf16(DecodeFromAddress(*raw)));
        if (type < 0 || type > kCategoryCount)
            type = 0;
        return m_pages.Search(keyword, type);
    }

    TSiteResponse MirrorList() const
    {
        if (m_options.mirrors)
            return Ok(ContentTypeOf(".js"), MirrorScript(*m_options.mirrors));
        if (std::optional<std::string> stored = fs::ReadFile(m_options.dataFolder + u"searver.js"))
            return Ok(ContentTypeOf(".js"), std::move(*stored));
        return Ok(ContentTypeOf(".js"), MirrorScript("b,a,g|h"));
    }

    TSiteResponse File(const std::u16string& relative) const
    {
        std::u16string path = m_options.dataFolder + relative;
        if (fs::IsFolder(path))
            return NotFound();
        std::optional<std::string> bytes = fs::ReadFile(path);
        if (!bytes)
            return NotFound();
        return Ok(ContentTypeOf(Utf16ToUtf8(relative)), std::move(*bytes));
    }

    TSiteOptions m_options;
    GCatalogueData m_data;
    GCataloguePages m_pages;
    std::string m_mirrorSuffix;
};

GCatalogueSite::GCatalogueSite(TSiteOptions options, GCatalogueData data)
    : m_impl(std::make_unique<TImpl>(std::move(options), std::move(data)))
{
}

GCatalogueSite::~GCatalogueSite() = default;

TSiteResponse GCatalogueSite::Handle(const TSiteRequest& request) const
{
    return m_impl->Handle(request);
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
