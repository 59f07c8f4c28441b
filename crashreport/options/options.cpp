/*
 * Stores one module's options and routes every change through Changed, which publishes them unless
 * an update is being held back or the object was made without saveSharedData. Setters write into
 * the values struct (or active_) and then call Changed. BeginUpdate and EndUpdate only move a
 * counter, so batched changes use UpdateScope and call Changed once after the scope closes.
 * Loading and saving hand the values to the options stream code, and the log file name is built
 * from the module name, OutputPath and LogFlags.
 */
#include "crashreport/options/options.h"

#include "runtime/os/paths.h"
#include "runtime/strings.h"

namespace crashreport {

namespace {

// Feeds the options reader from a class-library stream.
class StreamSource : public TByteSource {
  public:
    // Adapts a runtime::TStream to the TByteSource that LoadOptions reads through; the stream is
    // held by reference, not owned, and must outlive this object.
    explicit StreamSource(runtime::TStream& stream) : stream_(stream) {}
    void Read(void* buffer, size_t count) override {
        stream_.ReadBuffer(buffer, static_cast<int64_t>(count));
    }

  private:
    runtime::TStream& stream_;
};

// Holds changes back for its lifetime.
class UpdateScope {
  public:
    // The counter goes back down even when the guarded code throws, since the destructor runs
    // during unwinding; it never calls Changed, so callers do that after the scope.
    explicit UpdateScope(TVvModuleOptions& options) : options_(options) { options_.BeginUpdate(); }
    ~UpdateScope() { options_.EndUpdate(); }
    UpdateScope(const UpdateScope&) = delete;
    UpdateScope& operator=(const UpdateScope&) = delete;

  private:
    TVvModuleOptions& options_;
};

}  // namespace

TVvModuleOptions::TVvModuleOptions(std::string moduleName, bool saveSharedData)
    : moduleName_(std::move(moduleName)), saveSharedData_(saveSharedData) {
    // BeginUpdate first holds back the Changed call SetDefaults makes, so construction never
    // publishes; the counter is then set straight to 0 rather than through EndUpdate.
    BeginUpdate();
    SetDefaults();
    updateCount_ = 0;
}

void TVvModuleOptions::SetActive(uint8_t value) {
    active_ = value;
    Changed();
}

void TVvModuleOptions::SetFreezeCheckActive(uint8_t value) {
    values_.FreezeCheckActive = value;
    Changed();
}

void TVvModuleOptions::SetLogEntriesKept(int32_t value) {
    // Values below 1 are raised: 0 or -5 store 1, while 20 stores 20.
    values_.LogEntriesKept = value < 1 ? 1 : value;
    Changed();
}

void TVvModuleOptions::SetShownFields(const std::array<uint8_t, ShownFieldBytes>& value) {
    values_.ShownFields = value;
    Changed();
}

void TVvModuleOptions::SetFilters(std::vector<std::string> classes,
                                  std::vector<std::string> messages) {
    values_.FilterClasses = std::move(classes);
    values_.FilterMessages = std::move(messages);
    Changed();
}

std::string TVvModuleOptions::GetText(int index) const {
    // Indexes outside 0..TextCount-1, such as -1 or TextCount itself, give an empty string.
    if (index < 0 || index >= TextCount) return {};
    return values_.Texts[index];
}

void TVvModuleOptions::SetText(int index, std::string text) {
    // Out-of-range indexes are ignored and Changed is not called.
    if (index < 0 || index >= TextCount) return;
    values_.Texts[index] = std::move(text);
    Changed();
}

void TVvModuleOptions::EndUpdate() {
    // Only lowers the counter; a change made while it was held back is published by the next
    // Changed call, not here.
    --updateCount_;
}

void TVvModuleOptions::Changed() {
    // With updateCount_ at 1 or more, or saveSharedData_ false, nothing is published.
    if (updateCount_ <= 0 && saveSharedData_) Publish();
}

void TVvModuleOptions::Assign(const TVvModuleOptions* source) {
    if (source == nullptr) {
        throw runtime::EConvertError("Impossible to assign nil as TVvModuleOptions.");
    }
    // Assigning an object to itself does nothing, not even Changed.
    if (source == this) return;
    {
        // The scope holds back every Changed fired while copying, so the single Changed after it
        // publishes the result once.
        UpdateScope update(*this);
        // The old FreezeCheckActive is put back before the setter runs so an override sees the
        // value it moves from; Active and the module name are not in values_ and stay as they
        // were.
        const uint8_t kept = values_.FreezeCheckActive;
        values_ = source->values_;
        // The freeze watch follows this option, so it goes through its setter.
        values_.FreezeCheckActive = kept;
        SetFreezeCheckActive(source->values_.FreezeCheckActive);
    }
    Changed();
}

void TVvModuleOptions::SetDefaults() {
    values_ = TVvOptionsValues();
    Changed();
}

void TVvModuleOptions::SaveToStream(runtime::TStream& stream) const {
    const std::string bytes = SaveOptions(values_);
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void TVvModuleOptions::LoadFromStream(runtime::TStream& stream, uint16_t version) {
    {
        UpdateScope update(*this);
        StreamSource source(stream);
        // If LoadOptions throws, the scope still releases the counter but the Changed below is
        // skipped, so a partial load is not published.
        LoadOptions(source, version, values_);
    }
    Changed();
}

std::u16string TVvModuleOptions::LogFileName(std::string_view name,
                                             std::u16string_view defaultFolder) const {
    // ComputerName is called only when the LogFlags bit asks for it.
    const bool withComputer = (values_.LogFlags & lfComputerNameInLogName) != 0;
    return ComposeLogFileName(name.empty() ? std::string_view(moduleName_) : name,
                              values_.OutputPath, defaultFolder, withComputer,
                              withComputer ? ComputerName() : std::string());
}

std::u16string ComposeLogFileName(std::string_view moduleFile, std::string_view outputPath,
                                  std::u16string_view defaultFolder, bool withComputerName,
                                  std::string_view computerName) {
    namespace os = runtime::os;
    const std::u16string logName = os::ChangeFileExt(runtime::AnsiToWide(moduleFile), u".elf");
    std::u16string result;
    // The extension is lowercased before comparing, so an OutputPath ending in ".ELF" is taken as
    // the log file itself.
    if (runtime::LowerCase(os::ExtractFileExt(outputPath)) == ".elf") {
        result = runtime::AnsiToWide(outputPath);
    } else {
        std::u16string folder = runtime::AnsiToWide(outputPath);
        // Folder order is OutputPath, then defaultFolder, then the module file's own folder:
        // module "C:\App\prog.exe" with both empty gives "C:\App\prog.elf"; OutputPath "D:\logs"
        // gives "D:\logs\prog.elf".
        if (folder.empty()) folder = defaultFolder;
        if (folder.empty()) folder = os::ExtractFilePath(logName);
        result = os::IncludeTrailingPathDelimiter(folder) + os::ExtractFileName(logName);
    }
    if (withComputerName) {
        std::string computer(computerName);
        // Characters Windows does not allow in a file name become '_', and the name goes before
        // the extension: "PC:1" turns "D:\logs\prog.elf" into "D:\logs\prog_PC_1.elf".
        for (char& c : computer) {
            if (std::string_view("\"*/:<>?\\|").find(c) != std::string_view::npos) c = '_';
        }
        const std::u16string ext = os::ExtractFileExt(result);
        result = os::ChangeFileExt(result, u"") + u"_" + runtime::AnsiToWide(computer) + ext;
    }
    return result;
}

}  // namespace crashreport
