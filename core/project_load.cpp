// Reading the project: the format by its magic text, the tagged text
// streamed into new sites, and the swap into the program's state once the
// whole file has been read.

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "codecs/zstream.h"
#include "core/helper_thread.h"
#include "core/options.h"
#include "core/progress_throttle.h"
#include "core/project_file.h"
#include "core/project_internal.h"
#include "core/state.h"
#include "core/tagged_text.h"
#include "core/xmldocument.h"
#include "runtime/exceptions.h"
#include "runtime/format.h"
#include "runtime/messages.h"
#include "runtime/os/errors.h"
#include "runtime/os/files.h"
#include "runtime/os/paths.h"
#include "runtime/strings.h"
#include "runtime/threads.h"

namespace core {

namespace project {

bool IndexedName(std::u16string_view name, std::u16string_view prefix, int& index) {
    if (name.size() <= prefix.size() || !tagged::SameName(name.substr(0, prefix.size()), prefix))
        return false;
    const char16_t* digits = name.data() + prefix.size();
    const size_t count = name.size() - prefix.size();
    if (count > 9 || (count > 1 && digits[0] == u'0')) return false;
    int value = 0;
    for (size_t i = 0; i < count; ++i) {
        if (digits[i] < u'0' || digits[i] > u'9') return false;
        value = value * 10 + (digits[i] - u'0');
    }
    index = value;
    return true;
}

uint32_t ReadLengthField(runtime::TStream& file) {
    uint8_t field[4];
    if (file.Read(field, 4) != 4) throw runtime::Exception("The project file ends in its header.");
    return uint32_t(field[0]) | uint32_t(field[1]) << 8 | uint32_t(field[2]) << 16 |
           uint32_t(field[3]) << 24;
}

std::u16string IndexedName(std::u16string_view prefix, int index) {
    std::u16string name(prefix);
    for (char c : runtime::IntToStr(index)) name.push_back(char16_t(c));
    return name;
}

namespace {

// Items of one list as they arrive, by the index their element's name
// carries; the list takes, for each index below its element's child count,
// the first item that carries it. The items arrive in the locale's order of
// their names ("Link10" before "Link2"): each goes to the slot of its index,
// in one pass and without allocating once the slots have grown.
template <class T>
class TIndexedItems {
  public:
    void Clear() { items_.clear(); }
    void Add(int index, std::unique_ptr<T> item) { items_.emplace_back(index, std::move(item)); }

    // Calls `append` with the items in index order.
    template <class Append>
    void MoveTo(int childCount, Append append) {
        slots_.clear();
        slots_.resize(size_t(childCount));
        for (auto& [index, item] : items_)
            if (index < childCount && !slots_[size_t(index)])
                slots_[size_t(index)] = std::move(item);
        items_.clear();
        for (auto& item : slots_)
            if (item) append(std::move(item));
    }

  private:
    std::vector<std::pair<int, std::unique_ptr<T>>> items_;
    std::vector<std::unique_ptr<T>> slots_;
};

class TTaggedProjectReader {
  public:
    TTaggedProjectReader(runtime::TStream& stream, int64_t maxUnits, int64_t totalUnits)
        : reader_(stream, maxUnits), totalUnits_(totalUnits) {}

    TLoadedProject Read() {
        using Token = tagged::TTaggedTextReader::Token;
        try {
            for (Token token; (token = reader_.Next()) != Token::End;) {
                switch (token) {
                    case Token::Open:
                        Open(reader_.Text());
                        break;
                    case Token::Value:
                        Value();
                        break;
                    case Token::Close:
                        Close();
                        break;
                    case Token::End:
                        break;
                }
            }
        } catch (const tagged::ETaggedTextTruncated& cut) {
            if (!KeepCompleteSites()) throw;
            result_.Incomplete = true;
            result_.Problem = cut.Message();
            return std::move(result_);
        }
        if (!sitesRead_) throw tagged::ETaggedTextError(SNoSitesInProject);
        return std::move(result_);
    }

