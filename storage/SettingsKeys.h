#pragma once

// Every settings file, section, key and default the client uses.

namespace qm::settings
{

// Settings file play.ini in the config folder.
inline constexpr char16_t kSettingsFile[] = u"play.ini";
inline constexpr char16_t kMainSection[] = u"main";
inline constexpr char16_t kServerConfig[] = u"server_config";
inline constexpr char16_t kServerConfigDefault[] = u"b,a,g|h";
inline constexpr char16_t kServerType[] = u"server_type";
inline constexpr char16_t kServerTypeDefault[] = u"0";
inline constexpr char16_t kFastClose[] = u"fast_close";
inline constexpr char16_t kFastCloseDefault[] = u"1";

// Update state file config.ini in the config folder.
inline constexpr char16_t kUpdateStateFile[] = u"config.ini";
inline constexpr char16_t kVersionUpdateSection[] = u"VersionUpdate";
inline constexpr char16_t kFirstSetupTime[] = u"FirstSetupTime"; // default: the current time
inline constexpr char16_t kLastSetupTime[] = u"LastSetupTime";
inline constexpr char16_t kLastLoadTime[] = u"LastLoadTime";
inline constexpr char16_t kLastSetupClewTime[] = u"LastSetupClewTime";
inline constexpr char16_t kTimeDefault[] = u"0";
inline constexpr char16_t kSetupFullPath[] = u"setupFullPath";
inline constexpr char16_t kSetupFullPathDefault[] = u"";

// Update descriptor config.ini, fetched from the catalogue's maintenance folder.
inline constexpr char16_t kUpdateDescriptorFile[] = u"config.ini";
inline constexpr char16_t kLoadInfoSection[] = u"LoadInfo";
inline constexpr char16_t kVersionNo[] = u"VersionNo";
inline constexpr char16_t kVersionNoDefault[] = u"0.0.0.0";
inline constexpr char16_t kLoadAddress[] = u"LoadAddress";
inline constexpr char16_t kLoadAddressDefault[] = u"";

// Game record config.ini in each game folder; every default is empty.
inline constexpr char16_t kGameRecordFile[] = u"config.ini";
inline constexpr char16_t kGameSection[] = u"main";
inline constexpr char16_t kGameName[] = u"name";
inline constexpr char16_t kGameSwf[] = u"swf";
inline constexpr char16_t kGameGif[] = u"gif";
inline constexpr char16_t kGameTxt[] = u"txt";
inline constexpr char16_t kGameTime[] = u"time";
inline constexpr char16_t kGameDownloadTime[] = u"download_time";
inline constexpr char16_t kGameDefault[] = u"";

} // namespace qm::settings
