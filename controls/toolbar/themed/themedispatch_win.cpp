#include "controls/toolbar/themed/themenexus.h"
#include "gui/controls.h"

namespace toolbar {

// A control takes the message record through its own dispatch, so its
// class's handler (or its default handling) answers; other components
// through the interface.
void DispatchThemeMessage(runtime::TComponent& component, TThemeNotice& message) {
    if (auto* control = dynamic_cast<gui::TControl*>(&component)) {
        gui::TMessage msg{message.Msg, static_cast<WPARAM>(message.WParam),
                          static_cast<LPARAM>(message.LParam), 0};
        control->Dispatch(msg);
        message.Result = msg.Result;
    } else if (auto* themed = dynamic_cast<IBarXThemedComponent*>(&component)) {
        themed->ThemedMessage(message);
    }
}

}  // namespace toolbar
