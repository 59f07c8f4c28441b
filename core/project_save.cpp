// Writing the project: the tagged text streamed straight from the sites
// into a temporary file, which then replaces the project file.

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/progress_throttle.h"
#include "core/project_file.h"
#include "core/project_internal.h"
#include "core/state.h"
#include "core/tagged_text.h"
#include "runtime/flush_ahead_stream.h"
#include "runtime/os/errors.h"
#include "runtime/os/files.h"
#include "runtime/streams.h"
#include "runtime/strings.h"

namespace core {

namespace {

using project::IndexedName;

// The fields of each element, and the order the locale gives their names:
// siblings are written sorted, as the reader's lookups expect.
enum class SiteField { Keywords, Notes, URL };
constexpr std::array<std::u16string_view, 3> SiteFieldNames{u"Keywords", u"Notes", u"URL"};

enum class KeywordField { Active, Best, Date, LastPosition, Links, Name, Position };
constexpr std::array<std::u16string_view, 7> KeywordFieldNames{
    u"Active", u"Best", u"Date", u"LastPosition", u"Links", u"Name", u"Position"};

enum class LinkField { Cost, Name, Page, Position, Title };
constexpr std::array<std::u16string_view, 5> LinkFieldNames{u"Cost", u"Name", u"Page", u"Position",
                                                            u"Title"};

template <class Field, size_t N>
std::array<Field, N> LocaleOrder(const std::array<std::u16string_view, N>& names) {
    std::array<Field, N> order;
    for (size_t i = 0; i < N; ++i) order[i] = Field(i);
    std::sort(order.begin(), order.end(), [&](Field a, Field b) {
        return runtime::WideCompareStr(names[size_t(a)], names[size_t(b)]) < 0;
    });
    return order;
}

// Elements a project's text holds: the root and "Sites", then per site
// itself and three fields, per keyword itself and seven fields, per link
// itself and five.
int64_t CountElements(const TSiteList& sites) {
    int64_t count = 2;
    for (int i = 0; i < sites.Count(); ++i) {
        const TSite& site = *sites.Items(i);
        count += 4;
        for (int j = 0; j < site.Keywords.Count(); ++j)
            count += 8 + 6 * int64_t(site.Keywords.Items(j)->Links.Count());
    }
    return count;
}

enum class Prefix { Site, Keyword, Link };
constexpr std::array<std::u16string_view, 3> PrefixNames{u"Site", u"Keyword", u"Link"};

// What the text of every element needs, decided once per save: the
// locale's orders of the fields and of the indexed names, and the names.
class TTextPlan {
  public:
    // The indices 0..count-1 in the locale's order of prefix + index
    // ("Link10" before "Link2"); the same counts recur, so orders are kept.
    const std::vector<int>& Of(Prefix prefix, int count) {
        auto [slot, added] = orders_.try_emplace({prefix, count});
        if (added) {
            std::vector<std::u16string>& names = names_[size_t(prefix)];
            for (int i = int(names.size()); i < count; ++i)
                names.push_back(IndexedName(PrefixNames[size_t(prefix)], i));
            std::vector<int>& order = slot->second;
            order.resize(size_t(count));
            for (int i = 0; i < count; ++i) order[size_t(i)] = i;
            std::sort(order.begin(), order.end(), [&](int a, int b) {
                return runtime::WideCompareStr(names[size_t(a)], names[size_t(b)]) < 0;
            });
        }
        return slot->second;
    }
    // prefix + index, for an index below a count Of was asked for; valid
    // until Of is asked for a larger count of the same prefix.
    std::u16string_view Name(Prefix prefix, int index) const {
        return names_[size_t(prefix)][size_t(index)];
    }

    const std::array<SiteField, 3> SiteOrder = LocaleOrder<SiteField>(SiteFieldNames);
    const std::array<KeywordField, 7> KeywordOrder = LocaleOrder<KeywordField>(KeywordFieldNames);
    const std::array<LinkField, 5> LinkOrder = LocaleOrder<LinkField>(LinkFieldNames);

  private:
    std::map<std::pair<Prefix, int>, std::vector<int>> orders_;
    std::array<std::vector<std::u16string>, 3> names_;
};

// Writes one keyword's element with its links; `title` is room that serves
// link after link.
class TKeywordText {
  public:
    TKeywordText(tagged::TTaggedTextWriter& writer, TTextPlan& plan)
        : writer_(writer), plan_(plan) {}

