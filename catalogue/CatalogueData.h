#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qm::catalogue
{

/// Number of game categories; a category is 1 to kCategoryCount.
inline constexpr int kCategoryCount = 13;

/// The category names, which are also the search types 1 to 13 of the client's
/// search box (search type 0 is "全部", every category).
std::u16string CategoryName(int category);

/// One game of the catalogue.
struct TGame
{
    int32_t id = 0;      ///< positive; names the game's files
    int category = 0;    ///< 1 to kCategoryCount
    int64_t plays = 0;   ///< popularity, orders the charts
    std::string date;    ///< "YYYY-MM-DD", orders the newest games
    std::u16string name; ///< shown and linked; never empty
};

/// The game list of a catalogue folder, read from "games.txt" (UTF-8, one game
/// a line: id|category|plays|date|name, the name being the rest of the line;
/// blank lines and lines starting with '#' are skipped).
class GCatalogueData
{
public:
    /// Reads the list from the text of games.txt. Lines that cannot be used
    /// (bad number, category outside 1..13, empty name, repeated id) are left
    /// out and described in Problems().
    static GCatalogueData Parse(std::string_view text);

    /// Games in list order.
    const std::vector<TGame>& Games() const { return m_games; }
    /// One message per line left out ("line 7: ...").
    const std::vector<std::string>& Problems() const { return m_problems; }

    /// Games of a category (0: every category), in list order.
    std::vector<TGame> InCategory(int category) const;
    /// Games of a category (0: all), most played first (ties by list order).
    std::vector<TGame> MostPlayed(int category, size_t limit) const;
    /// Games, newest date first (ties by list order).
    std::vector<TGame> Newest(size_t limit) const;
    /// Games of a category (0: all) whose name contains the keyword, ASCII
    /// letters compared without case; an empty keyword matches every game.
    std::vector<TGame> Search(const std::u16string& keyword, int category) const;

private:
    std::vector<TGame> m_games;
    std::vector<std::string> m_problems;
};

} // namespace qm::catalogue
