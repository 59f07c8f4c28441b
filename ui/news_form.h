#pragma once

// The news window ("Latest News from Tarvenixco"): the maker's news page
// in the HTML viewer. A link the user clicks opens in the browser or the
// mail program (web and mail addresses only: the page comes from the
// network); the viewer never follows it itself.

#include <cstdint>
#include <string>

#include "controls/html/htmlview_win.h"
#include "gui/extctrls.h"
#include "gui/forms.h"

namespace ui {

class TForm9 : public gui::TForm {
    RUNTIME_CLASS(TForm9)

  public:
    explicit TForm9(runtime::TComponent* owner);

    void FormCreate(runtime::TObject* sender);
    // Escape closes the window, as it does the platform's dialogs.
    void FormKeyDown(runtime::TObject* sender, uint16_t& key, runtime::TShiftState shift);
    void htmlView1HotSpotClick(runtime::TObject* sender, const std::string& src, bool& handled);
    // Shows a saved page. The viewer takes file names in the system code
    // page; a name it cannot spell is read here and shown as text.
    void LoadFromFile(const std::u16string& fileName);

    gui::TImage* Image1 = nullptr;
    html::ThtmlView* htmlView1 = nullptr;

  protected:
    // The window shows the program's icon.
    void CreateHandleDone() override;
};

}  // namespace ui
