#pragma once

#include <vector>

namespace qm::images
{

/// Ids of the pictures compiled into the program (see ImageTable.h).
std::vector<int> CompiledImageIds();

} // namespace qm::images
