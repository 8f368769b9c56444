// The text ids the navigator shows (the client's text table) and the
// names of the commands it takes part in.
#pragma once

#include <QtCore/QLatin1String>

namespace qel::nav::navtext {
constexpr int Navigator = 134;
constexpr int Open = 135;
constexpr int OpenCopy = 136;
constexpr int Import = 137;
constexpr int Export = 138;
constexpr int NewFolder = 139;
constexpr int NewShortcut = 140;
constexpr int Rename = 141;
constexpr int Delete = 142;
constexpr int AddToFavourites = 143;
constexpr int Description = 144;
constexpr int Properties = 148;
constexpr int NewName = 160;
constexpr int AskDeleteShortcut = 461;
constexpr int AskDeleteFolder = 462;
constexpr int CannotDeleteFolder = 463;
constexpr int FolderNotEmpty = 464;
constexpr int Initializing = 696;
// Refusals of a change the folder rights do not allow.
constexpr int NoRightCreateFolder = 1260;
constexpr int NoRightChangeFolder = 1261;
constexpr int NoRightDeleteFolder = 1262;
constexpr int NoRightCreateShortcut = 1263;
constexpr int NoRightChangeShortcut = 1264;
constexpr int NoRightDeleteShortcut = 1265;
constexpr int SystemFolder = 1266;
constexpr int SystemShortcut = 1267;
}  // namespace qel::nav::navtext

namespace qel::nav::navcmd {
inline constexpr QLatin1String Refresh("cmdRefreshNavigatorNode");
inline constexpr QLatin1String FormProps("cmdViewFormProps");
inline constexpr QLatin1String Import("cmdFileImport");
inline constexpr QLatin1String Export("cmdFileExport");
inline constexpr QLatin1String ToFront("cmdNavigatorToFront");
}  // namespace qel::nav::navcmd
