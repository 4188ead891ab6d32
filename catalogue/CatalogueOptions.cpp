/*
 * Turns the program's argument list into a TCatalogueOptions or a usage error, and supplies the
 * --help text. ParseOptions walks the arguments once: each one is split into a name and an
 * optional inline value, and the two flags are set at once. Every other known name takes a value,
 * which is checked by that option's own rule. The first bad argument ends parsing with
 * result.options left empty and result.error set. A repeated option overwrites the earlier value.
 */
#include "catalogue/CatalogueOptions.h"

#include <algorithm>
#include <charconv>

namespace qm::catalogue
{

namespace
{

// True when every character is an ASCII letter, an ASCII digit or one of extra. An empty text
// passes, so callers that need a value test for empty themselves.
bool OnlyChars(const std::string& text, std::string_view extra)
{
    return std::all_of(text.begin(), text.end(),
                       [&](char c)
                       {
                           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                  (c >= '0' && c <= '9') || extra.find(c) != std::string_view::npos;
                       });
}

// Accepts only visible ASCII, 0x21 to 0x7E. A space, a control character or any byte from 0x7F up
// fails, whether char is signed or not.
bool PrintableWithoutSpaces(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 0x7F; });
}

// Accepts '/'-separated parts made of letters, digits, '.', '_' and '-', where no part is empty or
// starts with a dot. "setup/pkg.sh" passes, while "/pkg.sh", "a//b", "a/", "../x" and ".hidden"
// fail.
bool SafeRelativePath(const std::string& path)
{
    if (path.empty() || !OnlyChars(path, "._-/"))
        return false;
    size_t start = 0;
    // After the last '/' the loop runs once more, so a trailing '/' shows up as an empty last part
    // and is rejected.
    while (start <= path.size())
    {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        if (slash == start || path[start] == '.')
            return false;
        start = slash + 1;
    }
    return true;
}

} // namespace

// Example: {"--port=0", "--data", "games"} gives port 0 and data "games/", while {"--port"} fails
// with "--port needs a value".
TOptionsResult ParseOptions(const std::vector<std::string>& args, const std::string& defaultData)
{
    TOptionsResult result;
    TCatalogueOptions options;
    options.data = defaultData;
    for (size_t i = 0; i < args.size(); ++i)
    {
        std::string name = args[i];
        std::optional<std::string> value;
        // Only arguments starting with "--" are split, and only at their first '='. "--data=a=b"
        // yields the value "a=b", while "-h=1" stays one unknown name.
        if (size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos)
        {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        // The flags take no value: an inline value such as "--help=no" is dropped and the flag is
        // still set.
        if (name == "--help" || name == "-h")
        {
            options.help = true;
            continue;
        }
        if (name == "--print-nginx-config")
        {
            options.printNginxConfig = true;
            continue;
        }
        static const char* const kWithValue[] = {
            "--port",         "--bind",        "--data",           "--version",
            "--log",          "--host",        "--load-address",   "--mirrors",
            "--nginx-listen", "--nginx-cache", "--request-timeout"};
        // Any name not in this table stops parsing here, so a stray positional argument is
        // reported as an unknown option.
        if (std::find(std::begin(kWithValue), std::end(kWithValue), name) == std::end(kWithValue))
        {
            result.error = "unknown option " + name;
            return result;
        }
        if (!value)
        {
            if (i + 1 >= args.size())
            {
                result.error = name + " needs a value";
                return result;
            }
            // The next argument is taken as the value as it stands, even when it begins with "--".
            value = args[++i];
        }
        const std::string& v = *value;
        if (name == "--port")
        {
            int port = -1;
            // std::from_chars takes no leading '+' or space, and the end check rejects trailing
            // text such as "80x". "-1" parses and then fails the range test.
            auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), port);
            if (error != std::errc() || end != v.data() + v.size() || port < 0 || port > 65535)
            {
                result.error = "--port needs a number from 0 to 65535";
                return result;
            }
            options.port = port;
        }
        else if (name == "--request-timeout")
        {
            int seconds = 0;
            auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), seconds);
            // Same whole-text check as --port, limited to 1 through 3600 seconds.
            if (error != std::errc() || end != v.data() + v.size() || seconds < 1 || seconds > 3600)
            {
                result.error = "--request-timeout needs a number of seconds from 1 to 3600";
                return result;
            }
            options.requestTimeout = seconds;
        }
        else if (name == "--bind")
        {
            if (v.empty())
            {
                result.error = "--bind needs an address";
                return result;
            }
            options.bind = v;
        }
        else if (name == "--data")
        {
            if (v.empty())
            {
                result.error = "--data needs a folder";
                return result;
            }
            options.data = v;
        }
        else if (name == "--version")
        {
            if (v.empty() || !PrintableWithoutSpaces(v))
            {
                result.error = "--version needs a text without spaces, such as 1.0.1.1370";
                return result;
            }
            options.version = v;
        }
        else if (name == "--log")
        {
            // --log, --nginx-listen and --nginx-cache are stored as given, empty text included; an
            // empty --log means no request log.
            options.log = v;
        }
        else if (name == "--host")
        {
            if (v.empty() || !OnlyChars(v, ".-"))
            {
                result.error = "--host needs a host name (letters, digits, '.', '-')";
                return result;
            }
            options.host = v;
        }
        else if (name == "--load-address")
        {
            if (!SafeRelativePath(v))
            {
                result.error = "--load-address needs a relative file name below rivgame/";
                return result;
            }
            options.loadAddress = v;
        }
        else if (name == "--mirrors")
        {
            // An empty list passes this check and is stored as an empty text, which differs from
            // leaving --mirrors out (std::nullopt).
            if (!OnlyChars(v, ",|._-"))
            {
                result.error = "--mirrors needs a list such as b,a,g|h";
                return result;
            }
            options.mirrors = v;
        }
        else if (name == "--nginx-listen")
        {
            options.nginxListen = v;
        }
        else if (name == "--nginx-cache")
        {
            options.nginxCache = v;
        }
    }
    // The trailing '/' lets later code append a file name directly to the folder. An empty folder
    // stays empty.
    if (!options.data.empty() && options.data.back() != '/')
        options.data += '/';
    result.options = options;
    return result;
}