  private:
    // What an open element is, by its name and its parent's role.
    enum class Role {
        Root,
        Sites,
        Site,
        SiteURL,
        SiteNotes,
        Keywords,
        Keyword,
        KeywordName,
        KeywordPosition,
        KeywordLastPosition,
        KeywordBest,
        KeywordActive,
        KeywordDate,
        Links,
        Link,
        LinkName,
        LinkTitle,
        LinkPosition,
        LinkPage,
        LinkCost,
        Other,
    };
    struct Field {
        Role parent;
        std::u16string_view name;
        Role role;
    };
    static constexpr Field Fields[] = {
        {Role::Root, u"Sites", Role::Sites},
        {Role::Site, u"URL", Role::SiteURL},
        {Role::Site, u"Notes", Role::SiteNotes},
        {Role::Site, u"Keywords", Role::Keywords},
        {Role::Keyword, u"Name", Role::KeywordName},
        {Role::Keyword, u"Position", Role::KeywordPosition},
        {Role::Keyword, u"LastPosition", Role::KeywordLastPosition},
        {Role::Keyword, u"Best", Role::KeywordBest},
        {Role::Keyword, u"Active", Role::KeywordActive},
        {Role::Keyword, u"Date", Role::KeywordDate},
        {Role::Keyword, u"Links", Role::Links},
        {Role::Link, u"Name", Role::LinkName},
        {Role::Link, u"Title", Role::LinkTitle},
        {Role::Link, u"Position", Role::LinkPosition},
        {Role::Link, u"Page", Role::LinkPage},
        {Role::Link, u"Cost", Role::LinkCost},
    };
    struct Frame {
        Role role;
        int children = 0;
    };

    Role RoleOf(Role parent, std::u16string_view name, int& index) const {
        switch (parent) {
            case Role::Sites:
                return IndexedName(name, u"Site", index) ? Role::Site : Role::Other;
            case Role::Keywords:
                return IndexedName(name, u"Keyword", index) ? Role::Keyword : Role::Other;
            case Role::Links:
                return IndexedName(name, u"Link", index) ? Role::Link : Role::Other;
            default:
                for (const Field& field : Fields)
                    if (field.parent == parent && tagged::SameName(field.name, name))
                        return field.role;
                return Role::Other;
        }
    }

    // A value as each kind of field takes it; fields with their own kind
    // of value take the text's number directly, others convert as the
    // Variant rules say.
    runtime::Variant AsVariant() const {
        return tagged::ParseValue(reader_.Marker(), reader_.Text());
    }
    std::u16string AsString() const {
        return reader_.Marker() == tagged::StringMarker ? reader_.Text()
                                                        : AsVariant().AsWideString();
    }
    // An 8-bit field (a URL), converted straight from the text read into
    // `out`, whose buffer is reused.
    void ReadAnsi(std::string& out) const {
        if (reader_.Marker() != tagged::StringMarker) {
            out = runtime::WideToAnsi(AsVariant().AsWideString());
            return;
        }
        // Below 0x80 every system code page is ASCII: such text narrows unit
        // by unit, without asking the code page.
        const std::u16string& text = reader_.Text();
        const char16_t* const wide = text.data();
        const size_t size = text.size();
        out.resize(size);
        char* const narrow = out.data();
        for (size_t i = 0; i < size; ++i) {
            if (wide[i] >= 0x80) {
                out = runtime::WideToAnsi(text);
                return;
            }
            narrow[i] = char(wide[i]);
        }
    }
    // A wide field into `out`, whose buffer is reused.
    void ReadString(std::u16string& out) const {
        if (reader_.Marker() == tagged::StringMarker)
            out.assign(reader_.Text());
        else
            out = AsVariant().AsWideString();
    }
    int32_t AsInteger() const {
        return reader_.Marker() == tagged::IntegerMarker ? tagged::ParseInteger(reader_.Text())
                                                         : AsVariant().AsInteger();
    }
    bool AsBoolean() const {
        return reader_.Marker() == tagged::IntegerMarker ? tagged::ParseInteger(reader_.Text()) != 0
                                                         : AsVariant().AsBoolean();
    }
    // -1.0 for a value that is no number.
    double AsCost() const {
        if (reader_.Marker() == tagged::FloatMarker) return tagged::ParseFloat(reader_.Text());
        try {
            return AsVariant().AsDouble();
        } catch (const runtime::Exception&) {
            return -1.0;
        }
    }

    void Open(const std::u16string& name) {
        if (stack_.empty()) {
            stack_.push_back({Role::Root});
            return;
        }
        Frame& parent = stack_.back();
        ++parent.children;
        int index = 0;
        Role role = RoleOf(parent.role, name, index);
        switch (role) {
            case Role::Sites:
                sites_.Clear();
                break;
            case Role::Site:
                site_ = std::make_unique<TSite>(std::string());
                siteIndex_ = index;
                break;
            case Role::Keywords:
                keywords_.Clear();
                break;
            case Role::Keyword:
                keyword_ = std::make_unique<TKeyword>(std::u16string());
                keyword_->Active = false;
                keywordIndex_ = index;
                date_.reset();
                break;
            case Role::Links:
                links_.Clear();
                break;
            case Role::Link:
                link_.Name.clear();
                link_.Title.clear();
                link_.Position = 0;
                link_.Page = 0;
                link_.Cost = -1.0;  // no "Cost" element
                linkIndex_ = index;
                break;
            default:
                EmptyField(role);
                break;
        }
        stack_.push_back({role});
        if ((++opened_ & 1023) == 0 && throttle_.Due()) Report();
    }

