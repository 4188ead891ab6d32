/*
 * Builds the text of an nginx configuration that sits in front of the catalogue server, from the
 * catalogue options. MakeNginxConfig first checks the data folder, the cache folder, the listen
 * value and the port, and returns only an error on the first failure. It then writes a cache zone
 * and an upstream pointing at the catalogue server, followed by four server blocks on one listen
 * value: a catch-all that answers 404, the catalogue host, the download mirror hosts with movies
 * only, and address or localhost hosts that serve both. The helpers each return a piece of that
 * text.
 */
#include "catalogue/NginxConfig.h"

#include "platform/Text.h"

#include <algorithm>

namespace qm::catalogue
{
namespace
{

/// A path nginx takes literally inside double quotes: no variables, quotes,
/// escapes or control characters.
bool IsPlainPath(const std::string& path)
{
    // The path must start with '/', so an empty or relative path fails; the excluded characters
    // are control bytes, '"', '\', '$', a single quote, ';' and braces.
    return !path.empty() && path.front() == '/' &&
           std::none_of(path.begin(), path.end(),
                        [](char c)
                        {
                            auto u = static_cast<unsigned char>(c);
                            return u < 0x20 || u == 0x7F || c == '"' || c == '\\' || c == '$' || c == '\'' ||
                                   c == ';' || c == '{' || c == '}';
                        });
}

/// "[addr:]port" with a port from 1 to 65535.
bool IsListenValue(const std::string& value)
{
    // Splitting at the last colon keeps an IPv6 address whole: "[::1]:8080" gives port "8080" and
    // address "[::1]", while "[::1]" alone gives port "1]" and is refused. A bare "8080" has an
    // empty address, which passes.
    size_t colon = value.rfind(':');
    std::string port = colon == std::string::npos ? value : value.substr(colon + 1);
    std::string address = colon == std::string::npos ? std::string() : value.substr(0, colon);
    // At most five digits reach stoi, so it cannot overflow; "99999" parses and then fails the
    // range check.
    if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), IsAsciiDigit))
        return false;
    int number = std::stoi(port);
    if (number < 1 || number > 65535)
        return false;
    return std::all_of(address.begin(), address.end(),
                       [](char c)
                       {
                           return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '[' ||
                                  c == ']' || c == ':' || c == '-';
                       });
}

// Only '.' and '-' are escaped, for use in a server_name regex: "example.org" becomes
// "example\.org".
std::string RegexEscaped(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        if (c == '.' || c == '-')
            out += '\\';
        out += c;
    }
    return out;
}

/// The address nginx reaches the catalogue server at.
std::string UpstreamAddress(const TCatalogueOptions& options)
{
    // A wildcard bind cannot be dialled, so it becomes loopback: bind "::" with port 8080 gives
    // "[::1]:8080". A bare IPv6 address such as "fe80::1" gets brackets so the port's colon stays
    // separate.
    std::string address = options.bind;
    if (address == "0.0.0.0" || address.empty())
        address = "127.0.0.1";
    else if (address == "::" || address == "[::]")
        address = "[::1]";
    else if (address.find(':') != std::string::npos && address.front() != '[')
        address = "[" + address + "]";
    return address + ":" + std::to_string(options.port);
}

// HTTP/1.1 and an empty Connection header let nginx reuse upstream connections under the
// upstream's keepalive.
const char kProxy[] = "        proxy_pass http://quillmoor_catalogue;\n"
                      "        proxy_http_version 1.1;\n"
                      "        proxy_set_header Connection \"\";\n"
                      "        proxy_set_header Host $host;\n";

/// A cached answer of the catalogue server. The pages depend only on the
/// host and the address (the client's own loads are POSTs with a marker
/// body, other browsers GET them), so both methods share one copy. A second
/// of validity plus the server's own second to notice an edited games.txt
/// bounds how long an old page is shown; an expired copy is revalidated with
/// the server's validators when it sends any, and while one request refreshes
/// it the others get the old copy instead of queueing.
std::string Cached(const char* methods)
{
    // The cache key leaves out the method, so the methods listed here share one entry. Ignoring
    // Cache-Control, Expires and Set-Cookie keeps those headers from changing what is cached or
    // for how long. The added header reports the cache status on every answer, errors included.
    return std::string(kProxy) + "        proxy_cache quillmoor_pages;\n" + "        proxy_cache_methods " +
           methods + ";\n" +
           "        proxy_cache_key $host$request_uri;\n"
           "        proxy_cache_valid 200 404 1s;\n"
           "        proxy_cache_revalidate on;\n"
           "        proxy_cache_use_stale updating error timeout http_502 http_503 http_504;\n"
           "        proxy_cache_lock on;\n"
           "        proxy_cache_lock_timeout 5s;\n"
           "        proxy_ignore_headers Cache-Control Expires Set-Cookie;\n"
           "        add_header X-Quillmoor-Cache $upstream_cache_status always;\n";
}

