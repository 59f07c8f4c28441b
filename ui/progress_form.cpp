/*
 * Runs the check-progress dialog. The show, hide and close handlers track whether a check runs in
 * checking_, disable and re-enable the main window, and clear or set the current site's Stop flag.
 * While the check runs, a timer swaps the label for a waiting text once a request has waited long.
 * ShowEnded swaps it for a failure summary that is fitted again on each resize. Both texts come
 * from free functions that take a fits predicate; the form backs that predicate with LabelFits,
 * which measures text on the screen's DC.
 */
#include "ui/progress_form.h"

#include <iterator>

#include "core/fetch_text.h"
#include "core/options.h"
#include "core/site.h"
#include "core/state.h"
#include "gui/graphics.h"
#include "gui/handles.h"
#include "runtime/properties.h"

namespace ui {

namespace {

// Measures on a temporary canvas bound to the screen DC; the handle is detached before the DC is
// released at the end of the scope.
int TextWidth(const gui::TFont& font, const std::string& text) {
    gui::TWindowDC screen(nullptr);
    gui::TCanvas canvas;
    canvas.SetHandle(screen.Get());
    canvas.Font().Assign(&font);
    const int width = canvas.TextWidth(text);
    canvas.SetHandle(nullptr);
    return width;
}

}  // namespace

RUNTIME_BEGIN_CLASS(TForm6, gui::TForm)
RUNTIME_HANDLER(FormShow);
RUNTIME_HANDLER(FormHide);
RUNTIME_HANDLER(FormClose);
RUNTIME_HANDLER(Button1Click);
RUNTIME_HANDLER(Timer1Timer);
RUNTIME_END_CLASS

TForm6::TForm6(runtime::TComponent* owner) : TForm(owner) {
    // Each field is tied to the layout component of the same name; the handlers use these pointers
    // without checks.
    Bind(Label1, "Label1");
    Bind(ProgressBar1, "ProgressBar1");
    Bind(Memo1, "Memo1");
    Bind(Button1, "Button1");
    Bind(Timer1, "Timer1");
}

std::string CheckEndedText(const core::TCheckSummary& summary,
                           const std::function<bool(const std::string&)>& fits) {
    // For example, Failed 2 and Reported 6 give "2 of 6 keywords failed.", and the three texts are
    // tried longest first.
    const std::string counts = std::to_string(summary.Failed) + " of " +
                               std::to_string(summary.Reported) + " keywords failed.";
    // From the whole text to the counts alone: the longest that fits.
    const std::string texts[] = {"The check has ended: " + counts + " The log below says why.",
                                 "The check has ended: " + counts, counts};
    for (const std::string& text : texts)
        if (!fits || fits(text)) return text;
    // Reached only when fits refuses all three texts: the counts show even if cut off.
    return texts[std::size(texts) - 1];
}

std::string WaitingText(const core::TFetchWait& wait, const std::string& proxy,
                        const std::function<bool(const std::string&)>& fits) {
    const auto text = [&](std::string_view address) {
        std::string t = "Waiting " + std::to_string(wait.Seconds) + " s for an answer from " +
                        std::string(address);
        if (!proxy.empty()) t += " through the proxy " + proxy;
        // One ellipsis ends it, also when it ends in the address cut short.
        return t.ends_with("...") ? t : t + "...";
    };
    const std::string address = core::ShownURL(wait.Address);
    std::string whole = text(address);
    if (!fits || fits(whole)) return whole;
    const auto cut = [&](size_t length) { return text(address.substr(0, length) + "..."); };
    // The longest start of the address that fits (none, when nothing does).
    size_t fitting = 0;
    size_t refused = address.size();
    // A binary search for the longest start of the address that fits: cut(refused) is taken not to
    // fit, and fitting is left at 0 untested. For a 40-character address the probes go 20, then 10
    // or 30, and so on, until refused is fitting + 1.
    while (refused - fitting > 1) {
        const size_t middle = fitting + (refused - fitting) / 2;
        if (fits(cut(middle)))
            fitting = middle;
        else
            refused = middle;
    }
    return cut(fitting);
}

void TForm6::KeywordDone(const std::u16string& line) {
    ProgressBar1->StepIt();
    LogLine(line);
}

void TForm6::LogLine(const std::u16string& line) {
    Memo1->Lines()->Add(line);
}

void TForm6::FormShow(runtime::TObject*) {
    // checking_ is set first, so a close or a click during the check counts as Stop.
    checking_ = true;
    Button1->SetText(SProgressStop);
    Button1->SetEnabled(true);
    if (gui::Application->MainForm() != nullptr) gui::Application->MainForm()->SetEnabled(false);
    if (core::CurrentSite != nullptr) core::CurrentSite->Stop = false;
    label_ = core::Options != nullptr && core::Options->GoogleKeyActive
                 ? "Quering Google Web API... Please wait."
                 : "Quering Google... Please wait.";
    Label1->SetText(label_);
    // The old summary is dropped so that Resize no longer rewrites the label with it.
    ended_.reset();
    Memo1->Clear();
    Timer1->SetEnabled(true);
}

void TForm6::FormHide(runtime::TObject*) {
    checking_ = false;
    Timer1->SetEnabled(false);
    if (gui::Application->MainForm() != nullptr) gui::Application->MainForm()->SetEnabled(true);
}

void TForm6::FormClose(runtime::TObject*, runtime::TCloseAction& action) {
    // Outside a check, the close goes ahead as usual.
    if (!checking_) return;
    // The check goes on below this dialog until its workers have ended:
    // the dialog stays, and with it the disabled main window.
    action = runtime::caNone;
    // A disabled button means Stop was already requested, so it is not requested twice.
    if (Button1->Enabled()) Stop();
}

void TForm6::ShowEnded(const core::TCheckSummary& summary) {
    // checking_ is cleared first, so Close now hides the dialog and closing it is allowed.
    checking_ = false;
    Timer1->SetEnabled(false);
    ended_ = summary;
    ShowEndedText();
    Button1->SetText(SProgressClose);
    Button1->SetEnabled(true);
    if (Showing()) FocusControl(Button1);
}

void TForm6::Button1Click(runtime::TObject*) {
    if (checking_)
        Stop();
    else
        Hide();
}

void TForm6::Stop() {
    Button1->SetEnabled(false);
    // The dialog only asks the site to stop; it stays until ShowEnded or Hide.
    if (core::CurrentSite != nullptr) core::CurrentSite->Stop = true;
    Label1->SetText("Stopping... Please wait.");
}

bool TForm6::LabelFits(const std::string& text) {
    // The text fits when its width is at most the client width less the label's left offset on
    // both sides, e.g. 400 - 2 * 8 = 384 pixels.
    return TextWidth(*Label1->Font(), text) <= ClientWidth() - 2 * Label1->Left();
}

void TForm6::ShowEndedText() {
    Label1->SetText(
        CheckEndedText(*ended_, [this](const std::string& text) { return LabelFits(text); }));
}

void TForm6::Resize() {
    TForm::Resize();
    // The check on Label1 covers a resize that comes before the label is bound.
    if (ended_ && Label1 != nullptr) ShowEndedText();
}

void TForm6::Timer1Timer(runtime::TObject*) {
    // After Stop the "Stopping..." text stays and is not replaced.
    if (!checking_ || !Button1->Enabled()) return;
    const core::TFetchWait wait = core::LongestFetchWait();
    // Under kNameWaitAfterSeconds, or with no request waiting, the plain label returns.
    if (wait.Address.empty() || wait.Seconds < kNameWaitAfterSeconds) {
        Label1->SetText(label_);
        return;
    }
    std::string proxy;
    if (core::Options != nullptr && !core::Options->ProxyHost.empty())
        proxy = core::Options->ProxyHost + ":" + core::Options->ProxyPort;
    // The address can be long: the text keeps within the dialog.
    Label1->SetText(
        WaitingText(wait, proxy, [this](const std::string& text) { return LabelFits(text); }));
}

}  // namespace ui