    // A field present without a value reads as an empty one.
    void EmptyField(Role role) {
        switch (role) {
            case Role::SiteURL:
                site_->URL.clear();
                break;
            case Role::SiteNotes:
                site_->Notes.clear();
                break;
            case Role::KeywordName:
                keyword_->Name.clear();
                break;
            case Role::KeywordPosition:
                keyword_->Position = 0;
                break;
            case Role::KeywordLastPosition:
                keyword_->LastPosition = 0;
                break;
            case Role::KeywordBest:
                keyword_->Best = 0;
                break;
            case Role::KeywordActive:
                keyword_->Active = false;
                break;
            case Role::KeywordDate:
                date_ = std::u16string();
                break;
            case Role::LinkName:
                link_.Name.clear();
                break;
            case Role::LinkTitle:
                link_.Title.clear();
                break;
            case Role::LinkPosition:
                link_.Position = 0;
                break;
            case Role::LinkPage:
                link_.Page = 0;
                break;
            case Role::LinkCost:
                link_.Cost = 0;
                break;
            default:
                break;
        }
    }

    // Every value is converted, read or not, so that a bad number fails the
    // load wherever it stands.
    void Value() {
        switch (stack_.back().role) {
            case Role::SiteURL:
                ReadAnsi(site_->URL);
                break;
            case Role::SiteNotes:
                site_->Notes = AsString();
                break;
            case Role::KeywordName:
                keyword_->Name = AsString();
                break;
            case Role::KeywordPosition:
                keyword_->Position = AsInteger();
                break;
            case Role::KeywordLastPosition:
                keyword_->LastPosition = AsInteger();
                break;
            case Role::KeywordBest:
                keyword_->Best = AsInteger();
                break;
            case Role::KeywordActive:
                keyword_->Active = AsBoolean();
                break;
            case Role::KeywordDate:
                date_ = AsString();
                break;
            case Role::LinkName:
                ReadAnsi(link_.Name);
                break;
            case Role::LinkTitle:
                ReadString(link_.Title);
                break;
            case Role::LinkPosition:
                link_.Position = AsInteger();
                break;
            case Role::LinkPage:
                link_.Page = AsInteger();
                break;
            case Role::LinkCost:
                link_.Cost = AsCost();
                break;
            default:
                if (reader_.Marker() != tagged::StringMarker) (void)AsVariant();
                break;
        }
    }

    void Close() {
        Frame frame = stack_.back();
        stack_.pop_back();
        switch (frame.role) {
            case Role::Sites:
                result_.Sites = std::make_unique<TSiteList>();
                sites_.MoveTo(frame.children,
                              [&](std::unique_ptr<TSite> s) { result_.Sites->Add(std::move(s)); });
                result_.ReplacesSites = frame.children > 0;
                sitesRead_ = true;
                break;
            case Role::Site:
                sites_.Add(siteIndex_, std::move(site_));
                break;
            case Role::Keywords:
                site_->Keywords.Clear();
                keywords_.MoveTo(frame.children, [&](std::unique_ptr<TKeyword> k) {
                    site_->Keywords.Add(std::move(k));
                });
                break;
            case Role::Keyword:
                // A missing or unreadable date fails the load.
                keyword_->Date = tagged::ParseFloat(date_.value_or(u""));
                keywords_.Add(keywordIndex_, std::move(keyword_));
                break;
            case Role::Links:
                keyword_->Links.Clear();
                keyword_->Links.SetCapacity(std::min(frame.children, runtime::MaxListSize));
                links_.MoveTo(frame.children,
                              [&](std::unique_ptr<TLink> l) { keyword_->Links.Add(std::move(l)); });
                break;
            case Role::Link:
                links_.Add(linkIndex_,
                           std::make_unique<TLink>(std::string_view(link_.Name), link_.Title,
                                                   std::u16string_view(), link_.Position,
                                                   link_.Page, link_.Cost));
                break;
            default:
                break;
        }
    }

