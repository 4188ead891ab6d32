#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qm::catalogue
{

/// The command line of quillmoor-catalogue.
struct TCatalogueOptions
{
    int port = 8408;                              ///< 0: any free port (printed at start)
    std::string bind = "127.0.0.1";               ///< address to listen on
    std::string data;                             ///< catalogue folder
    std::string version = "1.0.1.1369";           ///< published "VersionNo"
    std::string log;                              ///< request log file; empty: none
    std::string host = "www.quillmoor.localhost"; ///< catalogue host name (mirrors: "dl" + code + its domain)
    std::string loadAddress = "QuillmoorSetup.sh"; ///< published "LoadAddress"
    std::optional<std::string> mirrors;            ///< mirror list published in searver.js
    int requestTimeout = 10; ///< seconds a request may take to arrive whole, from its first byte
    bool help = false;
    bool printNginxConfig = false;                         ///< print the nginx front's configuration and stop
    std::string nginxListen = "80";                        ///< where that nginx listens: [ADDRESS:]PORT
    std::string nginxCache = "/var/cache/nginx/quillmoor"; ///< its page cache folder
};

struct TOptionsResult
{
    std::optional<TCatalogueOptions> options; ///< std::nullopt on a usage error
    std::string error;                        ///< what was wrong
};

/// Reads the arguments (without the program name). Both "--name value" and
/// "--name=value" are accepted. The data folder defaults to defaultData.
TOptionsResult ParseOptions(const std::vector<std::string>& args, const std::string& defaultData);

/// The text of --help.
std::string UsageText(const std::string& defaultData);

} // namespace qm::catalogue
