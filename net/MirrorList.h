#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::net
{

/// Most codes one mirror list takes from the stored form.
inline constexpr size_t kMaxMirrorCodes = 100;

/// The two mirror lists: list 0 serves server type 0, list 1 every other type.
struct TMirrorLists
{
    std::vector<std::u16string> list0;
    std::vector<std::u16string> list1;
};

/// The lists of a stored "server_config" value ("b,a,g|h"): without a '|'
/// both stay empty; otherwise the codes before the first '|' make list 0
/// ("a", "b", "g" when there are none) and those after it list 1 ("h" when
/// there are none), each at most kMaxMirrorCodes codes.
TMirrorLists ParseMirrorLists(std::u16string_view stored);

/// The process-wide lists, read from "server_config" of the settings file at
/// the first call of the process and unchanged afterwards (a value written
/// later takes effect at the next start). Thread-safe.
TMirrorLists MirrorLists();

/// The draw: server type 0 takes list 0, any other list 1; an empty list 1
/// falls back to list 0 and an empty list 0 to list 1. The code is the
/// element at random modulo the list's length, or empty when that list is
/// empty too. random is a value from 0 to 32767 (a negative one counts as 0).
std::u16string ChooseMirrorCode(const TMirrorLists& lists, int32_t serverType, int random);

/// Draws the mirror code for one movie address: the process-wide lists, the
/// current "server_type" of the settings file, and the first value of the C
/// runtime's generator seeded with the millisecond tick count.
std::u16string PickMirrorCode();

/// Test seam: forgets the process-wide lists, so the next call loads them.
void ResetMirrorListsForTest();

/// Test seam: a fixed seed for the draw instead of the tick count;
/// std::nullopt returns to the tick count.
void SetMirrorSeedForTest(std::optional<uint32_t> seed);

} // namespace qm::net