    // A text cut short keeps the sites whose elements closed before the
    // cut; false when there is none (a cut within the first site, or an
    // empty list): nothing of the file is worth using then.
    bool KeepCompleteSites() {
        if (!sitesRead_) {
            if (stack_.size() < 2 || stack_[1].role != Role::Sites) return false;
            result_.Sites = std::make_unique<TSiteList>();
            sites_.MoveTo(stack_[1].children,
                          [&](std::unique_ptr<TSite> s) { result_.Sites->Add(std::move(s)); });
            result_.ReplacesSites = true;
        }
        return result_.Sites->Count() > 0;
    }

    void Report() {
        if (Callbacks.LoadProgress) Callbacks.LoadProgress(reader_.Position() + 1, totalUnits_);
        if (Callbacks.ProcessPending) Callbacks.ProcessPending();
    }

    tagged::TTaggedTextReader reader_;
    const int64_t totalUnits_;
    TProgressThrottle throttle_;
    int64_t opened_ = 0;
    std::vector<Frame> stack_;
    TLoadedProject result_;

    TIndexedItems<TSite> sites_;
    TIndexedItems<TKeyword> keywords_;
    TIndexedItems<TLink> links_;
    std::unique_ptr<TSite> site_;
    std::unique_ptr<TKeyword> keyword_;
    // A link's fields as they arrive; the link is made whole when its
    // element closes, its texts in one block.
    struct {
        std::string Name;
        std::u16string Title;
        int32_t Position = 0;
        int32_t Page = 0;
        double Cost = -1.0;
    } link_;
    int siteIndex_ = 0;
    int keywordIndex_ = 0;
    int linkIndex_ = 0;
    std::optional<std::u16string> date_;
    // The root's "Sites" element has closed.
    bool sitesRead_ = false;
};

}  // namespace

TLoadedProject ReadTaggedProject(runtime::TStream& stream, int64_t maxUnits, int64_t totalUnits,
                                 int64_t streamSize, std::u16string_view dumpFolder) {
    const int64_t start = stream.Position();
    TLoadedProject project;
    ParseGuarded(stream, start, totalUnits, streamSize, dumpFolder,
                 [&] { project = TTaggedProjectReader(stream, maxUnits, totalUnits).Read(); });
    return project;
}

}  // namespace project

namespace {

// The inflated text of the 2007 format, read through a guard: an inflate
// failure is reported once, with how far inflating came, and the text ends
// where the compressed data stopped making sense, so that the reader takes
// it for one cut short (whose complete sites load). The failure stays known
// (Failed) for a text that read whole before it: a wrong checksum in the
// zlib trailer comes after the last byte of the text.
class TInflateGuard : public runtime::TStream {
  public:
    // `tell`: the failure is reported to the user.
    TInflateGuard(codecs::TZDecompressionStream& source, uint32_t length, bool tell)
        : source_(source), length_(length), reported_(!tell) {}

    [[nodiscard]] bool Failed() const { return failed_; }

    // Reads on past the text, so that the compressed data's end and its
    // checksum are checked; false when more text follows the length the
    // header gives, which the file's writer never does.
    [[nodiscard]] bool CheckEnd() {
        char extra;
        return Read(&extra, 1) == 0;
    }

    int64_t Read(void* buffer, int64_t count) override {
        if (failed_) return 0;
        const int64_t before = delivered_;
        try {
            int64_t n = source_.Read(buffer, count);
            delivered_ += n;
            return n;
        } catch (const codecs::EZLibError&) {
            failed_ = true;
            // The bytes inflated by this read before it failed are in the
            // buffer; the inflater counts them.
            delivered_ = source_.Position();
            if (!reported_ && Callbacks.ShowMessage) {
                reported_ = true;
                Callbacks.ShowMessage(
                    "Unable to open project.\r\nAdditional info: " + runtime::IntToStr(length_) +
                        "," + runtime::IntToStr(delivered_) + "\r\n" +
                        "Please forward this info to the developer. " +
                        "You can copy the contents of this message to the clipboard with Ctrl+C",
                    "Error", MessageKind::Error, MessageOwner::MainWindow);
            }
            return delivered_ - before;
        }
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t offset, uint16_t origin) override {
        // Only the debug dump seeks, back to the start: inflate again.
        if (offset == 0 && origin == runtime::soFromBeginning) {
            delivered_ = 0;
            failed_ = false;
        }
        return source_.Seek(offset, origin);
    }

