#include "storage/GameRecords.h"

#include "platform/IniFile.h"
#include "platform/Number.h"
#include "platform/Text.h"
#include "storage/LocalPagesFlag.h"
#include "storage/Paths.h"
#include "storage/Settings.h"
#include "storage/SettingsKeys.h"
#include "storage/StorageLayout.h"

namespace qm::storage
{
namespace
{

using namespace qm::settings;

constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kRecentDays = 8;
/// Values of a record read as the settings calls read them.
constexpr size_t kRecordReadBuffer = 260;

std::u16string Read(const std::u16string& record, const char16_t* key)
{
    return ReadSetting(record, kGameSection, key, kGameDefault);
}

/// The record of an existing game folder; empty when folder or record is
/// missing.
std::u16string ExistingRecord(int32_t id)
{
    std::u16string folder = GameFolder(id);
    if (!IsFolder(folder))
        return {};
    std::u16string record = folder + kGameRecordFile;
    return Exists(record) ? record : std::u16string();
}

/// folder + the file named under key, when it exists.
std::u16string RecordedFile(int32_t id, const char16_t* key)
{
    std::u16string record = ExistingRecord(id);
    if (record.empty())
        return {};
    std::u16string file = Read(record, key);
    if (file.empty())
        return {};
    std::u16string path = GameFolder(id) + file;
    return Exists(path) ? path : std::u16string();
}

std::u16string TargetIn(int32_t id, std::u16string_view suffix)
{
    std::u16string folder = GameFolder(id);
    if (!IsFolder(folder))
        return {};
    return folder + ToDecimal(id) + std::u16string(suffix);
}

/// The value to write so that a read gives `kept` back unchanged: a reader
/// drops blanks around a value and one pair of outer quotes, so a value
/// that has either goes between quotes of its own.
std::u16string ValueForRead(const std::u16string& kept)
{
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    const bool trimmed = !kept.empty() && (blank(kept.front()) || blank(kept.back()));
    const bool quoted =
        kept.size() >= 2 && (kept.front() == u'"' || kept.front() == u'\'') && kept.back() == kept.front();
    return trimmed || quoted ? u"\"" + kept + u"\"" : kept;
}

} // namespace

std::u16string RecordedName(const std::u16string& name)
{
    std::u16string line = name;
    for (char16_t& c : line)
    {
        if (c == u'\r' || c == u'\n')
            c = u' ';
    }
    // Records are written in the code page; what it cannot hold comes back
    // as '?'. A read then keeps at most kSettingMaxChars characters.
    std::u16string kept = FromAnsi(ToAnsi(line));
    if (kept.size() > kSettingMaxChars)
        kept.resize(kSettingMaxChars);
    return kept;
}

std::u16string GameFolder(int32_t id)
{
    return DataFolder() + ToDecimal(id) + u"/";
}

std::u16string MovieTarget(int32_t id)
{
    return TargetIn(id, u".swf");
}
std::u16string DescriptionTarget(int32_t id)
{
    return TargetIn(id, u".html");
}
std::u16string PictureTarget(int32_t id)
{
    return TargetIn(id, u"");
}

std::u16string GameRecordFile(int32_t id)
{
    return GameFolder(id) + kGameRecordFile;
}

bool IsStored(const std::u16string& name, int32_t id)
{
    std::u16string record = ExistingRecord(id);
    if (record.empty())
        return false;
    std::u16string storedName = Read(record, kGameName);
    std::u16string swf = Read(record, kGameSwf);
    return !storedName.empty() && storedName == RecordedName(name) && !swf.empty() &&
           Exists(GameFolder(id) + swf);
}

std::u16string StoredName(int32_t id)
{
    std::u16string record = ExistingRecord(id);
    return record.empty() ? std::u16string() : Read(record, kGameName);
}

std::u16string MoviePath(int32_t id)
{
    return RecordedFile(id, kGameSwf);
}

std::u16string DescriptionPath(int32_t id)
{
    return RecordedFile(id, kGameTxt);
}

std::vector<TLibraryEntry> ListLibrary()
{
    std::vector<TLibraryEntry> entries;
    const std::u16string data = DataFolder();
    for (const auto& folderName : ListSubFolders(data))
    {
        std::u16string folder = data + folderName;
        if (folder.back() != u'/' && folder.back() != u'\\')
            folder.push_back(u'/');
        // One read of the record for all four values: a large library is
        // listed with one open per record (a missing record reads as empty).
        const std::vector<std::u16string> values = ini::ReadStrings(folder + kGameRecordFile, kGameSection,
                                                                    {{kGameName, kGameDefault},
                                                                     {kGameSwf, kGameDefault},
                                                                     {kGameGif, kGameDefault},
                                                                     {kGameTime, kGameDefault}},
                                                                    kRecordReadBuffer);
        TLibraryEntry entry;
        entry.folderName = folderName;
        entry.name = values[0];
        const std::u16string& swf = values[1];
        if (entry.name.empty() || swf.empty() || !Exists(folder + swf))
            continue;
        entry.moviePath = folder + swf;
        entry.picturePath = folder + values[2];
        entry.time = values[3];
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool IsRecentlyPlayed(const std::u16string& storedTime, int64_t now)
{
    if (storedTime.empty())
        return true;
    return (now - TextToTime(storedTime)) / kSecondsPerDay < kRecentDays;
}

TLibraryGroups GroupLibrary(const std::vector<TLibraryEntry>& entries, int64_t now)
{
    TLibraryGroups groups;
    for (const auto& entry : entries)
        (IsRecentlyPlayed(entry.time, now) ? groups.recent : groups.older).push_back(entry);
    return groups;
}

std::u16string RecordPlayStart(int32_t id, int64_t now)
{
    // Opening the record creates the game folder, and the data folder above it
    // on a first run.
    std::u16string record = OpenSettingsFile(GameFolder(id) + kGameRecordFile);
    std::u16string lastPlayed = Read(record, kGameTime);
    if (lastPlayed.empty() || !IsRecentlyPlayed(lastPlayed, now))
        MarkLocalPagesStale();
    WriteSetting(record, kGameSection, kGameTime, TimeToText(now));
    return MoviePath(id);
}

bool RecordDownloadStart(int32_t id, const std::u16string& name, int64_t now,
                         const std::function<void(EGameFile, const std::u16string& target)>& startDownload)
{
    // Opening the record creates the game folder, and the data folder above it
    // on a first run. Without a folder no download can have a target.
    std::u16string record = OpenSettingsFile(GameFolder(id) + kGameRecordFile);
    if (!IsFolder(GameFolder(id)))
        return false;
    // Stored as it reads back, so that the stored test recognises the game.
    WriteSetting(record, kGameSection, kGameName, ValueForRead(RecordedName(name)));

    struct TStep
    {
        EGameFile file;
        const char16_t* key;
        std::u16string target;
    };
    const TStep steps[] = {
        {EGameFile::Description, kGameTxt, DescriptionTarget(id)},
        {EGameFile::Picture, kGameGif, PictureTarget(id)},
        {EGameFile::Movie, kGameSwf, MovieTarget(id)},
    };
    for (const auto& step : steps)
    {
        WriteSetting(record, kGameSection, step.key, FileNameOf(step.target));
        if (startDownload)
            startDownload(step.file, step.target);
    }
    WriteSetting(record, kGameSection, kGameDownloadTime, TimeToText(now));
    return true;
}

} // namespace qm::storage
