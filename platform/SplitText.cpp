/*
 * Splits text at a separator: "a,b,c" with maxPieces 2 gives "a" and "b,c", and "a,,b," with 0
 * gives "a", "" and "b".
 */
#include "platform/SplitText.h"

namespace qm
{

std::vector<std::u16string> SplitText(std::u16string_view text, char16_t separator, size_t maxPieces)
{
    std::vector<std::u16string> pieces;
    size_t count = 0;
    while (!text.empty())
    {
        ++count;
        size_t at = text.find(separator);
        if (count == maxPieces || at == std::u16string_view::npos)
        {
            pieces.emplace_back(text);
            break;
        }
        pieces.emplace_back(text.substr(0, at));
        text.remove_prefix(at + 1);
    }
    return pieces;
}

} // namespace qm
