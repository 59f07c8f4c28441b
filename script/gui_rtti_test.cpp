// The graphics, forms and extended-controls groups under Wine: a real form
// with controls declared to a script, driven from it and checked through the
// class library; script handlers on the controls' events fired by posted
// input and a running timer; and OLE Automation objects Wine provides,
// reached by late binding from scripts.
#include "script/gui_rtti.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "gui/buttons.h"
#include "gui/calendar.h"
#include "gui/checklst.h"
#include "gui/comctrls.h"
#include "gui/extctrls.h"
#include "gui/forms.h"
#include "gui/shape.h"
#include "gui/stdctrls.h"
#include "gui/testing.h"
#include "runtime/datetime.h"
#include "runtime/handles.h"
#include "runtime/strings.h"
#include "script/engine_test_support.h"

namespace script {
namespace {

using testing::ClassesHost;
using testing::RunRows;
using testing::Text;

// Builds the host before any script module exists, so that the forms group
// finds the program's Application object.
ClassesHost& NewHost() {
    // Sets up the GUI before the host is built, then allocates the host on the heap and hands back
    // a reference. The caller owns it and must end with `delete &host`, as the fixture's
    // destructor and the OLE test do.
    gui::testing::EnsureGui();
    return *new ClassesHost();
}

// A form with one control of each kind the tests drive, named as a
// designer would.
class GuiRttiTest : public ::testing::Test {
  protected:
    // The form has no owner, so the fixture deletes it. Each control and the timer is owned by the
    // form, so deleting the form frees them all. Scripts reach the form as Form1 only through the
    // `DeclareForm` call at the end, which runs once every fixture control exists and has its
    // designer-style name.
    GuiRttiTest() : host(NewHost()) {
        form = new gui::TForm(nullptr);
        form->SetName("Form1");
        form->SetBounds(10, 10, 480, 360);
        Button = Add<gui::TButton>("Button1", 8, 8, 80, 24);
        Edit = Add<gui::TEdit>("Edit1", 100, 8, 120, 22);
        List = Add<gui::TListBox>("ListBox1", 8, 40, 120, 80);
        Tree = Add<gui::TTreeView>("TreeView1", 140, 40, 150, 120);
        View = Add<gui::TListView>("ListView1", 300, 40, 160, 120);
        // A width of 0 makes `Add` skip `SetBounds`, so the status bar keeps the position and size
        // the class library gives it.
        Status = Add<gui::TStatusBar>("StatusBar1", 0, 0, 0, 0);
        // The timer is created disabled so it cannot tick before a test sets `OnTimer`. Its 10 ms
        // interval keeps the wait in the handler test short.
        Timer = new gui::TTimer(form);
        Timer->SetName("Timer1");
        Timer->SetEnabled(false);
        Timer->SetInterval(10);
        host.global.DeclareForm(*form);
    }
    // Teardown order matters. Clearing the script first detaches its handler bridges from the
    // controls, as the handler test shows with `OnClick` empty after `Clear`. Deleting the form
    // then frees its owned controls. The host goes after that, and the final pump handles messages
    // left by the destroyed windows.
    ~GuiRttiTest() override {
        host.script.Clear();
        delete form;
        delete &host;
        gui::testing::Pump();
    }

    // Makes the form both owner and parent of the control. As owner, the form frees the control
    // and `FindComponent` finds it by name. As parent, the control's window sits inside the form.
    // Bounds are applied only when `width` is positive.
    template <typename T>
    T* Add(const char* name, int left, int top, int width, int height) {
        auto* control = new T(form);
        control->SetName(name);
        control->SetParent(form);
        if (width > 0) control->SetBounds(left, top, width, height);
        return control;
    }

    // The pump lets the form's windows be created and shown before a script reads visibility,
    // paints or sends input.
    void ShowForm() {
        form->Show();
        gui::testing::Pump();
    }

