// The offline pages generated from game records whose names and picture
// values hold any bytes: each page parses as HTML with exactly the elements
// and attributes of the same page made from harmless names, so no record can
// add markup to a page that runs with file access.

#include "fuzz/FuzzSupport.h"
#include "games/GenerateHtml.h"
#include "platform/Clock.h"
#include "platform/Text.h"
#include "storage/GameRecords.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <fuzzer/FuzzedDataProvider.h>
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#ifndef QUILLMOOR_INSTALLED_HTML_DIR
#error "QUILLMOOR_INSTALLED_HTML_DIR names the installed pages"
#endif

namespace
{

using namespace qm;

constexpr int64_t kNow = 1765500000;
constexpr int64_t kDay = 86400;

struct TGame
{
    std::string name;
    std::string picture;
    std::string time; // empty: never played
};

std::string OneLine(std::string text)
{
    std::replace(text.begin(), text.end(), '\r', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

void WriteLibrary(const std::string& root, const std::vector<TGame>& games)
{
    fuzz::EmptyFolder(root + "data");
    for (size_t i = 0; i < games.size(); ++i)
    {
        const std::string id = std::to_string(i + 1);
        std::string record =
            "[main]\r\nname=" + games[i].name + "\r\nswf=" + id + ".swf\r\ngif=" + games[i].picture + "\r\n";
        if (!games[i].time.empty())
            record += "time=" + games[i].time + "\r\n";
        fuzz::WriteBytes(root + "data/" + id + "/config.ini", record);
        fuzz::WriteBytes(root + "data/" + id + "/" + id + ".swf", "FWS");
    }
}

/// Each element of the page in document order: its name and its attribute
/// names.
void Outline(xmlNode* node, std::vector<std::string>& out)
{
    for (; node != nullptr; node = node->next)
    {
        if (node->type == XML_ELEMENT_NODE)
        {
            std::string entry = reinterpret_cast<const char*>(node->name);
            std::vector<std::string> attributes;
            for (xmlAttr* attribute = node->properties; attribute != nullptr; attribute = attribute->next)
                attributes.emplace_back(reinterpret_cast<const char*>(attribute->name));
            std::sort(attributes.begin(), attributes.end());
            for (const auto& attribute : attributes)
                entry += " " + attribute;
            out.push_back(entry);
        }
        Outline(node->children, out);
    }
}

std::vector<std::string> OutlineOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A zero byte (a name read from a record may hold one) is a parse error
    // that an HTML parser reads as U+FFFD; this older parser would stop the
    // document there instead, so it is given the replacement's stand-in.
    std::replace(page.begin(), page.end(), '\0', '?');
    // Code page 936 never uses the bytes of < > " ' & = inside a character,
    // so reading the bytes as Latin-1 keeps the markup exactly.
    htmlDocPtr doc =
        htmlReadMemory(page.data(), static_cast<int>(page.size()), "local.html", "ISO-8859-1",
                       HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    QM_FUZZ_CHECK(doc != nullptr, "a generated page does not parse as HTML");
    std::vector<std::string> outline;
    Outline(xmlDocGetRootElement(doc), outline);

    xmlFreeDoc(doc);
    return outline;
}

struct TSetUp
{
    std::string root;
    TSetUp()
    {
        root = Utf16ToUtf8(fuzz::FuzzRootFolder());
        std::filesystem::create_directories(root + "html");
        for (const auto& entry : std::filesystem::directory_iterator(QUILLMOOR_INSTALLED_HTML_DIR))
        {
            if (entry.path().filename().string().rfind("local_", 0) == 0)
                std::filesystem::copy_file(entry.path(), root + "html/" + entry.path().filename().string(),
                                           std::filesystem::copy_options::overwrite_existing);
        }
        GClock::SetNowForTest(kNow);
        xmlInitParser();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TSetUp setUp;
    FuzzedDataProvider input(data, size);
    std::vector<TGame> games(input.ConsumeIntegralInRange<size_t>(0, 7));
    for (auto& game : games)
    {
        switch (input.ConsumeIntegralInRange<int>(0, 2))
        {
        case 0:
            break;
        case 1:
            game.time = std::to_string(kNow - kDay);
            break;
        default:
            game.time = std::to_string(kNow - 30 * kDay);
            break;
        }
        game.picture = OneLine(input.ConsumeRandomLengthString(64));
        game.name = OneLine(input.ConsumeRandomLengthString(300));
    }
    if (!games.empty())
        games.back().name = OneLine(games.back().name + input.ConsumeRemainingBytesAsString());

    const std::string& root = setUp.root;
    WriteLibrary(root, games);
    QM_FUZZ_CHECK(games::GGenerateHtml().Generate(), "the pages were not generated");
    const auto fuzzedNew = OutlineOf(root + "html/local_new.html");
    const auto fuzzedOld = OutlineOf(root + "html/local_old.html");

    // The games the library lists (a record without a name is left out),
    // with harmless names and pictures.
    std::vector<TGame> plain;
    for (const auto& entry : storage::ListLibrary())
    {
        TGame game = games.at(std::stoul(Utf16ToUtf8(entry.folderName)) - 1);
        game.name = "n";
        game.picture = "g";
        plain.push_back(game);
    }
    WriteLibrary(root, plain);
    QM_FUZZ_CHECK(games::GGenerateHtml().Generate(), "the plain pages were not generated");
    QM_FUZZ_CHECK(fuzzedNew == OutlineOf(root + "html/local_new.html"),
                  "a record changed the markup of the new page");
    QM_FUZZ_CHECK(fuzzedOld == OutlineOf(root + "html/local_old.html"),
                  "a record changed the markup of the old page");
    return 0;
}
