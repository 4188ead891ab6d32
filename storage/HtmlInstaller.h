#pragma once

#include <string>
#include <vector>

namespace qm::storage
{

/// File names of the client's own pages, their stylesheet and the templates
/// of the local games pages, as they lie in the html folder.
const std::vector<std::u16string>& HtmlPageNames();

/// The folder of the pages installed with this build (code page 936 copies
/// made by the build), ending in "/"; empty when the build names none.
std::u16string InstalledHtmlFolder();

/// Copies every page of HtmlPageNames() that is missing from the html folder
/// (HtmlFolder(), created when needed) from sourceFolder. A file already in
/// the html folder is never overwritten: a user or a catalogue operator may
/// have changed it. Each copy is written whole or not at all. Returns true
/// when every page is a file in the html folder afterwards.
bool InstallHtmlPages(const std::u16string& sourceFolder);

} // namespace qm::storage