    void Keyword(const TKeyword& keyword, int index) {
        const std::u16string_view name = plan_.Name(Prefix::Keyword, index);
        writer_.Open(name);
        for (KeywordField field : plan_.KeywordOrder) {
            std::u16string_view fieldName = KeywordFieldNames[size_t(field)];
            switch (field) {
                case KeywordField::Name:
                    writer_.StringElement(fieldName, keyword.Name);
                    break;
                case KeywordField::Position:
                    writer_.IntegerElement(fieldName, keyword.Position);
                    break;
                case KeywordField::LastPosition:
                    writer_.IntegerElement(fieldName, keyword.LastPosition);
                    break;
                case KeywordField::Best:
                    writer_.IntegerElement(fieldName, keyword.Best);
                    break;
                case KeywordField::Active:
                    writer_.IntegerElement(fieldName, keyword.Active ? -1 : 0);
                    break;
                case KeywordField::Date:
                    // Stored as text, as it always was.
                    writer_.StringElement(fieldName, tagged::FloatText(keyword.Date));
                    break;
                case KeywordField::Links:
                    writer_.Open(fieldName);
                    for (int k : plan_.Of(Prefix::Link, keyword.Links.Count()))
                        Link(*keyword.Links.Links(k), k);
                    writer_.Close(fieldName);
                    break;
            }
        }
        writer_.Close(name);
    }

  private:
    void Link(const TLink& link, int index) {
        const std::u16string_view name = plan_.Name(Prefix::Link, index);
        writer_.Open(name);
        for (LinkField field : plan_.LinkOrder) {
            std::u16string_view fieldName = LinkFieldNames[size_t(field)];
            switch (field) {
                case LinkField::Name:
                    writer_.AnsiStringElement(fieldName, link.Name());
                    break;
                case LinkField::Title:
                    link.TitleTo(title_);
                    writer_.StringElement(fieldName, title_);
                    break;
                case LinkField::Position:
                    writer_.IntegerElement(fieldName, link.Position);
                    break;
                case LinkField::Page:
                    writer_.IntegerElement(fieldName, link.Page);
                    break;
                case LinkField::Cost:
                    writer_.FloatElement(fieldName, link.Cost);
                    break;
            }
        }
        writer_.Close(name);
    }

    tagged::TTaggedTextWriter& writer_;
    TTextPlan& plan_;
    std::u16string title_;
};

// Writes the project's text.
class TProjectWriter {
  public:
    TProjectWriter(runtime::TStream& stream, int64_t total)
        : writer_(stream), keywords_(writer_, plan_), total_(total) {}

    // The text's bytes.
    int64_t Write(const TSiteList& sites) {
        writer_.Open(u"DocumentRoot");
        writer_.Open(u"Sites");
        for (int i : plan_.Of(Prefix::Site, sites.Count())) Site(*sites.Items(i), i);
        writer_.Close(u"Sites");
        writer_.Close(u"DocumentRoot");
        writer_.Flush();
        Report();
        return writer_.BytesWritten();
    }

  private:
    void Site(const TSite& site, int index) {
        const std::u16string_view name = plan_.Name(Prefix::Site, index);
        writer_.Open(name);
        for (SiteField field : plan_.SiteOrder) {
            std::u16string_view fieldName = SiteFieldNames[size_t(field)];
            switch (field) {
                case SiteField::URL:
                    writer_.AnsiStringElement(fieldName, site.URL);
                    break;
                case SiteField::Notes:
                    writer_.StringElement(fieldName, site.Notes);
                    break;
                case SiteField::Keywords:
                    writer_.Open(fieldName);
                    for (int j : plan_.Of(Prefix::Keyword, site.Keywords.Count())) {
                        keywords_.Keyword(*site.Keywords.Items(j), j);
                        if (throttle_.Due()) Report();
                    }
                    writer_.Close(fieldName);
                    break;
            }
        }
        writer_.Close(name);
    }

    void Report() {
        if (Callbacks.SaveProgress) Callbacks.SaveProgress(writer_.ElementsWritten(), total_);
        if (Callbacks.ProcessPending) Callbacks.ProcessPending();
    }