  private:
    codecs::TZDecompressionStream& source_;
    const uint32_t length_;
    int64_t delivered_ = 0;
    bool failed_ = false;
    bool reported_;
};

enum class Format { P2008, P2007, P2004, Unknown };

Format FormatOf(const char* magic, int64_t got) {
    if (got < int64_t(ProjectMagicSize)) return Format::Unknown;
    std::string_view text(magic, ProjectMagicSize);
    if (text == ProjectMagic2008) return Format::P2008;
    if (text == ProjectMagic2007) return Format::P2007;
    if (text == ProjectMagic2004) return Format::P2004;
    return Format::Unknown;
}

// How a file is read: a load the user waits for, or a quiet look at a file
// (whether a backup loads whole), which tells the user nothing and leaves
// no debug dump.
enum class TReadMode { Tell, Quiet };

std::u16string DumpFolder(TReadMode mode) {
    return mode == TReadMode::Tell && Options ? Options->DataDir : std::u16string();
}

// Why a file that ends before the length it had when its load began could
// not be read.
constexpr const char* SFileShrank = "The file became shorter while it was read";

// The file read through a guard: its bytes up to the length it had when
// the guard was made. A file that ends sooner was cut while it was read,
// which says nothing of its text: the read fails (EFReadError), as on a
// failing disk, rather than the text reading as cut short. Bytes that the
// file gains meanwhile are not read.
class TShrinkGuard : public runtime::TStream {
  public:
    explicit TShrinkGuard(runtime::TFileStream& file)
        : file_(file), size_(file.Size()), position_(file.Position()) {}

    int64_t Read(void* buffer, int64_t count) override {
        const int64_t wanted = std::min(count, size_ - position_);
        if (wanted <= 0) return 0;
        const int64_t n = file_.Read(buffer, wanted);
        position_ += n;
        if (n < wanted)
            throw runtime::EFReadError(
                runtime::Format(runtime::SFReadError, {file_.FileName(), SFileShrank}));
        return n;
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t offset, uint16_t origin) override {
        // The end is the length the guard reads to.
        const int64_t to = origin == runtime::soFromEnd
                               ? file_.Seek(size_ + offset, runtime::soFromBeginning)
                               : file_.Seek(offset, origin);
        if (to >= 0) position_ = to;
        return to;
    }
    int64_t Size() override { return size_; }

  private:
    runtime::TFileStream& file_;
    const int64_t size_;
    int64_t position_;
};

project::TLoadedProject ReadTagged(runtime::TFileStream& file, Format format, TReadMode mode) {
    // Read in pieces into the reader's buffer, not from a view of the file:
    // a viewed page that the disk fails, or that is cut from the file
    // meanwhile, faults where no read can report it; and the pieces read
    // faster than the view's pages fault in.
    TShrinkGuard guarded(file);
    const uint32_t length = project::ReadLengthField(guarded);
    if (Callbacks.StageText) Callbacks.StageText("Loading... Please wait");
    if (Callbacks.ProcessPending) Callbacks.ProcessPending();
    const std::u16string dumpFolder = DumpFolder(mode);

    if (format == Format::P2008) {
        // The text runs to the file's end, whatever the length field says.
        const int64_t size = guarded.Size();
        return project::ReadTaggedProject(guarded, -1, (size - guarded.Position()) / 2, size,
                                          dumpFolder);
    }
    codecs::TZDecompressionStream inflater(guarded);
    TProgressThrottle throttle;
    inflater.OnProgress = [&](runtime::TObject*) {
        if (Callbacks.InflateProgress && throttle.Due()) Callbacks.InflateProgress();
    };
    TInflateGuard text(inflater, length, mode == TReadMode::Tell);
    project::TLoadedProject loaded =
        project::ReadTaggedProject(text, length / 2, length / 2, length, dumpFolder);
    if (loaded.Incomplete) return loaded;
    if (text.CheckEnd() && !text.Failed()) return loaded;
    // Read whole, but not what was written: a file whose text may be
    // altered anywhere is a damaged one.
    if (loaded.Sites->Count() == 0) throw runtime::Exception(SProjectChecksumFailed);
    loaded.Incomplete = true;
    loaded.ChecksumFailed = true;
    loaded.Problem = SProjectChecksumFailed;
    return loaded;
}

// The copy of the file being loaded for the data folder's backup. It is
// made while the file is read, on a thread of its own (copying a large
// project costs about a fifth of its load, and writing it out can take
// longer than the load when the disk is busy), into a temporary file that
// replaces the backup, as a whole or not at all, only once the file has
// loaded cleanly; otherwise it becomes the damaged file's copy kept aside,
// and the backup stays as it was. A clean load does not wait for the copy:
// it replaces the backup when it is done, and FinishProjectBackup waits
// for that before the project files are read or written again.
class TBackupCopy {
  public:
    TBackupCopy() = default;
    TBackupCopy(const TBackupCopy&) = delete;
    TBackupCopy& operator=(const TBackupCopy&) = delete;
    ~TBackupCopy() {
        Join();
        if (started_ && !keep_) (void)runtime::os::DeleteFile(temp_);
    }

