/*
 * Builds the news window: it binds the image and HTML viewer by name, gives the window the
 * program's icon once its handle exists, closes on a bare Escape, and sends each clicked link to
 * OpenNewsLink. LoadFromFile picks between the viewer's own file loader and reading the file here.
 */
#include "ui/news_form.h"

#include "runtime/properties.h"
#include "runtime/streams.h"
#include "runtime/strings.h"
#include "ui/links.h"
#include "ui/program_icon.h"

namespace ui {

RUNTIME_BEGIN_CLASS(TForm9, gui::TForm)
RUNTIME_HANDLER(FormCreate);
RUNTIME_HANDLER(FormKeyDown);
RUNTIME_HANDLER(htmlView1HotSpotClick);
RUNTIME_END_CLASS

TForm9::TForm9(runtime::TComponent* owner) : TForm(owner) {
    Bind(Image1, "Image1");
    Bind(htmlView1, "htmlView1");
}

void TForm9::FormCreate(runtime::TObject*) {
    Image1->Picture()->Icon().LoadFromResourceName(nullptr, u"MAINICON", 32, 32);
}

void TForm9::CreateHandleDone() {
    TForm::CreateHandleDone();
    ShowProgramIcon(WindowHandle());
}

void TForm9::FormKeyDown(runtime::TObject*, uint16_t& key, runtime::TShiftState shift) {
    // Escape with Shift, Ctrl or Alt held is left to the other handlers.
    if (key != VK_ESCAPE || !shift.Empty()) return;
    key = 0;
    Close();
}

void TForm9::LoadFromFile(const std::u16string& fileName) {
    const std::string ansi = runtime::WideToAnsi(fileName);
    // If the name survives the round trip to the system code page and back unchanged, the viewer
    // gets the exact file; otherwise characters were lost, so the file is read through the wide
    // name.
    if (runtime::AnsiToWide(ansi) == fileName) {
        htmlView1->LoadFromFile(ansi);
        return;
    }
    std::string page;
    try {
        page = runtime::ReadWholeFile(fileName);
    } catch (const runtime::Exception&) {
        throw runtime::EInOutError("Can't locate file: " + ansi);
    }
    htmlView1->LoadFromString(page);
}

void TForm9::htmlView1HotSpotClick(runtime::TObject*, const std::string& src, bool& handled) {
    // The click is marked handled before the link opens; what OpenNewsLink returns is not used.
    handled = true;
    (void)OpenNewsLink(src);
}

}  // namespace ui
