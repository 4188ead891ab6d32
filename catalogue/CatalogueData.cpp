/*
 * Parses a catalogue text of lines "id|category|plays|date|name" into a list of games and answers
 * queries on that list. Parse splits lines, skips blank and '#' lines, checks each field, and
 * records one message per rejected line in the problem list instead of failing. The query methods
 * return copies in file order, filtered or stably sorted. A category of 0 means every category.
 */
#include "catalogue/CatalogueData.h"

#include "platform/Text.h"

#include <algorithm>
#include <charconv>
#include <set>

namespace qm::catalogue
{

namespace
{

// Category n has its name at index n - 1.
const char16_t* const kCategoryNames[kCategoryCount] = {
    u"动作类", u"休闲类", u"射击类", u"体育类", u"敏捷类", u"益智类", u"搞笑类",
    u"冒险类", u"棋牌类", u"策略类", u"经营类", u"儿童类", u"双人类",
};

// The whole field must be the number: an empty field, leading spaces or a plus sign, trailing text
// ("12x") or overflow all return false.
template <typename T> bool ParseNumber(std::string_view text, T& value)
{
    if (text.empty())
        return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// Example: with rest "5|2|x" it returns "5" and leaves "2|x"; with no bar left it returns all of
// rest and empties it.
std::string_view NextField(std::string_view& rest)
{
    size_t bar = rest.find('|');
    std::string_view field = rest.substr(0, bar);
    rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
    return field;
}

} // namespace

std::u16string CategoryName(int category)
{
    // Any number outside 1 to 13, 0 included, gets the catch-all name.
    if (category < 1 || category > kCategoryCount)
        return u"全部";
    return kCategoryNames[category - 1];
}

GCatalogueData GCatalogueData::Parse(std::string_view text)
{
    GCatalogueData data;
    // Holds the ids already accepted, so the first line with an id wins.
    std::set<int32_t> ids;
    size_t lineNumber = 0;
    while (!text.empty())
    {
        ++lineNumber;
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // A UTF-8 byte order mark is removed from the first line only.
        if (lineNumber == 1 && line.substr(0, 3) == "\xEF\xBB\xBF")
            line.remove_prefix(3);
        // Skipped lines still count, so problem messages give the line's real number in the text.
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#')
            continue;

        auto problem = [&](const char* what)
        { data.m_problems.push_back("line " + std::to_string(lineNumber) + ": " + what); };
        std::string_view rest = line;
        std::string_view idText = NextField(rest);
        std::string_view categoryText = NextField(rest);
        std::string_view playsText = NextField(rest);
        std::string_view dateText = NextField(rest);
        // The name takes the rest of the line, bars included. A line with too few bars leaves
        // later fields empty, and the number checks then reject it.
        std::string_view nameText = rest;

        TGame game;
        if (!ParseNumber(idText, game.id) || game.id <= 0)
        {
            problem("the id is not a positive number");
            continue;
        }
        if (!ParseNumber(categoryText, game.category) || game.category < 1 || game.category > kCategoryCount)
        {
            problem("the category is not a number from 1 to 13");
            continue;
        }
        if (!ParseNumber(playsText, game.plays) || game.plays < 0)
        {
            problem("the play count is not a number");
            continue;
        }
        // The date is not checked, and Newest compares it as plain text, so only a fixed-width
        // form with the year first sorts by time.
        game.date = std::string(dateText);
        game.name = Utf8ToUtf16(nameText);
        if (game.name.empty())
        {
            problem("the name is empty");
            continue;
        }
        if (game.name.find_first_of(u"\r\n") != std::u16string::npos)
        {
            problem("the name holds a line break");
            continue;
        }
        // The id is recorded only after every other check passes, so a rejected line does not
        // block a later valid line with the same id.
        if (!ids.insert(game.id).second)
        {
            problem("the id is used by an earlier line");
            continue;
        }
        data.m_games.push_back(std::move(game));
    }
    return data;
}

std::vector<TGame> GCatalogueData::InCategory(int category) const
{
    std::vector<TGame> result;
    for (const TGame& game : m_games)
        if (category == 0 || game.category == category)
            result.push_back(game);
    return result;
}

std::vector<TGame> GCatalogueData::MostPlayed(int category, size_t limit) const
{
    std::vector<TGame> result = InCategory(category);
    // A stable sort keeps file order among games with equal play counts.
    std::stable_sort(result.begin(), result.end(),
                     [](const TGame& a, const TGame& b) { return a.plays > b.plays; });
    if (result.size() > limit)
        result.resize(limit);
    return result;
}

std::vector<TGame> GCatalogueData::Newest(size_t limit) const
{
    // Newest ignores categories and takes from the whole catalogue.
    std::vector<TGame> result = m_games;
    std::stable_sort(result.begin(), result.end(),
                     [](const TGame& a, const TGame& b) { return a.date > b.date; });
    if (result.size() > limit)
        result.resize(limit);
    return result;
}

std::vector<TGame> GCatalogueData::Search(const std::u16string& keyword, int category) const
{
    // Case is folded for ASCII letters only. An empty keyword matches every game in the category.
    std::u16string needle = ToLowerAscii(keyword);
    std::vector<TGame> result;
    for (const TGame& game : m_games)
    {
        if (category != 0 && game.category != category)
            continue;
        if (needle.empty() || ToLowerAscii(game.name).find(needle) != std::u16string::npos)
            result.push_back(game);
    }
    return result;
}

} // namespace qm::catalogue