    // Starts copying `path`, which the caller holds open against writers;
    // nothing to do without a data folder, or when `path` is the backup.
    void Start(const std::u16string& path) {
        backup_ = project::DataFile(ProjectBackupName);
        if (backup_.empty() || path == backup_) return;
        temp_ = backup_ + std::u16string(ProjectSavingSuffix);
        // The load's thread is the one a failure of the copy is told on
        // (a program that never named its main thread names it now).
        (void)runtime::MainThreadID();
        try {
            copier_ = std::thread([this, path] {
                std::string failure;
                const bool copied = Copy(path, failure);
                bool replaced = true;
                {
                    std::lock_guard lock(mutex_);
                    copied_ = copied;
                    failure_ = std::move(failure);
                    copyDone_ = true;
                    if (keep_) replaced = Replace();
                }
                // Told as soon as the main thread runs its queued calls, or
                // when it next waits for the copy, whichever comes first.
                if (!replaced) runtime::Queue(project::TellBackupFailure);
            });
            started_ = true;
        } catch (const std::system_error&) {
            // No thread to be had: the copy is made when the file has loaded.
            copied_ = Copy(path, failure_);
            copyDone_ = true;
            started_ = true;
        }
    }

    // The file loaded: its copy becomes the backup, now or once it is made.
    // A copy that fails leaves the backup as it was.
    void Keep() {
        if (!started_) return;
        std::lock_guard lock(mutex_);
        keep_ = true;
        // A failure now is told by the load.
        if (copyDone_) (void)Replace();
    }

    // The file is damaged: the copy made meanwhile, for keeping it aside
    // (empty when none was made). The caller disposes of it.
    std::u16string TakeCopy() {
        if (!started_) return {};
        Join();
        started_ = false;
        if (copied_) return temp_;
        (void)runtime::os::DeleteFile(temp_);
        return {};
    }

  private:
    void Join() {
        if (copier_.joinable()) copier_.join();
    }

    // Copies `path` to the temporary file; `failure` says why not.
    bool Copy(const std::u16string& path, std::string& failure) const {
        try {
            if (runtime::os::CopyFile(path, temp_, false)) return true;
            failure = project::CopyFailure(path, temp_);
        } catch (const std::exception& e) {
            failure = e.what();
        }
        return false;
    }

    // Once the copy is done and the load clean, under the lock. A backup
    // that cannot be written must not cost the user the project that did
    // load: the failure is recorded to be told, and the backup stays as it
    // was. False then.
    bool Replace() {
        if (copied_) {
            try {
                project::ReplaceFile(temp_, backup_);
                // The backup is this load's own now.
                project::SetBackupState(project::TBackupState::Own);
                return true;
            } catch (const std::exception& e) {
                failure_ = e.what();
            }
        }
        (void)runtime::os::DeleteFile(temp_);
        project::SetBackupState(project::TBackupState::Unmade);
        project::BackupFailed(failure_);
        return false;
    }

