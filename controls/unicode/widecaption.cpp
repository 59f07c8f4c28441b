/*
 * Keeps wide captions and hints for components whose own text is 8-bit, and defines the stream
 * forms of wide string properties. Holders sit in one process-wide vector sorted by control
 * address, found by binary search and inserted at the position that search returns. Each holder
 * asks its control for a free notification and removes itself from the vector when that control
 * goes. SyncedWide and SyncedAssign apply the sync rule between a stored wide text and the 8-bit
 * text it shadows. DefineWideProperties adds a read-only UTF-8 property and a UTF-7 property per
 * wide string property; both are decoded only in the design state.
 */
#include "controls/unicode/widecaption.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "controls/unicode/conversions.h"
#include "runtime/objectstream.h"
#include "runtime/properties.h"
#include "runtime/strings.h"

namespace controls::unicode {

namespace {

using THolders = std::vector<std::unique_ptr<TWideCaptionHolder>>;

// Every holder, ordered by the address of its control.
THolders& Holders() {
    // The vector owns the holders. It stays sorted only because every insert goes to the position
    // HolderPosition returns.
    static THolders holders;
    return holders;
}

THolders::iterator HolderPosition(const runtime::TComponent* control) {
    THolders& holders = Holders();
    // std::less gives a total order on unrelated pointers. The result is the first holder whose
    // control is not below the one sought, so callers must still check for an exact match.
    return std::lower_bound(
        holders.begin(), holders.end(), control,
        [](const std::unique_ptr<TWideCaptionHolder>& holder, const runtime::TComponent* c) {
            return std::less<const runtime::TComponent*>()(holder->Control(), c);
        });
}

// A value whose UTF-8 bytes, read as ANSI, would not give it back: one with
// a character above 127. Only such values need their UTF-7 form.
bool NeedsUTF7(std::u16string_view value) {
    // For "café", the two UTF-8 bytes of "é" read back as two ANSI characters, so the result is
    // true. Plain ASCII reads back unchanged, giving false, and an empty value gives false.
    return !value.empty() && runtime::AnsiToWide(WideStringToUTF8(value)) != value;
}

}  // namespace

const std::u16string& SyncedWide(std::u16string& stored, std::string_view current) {
    if (runtime::WideToAnsi(stored) != current) stored = runtime::AnsiToWide(current);
    return stored;
}

void SyncedAssign(std::u16string_view value, std::u16string& stored, std::string_view current,
                  const std::function<void(const std::string&)>& setter) {
    if (SyncedWide(stored, current) == value) return;
    const std::string ansi = runtime::WideToAnsi(value);
    const bool emptyFirst = runtime::AnsiToWide(ansi) != value && ansi == current;
    // The new value stands while the setter runs (whoever it tells may ask
    // for it) and after it, whatever was read in between.
    stored = value;
    if (emptyFirst) {
        setter(std::string());
        stored = value;
    }
    setter(ansi);
    stored = value;
}

// ---- TWideCaptionHolder ------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TWideCaptionHolder, runtime::TComponent)
RUNTIME_END_CLASS

TWideCaptionHolder::TWideCaptionHolder(runtime::TComponent& control)
    : runtime::TComponent(nullptr), control_(&control) {
    // Without this, the holder would not learn of its control's removal and would stay in the
    // vector with a dangling pointer.
    FreeNotification(&control);
}

TWideCaptionHolder::~TWideCaptionHolder() = default;

void TWideCaptionHolder::Notification(runtime::TComponent* component,
                                      runtime::TOperation operation) {
    runtime::TComponent::Notification(component, operation);
    if (operation != runtime::opRemove || component != control_) return;
    auto it = HolderPosition(control_);
    // A holder made outside FindWideCaptionHolder is not in the vector, and this check leaves such
    // a holder alone.
    if (it == Holders().end() || it->get() != this) return;
    // The holder goes with its control; nothing of it is touched after this.
    std::unique_ptr<TWideCaptionHolder> self = std::move(*it);
    // The entry is erased before `self` destroys the holder, so the vector never holds a freed
    // pointer.
    Holders().erase(it);
}

TWideCaptionHolder* FindWideCaptionHolder(const runtime::TComponent& control, bool create) {
    auto it = HolderPosition(&control);
    if (it != Holders().end() && (*it)->Control() == &control) return it->get();
    if (!create) return nullptr;
    auto holder = std::make_unique<TWideCaptionHolder>(const_cast<runtime::TComponent&>(control));
    return Holders().insert(it, std::move(holder))->get();
}

// ---- hints -------------------------------------------------------------------------------

std::u16string WideGetShortHint(std::u16string_view hint) {
    const size_t bar = hint.find(u'|');
    // For "a|b|c" the short hint is "a" and the long hint is "b|c". For "|x" the short hint is
    // empty.
    return std::u16string(bar == std::u16string_view::npos ? hint : hint.substr(0, bar));
}

std::u16string WideGetLongHint(std::u16string_view hint) {
    const size_t bar = hint.find(u'|');
    return std::u16string(bar == std::u16string_view::npos ? hint : hint.substr(bar + 1));
}

// ---- stream forms ------------------------------------------------------------------------

bool ReaderTakesUtfForms(runtime::TReader& reader) {
    const runtime::TComponent* owner = reader.Owner();
    return owner != nullptr && owner->ComponentState().Contains(runtime::csDesigning);
}

namespace {

// True unless the ancestor has a wide string property of the same name
// holding the same value.
bool DiffersFromAncestor(const runtime::TObject* ancestor, const runtime::TPropInfo& prop,
                         const std::u16string& value) {
    // With no ancestor, every stored value counts as different.
    if (ancestor == nullptr) return true;
    const runtime::TPropInfo* same = runtime::GetPropInfo(*ancestor, prop.Name());
    if (same == nullptr || same->Kind() != runtime::tkWString) return true;
    return runtime::GetWideStrProp(*ancestor, *same) != value;
}

}  // namespace

void DefineWideProperties(runtime::TFiler& filer, runtime::TComponent& component) {
    for (const runtime::TPropInfo* prop : component.ClassInfo().PropertiesInDeclarationOrder()) {
        if (prop->Kind() != runtime::tkWString) continue;
        // Builds a reader for one decoder. At run time the value is skipped, and a read-only
        // property ignores it.
        const auto readAs = [&component, prop](std::u16string (*decode)(std::string_view)) {
            return [&component, prop, decode](runtime::TReader& reader) {
                if (!ReaderTakesUtfForms(reader)) {
                    reader.SkipValue();
                    return;
                }
                const std::u16string value = decode(reader.ReadString());
                if (prop->IsWritable()) runtime::SetWideStrProp(component, *prop, value);
            };
        };
        // The writer is null and the flag false, so this form is read but never written.
        filer.DefineProperty(prop->Name() + "W", readAs(UTF8ToWideString), nullptr, false);
        const std::u16string value = runtime::GetWideStrProp(component, *prop);
        const bool written = prop->IsStored(component) &&
                             DiffersFromAncestor(filer.Ancestor(), *prop, value) &&
                             NeedsUTF7(value);
        filer.DefineProperty(
            prop->Name() + "_UTF7", readAs(UTF7ToWideString),
            [value](runtime::TWriter& writer) { writer.WriteString(WideStringToUTF7(value)); },
            written);
    }
}

}  // namespace controls::unicode
