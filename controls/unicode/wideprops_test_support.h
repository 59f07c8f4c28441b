#pragma once

// A component with published wide string properties and their stream forms,
// as a window layout holds one: the native tests and the stream fuzz target
// read and write it.

#include <string>

#include "controls/unicode/widecaption.h"
#include "runtime/component.h"
#include "runtime/properties.h"

namespace controls::unicode::testing {

class TWideHolder : public runtime::TComponent {
    RUNTIME_CLASS(TWideHolder)

  public:
    explicit TWideHolder(runtime::TComponent* owner) : runtime::TComponent(owner) {}
    const std::u16string& Caption() const { return caption; }
    void SetCaption(const std::u16string& value) { caption = value; }
    const std::u16string& Hint() const { return hint; }
    void SetHint(const std::u16string& value) { hint = value; }
    void DefineProperties(runtime::TFiler& filer) override {
        runtime::TComponent::DefineProperties(filer);
        DefineWideProperties(filer, *this);
    }
    std::u16string caption;
    std::u16string hint;
};

// clang-format off
inline RUNTIME_BEGIN_CLASS(TWideHolder, runtime::TComponent)
RUNTIME_PROPERTY(Caption, Caption, SetCaption);
RUNTIME_PROPERTY(Hint, Hint, SetHint);
RUNTIME_END_CLASS
// clang-format on

}  // namespace controls::unicode::testing