    std::u16string backup_;
    std::u16string temp_;
    std::thread copier_;
    std::mutex mutex_;
    // Why the copy or its replacing the backup failed.
    std::string failure_;
    bool copyDone_ = false;
    bool keep_ = false;
    bool copied_ = false;
    bool started_ = false;
};

// The copy of the last clean load, while it may still be running.
std::unique_ptr<TBackupCopy> pendingBackup;

void UseLoadedProject(project::TLoadedProject loaded) {
    if (loaded.ReplacesSites) {
        std::unique_ptr<TSiteList> old = std::move(Sites);
        Sites = std::move(loaded.Sites);
        CurrentSite = nullptr;
        CurrentKeyword = nullptr;
        if (Callbacks.SitesCleared) Callbacks.SitesCleared();
        for (int i = 0; i < Sites->Count(); ++i) {
            if (Callbacks.ProcessPending) Callbacks.ProcessPending();
            if (Callbacks.SiteAdded) Callbacks.SiteAdded(Sites->Items(i)->URL);
        }
        THelperThread::Free(std::move(old));
    }
    if (!Sites) Sites = std::make_unique<TSiteList>();
    if (Sites->Count() > 0) {
        if (CurrentSite != Sites->Items(0)) CurrentKeyword = nullptr;
        CurrentSite = Sites->Items(0);
        if (Callbacks.CurrentSiteShown) Callbacks.CurrentSiteShown();
    }
}

}  // namespace

namespace {

// The project of the file, or nothing after the wrong-format message (told
// with TReadMode::Tell). A `backup` given starts copying the file once it
// is open.
std::optional<project::TLoadedProject> ReadProjectFile(const std::u16string& path,
                                                       TBackupCopy* backup,
                                                       TReadMode mode = TReadMode::Tell) {
    runtime::TFileStream file(path, runtime::fmOpenRead | runtime::fmShareDenyWrite);
    if (backup != nullptr) backup->Start(path);
    char magic[ProjectMagicSize];
    Format format = FormatOf(magic, file.Read(magic, int64_t(ProjectMagicSize)));
    switch (format) {
        case Format::Unknown:
            if (mode == TReadMode::Tell && Callbacks.ShowMessage)
                Callbacks.ShowMessage(SProjectWrongFormat, "Error", MessageKind::Error,
                                      MessageOwner::MainWindow);
            return std::nullopt;
        case Format::P2004:
            return project::ReadXmlProject2004(file);
        default:
            return ReadTagged(file, format, mode);
    }
}

// What `report` says of a file read whole or in part.
void Tell(const project::TLoadedProject& loaded, TProjectLoadReport& report) {
    report.Incomplete = loaded.Incomplete;
    report.ChecksumFailed = loaded.ChecksumFailed;
    report.CompleteSites = loaded.Incomplete ? loaded.Sites->Count() : 0;
    report.Problem = loaded.Problem;
}

// Frees sites on a thread of their own, as a load frees those it replaces.
void FreeSites(std::unique_ptr<TSiteList> sites) {
    try {
        THelperThread::Free(std::move(sites));
    } catch (const std::exception&) {
        // No thread to be had: the sites went with the thread object.
    }
}

void RefuseDuringCheck() {
    if (RunningThreads.load() > 0)
        throw runtime::Exception("The project cannot be loaded while a check is running.");
}

// Sites stay as they were; the selection goes, and the project may not be
// saved over the file.
void LoadFailed() {
    CurrentSite = nullptr;
    CurrentKeyword = nullptr;
    ProjectMaySave = false;
}

}  // namespace

TReadProject::TReadProject(std::unique_ptr<project::TLoadedProject> loaded,
                           TProjectLoadReport report)
    : loaded_(std::move(loaded)), report_(std::move(report)) {}
TReadProject::TReadProject(TReadProject&&) noexcept = default;
TReadProject& TReadProject::operator=(TReadProject&&) noexcept = default;

TReadProject::~TReadProject() {
    if (loaded_) FreeSites(std::move(loaded_->Sites));
}

std::optional<TReadProject> ReadProject(const std::u16string& path) {
    RefuseDuringCheck();
    // The file may be the one the last load still copies.
    FinishProjectBackup();
    std::optional<project::TLoadedProject> read = ReadProjectFile(path, nullptr);
    if (!read) return std::nullopt;
    TProjectLoadReport report;
    Tell(*read, report);
    return TReadProject(std::make_unique<project::TLoadedProject>(std::move(*read)),
                        std::move(report));
}

void UseProject(TReadProject project) {
    RefuseDuringCheck();
    ProjectMaySave = true;
    UseLoadedProject(std::move(*project.loaded_));
    project.loaded_.reset();
}

bool IsReadFailure(const std::exception& error) {
    return dynamic_cast<const runtime::EFReadError*>(&error) != nullptr ||
           dynamic_cast<const runtime::EFOpenError*>(&error) != nullptr ||
           dynamic_cast<const std::bad_alloc*>(&error) != nullptr;
}

std::string LoadFailureText(const std::exception& error) {
    return dynamic_cast<const std::bad_alloc*>(&error) != nullptr
               ? "There is not enough memory to load it."
               : error.what();
}

namespace project {

TLoadCheck CheckLoad(const std::u16string& path, std::string& why) {
    try {
        std::optional<TLoadedProject> read = ReadProjectFile(path, nullptr, TReadMode::Quiet);
        if (!read) {
            why = SProjectWrongFormat;
            return TLoadCheck::NotWhole;
        }
        why = read->Problem;
        const bool whole = !read->Incomplete;
        FreeSites(std::move(read->Sites));
        return whole ? TLoadCheck::Whole : TLoadCheck::NotWhole;
    } catch (const std::exception& e) {
        why = LoadFailureText(e);
        return IsReadFailure(e) ? TLoadCheck::Unread : TLoadCheck::NotWhole;
    }
}

}  // namespace project

bool LoadProject(const std::u16string& path, ProjectBackup backup, TProjectLoadReport* report) {
    RefuseDuringCheck();

    // The file may be the one the last load still copies.
    FinishProjectBackup();
    TProjectLoadReport local;
    TProjectLoadReport& told = report != nullptr ? *report : local;
    told = {};
    const bool ownProject = backup == ProjectBackup::Make;
    if (ownProject) {
        // A start: what an earlier one found is past.
        project::Risks() = {};
        project::SetBackupState(project::TBackupState::Own);
        project::CarryOverHeldBackup(told);
    }
    auto copy = std::make_unique<TBackupCopy>();
    auto keepBackup = [&] {
        if (told.KeptBackup.empty() && told.BackupNotKept.empty() && told.DamagedBackup.empty())
            project::KeepBackup(told);
    };
    // What is saved from now on descends from no whole load: the file is
    // kept aside, and the backup, the last whole project, moved to its kept
    // name, before anything may save the project over them.
    auto keepAside = [&] {
        if (!ownProject) return;
        told.DamagedCopy =
            project::KeepProjectAside(path, project::DamagedSuffix, copy->TakeCopy());
        keepBackup();
    };
    // A file that could not be read is left as it is; what the session
    // saves over it may descend from nothing, so the backup is kept too.
    auto keepBackupOnly = [&](const std::exception& e) {
        told.Unread = true;
        told.Problem = LoadFailureText(e);
        if (ownProject) keepBackup();
    };
    // What the start leaves at risk, and a backup that failed meanwhile.
    auto note = [&](bool loaded) {
        if (!ownProject) return;
        const bool whole = loaded && !told.Incomplete;
        // A backup an earlier release held that could not be kept stays
        // held past a whole load, which makes no backup over it.
        project::Risks() = {
            .FileNotKept = !told.Unread && !whole && told.DamagedCopy.empty(),
            .FileUnread = told.Unread,
            .BackupNotKept = !whole && !told.BackupNotKept.empty(),
        };
        project::TellBackupFailure();
    };
    std::optional<project::TLoadedProject> read;
    try {
        read = ReadProjectFile(path, ownProject ? copy.get() : nullptr);
    } catch (const std::exception& e) {
        LoadFailed();
        if (IsReadFailure(e))
            keepBackupOnly(e);
        else
            keepAside();
        note(false);
        throw;
    } catch (...) {
        LoadFailed();
        keepAside();
        note(false);
        throw;
    }
    if (!read) {
        LoadFailed();
        keepAside();
        note(false);
        return false;
    }
    project::TLoadedProject loaded = std::move(*read);
    ProjectMaySave = true;
    Tell(loaded, told);
    if (loaded.Incomplete) {
        keepAside();
    } else if (ownProject && told.BackupNotKept.empty()) {
        // A backup held by an earlier release that could not be kept stays
        // as it is: this load makes none over it.
        copy->Keep();
        pendingBackup = std::move(copy);
    }
    note(true);
    UseLoadedProject(std::move(loaded));
    return true;
}

void RemoveInterruptedSaves(const std::u16string& project) {
    const std::u16string folder = runtime::os::ExtractFilePath(project);
    const std::u16string name = runtime::os::ExtractFileName(project);
    const std::u16string_view saving = ProjectSavingSuffix;
    // The project's own temporary files and those of its backup and kept
    // copies: "project.spj.saving", "project.spj.backup.saving",
    // "project.spj.damaged.2.saving", ...
    auto interrupted = [&](std::u16string_view file) {
        if (file == name + std::u16string(ProjectRestoringSuffix)) return true;
        if (!file.starts_with(name) || !file.ends_with(saving)) return false;
        // Of the project's own family, not another file's ("project.spjx").
        const std::u16string_view middle =
            file.substr(name.size(), file.size() - name.size() - saving.size());
        return middle.empty() || middle.front() == u'.';
    };
    for (const std::u16string& file : runtime::os::FileNamesIn(folder))
        if (interrupted(file)) (void)runtime::os::DeleteFile(folder + file);
}

void ReleaseProject() {
    CurrentSite = nullptr;
    CurrentKeyword = nullptr;
    FreeSites(std::move(Sites));
}

void FinishProjectBackup() {
    pendingBackup.reset();
    project::TellBackupFailure();
}

void WaitForReleasedProjects() {
    FinishProjectBackup();
    THelperThread::WaitForAll();
}

}  // namespace core
