#pragma once

// Wide captions and hints kept beside the 8-bit ones of the class library,
// and the stream forms of wide string properties.
//
// The sync rule: a stored wide text stands only while its ANSI form equals
// the 8-bit text it belongs to. When the 8-bit text was changed behind the
// wide layer's back, the stored text is replaced by the 8-bit text
// converted, and that is what a read gives.
//
// The synced assignment keeps the rule when the wide text is set: a value
// that differs from the current one only in characters without an ANSI form
// (so its ANSI form equals the 8-bit text already there) first empties the
// 8-bit text, so that whoever watches it sees a change.
//
// Hints: the part before the first "|" is the short hint, the part after it
// the long hint; a hint without "|" is both.

#include <functional>
#include <string>
#include <string_view>

#include "runtime/component.h"

namespace runtime {
class TFiler;
class TReader;
}  // namespace runtime

namespace controls::unicode {

// The stored text under the sync rule against `current` (brought up to date).
const std::u16string& SyncedWide(std::u16string& stored, std::string_view current);

// Sets `stored` to `value` and the 8-bit text (through `setter`) to its ANSI
// form, by the synced assignment. Nothing happens when `stored`, brought up
// to date, already equals `value`.
void SyncedAssign(std::u16string_view value, std::u16string& stored, std::string_view current,
                  const std::function<void(const std::string&)>& setter);

// The wide caption and hint of a component whose own are 8-bit. Holders are
// made on demand and freed with their component.
class TWideCaptionHolder : public runtime::TComponent {
    RUNTIME_CLASS(TWideCaptionHolder)

  public:
    explicit TWideCaptionHolder(runtime::TComponent& control);
    ~TWideCaptionHolder() override;

    runtime::TComponent* Control() const { return control_; }
    std::u16string Caption;
    std::u16string Hint;

  protected:
    void Notification(runtime::TComponent* component, runtime::TOperation operation) override;

  private:
    runtime::TComponent* control_;
};

// The holder of `control`; with `create`, made when there is none.
TWideCaptionHolder* FindWideCaptionHolder(const runtime::TComponent& control, bool create);

std::u16string WideGetShortHint(std::u16string_view hint);
std::u16string WideGetLongHint(std::u16string_view hint);

// Whether a stream is read for a component in its design state, the only
// time the UTF-8 and UTF-7 forms of wide values are taken; at run time they
// are read over.
bool ReaderTakesUtfForms(runtime::TReader& reader);

// Defines, for every published WideString property of `component` (in
// declaration order), the stream properties name + "W" (UTF-8, read only)
// and name + "_UTF7" (written for a stored value with a character above
// 127).
void DefineWideProperties(runtime::TFiler& filer, runtime::TComponent& component);

}  // namespace controls::unicode
