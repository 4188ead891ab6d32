#include "games/GenerateHtml.h"

#include "net/Address.h"
#include "net/AddressEncoding.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/Number.h"
#include "platform/Text.h"
#include "storage/GameRecords.h"
#include "storage/StorageLayout.h"

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>
#include <optional>
#include <string>
#include <vector>

namespace qm::games
{
namespace
{

constexpr char kNumberMacro[] = "_MACRO_VELTRIQUE_NUMBER_";
constexpr char kSwfMacro[] = "_MACRO_VELTRIQUE_SWF_";
constexpr char kNameMacro[] = "_MACRO_VELTRIQUE_NAME_";
constexpr char kGifMacro[] = "_MACRO_VELTRIQUE_FALSH_GIF_";
constexpr char kShortNameMacro[] = "_MACRO_VELTRIQUE_SHORTNAME_";

constexpr uint64_t kMaxTemplateSize = 0x80000;
constexpr size_t kLineTemplateBytes = 4096;
constexpr size_t kEntriesPerRow = 5;
constexpr size_t kShortNameLength = 8;

/// One game of a page.
struct GFlashInfo
{
    std::u16string name;
    std::u16string link;
    std::u16string picturePath; ///< as a "file://" address, escaped
};

using TFlashList = std::vector<boost::shared_ptr<GFlashInfo>>;

/// A value as the pages carry it: escaped, then in code page 936.
std::string PageValue(std::u16string_view text)
{
    return ToAnsi(EscapeHtml(text));
}

} // namespace

class GGenerateHtml::TImpl
{
public:
    std::vector<std::u16string> folderNames;
    TFlashList oldList;
    TFlashList newList;
    std::string output; // the page being written

    bool Generate()
    {
        Collect();
        const std::u16string html = storage::HtmlFolder();
        const bool ok = WritePage(html + u"local_new.html", u"local_head_new.html", newList) &&
                        WritePage(html + u"local_old.html", u"local_head_old.html", oldList);
        folderNames.clear();
        oldList.clear();
        newList.clear();
        return ok;
    }

private:
    void Collect()
    {
        const int64_t now = GClock::NowSeconds();
        for (const auto& entry : storage::ListLibrary())
        {
            folderNames.push_back(entry.folderName);
            auto info = boost::make_shared<GFlashInfo>();
            info->name = entry.name;
            info->link = net::InternalGameLink(entry.name, entry.folderName);
            // The page refers to the picture by its escaped file address: a
            // root folder with '#', '?', '%' or a space stays one path.
            info->picturePath = net::FileAddress(entry.picturePath);
            (storage::IsRecentlyPlayed(entry.time, now) ? newList : oldList).push_back(info);
        }
    }

    /// A whole template of the html folder; std::nullopt when it is missing
    /// or larger than the limit.
    static std::optional<std::string> ReadTemplate(std::u16string_view name)
    {
        const std::u16string path = storage::HtmlFolder() + std::u16string(name);
        auto size = fs::FileSize(path);
        if (!size || *size > kMaxTemplateSize)
            return std::nullopt;
        return fs::ReadFile(path);
    }

    /// Writes whatever was produced, also after a failure, as a page written
    /// piece by piece would have been left.
    bool WritePage(const std::u16string& path, std::u16string_view headName, const TFlashList& list)
    {
        output.clear();
        const bool produced = Head(headName, list) && Rows(list) && Foot();
        const bool written = fs::ReplaceFile(path, output);
        output.clear();
        return produced && written;
    }

    bool Head(std::u16string_view headName, const TFlashList& list)
    {
        auto head = ReadTemplate(headName);
        if (!head)
            return false;
        size_t macro = head->find(kNumberMacro);
        if (macro == std::string::npos)
            return false;
        output.append(*head, 0, macro);
        output += Utf16ToUtf8(ToDecimal(static_cast<int64_t>(list.size())));
        output.append(*head, macro + sizeof kNumberMacro - 1);
        return true;
    }

    bool Rows(const TFlashList& list)
    {
        auto begin = ReadTemplate(u"local_line_begin.html");
        auto end = ReadTemplate(u"local_line_end.html");
        if (!begin || !end)
            return false;
        // The entry template is read once for the whole page (at its first
        // entry), not again for every game.
        std::optional<std::string> item;
        begin->resize(std::min(begin->size(), kLineTemplateBytes));
        end->resize(std::min(end->size(), kLineTemplateBytes));
        for (size_t i = 0; i < list.size(); ++i)
        {
            if (i % kEntriesPerRow == 0)
                output += *begin;
            if (!item && !(item = ReadTemplate(u"local_item.html")))
                return false;
            Entry(*item, *list[i]);
            if (i % kEntriesPerRow == kEntriesPerRow - 1 || i + 1 == list.size())
                output += *end;
        }
        return true;
    }

    void Entry(const std::string& item, const GFlashInfo& info)
    {
        std::u16string displayName = info.name;
        for (auto& c : displayName)
        {
            if (c == u'\u3002')
                c = u'.';
        }
        const std::u16string shortName = ShortName(displayName);

        const std::pair<const char*, std::string> steps[] = {
            {kSwfMacro, PageValue(info.link)},        {kNameMacro, PageValue(displayName)},
            {kGifMacro, PageValue(info.picturePath)}, {kNameMacro, PageValue(displayName)},
            {kSwfMacro, PageValue(info.link)},        {kNameMacro, PageValue(displayName)},
            {kShortNameMacro, PageValue(shortName)},
        };
        size_t position = 0;
        for (const auto& [macro, value] : steps)
        {
            size_t found = item.find(macro, position);
            if (found == std::string::npos)
                return; // the entry ends at the last macro found
            output.append(item, position, found - position);
            output += value;
            position = found + std::char_traits<char>::length(macro);
        }
        output.append(item, position);
    }

    bool Foot()
    {
        auto foot = ReadTemplate(u"local_foot.html");
        if (!foot)
            return false;
        output += *foot;
        return true;
    }
};

std::u16string ShortName(std::u16string_view displayName)
{
    // Count characters, not UTF-16 units: a character outside the basic
    // plane (two units) is never cut in half.
    size_t units = 0;
    for (size_t characters = 0; units < displayName.size(); ++characters)
    {
        if (characters == kShortNameLength)
            return std::u16string(displayName.substr(0, units));
        const bool pair = units + 1 < displayName.size() && displayName[units] >= 0xD800 &&
                          displayName[units] <= 0xDBFF && displayName[units + 1] >= 0xDC00 &&
                          displayName[units + 1] <= 0xDFFF;
        units += pair ? 2 : 1;
    }
    return std::u16string(displayName);
}

GGenerateHtml::GGenerateHtml() : m_impl(std::make_unique<TImpl>()) {}

GGenerateHtml::~GGenerateHtml() = default;

bool GGenerateHtml::Generate()
{
    return m_impl->Generate();
}

} // namespace qm::games