    // A reference to the heap host from `NewHost`. The destructor deletes it last.
    ClassesHost& host;
    gui::TForm* form = nullptr;
    gui::TButton* Button = nullptr;
    gui::TEdit* Edit = nullptr;
    gui::TListBox* List = nullptr;
    gui::TTreeView* Tree = nullptr;
    gui::TListView* View = nullptr;
    gui::TStatusBar* Status = nullptr;
    gui::TTimer* Timer = nullptr;
};

// Each row is a name, a script and the expected traces joined by single spaces. Several rows check
// that names resolve to the expected values: `crSize` and `crSizeAll` trace the same -22, and in
// the last row `b + n` gives 3 + 2 = 5, showing these enumeration-named types are plain integers
// to scripts.
TEST_F(GuiRttiTest, ConstantsEnumerationsAndSetsOfTheThreeGroups) {
    RunRows(
        host,
        {
            {"colours",
             "begin Trace(clRed); Trace(clBlue); Trace(clWindow); Trace(clBtnFace); "
             "Trace(clNone); Trace(clDefault); Trace(clMedGray) end.",
             "255 16711680 -16777211 -16777201 536870911 536870912 10789024"},
            {"font styles combine as a set",
             "begin Trace(fsBold or fsItalic); Trace(fsStrikeout) end.", "3 8"},
            {"pens and brushes",
             "begin Trace(psInsideFrame); Trace(pmNotXor); Trace(bsDiagCross) end.", "6 15 7"},
            {"modal results and cursors",
             "begin Trace(mrYesToAll); Trace(crSize); Trace(crSizeAll); Trace(crHandPoint) end.",
             "10 -22 -22 -21"},
            {"key codes",
             "begin Trace(VK_RETURN); Trace(VK_NUMPAD9); Trace(VK_F1); Trace(VK_F3); "
             "Trace(VK_F12); Trace(VK_SCROLL) end.",
             "13 105 112 114 123 145"},
            {"forms' sets and enumerations",
             "begin Trace(ssDouble); Trace(akBottom); Trace(biHelp); Trace(alClient); "
             "Trace(caMinimize); Trace(fsStayOnTop); Trace(poDesktopCenter); Trace(taCenter) end.",
             "64 8 8 5 3 3 5 2"},
            {"drag kinds, and a control's DragKind set and read through them",
             "begin Trace(dkDrag); Trace(dkDock); Form1.Button1.DragKind := dkDock; "
             "Trace(Form1.Button1.DragKind = dkDock) end.",
             "0 1 True"},
            {"extended controls' enumerations, names written without a space",
             "begin Trace(stEllipse); Trace(stCircle); Trace(bsRightLine); Trace(bkClose); "
             "Trace(vsReport); Trace(dowThursday); Trace(dowLocaleDefault); Trace(tbsDivider) end.",
             "4 5 5 6 3 3 7 4"},
            {"integer types",
             "var b: TFormBorderStyle; n: TNumGlyphs; begin b := 3; n := 2; "
             "Trace(b + n) end.",
             "5"},
        });
}

// Both script runs mix members the groups declare (`SetBounds`, `Items.Add`, `Hide`) with
// published properties. The host-side checks after each run confirm that every write reached the
// real objects.
TEST_F(GuiRttiTest, AScriptDrivesTheFormsControls) {
    // Shown first so that the native visibility check on the edit has a real window to test.
    ShowForm();
    // Members declared by the groups and published properties alike.
    EXPECT_EQ(
        host.Run(Text({
            "begin",
            "  Form1.Caption := 'Ranks';",
            "  Form1.Button1.Caption := 'Go';",
            "  Form1.Edit1.Text := 'example.com';",
            "  Form1.Button1.SetBounds(20, 30, 90, 26);",
            "  Trace(Form1.Button1.Left + Form1.Button1.Top); Trace(Form1.Button1.Parent.Name);",
            "  Form1.ListBox1.Items.Add('one'); Form1.ListBox1.Items.Add('two');",
            "  Form1.ListBox1.ItemIndex := 1; Trace(Form1.ListBox1.Selected[1]);",
            "  Trace(Form1.ListBox1.SelCount);",
            "  Form1.Edit1.Hide; Trace(Form1.Edit1.Visible);",
            "  Trace(Form1.Canvas.ClassName);",
            "  Trace(Copy(Application.ExeName, Length(Application.ExeName) - 3, 4));",
            "  Form1.ModalResult := mrOk; Trace(Form1.ModalResult);",
            "end.",
        })),
        "50 Form1 True 1 False TCanvas .exe 1");
    // In the first run's expected output, `Left + Top` is 20 + 30 = 50 after `SetBounds`. `Copy`
    // takes the last four characters of `ExeName`, giving '.exe'. `mrOk` traces as 1.
    EXPECT_EQ(form->Text(), "Ranks");
    EXPECT_EQ(Button->Text(), "Go");
    EXPECT_EQ(Edit->Text(), "example.com");
    EXPECT_EQ(Button->Width(), 90);
    EXPECT_EQ(List->Items()->Count(), 2);
    EXPECT_EQ(List->ItemIndex(), 1);
    EXPECT_FALSE(Edit->Visible());
    // Checks the native window as well as the `Visible` flag, so `Hide` must have reached Windows.
    EXPECT_FALSE(IsWindowVisible(Edit->Handle()));
    // Puts the form back to `mrNone`, undoing the script's `mrOk` before the next run.
    form->SetModalResult(gui::mrNone);

    // Trees, list views and status bars with their nodes, items and panels.
    EXPECT_EQ(
        host.Run(Text({
            "var root, child: TTreeNode; item: TListItem;",
            "begin",
            "  root := Form1.TreeView1.Items.AddChild(nil, 'google.com');",
            "  child := Form1.TreeView1.Items.AddChild(root, 'seo tools');",
            "  Form1.TreeView1.Items.Add(root, 'bing.com');",
            "  child.Data := 1234; child.ImageIndex := 2; child.SelectedIndex := 3;",
            "  Form1.TreeView1.FullExpand; Form1.TreeView1.Selected := child;",
            "  Trace(Form1.TreeView1.Items.Count); Trace(Form1.TreeView1.Items[1].Text);",
            "  Trace(Form1.TreeView1.Items.Item[2].Text); Trace(root.Count);",
            "  Trace(Form1.TreeView1.Selected.Data);",
            "  Form1.ListView1.ViewStyle := vsReport; Form1.ListView1.Checkboxes := True;",
            "  Form1.ListView1.Columns.Add.Caption := 'Keyword';",
            "  item := Form1.ListView1.Items.Add; item.Caption := 'seo';",
            "  item.SubItems.Add('3'); item.Checked := True;",
            "  Form1.ListView1.Items.Add.Caption := 'rank';",
            "  Form1.ListView1.Items.Delete(1);",
            "  Trace(Form1.ListView1.Items.Count); Trace(Form1.ListView1.Items[0].SubItems[0]);",
            "  Form1.StatusBar1.Panels.Add.Text := 'ready';",
            "  Trace(Form1.StatusBar1.Panels.Items[0].Text);",
            "end.",
        })),
        "3 seo tools bing.com 1 1234 1 3 ready");
    // The nodes in the trace are indexed absolutely: root is 0, 'seo tools' under it is 1, and
    // 'bing.com' is 2 because `Items.Add(root, ...)` added it as a sibling of root. That gives
    // Count 3 and `root.Count` 1. In the list view, `Delete(1)` removes 'rank' and leaves one
    // item.
    ASSERT_EQ(Tree->Items().Count(), 3);
    // `TopItem(0)` is the first root, 'google.com', and `Item(0)` is its first child.
    gui::TTreeNode* child = Tree->Items().TopItem(0)->Item(0);
    EXPECT_EQ(child->Text(), "seo tools");
    // The script's integer 1234 lands in the node's pointer-sized `Data` and comes back as that
    // same pointer value.
    EXPECT_EQ(child->Data(), reinterpret_cast<void*>(1234));
    EXPECT_EQ(child->SelectedIndex(), 3);
    EXPECT_EQ(Tree->Selected(), child);
    // `FullExpand` in the script must have expanded the child's parent, root.
    EXPECT_TRUE(child->Parent()->Expanded());
    ASSERT_EQ(View->Items().Count(), 1);
    EXPECT_EQ(View->Items().Item(0)->Caption(), "seo");
    EXPECT_TRUE(View->Items().Item(0)->Checked());
    EXPECT_EQ(View->Columns()->Count(), 1);
    EXPECT_EQ(Status->Panels()->Items(0)->Text(), "ready");
}

// The bitmap goes to a fixed temp path that scripts see as the constant `FileName`. It is removed
// before the run, in case an earlier run left it, and again after.
TEST_F(GuiRttiTest, PagesCombosCanvasesAndPictures) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / "serplow_gui_rtti_test.bmp";
    std::filesystem::remove(file);
    host.global.DeclareConst("FileName", "String", runtime::Variant(file.string()));
    ShowForm();
    // Page navigation wraps. Starting on Page 1, `SelectNextPage(True)` goes to Page 2.
    // `SelectNextPage(False)` twice goes back to Page 1 and then wraps to Page 3. On the bitmap,
    // pixel (20, 10) lies on the pen's line and traces 16711680, the value the colours row gives
    // `clBlue`. Pixel (20, 5) is the white brush fill. The saved file reloads at 40 × 20.
    EXPECT_EQ(host.Run(Text({
                  "var pages: TPageControl; sheet: TTabSheet; combo: TComboBox;",
                  "    bmp: TBitmap; image: TImage; i: Integer;",
                  "begin",
                  "  pages := TPageControl.Create(Form1); pages.Parent := Form1;",
                  "  pages.SetBounds(8, 170, 200, 120);",
                  "  for i := 1 to 3 do begin",
                  "    sheet := TTabSheet.Create(Form1); sheet.Caption := 'Page ' + IntToStr(i);",
                  "    sheet.PageControl := pages;",
                  "  end;",
                  "  Trace(pages.PageCount); Trace(pages.Pages[2].Caption);",
                  "  pages.ActivePage := pages.Pages[0]; pages.SelectNextPage(True);",
                  "  Trace(pages.ActivePage.Caption); pages.SelectNextPage(False);",
                  "  pages.SelectNextPage(False); Trace(pages.ActivePage.Caption);",
                  "  Trace(pages.Pages[1].PageControl = pages);",
                  "  combo := TComboBox.Create(Form1); combo.Parent := Form1;",
                  "  combo.Items.Add('daily'); combo.Items.Add('weekly');",
                  "  combo.ItemIndex := 1; Trace(combo.ItemIndex); Trace(combo.Text);",
                  "  bmp := TBitmap.Create; bmp.Width := 40; bmp.Height := 20;",
                  "  bmp.Canvas.Brush.Color := clWhite; bmp.Canvas.Pen.Color := clBlue;",
                  "  bmp.Canvas.Rectangle(0, 0, 40, 20);",
                  "  bmp.Canvas.MoveTo(0, 10); bmp.Canvas.LineTo(40, 10);",
                  "  Trace(bmp.Canvas.Pixels[20, 10]); Trace(bmp.Canvas.Pixels[20, 5]);",
                  "  Trace(bmp.Canvas.TextHeight('Ag') > 0);",
                  "  bmp.SaveToFile(FileName); bmp.Free;",
                  "  image := TImage.Create(Form1); image.Parent := Form1;",
                  "  image.Picture.LoadFromFile(FileName);",
                  "  Trace(image.Picture.Width); Trace(image.Picture.Height);",
                  "end.",
              })),
              "3 Page 3 Page 2 Page 3 True 1 weekly 16711680 16777215 True 40 20");
    std::filesystem::remove(file);
    // Each test gets a new fixture, so TreeView1 is empty here and index 5 is out of range, as is
    // index 0 on a new page control. The error text carries the bad index.
    RunRows(
        host,
        {
            {"a page out of range", "begin Trace(TPageControl.Create(Form1).Pages[0]) end.",
             "EListError: List index out of bounds (0)"},
            {"a tree node index out of range", "begin Trace(Form1.TreeView1.Items[5].Text) end.",
             "EListError: List index out of bounds (5)"},
        });
}

// `OnPaint` is set by naming the script procedure. The run itself traces nothing, so any trace
// afterwards comes from a real paint.
TEST_F(GuiRttiTest, APaintBoxPaintsThroughItsScriptHandler) {
    ShowForm();
    ASSERT_EQ(host.Run(Text({
                  "var box: TPaintBox;",
                  "procedure BoxPaint(Sender: TObject);",
                  "begin Trace('paint ' + TPaintBox(Sender).Name) end;",
                  "begin",
                  "  box := TPaintBox.Create(Form1); box.Name := 'Box'; box.Parent := Form1;",
                  "  box.SetBounds(300, 200, 40, 40); box.OnPaint := 'BoxPaint';",
                  "end.",
              })),
              "");
    // `RDW_UPDATENOW` forces the invalidated form and its children to repaint, which reaches the
    // paint box and its handler.
    RedrawWindow(form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_TRUE(gui::testing::PumpUntil([&] { return !host.trace.empty(); }));
    // `front()` is read only when the trace is non-empty, so a timed-out wait fails the comparison
    // instead of reading an empty container.
    EXPECT_EQ(host.trace.empty() ? "" : host.trace.front(), "paint Box");
}

// The bitmap is filled red and then pixel (5, 6) is set to lime. It traces 65280 there and 255
// (`clRed`) at (10, 3). Drawing it into `other` at (2, 2) puts bmp's (5, 6) at other's (7, 8),
// which traces lime again. A new `TPen` starts with width 1.
TEST_F(GuiRttiTest, ObjectsScriptsMakeAreFullyConstructed) {
    ShowForm();
    EXPECT_EQ(host.Run(Text({
                  "var b: TButton; f: TFont; bmp, other: TBitmap; p: TPen;",
                  "begin",
                  "  b := TButton.Create(Form1); b.Name := 'Made'; b.Parent := Form1;",
                  "  b.Caption := 'Made by a script'; b.SetBounds(8, 200, 120, 24);",
                  "  f := TFont.Create; f.Size := 14; f.Style := fsBold; Trace(f.Size);",
                  "  b.Font.Assign(f); f.Free;",
                  "  p := TPen.Create; Trace(p.Width); p.Free;",
                  "  bmp := TBitmap.Create; bmp.Width := 20; bmp.Height := 10;",
                  "  bmp.Canvas.Brush.Color := clRed; bmp.Canvas.Rectangle(0, 0, 20, 10);",
                  "  bmp.Canvas.Pixels[5, 6] := clLime;",
                  "  Trace(bmp.Canvas.Pixels[5, 6]); Trace(bmp.Canvas.Pixels[10, 3]);",
                  "  other := TBitmap.Create; other.Width := 30; other.Height := 30;",
                  "  other.Canvas.Draw(2, 2, bmp); Trace(other.Canvas.Pixels[7, 8]);",
                  "  bmp.Free; other.Free;",
                  "end.",
              })),
              "14 1 65280 255 65280");
    // The script gave Form1 as owner, so the form finds the button by the name the script set.
    auto* made = dynamic_cast<gui::TButton*>(form->FindComponent("Made"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Parent(), form);
    EXPECT_EQ(made->Text(), "Made by a script");
    // A live window handle shows the script-made control was fully created, not just allocated.
    EXPECT_TRUE(IsWindow(made->Handle()));
    // The size 14 was copied by `Assign` and survives `f.Free` in the script.
    EXPECT_EQ(made->Font()->Size(), 14);
}

// Each row expects the exception class and message that the refused call raises in the script.
TEST_F(GuiRttiTest, CallsThatWouldHarmTheHostAreRefused) {
    RunRows(host, {
                      {"the host's form", "begin Form1.Free end.",
                       "EInvalidOperation: Cannot free TForm: the object is owned by the host"},
                      {"a control of the host's form", "begin Form1.Button1.Free end.",
                       "EInvalidOperation: Cannot free TButton: the object is owned by the host"},
                      {"an abstract class", "var s: TStrings; begin s := TStrings.Create end.",
                       "EInvalidOperation: Cannot create an instance of an abstract class"},
                      {"the MDI styles", "begin Form1.FormStyle := fsMDIChild end.",
                       "EInvalidOperation: MDI forms are not supported"},
                      {"a handler that is no procedure",
                       "var x: Integer; begin Form1.Button1.OnClick := 'x' end.",
                       "Exception: Event handler must be a procedure"},
                  });
    // The refused `Free` left Button1 in place.
    EXPECT_NE(form->FindComponent("Button1"), nullptr);

    // Windows belong to the main thread: a script elsewhere is refused them.
    std::string error;
    // Runs the same host's script on another thread. The run must fail, mentioning the main
    // thread, and leave the caption empty as the fixture created it.
    testing::OnScriptThread([&] { error = host.Run("begin Form1.Button1.Caption := 'x' end."); });
    EXPECT_NE(error.find("main thread"), std::string::npos) << error;
    EXPECT_EQ(Button->Text(), "");
}

// All four handlers are attached by naming script procedures. The run itself traces nothing.
TEST_F(GuiRttiTest, HandlersFireOnClicksTimersAndTreeEvents) {
    ShowForm();
    ASSERT_EQ(
        host.Run(Text({
            "procedure ButtonClick(Sender: TObject);",
            "begin Trace('click ' + TButton(Sender).Name) end;",
            "procedure TimerTick(Sender: TObject);",
            "begin Trace('tick'); Form1.Timer1.Enabled := False end;",
            "procedure TreeDown(Sender: TObject; Button, Shift, X, Y: Integer);",
            "begin Trace('down ' + TTreeView(Sender).Name + ' ' + IntToStr(Button) + ' ' +",
            "  IntToStr(X) + ',' + IntToStr(Y)) end;",
            "procedure EditKey(Sender: TObject; var Key: Char);",
            "begin if Key = 'a' then Key := 'b' end;",
            "begin",
            "  Form1.Button1.OnClick := 'ButtonClick'; Form1.Timer1.OnTimer := 'TimerTick';",
            "  Form1.TreeView1.OnMouseDown := 'TreeDown'; Form1.Edit1.OnKeyPress := 'EditKey';",
            "end.",
        })),
        "");
    // A simulated click goes through the real button and fires `ButtonClick` with the button as
    // `Sender`.
    gui::testing::Click(*Button);
    EXPECT_EQ(host.Joined(), "click Button1");

    // The trace is cleared before each event so `Joined` holds only that event's output.
    host.trace.clear();
    // `TimerTick` disables the timer itself, so it fires once. The host sees `Enabled` false
    // afterwards.
    Timer->SetEnabled(true);
    EXPECT_TRUE(gui::testing::PumpUntil([&] { return !host.trace.empty(); }));
    EXPECT_EQ(host.Joined(), "tick");
    EXPECT_FALSE(Timer->Enabled());

    host.trace.clear();
    // A right-button press at (12, 34) reaches `TreeDown` with Button 1 and the same client
    // coordinates.
    gui::testing::Click(*Tree, gui::TPoint{12, 34}, runtime::mbRight);
    EXPECT_EQ(host.Joined(), "down TreeView1 1 12,34");

    Edit->SetFocus();
    // `EditKey` changes `Key` through its var parameter, and the change goes back to the edit. So
    // typing "abc" stores "bbc".
    gui::testing::TypeText(u"abc", Edit);
    EXPECT_EQ(Edit->Text(), "bbc");

    // Clearing the script frees its bridges and detaches them: the host's
    // events fire into nothing.
    host.script.Clear();
    host.trace.clear();
    gui::testing::Click(*Button);
    // After `Clear`, the button's `OnClick` is empty and the click traces nothing.
    EXPECT_FALSE(Button->OnClick);
    EXPECT_TRUE(host.trace.empty());
}

// Every class of the groups that the class library once lacked: a script
// makes each on the form, sets and reads what it publishes, and its
// handlers hear the controls the user drives.
// Long: every extended control made, set, read and driven in one script run.
TEST_F(GuiRttiTest, ScriptsMakeAndDriveTheExtendedControls) {
    // `Made` names, parents, places and hooks `OnClick` on each control, so every control made
    // here can be clicked later.
    ShowForm();
    // Some traced values are results the controls produce rather than what was written. Setting
    // `sb2.Down` in group 1 releases `sb` (False True). `bkCancel` sets Caption Cancel,
    // `ModalResult` 2 and `Cancel` True. Position 70 on a track bar with `Max` 50 traces 50. The
    // metafile's lime fill stretched into the bitmap traces 65280. `HorzScrollBar.Range` exceeds
    // 600 once the calendar reaches x 470 + 200 = 670. A standalone `TControlScrollBar` keeps
    // Position 5, and its Increment 30 is copied to the form. The RTF text reads back as plain
    // 'xy'.
    EXPECT_EQ(
        host.Run(Text({
            "var sh: TShape; sb, sb2: TSpeedButton; bb: TBitBtn; tc: TTabControl;",
            "  tb: TTrackBar; dp: TDateTimePicker; mc: TMonthCalendar; re: TRichEdit;",
            "  cl: TCheckListBox; mf: TMetafile; mfc: TMetafileCanvas; bmp: TBitmap;",
            "  io: TIconOptions; cc: TMonthCalColors; csb: TControlScrollBar;",
            "  sw: TScrollingWinControl; cre: TCustomRichEdit;",
            "procedure Clicked(Sender: TObject);",
            "begin Trace('click ' + TComponent(Sender).Name) end;",
            "function Made(c: TControl; const Name: string; X, Y, W, H: Integer): TControl;",
            "begin c.Name := Name; c.Parent := Form1; c.SetBounds(X, Y, W, H);",
            "  c.OnClick := 'Clicked'; Result := c end;",
            "begin",
            "  sh := TShape(Made(TShape.Create(Form1), 'Shape1', 8, 200, 40, 40));",
            "  sh.Shape := stCircle; sh.Brush.Color := clRed; sh.Pen.Width := 3;",
            "  Trace(sh.Shape); Trace(sh.Brush.Color); Trace(sh.Pen.Width);",
            "  sb := TSpeedButton(Made(TSpeedButton.Create(Form1), 'Speed1', 60, 200, 30, 30));",
            "  sb2 := TSpeedButton(Made(TSpeedButton.Create(Form1), 'Speed2', 95, 200, 30, 30));",
            "  sb.GroupIndex := 1; sb2.GroupIndex := 1; sb.Down := True; sb2.Down := True;",
            "  sb.Flat := True; sb.Caption := 'B';",
            "  Trace(sb.Down); Trace(sb2.Down); Trace(sb.Flat); Trace(sb.Layout);",
            "  bb := TBitBtn(Made(TBitBtn.Create(Form1), 'Bit1', 130, 200, 80, 26));",
            "  bb.Kind := bkCancel; Trace(bb.Caption); Trace(bb.ModalResult); Trace(bb.Cancel);",
            "  tc := TTabControl(Made(TTabControl.Create(Form1), 'Tabs1', 220, 170, 240, 60));",
            "  tc.Tabs.Add('A'); tc.Tabs.Add('B'); tc.TabIndex := 1; tc.TabPosition := tpBottom;",
            "  Trace(tc.TabIndex); Trace(tc.Tabs.Count); Trace(tc.TabPosition);",
            "  tb := TTrackBar(Made(TTrackBar.Create(Form1), 'Track1', 8, 250, 150, 30));",
            "  tb.Max := 50; tb.Position := 70; tb.Frequency := 5; Trace(tb.Position);",
            "  dp := TDateTimePicker(Made(TDateTimePicker.Create(Form1), 'Picker1', 8, 290, 140, "
            "22));",
            "  dp.Date := EncodeDate(2021, 3, 4); dp.CalColors.TextColor := clNavy;",
            "  Trace(FormatDateTime('yyyy-mm-dd', dp.Date)); Trace(dp.CalColors.TextColor);",
            "  mc := TMonthCalendar(Made(TMonthCalendar.Create(Form1), 'Calendar1', 470, 8, 200, "
            "160));",
            "  mc.Date := EncodeDate(2021, 3, 4); mc.FirstDayOfWeek := dowMonday;",
            "  Trace(FormatDateTime('yyyy-mm-dd', mc.Date)); Trace(mc.FirstDayOfWeek);",
            "  re := TRichEdit(Made(TRichEdit.Create(Form1), 'Rich1', 160, 240, 150, 60));",
            "  re.Lines.Add('one'); re.Lines.Add('two'); Trace(re.Lines.Count);",
            "  re.PlainText := True; Trace(re.PlainText); Trace(re.Lines[1]);",
            "  cl := TCheckListBox(Made(TCheckListBox.Create(Form1), 'Checks1', 320, 240, 120, "
            "60));",
            "  cl.Items.Add('x'); cl.Items.Add('y'); cl.Checked[1] := True;",
            "  Trace(cl.Checked[0]); Trace(cl.Checked[1]);",
            "  mf := TMetafile.Create; mf.Width := 20; mf.Height := 10;",
            "  mfc := TMetafileCanvas.Create(mf, 0); mfc.Brush.Color := clLime;",
            "  mfc.Rectangle(0, 0, 20, 10); mfc.Free;",
            "  bmp := TBitmap.Create; bmp.Width := 20; bmp.Height := 10;",
            "  bmp.Canvas.StretchDraw(0, 0, 20, 10, mf); Trace(bmp.Canvas.Pixels[10, 5]);",
            "  Trace(mf.Width); bmp.Free; mf.Free;",
            "  Form1.ListView1.IconOptions.Arrangement := iaLeft;",
            "  Trace(Form1.ListView1.IconOptions.Arrangement);",
            "  Form1.VertScrollBar.Increment := 12; Form1.AutoScroll := True;",
            "  Trace(Form1.VertScrollBar.Increment); Trace(Form1.HorzScrollBar.Range > 600);",
            // The option objects also stand alone, as values to assign.
            "  io := TIconOptions.Create; io.WrapText := False; io.Arrangement := iaLeft;",
            "  Form1.ListView1.IconOptions := io; io.Free;",
            "  Trace(Form1.ListView1.IconOptions.WrapText);",
            "  cc := TMonthCalColors.Create; cc.TitleBackColor := clMaroon;",
            "  mc.CalColors := cc; cc.Free; Trace(mc.CalColors.TitleBackColor);",
            "  csb := TControlScrollBar.Create; csb.Increment := 30; csb.Range := 100;",
            "  csb.Position := 5;",
            "  Trace(csb.Position); Form1.HorzScrollBar := csb; csb.Free;",
            "  Trace(Form1.HorzScrollBar.Increment);",
            "  sw := TScrollingWinControl(Made(TScrollingWinControl.Create(Form1), 'Scroll1', 470, "
            "180, 100, 60));",
            "  sw.AutoScroll := False; sw.VertScrollBar.Range := 300;",
            "  sw.VertScrollBar.Position := 40; Trace(sw.VertScrollBar.ScrollPos);",
            "  cre := TCustomRichEdit(Made(TCustomRichEdit.Create(Form1), 'Rich2', 470, 250, 100, "
            "40));",
            "  cre.Text := '{\\rtf1 {\\b x}y}'; Trace(cre.Text);",
            "end.",
        })),
        "5 255 3 False True True 0 Cancel 2 True 1 2 1 50 2021-03-04 8388608 2021-03-04 0 2 "
        "True two False True 65280 20 1 12 True False 128 5 30 40 xy");

    // The user clicks: the handlers hear it, and what the controls do holds.
    host.trace.clear();
    // Script-made controls are found through their owner, Form1, by the names `Made` gave them.
    auto* speed = dynamic_cast<gui::TSpeedButton*>(form->FindComponent("Speed1"));
    auto* checks = dynamic_cast<gui::TCheckListBox*>(form->FindComponent("Checks1"));
    auto* bit = dynamic_cast<gui::TBitBtn*>(form->FindComponent("Bit1"));
    auto* calendar = dynamic_cast<gui::TMonthCalendar*>(form->FindComponent("Calendar1"));
    auto* shape = dynamic_cast<gui::TShape*>(form->FindComponent("Shape1"));
    ASSERT_TRUE(speed != nullptr && checks != nullptr && bit != nullptr && calendar != nullptr &&
                shape != nullptr);
    // `sb2` took `Down` from `sb` in the script, so this click must put Speed1 down again.
    gui::testing::Click(*speed);
    EXPECT_TRUE(speed->Down());
    // Clicks x 6 at half an item's height, in item 0's check box area, which toggles item 0 to
    // checked.
    gui::testing::Click(*checks, gui::TPoint{6, checks->ItemHeight() / 2});
    EXPECT_TRUE(checks->Checked(0));
    // The `bkCancel` button sets the form's `ModalResult` to `mrCancel` when clicked.
    gui::testing::Click(*bit);
    EXPECT_EQ(form->ModalResult(), gui::mrCancel);
    gui::testing::Click(*shape);
    std::optional<gui::TPoint> day;
    // Scans the calendar in 3-pixel steps for the first point that `DateAt` maps to 4th March's
    // following week, 2021-03-10, and stops at the first hit. The assert below fails the test if
    // no point shows that day.
    for (int y = 0; y < calendar->Height() && !day; y += 3)
        for (int x = 0; x < calendar->Width() && !day; x += 3) {
            runtime::TDateTime date = 0;
            if (calendar->DateAt({x, y}, date) && date == runtime::EncodeDate(2021, 3, 10))
                day = gui::TPoint{x, y};
        }
    ASSERT_TRUE(day.has_value());
    // Clicking the found day selects it, and the script reads it back as the calendar's Date.
    gui::testing::Click(*calendar, *day);
    // The trace order matches the click order, one line from the shared `Clicked` handler per
    // control.
    EXPECT_EQ(host.Joined(), "click Speed1 click Checks1 click Bit1 click Shape1 click Calendar1");
    EXPECT_EQ(host.Run("begin Trace(FormatDateTime('yyyy-mm-dd', Form1.Calendar1.Date)) end."),
              "2021-03-10");
}

// A form's close asks its script first and lets the script choose what the
// close does: the first close is refused, the second hides the form.
TEST_F(GuiRttiTest, CloseQueryAndCloseHandlersDecideTheClose) {
    // `Asked` starts at 0. On the first `Close` it becomes 1, so `CanClose` is false: only 'query'
    // is traced and the form stays shown. On the second it becomes 2, the close goes ahead, and
    // `FormClose` chooses `caHide`. The trace is not cleared between closes, so `Joined`
    // accumulates both.
    ShowForm();
    ASSERT_EQ(host.Run(Text({
                  "var Asked: Integer;",
                  "procedure FormCloseQuery(Sender: TObject; var CanClose: Boolean);",
                  "begin Asked := Asked + 1; Trace('query'); CanClose := Asked > 1 end;",
                  "procedure FormClose(Sender: TObject; var Action: TCloseAction);",
                  "begin Trace('close'); Action := caHide end;",
                  "begin Form1.OnCloseQuery := 'FormCloseQuery'; Form1.OnClose := 'FormClose' end.",
              })),
              "");
    form->Close();
    gui::testing::Pump();
    EXPECT_EQ(host.Joined(), "query");
    EXPECT_TRUE(form->Showing());
    form->Close();
    gui::testing::Pump();
    EXPECT_EQ(host.Joined(), "query query close");
    EXPECT_FALSE(form->Showing());
}

// Uses no fixture and no form, only a host from `NewHost`, deleted at the end.
TEST(GuiRttiOleTest, ScriptsReachAutomationObjectsByName) {
    ClassesHost& host = NewHost();
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / "serplow_ole_test.txt";
    std::filesystem::remove(file);
    host.global.DeclareConst("FileName", "String", runtime::Variant(file.string()));
    // `CompareMode` 1 makes the dictionary's keys compare as text, so 'GOOGLE' finds the 3 stored
    // under 'google' and 'bing' matches 'Bing'. After `Remove`, one key is left.
    // `CreateTextFile`'s `True` overwrites any file at `FileName`, and its `False` writes a
    // non-Unicode file that the check below reads as bytes.
    EXPECT_EQ(host.Run(Text({
                  "var d, fs, t: Variant;",
                  "begin",
                  "  d := CreateOleObject('Scripting.Dictionary');",
                  "  d.CompareMode := 1;",
                  "  d.Add('google', 3); d.Add('Bing', 'seven');",
                  "  Trace(d.Count); Trace(d.Item('GOOGLE')); Trace(d.Exists('bing'));",
                  "  d.Item('google') := 4; Trace(d.Item('google'));",
                  "  d.Remove('bing'); Trace(d.Count);",
                  "  fs := CreateOleObject('Scripting.FileSystemObject');",
                  "  t := fs.CreateTextFile(FileName, True, False);",
                  "  t.WriteLine('ranks'); t.Close;",
                  "  Trace(fs.FileExists(FileName));",
                  "  Trace(fs.BuildPath('c:\\dir', 'name.txt'));",
                  "end.",
              })),
              "2 3 True 4 1 True c:\\dir\\name.txt");
    std::ifstream in(file);
    const std::string written((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    // Accepts either line ending that `WriteLine` may produce.
    EXPECT_TRUE(written == "ranks\r\n" || written == "ranks\n") << written;
    // The stream is closed before the file is removed, since Windows does not delete a file that
    // is still open.
    in.close();
    std::filesystem::remove(file);

    // The call on an unknown member fails when the name is looked up, so the error names the
    // member.
    const std::string error = host.Run(Text({
        "var d: Variant;",
        "begin d := CreateOleObject('Scripting.Dictionary'); Trace(d.NoSuchMember(1, 2)) end.",
    }));
    // Never invoked: the lookup's failure names the member.
    EXPECT_EQ(error, "Exception: OLE error 80020003: NoSuchMember: Member not found.");
    // Frees the host that `NewHost` allocated.
    delete &host;
}

}  // namespace
}  // namespace script
