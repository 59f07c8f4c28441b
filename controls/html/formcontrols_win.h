#pragma once

// The window controls of a page's forms: edits, buttons, check boxes,
// radio buttons, lists, drop-down lists and memos of the class library,
// children of the viewer's paint panel. Each stands behind the document's
// control object, which the painting of its text block moves and shows.

#include <cstdint>
#include <memory>

#pragma push_macro("RGB")
#undef RGB
#include "controls/html/forms.h"
#pragma pop_macro("RGB")
#include "gui/controls.h"

namespace html {

class ThtmlView;

// The control object of a kind for the viewer's document: with a window
// control for every kind but hidden values and image buttons, which have
// none of their own.
std::unique_ptr<TFormControlObj> MakeViewFormControl(ThtmlView& view, TFormControlKind kind,
                                                     const TAttributeList& attributes, int32_t pos);

// A click on the image control under the point of the document's last
// hit test (UrlFormControl): the object click, then the form submits the
// point inside the image.
void ClickImageControl(TSectionList& list);

// The window control that takes the focus and the clicks (a radio button's
// button, not its panel); null for a control without a window.
gui::TWinControl* HostedControl(const TFormControlObj& control);
// The window that the painting moves (a radio button's panel).
gui::TWinControl* PlacedControl(const TFormControlObj& control);

}  // namespace html