    tagged::TTaggedTextWriter writer_;
    TTextPlan plan_;
    TKeywordText keywords_;
    const int64_t total_;
    TProgressThrottle throttle_;
};

void Stage(const char* text) {
    if (Callbacks.StageText) Callbacks.StageText(text);
    if (Callbacks.ProcessPending) Callbacks.ProcessPending();
}

}  // namespace

namespace project {

void ReplaceFile(const std::u16string& temp, const std::u16string& target) {
    if (!runtime::os::RenameFileReplacing(temp, target)) {
        std::string reason = runtime::os::LastOSErrorMessage();
        (void)runtime::os::DeleteFile(temp);
        throw runtime::Exception("The file " + runtime::WideToAnsi(target) +
                                 " could not be replaced: " + reason);
    }
}

}  // namespace project

namespace {

// A data folder without a backup gets one from the project just written
// whole: a project lost before any start loaded it whole still has one.
// So does one whose start kept the backup's bytes under another name: the
// backup left there, if any, is the project's no longer. A backup that
// cannot be made must not fail the save that was made: it is told, and
// the next whole load makes it.
void MakeBackupOf(const std::u16string& path) {
    const std::u16string backup = project::DataFile(ProjectBackupName);
    if (backup.empty() || backup == path) return;
    bool made = false;
    switch (runtime::os::PathKind(backup)) {
        case runtime::os::TPathKind::None:
            made = project::CopyOnDisk(path, backup);
            break;
        case runtime::os::TPathKind::File: {
            if (project::BackupState() != project::TBackupState::Superseded) return;
            const std::u16string temp = backup + std::u16string(ProjectSavingSuffix);
            // A failed copy leaves nothing behind; a failed replace deletes
            // the copy.
            made = runtime::os::CopyFile(path, temp, false);
            if (!made) break;
            try {
                project::ReplaceFile(temp, backup);
            } catch (const runtime::Exception& e) {
                project::BackupFailed(e.Message());
                return;
            }
            break;
        }
        case runtime::os::TPathKind::Folder:
            runtime::os::SetLastOSError(runtime::os::OSErrorAccessDenied);
            break;
        case runtime::os::TPathKind::Unknown:
            break;
    }
    if (!made) {
        project::BackupFailed(project::CopyFailure(path, backup));
        return;
    }
    project::SetBackupState(project::TBackupState::Own);
}

// The project file this start loaded whole, and could not copy to the
// backup, becomes the backup by a rename, which needs no room on the disk,
// before the save replaces it. Where it cannot (another program holds the
// backup), the save replaces it as any save does: the failure was told.
void MoveLoadedFileToBackup(const std::u16string& path) {
    if (project::BackupState() != project::TBackupState::Unmade) return;
    const std::u16string backup = project::DataFile(ProjectBackupName);
    if (backup.empty() || backup == path) return;
    if (runtime::os::RenameFileReplacing(path, backup))
        project::SetBackupState(project::TBackupState::Own);
}

// A project file the start could not read goes aside before the project is
// saved in its place: moved by a rename, which reads nothing.
void MoveUnreadFileAside(const std::u16string& path) {
    if (runtime::os::PathKind(path) == runtime::os::TPathKind::None) return;
    if (project::MoveAside(path, UnreadSuffix, project::TMove::Rename).empty())
        throw runtime::Exception("The project file " + runtime::WideToAnsi(path) +
                                 ", which could not be read, could not be moved aside: " +
                                 project::AsideFailure(path, UnreadSuffix));
}

}  // namespace

void SaveProject(const std::u16string& path, ProjectBackup backup) {
    static const TSiteList noSites;
    const TSiteList& sites = Sites ? *Sites : noSites;

    // The backup copy of the last load may still be reading the file.
    FinishProjectBackup();
    Stage("Preparing data for save... please wait");
    const int64_t total = CountElements(sites);
    Stage("Saving... please wait");

    const std::u16string temp = path + std::u16string(ProjectSavingSuffix);
    try {
        runtime::TFileStream file(temp, runtime::fmCreate);
        file.WriteBuffer(ProjectMagic2008.data(), int64_t(ProjectMagicSize));
        const uint8_t noLength[4] = {};
        file.WriteBuffer(noLength, 4);
        uint64_t bytes = 0;

        {
            // The disk takes the text while the rest is made.
            runtime::TFlushAheadStream ahead(file);
            bytes = uint64_t(TProjectWriter(ahead, total).Write(sites));
        }

        // The length field is 32 bits wide; readers of this format read to
        // the file's end whatever it says.
        uint32_t length = bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(bytes);
        const uint8_t field[4] = {uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16),
                                  uint8_t(length >> 24)};
        file.Seek(int64_t(ProjectMagicSize), runtime::soFromBeginning);
        file.WriteBuffer(field, 4);
    } catch (...) {
        (void)runtime::os::DeleteFile(temp);
        throw;
    }
    if (backup == ProjectBackup::Make && project::Risks().FileUnread) {
        try {
            MoveUnreadFileAside(path);
        } catch (...) {
            (void)runtime::os::DeleteFile(temp);
            throw;
        }
    }
    if (backup == ProjectBackup::Make) MoveLoadedFileToBackup(path);
    project::ReplaceFile(temp, path);
    if (backup != ProjectBackup::Make) return;
    // The file holds what the user agreed to save now.
    project::Risks().FileUnread = false;
    project::Risks().FileNotKept = false;
    MakeBackupOf(path);
    project::TellBackupFailure();
}

}  // namespace core
