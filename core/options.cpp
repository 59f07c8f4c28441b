/*
 * Keeps the program's settings in serplow.ini inside a data folder fixed at construction, by
 * default a Serplow folder under the application-data folder. Constructing a TOptions loads every
 * setting at once through runtime::TIniFile, clamping the numeric ones into the dialogs' ranges
 * and, when the window's callbacks are set, pushing stored tree column widths to the trees. Save
 * writes the General and News keys, but not SkipNews, the window's placement or its columns. Those
 * last two are written by WriteGeometry, which the destructor calls and whose failures it
 * swallows.
 */
#include "core/options.h"

#include <algorithm>
#include <utility>

#include "core/callbacks.h"
#include "core/state.h"
#include "runtime/inifile.h"
#include "runtime/os/files.h"
#include "runtime/os/folders.h"
#include "runtime/os/paths.h"
#include "runtime/strings.h"

namespace core {

namespace {

// The two sections of serplow.ini: most keys live under General, and the news state (dates,
// address, flags) under News.
constexpr const char* General = "General";
constexpr const char* News = "News";

// The dialogs' ranges; a hand-edited file may hold anything.
constexpr int32_t MinSearchResults = 10;
// Out-of-range values are clamped on reading, not rejected: SearchResults=20000 reads as 10000,
// and 5 or -1 read as 10.
constexpr int32_t MaxSearchResults = 10000;
// HumanActivitySimulation is clamped to 0..3, so 7 reads as 3 and -2 reads as 0.
constexpr int32_t MaxHumanActivitySimulation = 3;

// "Column1" + n, "Column2" + n.
std::string columnKey(int tree, int column) {
    // Tree and column are joined as decimals with no separator: tree 2, column 0 gives "Column20".
    return "Column" + runtime::IntToStr(tree) + runtime::IntToStr(column);
}

}  // namespace

// Ends with a path delimiter, so callers append file names directly, as IniFileName does.
std::u16string DefaultDataDir() {
    const std::u16string appData = runtime::os::WideAppDataFolder();
    // With no application-data folder, the settings live beside the program in ExeDir.
    if (appData.empty()) return ExeDir;
    const std::u16string dir = runtime::os::IncludeTrailingPathDelimiter(
        runtime::os::IncludeTrailingPathDelimiter(appData) + u"Serplow");
    // When it cannot be made, the name stands all the same: later file
    // operations there fail.
    if (!runtime::os::DirectoryExists(dir)) (void)runtime::os::CreateDir(dir);
    return dir;
}

// Delegates, so the default instance loads from the same place DefaultDataDir names and creates.
TOptions::TOptions() : TOptions(DefaultDataDir()) {}

// dataDir must end with a path delimiter, because IniFileName and the default SEFileName append to
// it directly.
TOptions::TOptions(std::u16string dataDir) : DataDir(std::move(dataDir)) {
    Load();
    Closing = false;
}

// Destructors are implicitly noexcept, so an exception escaping WriteGeometry here would call
// std::terminate.
TOptions::~TOptions() {
    try {
        WriteGeometry();
    } catch (...) {
        // The geometry is lost; the program is ending anyway.
    }
}

std::u16string TOptions::IniFileName() const {
    return DataDir + u"serplow.ini";
}

// A missing file or key gives each field its default, and reading alone never creates the file.
void TOptions::Load() {
    const runtime::TIniFile ini(IniFileName());
    ProxyPort = ini.ReadString(General, "ProxyPort", "");
    ProxyHost = ini.ReadString(General, "ProxyHost", "");
    ProxyUser = ini.ReadString(General, "ProxyUser", "");
    ProxyPass = ini.ReadString(General, "ProxyPass", "");
    // Hexadecimal and unreadable text are handled by ReadInteger; the clamp applies to whatever it
    // returns, including the default.
    SearchResults = std::clamp(ini.ReadInteger(General, "SearchResults", 10), MinSearchResults,
                               MaxSearchResults);
    GoogleKey = ini.ReadString(General, "GoogleKey", "");
    GoogleKeyActive = ini.ReadBool(General, "GoogleKeyActive", false);
    Country = ini.ReadString(General, "Country", "USA");
    Lang = ini.ReadString(General, "Lang", "English");
    // The default path is built from DataDir converted to the ANSI code page, for example
    // "<DataDir>SearchEngines/google_usa.se" on a "/" platform.
    SEFileName = ini.ReadString(
        General, "SEFileName",
        runtime::WideToAnsi(DataDir) + "SearchEngines" + runtime::os::PathDelim + "google_usa.se");
    LastNewsDate = ini.ReadString(News, "LastNewsDate", "");
    NewsDate = ini.ReadString(News, "NewsDate", "");
    NewsURL = ini.ReadString(News, "NewsURL", "");
    NeedToShowNews = ini.ReadBool(News, "NeedToShowNews", false);
    SkipNews = ini.ReadBool(News, "SkipNews", false);
    ShowNewsHint = ini.ReadBool(News, "ShowNewsHint", true);
    CheckForNewVersion = ini.ReadBool(General, "CheckForNewVersion", true);
    HumanActivitySimulation = std::clamp(ini.ReadInteger(General, "HumanActivitySimulation", 1), 0,
                                         MaxHumanActivitySimulation);
    FirstRun = ini.ReadBool(General, "FirstRun", true);
    PosX = ini.ReadInteger(General, "PosX", 0);
    PosY = ini.ReadInteger(General, "PosY", 0);
    SizeX = ini.ReadInteger(General, "SizeX", 661);
    SizeY = ini.ReadInteger(General, "SizeY", 315);
    Splitter = ini.ReadInteger(General, "Splitter", 329);
    Maximized = ini.ReadBool(General, "Maximized", false);

    // Column widths are only applied when the window can report and set them; without both
    // callbacks the trees keep their designed widths.
    if (!Callbacks.TreeColumnCount || !Callbacks.SetTreeColumnWidth) return;
    for (const int tree : {KeywordTree, ResultTree}) {
        const int columns = Callbacks.TreeColumnCount(tree);
        for (int column = 0; column < columns; ++column) {
            const int32_t width = ini.ReadInteger(General, columnKey(tree, column), 0);
            // A width of 0 or less, or an unreadable one (which reads as the default 0), leaves
            // the column as designed.
            if (width > 0) Callbacks.SetTreeColumnWidth(tree, column, width);
        }
    }
}

// Writes at once, and a write failure reaches the caller as an exception. Geometry and columns
// wait for WriteGeometry.
void TOptions::Save() {
    runtime::TIniFile ini(IniFileName());
    // Texts are written so that they read back as they are: quotes, blanks
    // at their ends and all.
    auto writeText = [&ini](const char* section, const char* key, const std::string& value) {
        // Quoting keeps values such as " spaced " or "\"quoted\"" intact when they are read back,
        // instead of having the file reader strip blanks or quotes.
        ini.WriteString(section, key, runtime::IniQuoted(value));
    };
    writeText(General, "ProxyPort", ProxyPort);
    writeText(General, "ProxyHost", ProxyHost);
    writeText(General, "ProxyUser", ProxyUser);
    writeText(General, "ProxyPass", ProxyPass);
    ini.WriteInteger(General, "SearchResults", SearchResults);
    writeText(General, "GoogleKey", GoogleKey);
    ini.WriteBool(General, "GoogleKeyActive", GoogleKeyActive);
    ini.WriteBool(General, "FirstRun", FirstRun);
    writeText(General, "Country", Country);
    writeText(General, "Lang", Lang);
    writeText(General, "SEFileName", SEFileName);
    writeText(News, "LastNewsDate", LastNewsDate);
    writeText(News, "NewsDate", NewsDate);
    writeText(News, "NewsURL", NewsURL);
    ini.WriteBool(News, "NeedToShowNews", NeedToShowNews);
    ini.WriteBool(News, "ShowNewsHint", ShowNewsHint);
    ini.WriteBool(General, "CheckForNewVersion", CheckForNewVersion);
    ini.WriteInteger(General, "HumanActivitySimulation", HumanActivitySimulation);
}

// Does nothing without GetGeometry, so a TOptions destroyed with no window installed writes no
// geometry.
void TOptions::WriteGeometry() {
    if (!Callbacks.GetGeometry) return;
    runtime::TIniFile ini(IniFileName());
    WindowGeometry geometry = Callbacks.GetGeometry();
    ini.WriteBool(General, "Maximized", geometry.Maximized);
    // Maximized is recorded before the restore changes the geometry. For example, a window
    // maximized at (-4,-4,1928,1048) that restores to (120,80,800,600) is stored as Maximized=1
    // with PosX=120.
    if (geometry.Maximized && Callbacks.RestoreFromMaximized) {
        // The normal window's placement is the one to restore next time.
        Callbacks.RestoreFromMaximized();
        geometry = Callbacks.GetGeometry();
    }
    ini.WriteInteger(General, "PosX", geometry.Left);
    ini.WriteInteger(General, "PosY", geometry.Top);
    ini.WriteInteger(General, "SizeX", geometry.Width);
    ini.WriteInteger(General, "SizeY", geometry.Height);
    ini.WriteInteger(General, "Splitter", geometry.Splitter);

    // Every column the tree reports is written, including narrow ones that Load would later skip.
    if (!Callbacks.TreeColumnCount || !Callbacks.TreeColumnWidth) return;
    for (const int tree : {KeywordTree, ResultTree}) {
        const int columns = Callbacks.TreeColumnCount(tree);
        for (int column = 0; column < columns; ++column) {
            ini.WriteInteger(General, columnKey(tree, column),
                             Callbacks.TreeColumnWidth(tree, column));
        }
    }
}

}  // namespace core
