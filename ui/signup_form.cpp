/*
 * Binds the image and button to their layout names; the registered click handler opens the sign-up
 * page, then closes the dialog.
 */
#include "ui/signup_form.h"

#include "runtime/properties.h"
#include "ui/links.h"

namespace ui {

RUNTIME_BEGIN_CLASS(TForm8, gui::TForm)
RUNTIME_HANDLER(Button1Click);
RUNTIME_END_CLASS

TForm8::TForm8(runtime::TComponent* owner) : TForm(owner) {
    Bind(Image1, "Image1");
    Bind(Button1, "Button1");
}

void TForm8::Button1Click(runtime::TObject*) {
    OpenLink(kSoapSignUpPage);
    Close();
}

}  // namespace ui
