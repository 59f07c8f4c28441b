#pragma once

// The check-progress dialog ("Progress"): shown while a site is checked,
// with a bar that advances once per keyword, the check's log and Stop.
// Showing it disables the main window and clears the site's stop request;
// hiding it enables the main window again.
//
// Closing it while the check runs (Alt+F4, the close a key asks for) is
// Stop: it stays until the check has ended, the main window disabled. A
// request that waits long for its answer is named with the seconds it has
// waited. A check with failures ends with the dialog still shown, saying
// how many keywords failed, its log saying why, until the user closes it.

#include <functional>
#include <optional>
#include <string>

#include "controls/unicode/unistdctrls_win.h"
#include "core/search.h"
#include "gui/comctrls.h"
#include "gui/extctrls.h"
#include "gui/forms.h"
#include "gui/stdctrls.h"

namespace ui {

class TForm6 : public gui::TForm {
    RUNTIME_CLASS(TForm6)

  public:
    explicit TForm6(runtime::TComponent* owner);

    // One keyword's check ended: the bar advances, the line joins the log.
    void KeywordDone(const std::u16string& line);
    // A line for the log that is no keyword's (a news or version check
    // that went wrong): the bar stays.
    void LogLine(const std::u16string& line);

    // The check ended with failures: the dialog stays, Stop becomes Close.
    void ShowEnded(const core::TCheckSummary& summary);

    void FormShow(runtime::TObject* sender);
    void FormHide(runtime::TObject* sender);
    void FormClose(runtime::TObject* sender, runtime::TCloseAction& action);
    // Stop; Close once the check has ended.
    void Button1Click(runtime::TObject* sender);
    // Names the request that has waited long.
    void Timer1Timer(runtime::TObject* sender);

    gui::TLabel* Label1 = nullptr;
    gui::TProgressBar* ProgressBar1 = nullptr;
    controls::unicode::TUniMemo* Memo1 = nullptr;
    gui::TButton* Button1 = nullptr;
    gui::TTimer* Timer1 = nullptr;

  protected:
    // The ended check's text is fitted to the new width.
    void Resize() override;

  private:
    void Stop();
    // Whether `text` shows whole in the label at the dialog's width.
    bool LabelFits(const std::string& text);
    void ShowEndedText();
    // The label's text while no request waits long.
    std::string label_;
    bool checking_ = false;
    // The summary of the check that ended with failures, while its text shows.
    std::optional<core::TCheckSummary> ended_;
};

// A request is named once it has waited this long for its answer.
inline constexpr int kNameWaitAfterSeconds = 3;
inline constexpr const char* SProgressStop = "Stop";
inline constexpr const char* SProgressClose = "Close";
// What the label says of a check that ended with failures: that it ended,
// how many keywords failed and that the log says why; when `fits` is given,
// the parts besides the counts are left out, the last first, until the
// text fits.
std::string CheckEndedText(const core::TCheckSummary& summary,
                           const std::function<bool(const std::string&)>& fits = {});
// What the label says of a request that waits: how long, for what (the
// address as the log shows it) and through which proxy. When `fits` is
// given and refuses the whole text, the address is cut short, ending in
// "...", to the longest start of it that fits.
std::string WaitingText(const core::TFetchWait& wait, const std::string& proxy,
                        const std::function<bool(const std::string&)>& fits = {});

}  // namespace ui
