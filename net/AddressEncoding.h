#pragma once

#include <string>
#include <string_view>

namespace qm::net
{

/// Encoding of search keywords and game names inside addresses: the text's
/// code page 936 bytes, with ASCII letters, digits and ! ( ) * - . @ [ ] ^ _ `
/// { | } ~ kept and every other byte written as '%' and two upper-case
/// hexadecimal digits. A space becomes %20, never '+'. A backslash is escaped
/// too (%5C): browsers read it as a path separator, which would cut a game
/// link in two.
std::u16string EncodeForAddress(std::u16string_view text);

/// The inverse, on the code page 936 bytes of the text: '+' becomes a space,
/// '%' and two hexadecimal digits (either case) become that byte, anything
/// else is kept as it is. The bytes are read back from code page 936 up to the
/// first zero byte (a name never holds one); a leading U+FEFF is dropped.
std::u16string DecodeFromAddress(std::u16string_view text);

/// The "file://" address of a file path, made absolute and with "." and ".."
/// resolved first (a trailing '/' is kept): the path's UTF-8 bytes with everything but ASCII letters,
/// digits, '-', '.', '_', '~' and '/' percent-escaped, so spaces, '#', '?',
/// '%', backslashes and non-ASCII names stay part of the path.
std::u16string FileAddress(std::u16string_view path);

/// Percent-escapes the UTF-8 bytes of a text for one address component
/// (ASCII letters, digits, '-', '.', '_' and '~' kept), as a page script's
/// decodeURIComponent reads it back.
std::u16string EncodeComponentUtf8(std::u16string_view text);

} // namespace qm::net
