// In-place editors and the registry each tree keeps of them.
#include "controls/tree/inplaceeditor.h"

#include <algorithm>

#include "controls/tree/tree.h"
#include "controls/tree/treeview.h"
#include "gui/forms.h"
#include "runtime/properties.h"

namespace controls::tree {

// Tree is published through its accessor pair, and the type set, the default text and the three
// event handlers as plain fields, so the property system sees them.
RUNTIME_BEGIN_CLASS(TGtTreeInplaceEditor, runtime::TComponent)
RUNTIME_PROPERTY(Tree, Tree, SetTree);
RUNTIME_FIELD(Types);
RUNTIME_FIELD(DefaultValueAsText);
RUNTIME_FIELD(OnBeforeOperation);
RUNTIME_FIELD(OnAfterOperation);
RUNTIME_FIELD(OnValidateResult);
RUNTIME_END_CLASS

RUNTIME_BEGIN_CLASS(TGtTreeInplaceManager, runtime::TComponent)
RUNTIME_END_CLASS

// ---- editor -----------------------------------------------------------------------------

TGtTreeInplaceEditor::TGtTreeInplaceEditor(runtime::TComponent* owner)
    : runtime::TComponent(owner) {}

TGtTreeInplaceEditor::~TGtTreeInplaceEditor() {
    // The manager learns of it through its free notification; the tree's
    // view must not keep a pointer to a freed editor either.
    if (tree_ != nullptr && tree_->View() != nullptr && tree_->View()->Editor() == this)
        tree_->View()->ClearEditor();
}

void TGtTreeInplaceEditor::SetTree(TCustomGtTree* value) {
    if (value == tree_) return;
    // Detaching runs in this order because CompleteOperation still needs the old tree's view, and
    // the old manager must drop the editor before manager_ is reset.
    if (tree_ != nullptr) {
        // A running edit ends before the editor changes hands.
        if (GetVisible()) CompleteOperation(false);
        if (manager_ != nullptr) manager_->UnregisterEditor(this);
        tree_->RemoveFreeNotification(this);
    }
    tree_ = value;
    manager_ = nullptr;
    if (tree_ != nullptr) {
        // The new tree supplies its registry. The editor joins it and asks to hear when the tree
        // is freed, which Notification turns into SetTree(nullptr).
        manager_ = tree_->InplaceManager();
        manager_->RegisterEditor(this);
        tree_->FreeNotification(this);
    }
}

void TGtTreeInplaceEditor::StartOperation() {
    // Setup runs first, then the before-operation event, which may seed ValueAsText, then the
    // subclass starts showing. editing_ is set only after all of these return.
    SetupEditor();
    bool defaultConversion = true;
    TriggerBeforeOperation(defaultConversion);
    DoStartOperation();
    editing_ = true;
}

void TGtTreeInplaceEditor::CompleteOperation(bool accepted) {
    // editing_ clears first. The after-operation handler may still flip accepted. Whether the form
    // had an active control is recorded before DoStopOperation reads it to decide on refocusing.
    editing_ = false;
    bool defaultConversion = true;
    TriggerAfterOperation(accepted, defaultConversion);
    gui::TCustomForm* form = tree_ != nullptr ? gui::GetParentForm(tree_) : nullptr;
    formHadActiveControl_ = form != nullptr && form->ActiveControl() != nullptr;
    DoStopOperation();
    if (tree_ == nullptr || tree_->View() == nullptr) return;
    // An accepted edit is applied to the view; any other edit only clears the view's editor.
    if (accepted)
        tree_->View()->ApplyEditResult();
    else
        tree_->View()->ClearEditor();
}

void TGtTreeInplaceEditor::TriggerBeforeOperation(bool& defaultConversion) {
    defaultConversion = true;
    if (OnBeforeOperation) OnBeforeOperation(this, defaultConversion);
    // DefaultValueAsText fills only an empty ValueAsText, and only when the handler left
    // defaultConversion set.
    if (defaultConversion && ValueAsText.empty()) ValueAsText = DefaultValueAsText;
}

void TGtTreeInplaceEditor::TriggerAfterOperation(bool& accepted, bool& defaultConversion) {
    if (OnAfterOperation) OnAfterOperation(this, accepted, defaultConversion);
}

void TGtTreeInplaceEditor::TriggerValidateResult(bool& inputValid) {
    if (OnValidateResult) OnValidateResult(this, inputValid);
}

void TGtTreeInplaceEditor::DoStopOperation() {
    // Focus goes back to the view only when the form had an active control and the view, the tree
    // and its parent can all take the focus.
    if (tree_ == nullptr || tree_->IsDestroying() || !formHadActiveControl_) return;
    TGtTreeView* view = tree_->View();
    if (view == nullptr || !view->CanFocus() || !tree_->CanFocus() || tree_->Parent() == nullptr ||
        !tree_->Parent()->CanFocus())
        return;
    try {
        view->SetFocus();
    } catch (...) {
        // Giving the focus back is a courtesy: the edit has ended either way.
    }
}

void TGtTreeInplaceEditor::Notification(runtime::TComponent* component,
                                        runtime::TOperation operation) {
    runtime::TComponent::Notification(component, operation);
    if (operation != runtime::opRemove || tree_ == nullptr) return;
    if (component == tree_) {
        SetTree(nullptr);
    } else if (component == manager_) {
        // The tree is going: its registry goes first.
        if (GetVisible()) CompleteOperation(false);
        // The editor is detached by hand here because SetTree would call UnregisterEditor on the
        // manager being freed.
        tree_->RemoveFreeNotification(this);
        tree_ = nullptr;
        manager_ = nullptr;
    }
}

// ---- manager ----------------------------------------------------------------------------

TGtTreeInplaceManager::TGtTreeInplaceManager() : runtime::TComponent(nullptr) {}

TGtTreeInplaceManager::~TGtTreeInplaceManager() = default;

void TGtTreeInplaceManager::RegisterEditor(TGtTreeInplaceEditor* editor) {
    // A null or already listed editor is ignored, so each editor appears once and asks for its
    // free notification once.
    if (editor == nullptr || std::find(editors_.begin(), editors_.end(), editor) != editors_.end())
        return;
    editors_.push_back(editor);
    editor->FreeNotification(this);
}

void TGtTreeInplaceManager::UnregisterEditor(TGtTreeInplaceEditor* editor) {
    auto it = std::find(editors_.begin(), editors_.end(), editor);
    if (it == editors_.end()) return;
    editors_.erase(it);
    // An editor being destroyed is left alone; only a live editor has its free notification
    // withdrawn.
    if (!editor->ComponentState().Contains(runtime::csDestroying))
        editor->RemoveFreeNotification(this);
}

TGtTreeInplaceEditor* TGtTreeInplaceManager::GetSuitableEditor(TGtFieldType fieldType) const {
    // The first registered editor whose Types contains the field type wins; the result is nullptr
    // when none does.
    for (TGtTreeInplaceEditor* editor : editors_)
        if (editor->Types.Contains(fieldType)) return editor;
    return nullptr;
}

void TGtTreeInplaceManager::Notification(runtime::TComponent* component,
                                         runtime::TOperation operation) {
    runtime::TComponent::Notification(component, operation);
    if (operation != runtime::opRemove) return;
    // A freed editor leaves the list without any call back into it.
    auto it = std::find(editors_.begin(), editors_.end(), component);
    if (it != editors_.end()) editors_.erase(it);
}

}  // namespace controls::tree
