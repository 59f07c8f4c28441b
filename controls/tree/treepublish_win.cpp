// What the tree control publishes: the properties and events a layout
// sets and binds by name, with the defaults a layout leaves out.
#include "controls/tree/tree.h"
#include "gui/menus.h"
#include "runtime/properties.h"

namespace controls::tree {

// TCustomGtTree registers only the header's popup menu and LeftPosition. TGtTree below names
// TCustomGtTree as its parent class, and the test looks both names up on TGtTree's class info, so
// a property registered at this level is expected to be found through the derived class too.
RUNTIME_BEGIN_CLASS(TCustomGtTree, TGtXPThemedControl)
RUNTIME_PROPERTY(HeaderPopupMenu, HeaderPopupMenu, SetHeaderPopupMenu);
// LeftPosition has both a getter and a setter, so a layout line such as LeftPosition = 0 goes
// through SetLeftPosition.
RUNTIME_PROPERTY(LeftPosition, LeftPosition, SetLeftPosition).Default(0);
RUNTIME_END_CLASS

RUNTIME_BEGIN_CLASS(TGtTree, TCustomGtTree)
// Items and columns.
RUNTIME_PROPERTY(Items, GetItems, SetItems);
// Items and HeaderSections carry no Default because they are objects. The test fills them with
// Items.Data and HeaderSections.Data entries that hold each collection's SaveToStream output as
// hex.
RUNTIME_PROPERTY(HeaderSections, HeaderSections, SetHeaderSections);
// Changing a default here changes the state of every layout that omits the name, without touching
// those layouts. DefaultSectionWidth starts at 120.
RUNTIME_PROPERTY(DefaultSectionWidth, DefaultSectionWidth, SetDefaultSectionWidth).Default(120);
// RUNTIME_FIELD registers a name alone, with no getter and setter named as RUNTIME_PROPERTY does.
// OwnerDrawMask is the only string default in this list and is taken verbatim.
RUNTIME_FIELD(OwnerDrawMask).Default(std::u16string(u"~~@~~"));
RUNTIME_PROPERTY(ShowColumns, ShowColumns, SetShowColumns).Default(false);
RUNTIME_PROPERTY(MainTreeColumn, MainTreeColumn, SetMainTreeColumn).Default(0);
// SelectColumn starts at -1, not at 0 as MainTreeColumn does; MultiSelectLevel further down also
// starts at -1.
RUNTIME_PROPERTY(SelectColumn, SelectColumn, SetSelectColumn).Default(-1);
RUNTIME_PROPERTY(AutoLineHeight, AutoLineHeight, SetAutoLineHeight).Default(true);
// LineHeight has no Default. Instead, Stored hands the choice of whether to write it to
// TCustomGtTree::LineHeightStored, so code on the tree decides rather than a comparison with a
// fixed value.
RUNTIME_PROPERTY(LineHeight, LineHeight, SetLineHeight).Stored(&TCustomGtTree::LineHeightStored);
// PathSeparator starts as a single backslash. The test's LayoutLine writes a character as #
// followed by its code, so a backslash would be written as PathSeparator = #92.
RUNTIME_FIELD(PathSeparator).Default(u'\\');
RUNTIME_PROPERTY(ItemIndent, ItemIndent, SetItemIndent).Default(17);
RUNTIME_PROPERTY(ShowLines, ShowLines, SetShowLines).Default(true);
RUNTIME_PROPERTY(ShowRoot, ShowRoot, SetShowRoot).Default(false);
RUNTIME_PROPERTY(ShowButtons, ShowButtons, SetShowButtons).Default(true);
RUNTIME_PROPERTY(ShowRootButtons, ShowRootButtons, SetShowRootButtons).Default(true);
RUNTIME_PROPERTY(ShowLeafButton, ShowLeafButton, SetShowLeafButton).Default(false);
RUNTIME_PROPERTY(HorizontalLines, HorizontalLines, SetHorizontalLines).Default(false);
RUNTIME_PROPERTY(VerticalLines, VerticalLines, SetVerticalLines).Default(false);
RUNTIME_PROPERTY(BarStyle, BarStyle, SetBarStyle).Default(false);
RUNTIME_PROPERTY(StripedItems, StripedItems, SetStripedItems).Default(false);
RUNTIME_PROPERTY(HideSelection, HideSelection, SetHideSelection).Default(false);
RUNTIME_PROPERTY(RowSelect, RowSelect, SetRowSelect).Default(true);
// RowSelect above is a property with a setter, while FullRowSelect is a bare field. Both start
// true, and the test's contract lists them as separate names.
RUNTIME_FIELD(FullRowSelect).Default(true);
RUNTIME_PROPERTY(DrawFocusRect, DrawFocusRect, SetDrawFocusRect).Default(true);
RUNTIME_PROPERTY(HideFocusRect, HideFocusRect, SetHideFocusRect).Default(false);
RUNTIME_PROPERTY(HighlightAlphaLevel, HighlightAlphaLevel, SetHighlightAlphaLevel).Default(255);
RUNTIME_FIELD(Tracking).Default(true);
RUNTIME_PROPERTY(UnderlineTracked, UnderlineTracked, SetUnderlineTracked).Default(true);
RUNTIME_PROPERTY(RowHotTrack, RowHotTrack, SetRowHotTrack).Default(false);
RUNTIME_PROPERTY(BorderStyle, BorderStyle, SetBorderStyle).Default(gui::bsSingle);
// Only the on-resize variant is registered here. The test expects DoubleBuffered itself among the
// standard control properties that both the tree and its header publish.
RUNTIME_FIELD(DoubleBufferedOnResize).Default(true);
RUNTIME_PROPERTY(ShowImages, ShowImages, SetShowImages).Default(true);
// Images and Images2 take references, not values. The test's layout sets both to the name of an
// image list declared on the same form, then checks that the tree points at that component.
RUNTIME_PROPERTY(Images, Images, SetImages);
RUNTIME_PROPERTY(Images2, Images2, SetImages2);
RUNTIME_PROPERTY(ShowCheckboxes, ShowCheckboxes, SetShowCheckboxes).Default(false);
RUNTIME_PROPERTY(CheckBoxSize, CheckBoxSize, SetCheckBoxSize).Default(15);
RUNTIME_PROPERTY(MultiSelect, MultiSelect, SetMultiSelect).Default(true);
RUNTIME_PROPERTY(SortMode, SortMode, SetSortMode).Default(smNone);
RUNTIME_PROPERTY(SortSection, SortSection, SetSortSection).Default(0);
RUNTIME_PROPERTY(SortDir, SortDir, SetSortDir).Default(sdAscend);
RUNTIME_PROPERTY(SortType, SortType, SetSortType).Default(stText);
RUNTIME_PROPERTY(HideHorzScrollBar, HideHorzScrollBar, SetHideHorzScrollBar).Default(false);
RUNTIME_PROPERTY(HideVertScrollBar, HideVertScrollBar, SetHideVertScrollBar).Default(false);
RUNTIME_PROPERTY(ScrollbarOpposite, ScrollbarOpposite, SetScrollbarOpposite).Default(false);
RUNTIME_PROPERTY(UseCustomScrollBars, UseCustomScrollBars, SetUseCustomScrollBars).Default(true);
// The scroll-bar style objects have no Default. A layout sets a member of each object, as the
// test's HorzScrollBarStyles.Width = 12 does, and the test reads that value back through the
// getter.
RUNTIME_PROPERTY(HorzScrollBarStyles, HorzScrollBarStyles, SetHorzScrollBarStyles);
RUNTIME_PROPERTY(VertScrollBarStyles, VertScrollBarStyles, SetVertScrollBarStyles);
RUNTIME_FIELD(ScrollTracking).Default(false);
RUNTIME_PROPERTY(ForcedScrollBars, ForcedScrollBars, SetForcedScrollBars).Default(gui::ssNone);
// A form always holds the header's height: its default follows the font.
RUNTIME_PROPERTY(HeaderHeight, HeaderHeight, SetHeaderHeight);
RUNTIME_PROPERTY(HeaderHotTrack, HeaderHotTrack, SetHeaderHotTrack).Default(true);
RUNTIME_FIELD(AutoResizeColumns).Default(true);
RUNTIME_PROPERTY(LockHeaderHeight, LockHeaderHeight, SetLockHeaderHeight).Default(false);
RUNTIME_PROPERTY(HeaderFlat, HeaderFlat, SetHeaderFlat).Default(false);
RUNTIME_PROPERTY(HeaderInvertSortArrows, HeaderInvertSortArrows, SetHeaderInvertSortArrows)
    .Default(false);
RUNTIME_PROPERTY(StickyHeaderSections, StickyHeaderSections, SetStickyHeaderSections)
    .Default(false);
RUNTIME_PROPERTY(DraggableSections, DraggableSections, SetDraggableSections).Default(false);
RUNTIME_PROPERTY(MoveColumnOnDrag, MoveColumnOnDrag, SetMoveColumnOnDrag).Default(false);
RUNTIME_PROPERTY(HeaderImages, HeaderImages, SetHeaderImages);
RUNTIME_PROPERTY(FlatFocusedScrollbars, FlatFocusedScrollbars, SetFlatFocusedScrollbars)
    .Default(true);
RUNTIME_FIELD(IncrementalSearch).Default(false);
// IncrementalSearchTimeout, ChangeDelay, InplaceEditorDelay and DragExpandDelay all share the
// default 500. LineHintTimeout uses 3000 and DragScrollInterval uses 100.
RUNTIME_FIELD(IncrementalSearchTimeout).Default(500);
RUNTIME_FIELD(AutoLookup).Default(false);
RUNTIME_FIELD(ChangeDelay).Default(500);
// Selection, filter, virtual mode, and the settings of hints, editing and drag and drop.
RUNTIME_PROPERTY(MultiSelectLevel, MultiSelectLevel, SetMultiSelectLevel).Default(-1);
RUNTIME_PROPERTY(KeepSelectionWithinLevel, KeepSelectionWithinLevel, SetKeepSelectionWithinLevel)
    .Default(false);
RUNTIME_FIELD(SelectionMode).Default(smUsual);
RUNTIME_FIELD(RightClickSelect).Default(true);
RUNTIME_FIELD(AlwaysKeepFocus).Default(false);
RUNTIME_FIELD(AlwaysKeepSelection).Default(true);
RUNTIME_FIELD(MouseFrameSelect).Default(true);
RUNTIME_FIELD(MouseFrameVisible).Default(true);
RUNTIME_PROPERTY(MoveFocusOnCollapse, MoveFocusOnCollapse, SetMoveFocusOnCollapse).Default(false);
// ExpandOnDblClick is read first: DblClickMode then holds the mode exactly.
RUNTIME_PROPERTY(ExpandOnDblClick, ExpandOnDblClick, SetExpandOnDblClick).Default(true);
RUNTIME_PROPERTY(DblClickMode, DblClickMode, SetDblClickMode).Default(dcmExpand);
RUNTIME_PROPERTY(DeselectChildrenOnCollapse, DeselectChildrenOnCollapse,
                 SetDeselectChildrenOnCollapse)
    .Default(false);
RUNTIME_FIELD(IgnoreEnabled).Default(false);
RUNTIME_PROPERTY(AutoExpand, AutoExpand, SetAutoExpand).Default(false);
RUNTIME_FIELD(AutoCollapse).Default(false);
RUNTIME_PROPERTY(FilteredVisibility, FilteredVisibility, SetFilteredVisibility).Default(false);
RUNTIME_PROPERTY(SortUseCase, SortUseCase, SetSortUseCase).Default(true);
RUNTIME_PROPERTY(VirtualityLevel, VirtualityLevel, SetVirtualityLevel).Default(vlNone);
RUNTIME_PROPERTY(HeaderUseTreeFont, HeaderUseTreeFont, SetHeaderUseTreeFont).Default(true);
// HeaderFont follows the LineHeight pattern: HeaderFontStored on the base class decides whether it
// is written, not a default. It sits next to HeaderUseTreeFont, which starts true. The test sets
// HeaderFont.Size = 11 and reads 11 back.
RUNTIME_PROPERTY(HeaderFont, HeaderFont, SetHeaderFont).Stored(&TCustomGtTree::HeaderFontStored);
// Events are registered with RUNTIME_FIELD and no Default. The test requires each one to report
// kind tkMethod, and a layout binds one by naming a handler, as in OnMouseWheelDown =
// TreeWheelDown.
RUNTIME_FIELD(OnVirtualTextNeeded);
RUNTIME_FIELD(OnVirtualHintNeeded);
RUNTIME_FIELD(OnVirtualValueNeeded);
RUNTIME_FIELD(OnVirtualStyleNeeded);
RUNTIME_FIELD(OnItemDraw);
RUNTIME_FIELD(OnItemChecked);
RUNTIME_FIELD(OnCompareItems);
RUNTIME_FIELD(OnItemSelectedChange);
RUNTIME_FIELD(OnAfterSelectionChange);
RUNTIME_FIELD(OnItemFocused);
RUNTIME_FIELD(OnChanging);
RUNTIME_FIELD(OnItemChange);
RUNTIME_FIELD(OnItemExpand);
RUNTIME_FIELD(OnItemCollapse);
RUNTIME_FIELD(OnItemDeletion);
RUNTIME_FIELD(OnScroll);
RUNTIME_FIELD(OnSortBegin);
RUNTIME_FIELD(OnSortEnd);
RUNTIME_FIELD(OnHeaderColumnClick);
RUNTIME_FIELD(OnHeaderColumnResize);
RUNTIME_FIELD(OnHeaderResize);
RUNTIME_FIELD(OnItemExpanding);
RUNTIME_FIELD(OnItemCollapsing);
RUNTIME_FIELD(OnItemSave);
RUNTIME_FIELD(OnItemLoad);
RUNTIME_FIELD(OnCellStyleSave);
RUNTIME_FIELD(OnCellStyleLoad);
RUNTIME_FIELD(OnHotTrack);
RUNTIME_FIELD(OnMeasureItemPart);
RUNTIME_FIELD(OnHeaderColumnDraw);
RUNTIME_FIELD(OnHeaderColumnMove);
RUNTIME_FIELD(OnHeaderLookup);
RUNTIME_FIELD(OnHeaderLookupDone);
RUNTIME_FIELD(OnHeaderSectionExpand);
RUNTIME_FIELD(OnHeaderSectionCollapse);
RUNTIME_FIELD(OnHeaderSectionAutoSize);
RUNTIME_FIELD(OnHeaderSectionFilterCall);
RUNTIME_FIELD(OnHeaderSectionMeasure);
RUNTIME_FIELD(OnHeaderMouseDown);
RUNTIME_FIELD(OnHorzScrollDrawPart);
RUNTIME_FIELD(OnVertScrollDrawPart);
RUNTIME_FIELD(OnHorzScrollHintNeeded);
RUNTIME_FIELD(OnVertScrollHintNeeded);
RUNTIME_FIELD(OnItemPreDraw);
// The test sends wheel messages to the tree's view window and sees these two run after
// OnMouseWheel. They are skipped once OnMouseWheel marks the turn handled.
RUNTIME_FIELD(OnMouseWheelDown);
RUNTIME_FIELD(OnMouseWheelUp);
// Line hints, editing, drag and drop.
RUNTIME_PROPERTY(Hint, HintW, SetHintW);
RUNTIME_FIELD(HintType).Default(shtHintOrText);
RUNTIME_FIELD(LineHintMode).Default(shmLong);
RUNTIME_FIELD(LineHintType).Default(lhtSmart);
// LineHintColor uses the colour encoding described above the colour block. 0xFF000005 has FF in
// the top byte, so it names system colour 5, the same value BkColor starts with.
RUNTIME_FIELD(LineHintColor).Default(0xFF000005u);
RUNTIME_FIELD(LineHintTimeout).Default(3000);
RUNTIME_FIELD(HideHintOnMove).Default(true);
RUNTIME_FIELD(HideHintOnTimer).Default(false);
RUNTIME_FIELD(UseSystemHintColors).Default(false);
RUNTIME_PROPERTY(DoInplaceEdit, DoInplaceEdit, SetDoInplaceEdit).Default(true);
RUNTIME_FIELD(InplaceEditorDelay).Default(500);
RUNTIME_FIELD(QuickEditMode).Default(false);
RUNTIME_FIELD(ExplorerEditMode).Default(false);
RUNTIME_FIELD(MainTextType).Default(sftText);
RUNTIME_FIELD(DragAllowed).Default(false);
RUNTIME_FIELD(ExpandOnDragOver).Default(false);
RUNTIME_FIELD(DragType).Default(dtKestrin);
RUNTIME_FIELD(DragImageMode).Default(dimNever);
RUNTIME_PROPERTY(DragTrgDrawMode, DragTrgDrawMode, SetDragTrgDrawMode).Default(SelColorRect);
// In the $00BBGGRR form, 0x008000 puts 0x80 in the green byte and zero in blue and red, while
// 0x0000FF below puts 0xFF in the red byte only. Both have a zero top byte, so neither is a system
// colour.
RUNTIME_PROPERTY(DragRectAcceptColor, DragRectAcceptColor, SetDragRectAcceptColor)
    .Default(0x008000u);
RUNTIME_PROPERTY(DragRectDenyColor, DragRectDenyColor, SetDragRectDenyColor).Default(0x0000FFu);
RUNTIME_FIELD(DragExpandDelay).Default(500);
RUNTIME_FIELD(DragScrollInterval).Default(100);
RUNTIME_FIELD(OnShowLineHint);
RUNTIME_FIELD(OnTryEdit);
RUNTIME_FIELD(OnInplaceEditorNeeded);
RUNTIME_FIELD(OnEndEditItem);
RUNTIME_FIELD(OnDragTargetChange);
// Painting.
RUNTIME_PROPERTY(LinesStyle, LinesStyle, SetLinesStyle).Default(gui::psDot);
RUNTIME_PROPERTY(BarStyleVerticalLines, BarStyleVerticalLines, SetBarStyleVerticalLines)
    .Default(false);
RUNTIME_PROPERTY(CustomPlusMinus, CustomPlusMinus, SetCustomPlusMinus).Default(false);
// PlusPicture, MinusPicture and LeafPicture are registered read-only, with a getter and no setter.
// The test still loads each one through an entry such as PlusPicture.Data, and it reads a width of
// 9 back through the getter.
RUNTIME_READONLY(PlusPicture, PlusPicture);
RUNTIME_READONLY(MinusPicture, MinusPicture);
RUNTIME_READONLY(LeafPicture, LeafPicture);
RUNTIME_PROPERTY(PlusMinusTransparent, PlusMinusTransparent, SetPlusMinusTransparent)
    .Default(false);
RUNTIME_PROPERTY(CustomCheckboxes, CustomCheckboxes, SetCustomCheckboxes).Default(false);
RUNTIME_READONLY(CheckBoxGlyph, CheckBoxGlyph);
RUNTIME_READONLY(RadioButtonGlyph, RadioButtonGlyph);
RUNTIME_PROPERTY(ShowEmptyImages, ShowEmptyImages, SetShowEmptyImages).Default(false);
RUNTIME_PROPERTY(ShowEmptyImages2, ShowEmptyImages2, SetShowEmptyImages2).Default(false);
RUNTIME_PROPERTY(ChangeStateImage, ChangeStateImage, SetChangeStateImage).Default(false);
RUNTIME_PROPERTY(RightAlignedText, RightAlignedText, SetRightAlignedText).Default(false);
RUNTIME_PROPERTY(RightAlignedTree, RightAlignedTree, SetRightAlignedTree).Default(false);
// VerticalLinesLong and OwnerDrawByColumn are bare fields, both true by default. The test's
// contract groups OwnerDrawByColumn with OwnerDrawMask under items and columns, even though they
// are registered far apart.
RUNTIME_FIELD(VerticalLinesLong).Default(true);
RUNTIME_FIELD(OwnerDrawByColumn).Default(true);
// The post-draw and picture events sit with painting, while OnItemPreDraw is registered earlier
// among the other events.
RUNTIME_FIELD(OnItemPostDraw);
RUNTIME_FIELD(OnItemPicDraw);
RUNTIME_FIELD(OnItemPicDraw2);
// Colours: 32-bit values, $00BBGGRR an RGB colour and $FF000000 + n the
// system colour with index n.
RUNTIME_PROPERTY(BkColor, BkColor, SetBkColor).Default(0xFF000005u);
// By the rule above, 0xFF000008 is system colour 8.
RUNTIME_PROPERTY(TextColor, TextColor, SetTextColor).Default(0xFF000008u);
// StripedOddColor has both a Default and a Stored that points at the StripedItems getter itself.
// Whether it is written therefore follows that flag as well as the default. 0xFF000010 is system
// colour 16, which HideSelectTextColor also uses.
RUNTIME_PROPERTY(StripedOddColor, StripedOddColor, SetStripedOddColor)
    .Default(0xFF000010u)
    .Stored(&TCustomGtTree::StripedItems);
RUNTIME_PROPERTY(StripedEvenColor, StripedEvenColor, SetStripedEvenColor)
    .Default(0xFF000014u)
    .Stored(&TCustomGtTree::StripedItems);
// 0x0D is 13, so FocusedSelectColor and TrackColor share system colour 13, and
// FocusedSelectTextColor takes 14.
RUNTIME_PROPERTY(FocusedSelectColor, FocusedSelectColor, SetFocusedSelectColor)
    .Default(0xFF00000Du);
RUNTIME_PROPERTY(FocusedSelectTextColor, FocusedSelectTextColor, SetFocusedSelectTextColor)
    .Default(0xFF00000Eu);
// HideSelectColor takes system colour 15, as do LinesColor, both divider-line colours and
// HeaderColor.
RUNTIME_PROPERTY(HideSelectColor, HideSelectColor, SetHideSelectColor).Default(0xFF00000Fu);
RUNTIME_PROPERTY(HideSelectTextColor, HideSelectTextColor, SetHideSelectTextColor)
    .Default(0xFF000010u);
RUNTIME_PROPERTY(TrackColor, TrackColor, SetTrackColor).Default(0xFF00000Du);
RUNTIME_PROPERTY(LinesColor, LinesColor, SetLinesColor).Default(0xFF00000Fu);
RUNTIME_PROPERTY(HorzDivLinesColor, HorzDivLinesColor, SetHorzDivLinesColor).Default(0xFF00000Fu);
RUNTIME_PROPERTY(VertDivLinesColor, VertDivLinesColor, SetVertDivLinesColor).Default(0xFF00000Fu);
// The line-border colours start at 0u. Its top byte is zero, so by the rule above it is an RGB
// value, not system colour 0.
RUNTIME_PROPERTY(LineBorderActiveColor, LineBorderActiveColor, SetLineBorderActiveColor)
    .Default(0u);
RUNTIME_PROPERTY(LineBorderInactiveColor, LineBorderInactiveColor, SetLineBorderInactiveColor)
    .Default(0u);
RUNTIME_PROPERTY(HeaderColor, HeaderColor, SetHeaderColor).Default(0xFF00000Fu);
// HeaderFilterColor is system colour 18 (0x12), while HeaderActiveFilterColor starts at the RGB
// value 0.
RUNTIME_PROPERTY(HeaderFilterColor, HeaderFilterColor, SetHeaderFilterColor).Default(0xFF000012u);
RUNTIME_PROPERTY(HeaderActiveFilterColor, HeaderActiveFilterColor, SetHeaderActiveFilterColor)
    .Default(0u);
RUNTIME_PROPERTY(Flat, Flat, SetFlat).Default(false);
RUNTIME_PROPERTY(BorderSides, BorderSides, SetBorderSides);
RUNTIME_PROPERTY(ActiveBorderType, ActiveBorderType, SetActiveBorderType).Default(fbtSunken);
RUNTIME_PROPERTY(InactiveBorderType, InactiveBorderType, SetInactiveBorderType)
    .Default(fbtSunkenOuter);
// A name added to TGtTree's list is not covered by the test until it also goes into kProperties or
// kEvents, whose static_assert counts must then change as well.
RUNTIME_END_CLASS

}  // namespace controls::tree
