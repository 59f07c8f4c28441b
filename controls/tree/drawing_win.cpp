// The family's own drawing helpers beside the kit's.
#include "controls/tree/drawing.h"
#include "controls/tree/helpers.h"
#include "gui/forms.h"

namespace controls::tree {

// The setting is read into an int and speed and delay pass through the helpers; if the query
// fails, the 0 it started with is converted as well.
int KeyboardTiming(UINT query) {
    int value = 0;
    SystemParametersInfoW(query, 0, &value, 0);
    if (query == SPI_GETKEYBOARDSPEED) return KeyboardRepeatMs(value);
    if (query == SPI_GETKEYBOARDDELAY) return KeyboardDelayMs(value);
    return value;
}

// The walk starts at the component itself, so a form passed in is returned; a null component or a
// chain with no form gives null.
gui::TCustomForm* GetOwnerForm(runtime::TComponent* component) {
    for (runtime::TComponent* c = component; c != nullptr; c = c->Owner())
        if (auto* form = dynamic_cast<gui::TCustomForm*>(c)) return form;
    return nullptr;
}

}  // namespace controls::tree
