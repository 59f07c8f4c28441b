/*
 * Reads and writes engine files (a four-byte little-endian text length, then a zlib stream of the
 * script), pulls header constants such as Name out of a script's text, and builds the engine list
 * from selist.ini in a folder. LoadSearchEngines makes one TSE per listed file; each reads its
 * file through ReadEngineFile and ReadEngineText, then ReadHeader fills its fields with
 * ReadScriptConstant. A listed file that is missing or cannot be read is recorded in the list's
 * Problems and skipped. ChooseEngine then sets the shared CurrentEngine from the shared Options
 * and EngineList, and may save the options back.
 */
#include "core/engines.h"

#include <algorithm>
#include <utility>

#include "codecs/zstream.h"
#include "core/options.h"
#include "core/state.h"
#include "runtime/inifile.h"
#include "runtime/os/files.h"
#include "runtime/os/paths.h"
#include "runtime/streams.h"
#include "runtime/strings.h"

namespace core {

namespace {

constexpr const char* kEngineListFile = "selist.ini";
// The file of the engine that older releases named with this inside.
constexpr std::string_view kOldNameInsert = "duzevedi";
// Country whose engine is chosen when the saved engine file matches no engine in the list.
constexpr const char* kFallbackCountry = "USA";

// The most a zlib stream inflates to per byte of its own (deflate's limit
// is 1032:1), and the bytes its header and trailer take.
constexpr int64_t kMaxDeflateRatio = 1032;
constexpr int64_t kZlibOverhead = 64;

bool IsSpaceOrTab(char c) {
    return c == ' ' || c == '\t';
}

// Spaces and control characters, as the class library's Trim.
std::string_view TrimControls(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

// Header fields are cut to TSE::MaxHeaderLength bytes; shorter ones pass unchanged.
std::string CutHeader(std::string value) {
    if (value.size() > TSE::MaxHeaderLength) value.resize(TSE::MaxHeaderLength);
    return value;
}

// Either delimiter: settings may name the file the other platform's way.
template <class Char>
std::basic_string<Char> LastPathComponent(std::basic_string_view<Char> path) {
    // The trailing 0 ends the array, so find_last_of reads it as a string of the two delimiters.
    constexpr Char delimiters[] = {'\\', '/', 0};
    const size_t slash = path.find_last_of(delimiters);
    // Example: "C:\dir/y.se" gives "y.se"; a path with no delimiter comes back whole.
    return std::basic_string<Char>(slash == path.npos ? path : path.substr(slash + 1));
}

// An owned string cannot deduce Char for the template above, so this overload passes it as a view.
std::u16string LastPathComponent(const std::u16string& path) {
    return LastPathComponent(std::u16string_view(path));
}

}  // namespace

std::u16string EnginesDir() {
    // The result ends with PathDelim, so a file name can be appended directly.
    return ExeDir + u"SearchEngines" + char16_t(runtime::os::PathDelim);
}

// ---- the container -----------------------------------------------------------------------

std::string ReadEngineText(runtime::TStream& stream) {
    unsigned char head[4];
    if (stream.Read(head, 4) != 4) throw EEngineFileError("The file is too short");
    // Example: bytes 10 02 00 00 give 0x210, a length of 528.
    const uint32_t length = uint32_t{head[0]} | uint32_t{head[1]} << 8 | uint32_t{head[2]} << 16 |
                            uint32_t{head[3]} << 24;
    // Checked before the string below is allocated, so a header cannot ask for more than
    // kMaxEngineTextSize.
    if (length > kMaxEngineTextSize) {
        throw EEngineFileError("The script is too long (" + std::to_string(length) + " bytes)");
    }
    const int64_t compressed = stream.Size() - stream.Position();
    // Example: 10 compressed bytes can inflate to at most 10 * 1032 + 64 = 10384 bytes, so a
    // larger claimed length is rejected before any inflating. A zero length skips the check.
    if (length > 0 && int64_t{length} > compressed * kMaxDeflateRatio + kZlibOverhead) {
        throw EEngineFileError("The script's length does not match the file");
    }

    std::string text(length, '\0');
    try {
        codecs::TZDecompressionStream inflater(stream);
        int64_t got = 0;
        while (got < length) {
            const int64_t n = inflater.Read(text.data() + got, length - got);
            // A read of zero or less ends the loop early; the resize below then drops the unfilled
            // tail.
            if (n <= 0) break;
            got += n;
        }
        text.resize(static_cast<size_t>(got));
    } catch (const codecs::EZLibError& e) {
        // zlib failures become EEngineFileError, the one type that LoadSearchEngines and
        // LoadScriptUnit catch.
        throw EEngineFileError("The compressed script is corrupt (" + e.Message() + ")");
    }
    return text;
}

std::string ReadEngineFile(const std::u16string& path) {
    std::unique_ptr<runtime::TFileStream> file;
    try {
        // Other programs may read the file while it is open but not write it; an open failure
        // becomes EEngineFileError.
        file = std::make_unique<runtime::TFileStream>(
            path, runtime::fmOpenRead | runtime::fmShareDenyWrite);
    } catch (const runtime::EFileStreamError& e) {
        throw EEngineFileError(e.Message());
    }
    return ReadEngineText(*file);
}

// Builds what ReadEngineText reads: the text's length as four little-endian bytes, then the text
// deflated at the best compression.
std::string PackEngineText(std::string_view text) {
    runtime::TStringStream out;
    const auto length = static_cast<uint32_t>(text.size());
    const unsigned char head[4] = {
        static_cast<unsigned char>(length), static_cast<unsigned char>(length >> 8),
        static_cast<unsigned char>(length >> 16), static_cast<unsigned char>(length >> 24)};
    out.WriteBuffer(head, 4);
    codecs::TZCompressionStream deflater(out, Z_BEST_COMPRESSION);
    deflater.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
    // Must come before DataString, so that out holds the whole compressed stream.
    deflater.Finish();
    return out.DataString();
}

// ---- header constants --------------------------------------------------------------------

std::string ReadScriptConstant(std::string_view key, std::string_view text) {
    // An empty key would match everywhere, so it yields an empty value.
    if (key.empty()) return {};
    size_t at = text.find(key);
    while (at != std::string_view::npos) {
        const size_t after = at + key.size();
        // A match counts only with a space or tab right before it and a space, tab or '=' right
        // after, so "Name" inside "MyName" or "Names" is passed over.
        const bool before = at > 0 && IsSpaceOrTab(text[at - 1]);
        const bool follows =
            after < text.size() && (IsSpaceOrTab(text[after]) || text[after] == '=');
        if (before && follows) break;
        at = text.find(key, at + 1);
    }
    if (at == std::string_view::npos) return {};

    // The value runs from the first '=' after the key to the next ';'; a missing '=' or ';' gives
    // an empty value.
    const size_t equals = text.find('=', at + key.size());
    if (equals == std::string_view::npos) return {};
    const size_t end = text.find(';', equals + 1);
    if (end == std::string_view::npos) return {};
    // Example: "Name = 'A';" gives the slice " 'A'", trimmed to "'A'", and then, once every single
    // quote is removed, "A".
    std::string value(TrimControls(text.substr(equals + 1, end - equals - 1)));
    std::erase(value, '\'');
    return value;
}

// ---- engines -----------------------------------------------------------------------------

TSE::TSE(const std::u16string& path) : FileName(path) {
    // Throws EEngineFileError when the file cannot be opened or decoded, before any header is
    // read.
    Script.SetText(ReadEngineFile(path));
    ReadHeader();
}

TSE::TSE(std::u16string fileName, std::string_view text) : FileName(std::move(fileName)) {
    Script.SetText(text);
    ReadHeader();
}

void TSE::ReadHeader() {
    // As the lines joined with CR LF, so that a key at a line's start after
    // indentation qualifies and one at the very start does not.
    const std::string text = Script.Text();
    // An absent key gives an empty field.
    Name = CutHeader(ReadScriptConstant("Name", text));
    Country = CutHeader(ReadScriptConstant("Country", text));
    Url = CutHeader(ReadScriptConstant("Url", text));
    Lang = CutHeader(ReadScriptConstant("Lang", text));
    // Only the exact text True, once its quotes are stripped, sets a flag; "true" or 1 leaves it
    // false.
    FreeListing = ReadScriptConstant("FreeListing", text) == "True";
    PaidListing = ReadScriptConstant("PaidListing", text) == "True";
}

TSE& TSEList::Add(std::unique_ptr<TSE> engine) {
    engines_.push_back(std::move(engine));
    // The reference is to the heap object that the list owns, so later Adds do not move it.
    return *engines_.back();
}

int TSEList::FindEngineByCountry(std::string_view country) const {
    for (int i = 0; i < Count(); ++i) {
        // The first engine with exactly that Country wins; -1 when there is none.
        if (Items(i)->Country == country) return i;
    }
    return -1;
}

int TSEList::FindEngineByFile(std::string_view path) const {
    // Converted from the code page, then matched as in the wide overload.
    return FindEngineByFile(runtime::AnsiToWide(path));
}

int TSEList::FindEngineByFile(std::u16string_view path) const {
    // Only last path components are compared, so a saved path from another folder, or one using
    // the other delimiter, still finds the engine with the same file name. The first match wins.
    const std::u16string wanted = LastPathComponent(path);
    for (int i = 0; i < Count(); ++i) {
        if (LastPathComponent(Items(i)->FileName) == wanted) return i;
    }
    return -1;
}

std::unique_ptr<TSEList> LoadSearchEngines(const std::u16string& folder) {
    auto list = std::make_unique<TSEList>();
    // Read whole and never written back: loading leaves the list as it is.
    const runtime::TMemIniFile ini(folder + runtime::AnsiToWide(kEngineListFile));
    runtime::TStringList sections;
    ini.ReadSections(sections);
    for (int i = 0; i < sections.Count(); ++i) {
        const std::string section = sections.Strings(i);
        const std::string name = ini.ReadString(section, "Name", "");
        // Sections with no Name, or marked Main, are skipped.
        if (name.empty() || ini.ReadBool(section, "Main", false)) continue;
        const std::u16string path = folder + runtime::AnsiToWide(name);
        if (!runtime::os::FileExists(path)) {
            list->Problems.push_back("Search engine \"" + name + "\" is listed in " +
                                     kEngineListFile + " but its file is missing");
            continue;
        }
        try {
            // One unreadable engine does not stop the others from loading.
            list->Add(std::make_unique<TSE>(path));
        } catch (const EEngineFileError& e) {
            list->Problems.push_back("Search engine \"" + name +
                                     "\" cannot be read: " + e.Message());
        }
        // Lets the host handle pending events between engines, when it has set the callback.
        if (Callbacks.ProcessPending) Callbacks.ProcessPending();
    }
    return list;
}

// With no saved engine file the engine is chosen by Country alone. Otherwise it is chosen by file
// name, with the USA engine as the fallback; that engine's file, country and language are then
// saved.
void ChooseEngine() {
    CurrentEngine = nullptr;
    // Without options or a loaded list, CurrentEngine stays null.
    if (!Options || !EngineList) return;
    TOptions& options = *Options;
    const TSEList& engines = *EngineList;
    auto engineAt = [&](int index) { return index >= 0 ? engines.Items(index) : nullptr; };

    if (options.SEFileName.empty()) {
        CurrentEngine = engineAt(engines.FindEngineByCountry(options.Country));
        return;
    }
    // Found without regard to case; e.g. "xDUZEVEDIy.se" becomes "xy.se" and is saved at once.
    const size_t old = runtime::LowerCase(options.SEFileName).find(kOldNameInsert);
    if (old != std::string::npos) {
        options.SEFileName.erase(old, kOldNameInsert.size());
        options.Save();
    }
    CurrentEngine = engineAt(engines.FindEngineByFile(options.SEFileName));
    if (CurrentEngine != nullptr) return;
    // When no engine has the saved file, the options are pointed at the fallback, so that the next
    // call finds it by file.
    CurrentEngine = engineAt(engines.FindEngineByCountry(kFallbackCountry));
    // With no USA engine either, CurrentEngine stays null and the options are not changed further.
    if (CurrentEngine == nullptr) return;
    options.SEFileName = runtime::WideToAnsi(CurrentEngine->FileName);
    options.Country = CurrentEngine->Country;
    options.Lang = CurrentEngine->Lang;
    options.Save();
}

// ---- units -------------------------------------------------------------------------------

std::string LoadScriptUnit(const std::u16string& folder, const std::string& unitName) {
    // Only a bare name is accepted (no delimiter, no colon, no ".."), so the unit is looked for in
    // folder alone.
    const bool plain = !unitName.empty() && unitName.find_first_of("/\\:") == std::string::npos &&
                       unitName.find("..") == std::string::npos;
    if (!plain) throw EEngineFileError("Invalid unit name: '" + unitName + "'");
    std::string base = unitName;
    // A four-character extension is replaced by ".se": "util.pas" and "util" both give "util.se",
    // while "a.b" is too short and gives "a.b.se".
    if (base.size() > 4 && base[base.size() - 4] == '.') base.resize(base.size() - 4);
    const std::u16string path = folder + runtime::AnsiToWide(base) + u".se";
    // Checked first, so that a missing unit gets its own message rather than an open error.
    if (!runtime::os::FileExists(path)) {
        throw EEngineFileError("Unit file not found: " + runtime::WideToAnsi(path));
    }
    try {
        return ReadEngineFile(path);
    } catch (const EEngineFileError& e) {
        // Read errors are prefixed with the unit's name.
        throw EEngineFileError("Unit " + unitName + ": " + e.Message());
    }
}

}  // namespace core
