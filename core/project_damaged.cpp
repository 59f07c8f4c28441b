// Keeping a project file aside (a damaged one, or one a restore replaces),
// so that nothing of it is lost when the program later writes the project
// under its name.

#include <algorithm>
#include <memory>

#include "core/project_internal.h"
#include "runtime/exceptions.h"
#include "runtime/os/files.h"
#include "runtime/strings.h"

namespace core::project {

namespace {

// Names tried before giving up: far more than kept files ever pile up.
constexpr int kMaxAsideCopies = 1000;
constexpr int64_t kCompareChunk = 64 * 1024;

bool SameContents(const std::u16string& a, const std::u16string& b) {
    try {
        runtime::TFileStream first(a, runtime::fmOpenRead | runtime::fmShareDenyWrite);
        runtime::TFileStream second(b, runtime::fmOpenRead | runtime::fmShareDenyWrite);
        if (first.Size() != second.Size()) return false;
        auto one = std::make_unique<char[]>(size_t(kCompareChunk));
        auto two = std::make_unique<char[]>(size_t(kCompareChunk));
        for (int64_t left = first.Size(); left > 0;) {
            const int64_t n = std::min(left, kCompareChunk);
            first.ReadBuffer(one.get(), n);
            second.ReadBuffer(two.get(), n);
            if (!std::equal(one.get(), one.get() + n, two.get())) return false;
            left -= n;
        }
        return true;
    } catch (const runtime::Exception&) {
        return false;
    }
}

std::u16string AsideName(const std::u16string& path, std::u16string_view suffix, int n) {
    std::u16string name = path + std::u16string(suffix);
    if (n > 1) name += u"." + runtime::AnsiToWide(runtime::IntToStr(n));
    return name;
}

}  // namespace

std::u16string KeepProjectAside(const std::u16string& path, std::u16string_view suffix,
                                const std::u16string& copy) {
    std::u16string kept;
    for (int n = 1; n <= kMaxAsideCopies && kept.empty(); ++n) {
        const std::u16string name = AsideName(path, suffix, n);
        if (runtime::os::FileExists(name)) {
            // The same file kept at an earlier start.
            if (SameContents(path, name)) kept = name;
            continue;
        }
        const bool made = !copy.empty() ? runtime::os::RenameFile(copy, name) ||
                                              runtime::os::CopyFile(path, name, true)
                                        : runtime::os::CopyFile(path, name, true);
        if (made) kept = name;
    }
    if (!copy.empty() && runtime::os::FileExists(copy)) (void)runtime::os::DeleteFile(copy);
    return kept;
}

}  // namespace core::project

namespace core {

std::u16string KeepReplacedProject(const std::u16string& project) {
    if (!runtime::os::FileExists(project)) return {};
    std::u16string kept = project::KeepProjectAside(project, u".replaced", {});
    if (kept.empty())
        throw runtime::Exception("Unable to keep the project file " + runtime::WideToAnsi(project) +
                                 " aside");
    return kept;
}

}  // namespace core
