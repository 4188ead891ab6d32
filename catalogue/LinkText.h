#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qm::catalogue
{

/// A text as it travels in an address: its code page 936 bytes, with every
/// byte other than ASCII letters, digits and ! ( ) * - . @ [ \ ] ^ _ ` { | } ~
/// written as '%' and two upper-case hexadecimal digits (a space is %20).
std::string EncodeForAddress(std::u16string_view text);

/// The bytes behind an address text: '+' becomes a space and '%' with two
/// hexadecimal digits becomes that byte; anything else is kept.
std::string DecodeFromAddress(std::string_view text);

/// The link name of a game inside the catalogue pages:
/// "torvanelle_game_" + encoded name + "_" + id.
std::string GameLinkName(std::u16string_view name, int32_t id);

/// The link name of a category: "torvanelle_caregory_" + category.
std::string CategoryLinkName(int category);

/// The raw (still encoded) value of the first "name=value" item of the query
/// of a request target ("/path?a=1&b=2"); std::nullopt when it is missing.
std::optional<std::string> QueryValue(std::string_view target, std::string_view name);

} // namespace qm::catalogue
