#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qm
{

/// Cuts text at a separator into at most maxPieces pieces: while text remains,
/// the maxPieces-th piece takes all the rest; otherwise the text before the
/// next separator is a piece (possibly empty) and cutting goes on after it.
/// A separator at the very end adds no empty piece; empty text gives no piece.
/// maxPieces 0 means no limit.
std::vector<std::u16string> SplitText(std::u16string_view text, char16_t separator, size_t maxPieces);

} // namespace qm