// The default data folder is spliced into the --data line; the rest is fixed text.
std::string UsageText(const std::string& defaultData)
{
    return "Usage: quillmoor-catalogue [options]\n"
           "Serves a folder of Flash games as a Quillmoor catalogue over HTTP.\n"
           "\n"
           "  --port N             port to listen on (default 8408; 0 picks a free port)\n"
           "  --bind ADDR          address to listen on (default 127.0.0.1)\n"
           "  --data DIR           the catalogue folder (default " +
           defaultData +
           ")\n"
           "  --version A.B.C.D    client version published in rivgame/config.ini (default 1.0.1.1369)\n"
           "  --load-address NAME  setup package named in rivgame/config.ini (default QuillmoorSetup.sh)\n"
           "  --mirrors LIST       mirror list published in searver.js (default: DIR/searver.js, else "
           "b,a,g|h)\n"
           "  --host NAME          catalogue host name (default www.quillmoor.localhost); mirrors are\n"
           "                       \"dl\" + code + the name without its first label\n"
           "  --log FILE           append one line per request: method, Host, path, body length\n"
           "  --request-timeout S  seconds a request may take to arrive whole, from its first byte;\n"
           "                       slower connections are closed (default 10)\n"
           "  --print-nginx-config print the configuration of an nginx in front of this server\n"
           "                       (pages cached, files served by nginx) and stop; with it:\n"
           "  --nginx-listen ADDR  where nginx listens, [ADDRESS:]PORT (default 80)\n"
           "  --nginx-cache DIR    nginx's page cache folder (default /var/cache/nginx/quillmoor)\n"
           "  --help               this text\n"
           "\n"
           "The folder holds games.txt (UTF-8, one game a line: id|category|plays|date|name,\n"
           "categories 1 to 13), text/N.txt, falshimg/N.gif, game/N.swf, optionally searver.js,\n"
           "and rivgame/ with the setup package and install_flash_player_ax.exe.\n"
           "The first line printed is \"listening on ADDR:PORT\".\n";
}

} // namespace qm::catalogue
