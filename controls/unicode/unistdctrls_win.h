#pragma once

// TUniEdit and TUniMemo: the class library's edit and memo with UTF-16
// text, wide hints, a wide password character, selection counted in UTF-16
// units and, for the memo, wide Lines.
//
// The memo's Lines are its hard lines, each ended by CR LF, whatever word
// wrapping does to the display: Count does not count an empty last line,
// Add appends (after a line break it adds when the text has none at its
// end), Put and Insert past the last line do nothing, Get and Delete out of
// range raise EStringListError. Appending costs time in the length of the
// line: the lines keep their count and whether the text ends with a line
// break while the text is theirs, and read the text again once anything
// else changed it.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "controls/unicode/unistrings.h"
#include "gui/stdctrls.h"

namespace controls::unicode {

// What every Unicode edit control shares: wide hint, actions, hints shown
// wide, wide stream properties.
template <class Base>
class TUniEditBase : public Base {
  public:
    explicit TUniEditBase(runtime::TComponent* owner) : Base(owner) {}

    std::u16string WideHint() const;
    void SetWideHint(const std::u16string& value);
    // Published Hint is stored unless the linked action supplies it.
    bool WideHintStored() const;

    // Selection in UTF-16 units; a selection never splits a surrogate pair
    // (a start inside one moves before it, an end inside one after it).
    virtual int ReadSelStart() const;
    virtual void WriteSelStart(int value);
    virtual int ReadSelLength() const;
    virtual void WriteSelLength(int value);
    virtual std::u16string ReadSelText() const;

    void DefineProperties(runtime::TFiler& filer) override;

  protected:
    // Text messages from 8-bit callers of the control's own dispatch go to
    // the window as 8-bit messages, which the system converts; CM_HINTSHOW
    // shows the wide hint; WM_NOTIFYFORMAT is answered for Unicode windows.
    void WndProc(gui::TMessage& msg) override;
    void CreateHandleDone() override;
    std::unique_ptr<gui::TControlActionLink> CreateActionLink() override;
    void ActionChange(runtime::TObject* sender, bool checkDefaults) override;

  private:
    // The window tells the dispatch which messages came from it.
    bool trapped_ = false;
};

class TUniCustomEdit : public TUniEditBase<gui::TCustomEdit> {
    RUNTIME_CLASS(TUniCustomEdit)

  public:
    explicit TUniCustomEdit(runtime::TComponent* owner) : TUniEditBase(owner) {}

    std::u16string WideText() const { return this->TextW(); }
    void SetWideText(const std::u16string& value) { this->SetTextW(value); }
    // One character or empty. The class library's 8-bit password character
    // is the wide one when below 256, else "*"; changed directly, it is the
    // wide one again.
    std::u16string WidePasswordChar() const;
    void SetWidePasswordChar(const std::u16string& value);

  protected:
    void CreateHandleDone() override;

  private:
    mutable char16_t passwordChar_ = 0;
};

class TUniEdit : public TUniCustomEdit {
    RUNTIME_CLASS(TUniEdit)

  public:
    explicit TUniEdit(runtime::TComponent* owner) : TUniCustomEdit(owner) {}
};

class TUniCustomMemo;

class TUniMemoStrings : public TUniStrings {
    RUNTIME_CLASS(TUniMemoStrings)

  public:
    explicit TUniMemoStrings(TUniCustomMemo& memo) : memo_(memo) {}

    int Add(std::u16string_view s) override;
    void Clear() override;
    void Delete(int index) override;
    void Insert(int index, std::u16string_view s) override;

    // The memo's text changed: unless the lines changed it, they read it again.
    void TextChangedOutside() {
        if (!changing_) known_ = false;
    }

  protected:
    std::u16string Get(int index) const override;
    int CountOf() const override;
    std::u16string TextOf() const override;
    void Put(int index, std::u16string_view s) override;
    void AssignText(std::u16string_view text) override;
    void UpdateStateChanged(bool updating) override;

  private:
    // Where each hard line starts, and the text's length; a text ending with
    // a line break has one more start, at its end, for the empty line.
    struct TLineStarts {
        std::vector<size_t> starts;
        size_t length = 0;
    };
    TLineStarts ReadLines() const;
    // What the lines know of the text, read again when it is not theirs.
    void Know() const;
    // Replaces the units from..to with `text` through the window, as typing
    // would (the text is the lines' own afterwards).
    void Replace(size_t from, size_t to, std::u16string_view text);
    [[noreturn]] void IndexError(int index) const;

    TUniCustomMemo& memo_;
    mutable bool known_ = false;
    mutable int count_ = 0;
    mutable size_t length_ = 0;
    mutable bool endsWithBreak_ = false;
    bool changing_ = false;
};

class TUniCustomMemo : public TUniEditBase<gui::TCustomMemo> {
    RUNTIME_CLASS(TUniCustomMemo)

  public:
    explicit TUniCustomMemo(runtime::TComponent* owner);
    ~TUniCustomMemo() override;

    TUniStrings* Lines() const { return lines_.get(); }
    void SetLines(TUniStrings* value) { lines_->Assign(value); }
    std::u16string WideText() const { return this->TextW(); }
    // Line breaks become CR LF.
    void SetWideText(const std::u16string& value);
    void SetTextW(const std::u16string& value) override;

  protected:
    void TextChanged() override;
    void Change() override;

  private:
    std::unique_ptr<TUniMemoStrings> lines_;
};

class TUniMemo : public TUniCustomMemo {
    RUNTIME_CLASS(TUniMemo)

  public:
    explicit TUniMemo(runtime::TComponent* owner) : TUniCustomMemo(owner) {}
};

}  // namespace controls::unicode