/// A file of the data folder with the content type the catalogue server
/// gives it (an empty types block keeps nginx's own table out).
std::string StaticFile(const std::string& file, const std::string& contentType)
{
    // The alias may hold the "$1" captured by the location's regex; the data folder itself was
    // checked to contain no '$'.
    return "        alias \"" + file + "\";\n" + "        types { }\n" + "        default_type \"" +
           contentType + "\";\n";
}

std::string CatalogueLocations(const TCatalogueOptions& options)
{
    // data ends with '/' (checked before this is called), so dropping one character gives the
    // root: "/srv/data/" becomes "/srv/data", and try_files looks for "/srv/data/searver.js". When
    // that file is missing, the request goes to the named location, which proxies and caches.
    const std::string& data = options.data;
    std::string mirrorList;
    if (options.mirrors)
    {
        // The list given on the command line replaces the file: the server makes it.
        mirrorList = "    location = /flash/clientweb/searver.js {\n" + Cached("GET HEAD") + "    }\n";
    }
    else
    {
        // The folder's own searver.js; without one the server publishes its default.
        mirrorList = "    location = /flash/clientweb/searver.js {\n"
                     "        root \"" +
                     data.substr(0, data.size() - 1) +
                     "\";\n"
                     "        types { }\n"
                     "        default_type \"application/javascript; charset=gbk\";\n"
                     "        try_files /searver.js @quillmoor_file;\n"
                     "    }\n";
    }
    // nginx prefers an exact "=" match, then the first matching regex, then the longest prefix. So
    // search.php and the text and picture regexes win over the /flash/clientweb/ prefix. The
    // digit-only captures (1 to 10 digits) mean $1 can only name a numbered file.
    return "    # Pages: made by the catalogue server, cached by host and address.\n"
           "    location /flash/clientweb/ {\n" +
           Cached("GET HEAD POST") +
           "    }\n"
           "    # The search answers every keyword: passed through, never cached.\n"
           "    location = /flash/clientweb/search.php {\n" +
           kProxy +
           "    }\n"
           "    location @quillmoor_file {\n" +
           Cached("GET HEAD") +
           "    }\n"
           "    # Descriptions, pictures, the mirror list and the maintenance files:\n"
           "    # straight from the data folder.\n"
           "    location ~ \"^/flash/clientweb/text/([0-9]{1,10})\\.txt$\" {\n" +
           StaticFile(data + "text/$1.txt", "text/plain; charset=gbk") +
           "    }\n"
           "    location ~ \"^/flash/falshimg/([0-9]{1,10})\\.gif$\" {\n" +
           StaticFile(data + "falshimg/$1.gif", "image/gif") + "    }\n" + mirrorList +
           "    # The update descriptor carries the server's --version and --load-address.\n"
           "    location = /flash/rivgame/config.ini {\n" +
           Cached("GET HEAD") +
           "    }\n"
           "    # Plain names only: no part starts with a dot.\n"
           "    location ~ ^/flash/rivgame/((?:[A-Za-z0-9_-][A-Za-z0-9._-]*/)*[A-Za-z0-9_-][A-Za-z0-9._-]*)$ "
           "{\n"
           "        alias \"" +
           data +
           "rivgame/$1\";\n"
           "        if (-d $request_filename) {\n"
           "            return 404;\n"
           "        }\n"
           "        types {\n"
           "            \"text/html; charset=gbk\" html htm;\n"
           "            \"text/plain; charset=gbk\" txt ini;\n"
           "            \"application/javascript; charset=gbk\" js;\n"
           "            image/gif gif;\n"
           "            application/x-shockwave-flash swf;\n"
           "        }\n"
           "        default_type application/octet-stream;\n"
           "    }\n";
}

