#include "controls/toolbar/themed/themenexus.h"

namespace toolbar {

// Without the class library's controls only the interface takes messages.
void DispatchThemeMessage(runtime::TComponent& component, TThemeNotice& message) {
    if (auto* themed = dynamic_cast<IBarXThemedComponent*>(&component))
        themed->ThemedMessage(message);
}

}  // namespace toolbar
