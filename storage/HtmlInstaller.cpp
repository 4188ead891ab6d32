/*
 * Names the client's pages and copies the missing ones into the html folder. InstallHtmlPages
 * walks HtmlPageNames in order and leaves existing targets alone. For each missing page it reads
 * the file from the source folder and then writes it. The result only tells whether every page
 * ends up as a file.
 */
#include "storage/HtmlInstaller.h"

#include "platform/FileSystem.h"
#include "platform/SharedFiles.h"
#include "platform/Text.h"
#include "storage/Paths.h"
#include "storage/StorageLayout.h"

namespace qm::storage
{

const std::vector<std::u16string>& HtmlPageNames()
{
    static const std::vector<std::u16string> kNames = {
        u"about.html",          u"explain.html",        u"noexplain.html",        u"config.html",
        u"download.html",       u"hotest_title.html",   u"catalog_title.html",    u"quillmoor.css",
        u"local_head_new.html", u"local_head_old.html", u"local_line_begin.html", u"local_item.html",
        u"local_line_end.html", u"local_foot.html",
    };
    return kNames;
}

std::u16string InstalledHtmlFolder()
{
    return SharedFolder(u"quillmoor/html");
}

bool InstallHtmlPages(const std::u16string& sourceFolder)
{
    std::u16string source = sourceFolder;
    // A source such as "pages" becomes "pages/" so that names append directly; an empty source
    // stays empty, and every missing page then counts as a failure.
    if (!source.empty() && source.back() != u'/')
        source += u'/';
    std::u16string html = HtmlFolder();
    if (!CreateFolderTree(html))
        return false;

    bool complete = true;
    for (const std::u16string& name : HtmlPageNames())
    {
        std::u16string target = html + name;
        if (fs::Exists(target))
        {
            // Kept as it is; a folder in the way leaves the page missing.
            complete = complete && !fs::IsFolder(target);
            continue;
        }
        std::optional<std::string> bytes = source.empty() ? std::nullopt : fs::ReadFile(source + name);
        if (!bytes || !fs::ReplaceFile(target, *bytes))
            complete = false;
    }
    return complete;
}

} // namespace qm::storage