// "/game/123.swf" is served from data + "game/123.swf".
std::string MovieLocation(const TCatalogueOptions& options)
{
    return "    # Movies: straight from the data folder.\n"
           "    location ~ \"^/game/([0-9]{1,10})\\.swf$\" {\n" +
           StaticFile(options.data + "game/$1.swf", "application/x-shockwave-flash") + "    }\n";
}

/// What every server block shares: files go out by sendfile with their exact
/// length (never compressed or chunked: the client insists on both).
std::string ServerHead(const std::string& listen, const std::string& names)
{
    // With sendfile, tcp_nopush sends the headers and the start of a file in full packets. etag
    // lets static files carry an ETag that clients can send back to revalidate.
    return "server {\n"
           "    listen " +
           listen + ";\n    server_name " + names +
           ";\n"
           "    sendfile on;\n"
           "    tcp_nopush on;\n"
           "    gzip off;\n"
           "    chunked_transfer_encoding off;\n"
           "    etag on;\n";
}

} // namespace

TNginxConfig MakeNginxConfig(const TCatalogueOptions& options)
{
    TNginxConfig config;
    // The upstream needs a fixed port; 0 cannot be written into it.
    if (options.port == 0)
    {
        config.error = "--print-nginx-config needs the catalogue server's own --port (not 0)";
        return config;
    }
    // Every location joins data and a relative path directly, and the root line drops exactly one
    // trailing character, so the trailing '/' is required.
    if (!IsPlainPath(options.data) || options.data.back() != '/')
    {
        config.error = "the data folder must be an absolute path without quotes, '$', ';', braces or "
                       "backslashes";
        return config;
    }
    if (!IsPlainPath(options.nginxCache))
    {
        // On any error the result keeps an empty text and only error is set.
        config.error =
            "--nginx-cache needs an absolute folder without quotes, '$', ';', braces or backslashes";
        return config;
    }
    if (!IsListenValue(options.nginxListen))
    {
        config.error = "--nginx-listen needs [ADDRESS:]PORT";
        return config;
    }

    const std::string& host = options.host;
    // The mirror domain is the host minus its first label: "cat.example.org" gives "example.org",
    // matched as "dl<code>.example.org". A host without a dot, such as "localhost", is used whole.
    size_t dot = host.find('.');
    std::string domain = dot == std::string::npos ? host : host.substr(dot + 1);
    const std::string& listen = options.nginxListen;

    std::string& out = config.text;
    out = "# nginx in front of quillmoor-catalogue (catalogue host " + host + ", data " + options.data +
          ").\n"
          "# Made by: quillmoor-catalogue --print-nginx-config. Include it in nginx's http block,\n"
          "# for example as /etc/nginx/conf.d/quillmoor.conf, and run the catalogue server with the\n"
          "# same --host, --port, --bind, --data and --mirrors.\n"
          "\n"
          "proxy_cache_path \"" +
          options.nginxCache +
          "\" levels=1:2 keys_zone=quillmoor_pages:10m max_size=256m inactive=10m use_temp_path=off;\n"
          "\n"
          "upstream quillmoor_catalogue {\n"
          "    server " +
          UpstreamAddress(options) +
          ";\n"
          "    keepalive 32;\n"
          "}\n"
          "\n"
          "# Any other host name: nothing is served (the first server of the port is its\n"
          "# default unless another one claims default_server).\n" +
          ServerHead(listen, "_") +
          "    return 404;\n"
          "}\n"
          "\n"
          "# The catalogue host.\n" +
          ServerHead(listen, host) + CatalogueLocations(options) +
          "    location / {\n"
          "        return 404;\n"
          "    }\n"
          "}\n"
          "\n"
          "# The download mirrors \"dl\" + code + \".\" + " +
          domain + ": movies only.\n" +
          ServerHead(listen, "~^dl[a-z0-9._-]+\\." + RegexEscaped(domain) + "$") + MovieLocation(options) +
          "    location / {\n"
          "        return 404;\n"
          "    }\n"
          "}\n"
          "\n"
          "# An address or \"localhost\" has no mirror names: the client fetches its movies\n"
          "# from the catalogue host itself, so such a host serves everything.\n" +
          ServerHead(listen, "localhost \"\" \"~^[0-9]{1,3}(\\.[0-9]{1,3}){3}$\" ~^\\[") +
          CatalogueLocations(options) + MovieLocation(options) +
          "    location / {\n"
          "        return 404;\n"
          "    }\n"
          "}\n";
    return config;
}

} // namespace qm::catalogue
