/*
 * Wraps the system date-time picker and month calendar windows. Each control keeps value, limits
 * and options in fields, so they can be set before a window exists: CreateParams turns options
 * into style bits, CreateHandleDone sends limits, value and colours, and style setters call
 * RecreateWnd. Getters and DestroyWnd first call ReadWindow to copy the user's choice back into
 * the fields. TMonthCalColors holds six colours for either control and sends each through the
 * message its owner gave it. A limit of 0 means none.
 */
#include "gui/calendar.h"

#include <cmath>

#include "gui/graphics.h"
#include "runtime/properties.h"

namespace gui {

namespace {

// Splits a TDateTime into date and time fields; runtime::DayOfWeek's result is shifted down by one
// to fill wDayOfWeek.
SYSTEMTIME ToSystemTime(TDateTime value) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    runtime::DecodeDate(value, year, month, day);
    runtime::DecodeTime(value, hour, minute, second, msec);
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(month);
    st.wDay = static_cast<WORD>(day);
    st.wDayOfWeek = static_cast<WORD>(runtime::DayOfWeek(value) - 1);
    st.wHour = static_cast<WORD>(hour);
    st.wMinute = static_cast<WORD>(minute);
    st.wSecond = static_cast<WORD>(second);
    st.wMilliseconds = static_cast<WORD>(msec);
    return st;
}

// Adds the whole-day date and the fractional time back together; wDayOfWeek is not read.
TDateTime FromSystemTime(const SYSTEMTIME& st) {
    return runtime::EncodeDate(st.wYear, st.wMonth, st.wDay) +
           runtime::EncodeTime(st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
}

TDateTime DatePart(TDateTime value) {
    // Drops the time of day by truncating the fraction: 45000.75 becomes 45000.
    return std::trunc(value);
}

// The limits as the controls' range messages take them; 0 is no limit.
WPARAM RangeOf(TDateTime minDate, TDateTime maxDate, SYSTEMTIME (&range)[2]) {
    // Only a set limit gets a flag, so the entry for an unset one is not used; callers pass a
    // zeroed array.
    WPARAM flags = 0;
    if (minDate != 0) {
        range[0] = ToSystemTime(minDate);
        flags |= GDTR_MIN;
    }
    if (maxDate != 0) {
        range[1] = ToSystemTime(maxDate);
        flags |= GDTR_MAX;
    }
    return flags;
}

TDateTime Clamp(TDateTime value, TDateTime minDate, TDateTime maxDate) {
    // The minimum is tested first. With min 10 and max 20, 5 gives 10, 25 gives 20 and 15 stays.
    if (minDate != 0 && value < minDate) return minDate;
    if (maxDate != 0 && value > maxDate) return maxDate;
    return value;
}

}  // namespace

// ---- TMonthCalColors -----------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TMonthCalColors, runtime::TPersistent)
RUNTIME_PROPERTY(BackColor, BackColor, SetBackColor).Default(clWindow);
RUNTIME_PROPERTY(MonthBackColor, MonthBackColor, SetMonthBackColor).Default(clWhite);
RUNTIME_PROPERTY(TextColor, TextColor, SetTextColor).Default(clWindowText);
RUNTIME_PROPERTY(TitleBackColor, TitleBackColor, SetTitleBackColor).Default(clActiveCaption);
RUNTIME_PROPERTY(TitleTextColor, TitleTextColor, SetTitleTextColor).Default(clWhite);
RUNTIME_PROPERTY(TrailingTextColor, TrailingTextColor, SetTrailingTextColor)
    .Default(clInactiveCaptionText);
RUNTIME_END_CLASS

TMonthCalColors::TMonthCalColors(TWinControl* owner, UINT message)
    : owner_(owner), message_(message), colors_{clWindow, clWindowText, clActiveCaption,
                                                clWhite,  clWhite,      clInactiveCaptionText} {}

void TMonthCalColors::Set(int index, TColor value) {
    // The index becomes the message's wParam, so the array order is the colour-index order that
    // message uses.
    colors_[index] = value;
    if (owner_ != nullptr && owner_->HandleAllocated())
        SendMessageW(owner_->WindowHandle(), message_, static_cast<WPARAM>(index),
                     static_cast<LPARAM>(ColorToRGB(value)));
}

void TMonthCalColors::Apply() const {
    // Re-sends all six colours; the create hooks call it because a new window does not hold
    // colours sent to an earlier one.
    if (owner_ == nullptr || !owner_->HandleAllocated()) return;
    for (int i = 0; i < 6; ++i)
        SendMessageW(owner_->WindowHandle(), message_, static_cast<WPARAM>(i),
                     static_cast<LPARAM>(ColorToRGB(colors_[i])));
}

void TMonthCalColors::Assign(const runtime::TPersistent* source) {
    // A source that isn't a TMonthCalColors goes to the base class's Assign; a matching one copies
    // all six colours and sends them to the window.
    const auto* other = dynamic_cast<const TMonthCalColors*>(source);
    if (other == nullptr) {
        runtime::TPersistent::Assign(source);
        return;
    }
    for (int i = 0; i < 6; ++i) colors_[i] = other->colors_[i];
    Apply();
}

// ---- TDateTimePicker -----------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TDateTimePicker, TWinControl)
RUNTIME_PROPERTY(CalAlignment, CalAlignment, SetCalAlignment).Default(dtaLeft);
RUNTIME_PROPERTY(CalColors, CalColors, SetCalColors);
RUNTIME_PROPERTY(Checked, Checked, SetChecked).Default(true);
RUNTIME_PROPERTY(Date, Date, SetDate).Stored(false);
RUNTIME_PROPERTY(DateFormat, DateFormat, SetDateFormat).Default(dfShort);
RUNTIME_PROPERTY(DateMode, DateMode, SetDateMode).Default(dmComboBox);
RUNTIME_PROPERTY(DateTime, DateTime, SetDateTime);
RUNTIME_PROPERTY(Kind, Kind, SetKind).Default(dtkDate);
RUNTIME_PROPERTY(MaxDate, MaxDate, SetMaxDate).Default(0.0);
RUNTIME_PROPERTY(MinDate, MinDate, SetMinDate).Default(0.0);
RUNTIME_PROPERTY(ShowCheckbox, ShowCheckbox, SetShowCheckbox).Default(false);
RUNTIME_PROPERTY(TabStop, TabStop, SetTabStop).Default(true);
RUNTIME_PROPERTY(Time, Time, SetTime).Stored(false);
RUNTIME_FIELD(OnChange);
RUNTIME_END_CLASS

GUI_BEGIN_MESSAGE_MAP(TDateTimePicker)
GUI_MESSAGE(CN_NOTIFY, CNNotify)
GUI_END_MESSAGE_MAP

TDateTimePicker::TDateTimePicker(TComponent* owner)
    : TWinControl(owner),
      dateTime_(runtime::Now()),
      calColors_(std::make_unique<TMonthCalColors>(*this, DTM_SETMCCOLOR)) {
    SetColor(clWindow);
    SetTabStop(true);
    SetBounds(0, 0, 186, 21);
}

TDateTimePicker::~TDateTimePicker() = default;

void TDateTimePicker::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    params.SystemClassName = u"SysDateTimePick32";
    // A time picker gets the time format; only a date picker uses DateFormat.
    if (kind_ == dtkTime)
        params.Style |= DTS_TIMEFORMAT;
    else
        params.Style |= dateFormat_ == dfLong ? DTS_LONGDATEFORMAT : DTS_SHORTDATEFORMAT;
    // A time picker is always up-down; a date picker only in dmUpDown mode.
    if (dateMode_ == dmUpDown || kind_ == dtkTime) params.Style |= DTS_UPDOWN;
    if (calAlignment_ == dtaRight) params.Style |= DTS_RIGHTALIGN;
    // DTS_SHOWNONE adds the check box that lets the value be empty.
    if (showCheckbox_) params.Style |= DTS_SHOWNONE;
}

void TDateTimePicker::CreateHandleDone() {
    // The range goes in before the value. Then comes the empty state if the box is shown and
    // unchecked, then the colours.
    UpdateRange();
    SYSTEMTIME st = ToSystemTime(dateTime_);
    SendMessageW(WindowHandle(), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
    if (showCheckbox_ && !checked_) SendMessageW(WindowHandle(), DTM_SETSYSTEMTIME, GDT_NONE, 0);
    calColors_->Apply();
}

void TDateTimePicker::DestroyWnd() {
    // Copies the user's value and check state into the fields before the window is destroyed, so a
    // window created afterwards gets them through CreateHandleDone.
    ReadWindow();
    TWinControl::DestroyWnd();
}

void TDateTimePicker::ReadWindow() {
    // Without a window, the fields already hold the value. GDT_VALID means a date is shown;
    // otherwise checked_ is cleared but the last dateTime_ is kept.
    if (!HandleAllocated()) return;
    SYSTEMTIME st{};
    const auto result =
        SendMessageW(WindowHandle(), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st));
    checked_ = result == GDT_VALID;
    if (checked_) dateTime_ = FromSystemTime(st);
}

TDateTime TDateTimePicker::DateTime() const {
    // A const getter still refreshes the cached fields from the window, hence the const_cast.
    const_cast<TDateTimePicker*>(this)->ReadWindow();
    return dateTime_;
}

void TDateTimePicker::SetDateTime(TDateTime value) {
    // The value is clamped to the limits even without a window, and the check state is left as it
    // is.
    dateTime_ = Clamp(value, minDate_, maxDate_);
    if (!HandleAllocated()) return;
    SYSTEMTIME st = ToSystemTime(dateTime_);
    SendMessageW(WindowHandle(), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
}

TDateTime TDateTimePicker::Date() const {
    // Date and Time split one value: 45000.75 gives Date 45000 and Time 0.75.
    return DatePart(DateTime());
}

void TDateTimePicker::SetDate(TDateTime value) {
    // Keeps the current time of day: on 45000.25, SetDate(46000.9) gives 46000.25.
    SetDateTime(DatePart(value) + Time());
}

TDateTime TDateTimePicker::Time() const {
    const TDateTime value = DateTime();
    return value - DatePart(value);
}

void TDateTimePicker::SetTime(TDateTime value) {
    // Uses only the fraction of value and keeps the current date: on 45000.25, SetTime(3.5) gives
    // 45000.5.
    SetDateTime(Date() + (value - DatePart(value)));
}

void TDateTimePicker::SetMinDate(TDateTime value) {
    // Sends the new range, then re-sets the current value so it is clamped to it; 0 removes the
    // limit.
    minDate_ = value;
    UpdateRange();
    SetDateTime(DateTime());
}

void TDateTimePicker::SetMaxDate(TDateTime value) {
    maxDate_ = value;
    UpdateRange();
    SetDateTime(DateTime());
}

void TDateTimePicker::UpdateRange() {
    if (!HandleAllocated()) return;
    SYSTEMTIME range[2]{};
    const WPARAM flags = RangeOf(minDate_, maxDate_, range);
    SendMessageW(WindowHandle(), DTM_SETRANGE, flags, reinterpret_cast<LPARAM>(range));
}

void TDateTimePicker::SetKind(TDateTimeKind value) {
    if (kind_ == value) return;
    kind_ = value;
    // Kind, DateMode, DateFormat, CalAlignment and ShowCheckbox are style bits, so each of these
    // setters rebuilds the window instead of sending a message.
    RecreateWnd();
}

void TDateTimePicker::SetDateMode(TDTDateMode value) {
    if (dateMode_ == value) return;
    dateMode_ = value;
    RecreateWnd();
}

void TDateTimePicker::SetDateFormat(TDTDateFormat value) {
    if (dateFormat_ == value) return;
    dateFormat_ = value;
    RecreateWnd();
}

void TDateTimePicker::SetCalAlignment(TDTCalAlignment value) {
    if (calAlignment_ == value) return;
    calAlignment_ = value;
    RecreateWnd();
}

void TDateTimePicker::SetShowCheckbox(bool value) {
    if (showCheckbox_ == value) return;
    showCheckbox_ = value;
    RecreateWnd();
}

bool TDateTimePicker::Checked() const {
    const_cast<TDateTimePicker*>(this)->ReadWindow();
    return checked_;
}

void TDateTimePicker::SetChecked(bool value) {
    // checked_ is stored in every case, but the window changes only while the check box is shown.
    // Checking sends the stored value again so the field is filled.
    checked_ = value;
    if (!HandleAllocated() || !showCheckbox_) return;
    if (value) {
        SYSTEMTIME st = ToSystemTime(dateTime_);
        SendMessageW(WindowHandle(), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
    } else {
        SendMessageW(WindowHandle(), DTM_SETSYSTEMTIME, GDT_NONE, 0);
    }
}

void TDateTimePicker::CNNotify(TMessage& msg) {
    const auto* header = reinterpret_cast<const NMHDR*>(msg.LParam);
    // Only a change of value is handled. It is read into the fields before OnChange, so handlers
    // see the new value and check state.
    if (header->code != DTN_DATETIMECHANGE) return;
    ReadWindow();
    OnChange(this);
}

// ---- TMonthCalendar ------------------------------------------------------------------------

RUNTIME_BEGIN_CLASS(TMonthCalendar, TWinControl)
RUNTIME_PROPERTY(CalColors, CalColors, SetCalColors);
RUNTIME_PROPERTY(Date, Date, SetDate);
RUNTIME_PROPERTY(EndDate, EndDate, SetEndDate);
RUNTIME_PROPERTY(FirstDayOfWeek, FirstDayOfWeek, SetFirstDayOfWeek).Default(dowLocaleDefault);
RUNTIME_PROPERTY(MaxDate, MaxDate, SetMaxDate).Default(0.0);
RUNTIME_PROPERTY(MaxSelectRange, MaxSelectRange, SetMaxSelectRange).Default(31);
RUNTIME_PROPERTY(MinDate, MinDate, SetMinDate).Default(0.0);
RUNTIME_PROPERTY(MultiSelect, MultiSelect, SetMultiSelect).Default(false);
RUNTIME_PROPERTY(ShowToday, ShowToday, SetShowToday).Default(true);
RUNTIME_PROPERTY(ShowTodayCircle, ShowTodayCircle, SetShowTodayCircle).Default(true);
RUNTIME_PROPERTY(TabStop, TabStop, SetTabStop).Default(true);
RUNTIME_PROPERTY(WeekNumbers, WeekNumbers, SetWeekNumbers).Default(false);
RUNTIME_END_CLASS

GUI_BEGIN_MESSAGE_MAP(TMonthCalendar)
GUI_MESSAGE(CN_NOTIFY, CNNotify)
GUI_END_MESSAGE_MAP

TMonthCalendar::TMonthCalendar(TComponent* owner)
    : TWinControl(owner),
      date_(DatePart(runtime::Now())),
      endDate_(date_),
      calColors_(std::make_unique<TMonthCalColors>(*this, MCM_SETCOLOR)) {
    // A click is a date picked (MCN_SELECT), not any click on the calendar.
    SetControlStyle({csDoubleClicks});
    SetTabStop(true);
    SetBounds(0, 0, 191, 154);
}

TMonthCalendar::~TMonthCalendar() = default;

void TMonthCalendar::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    params.SystemClassName = u"SysMonthCal32";
    if (multiSelect_) params.Style |= MCS_MULTISELECT;
    if (!showToday_) params.Style |= MCS_NOTODAY;
    if (!showTodayCircle_) params.Style |= MCS_NOTODAYCIRCLE;
    if (weekNumbers_) params.Style |= MCS_WEEKNUMBERS;
}

void TMonthCalendar::CreateHandleDone() {
    HWND window = WindowHandle();
    // The selection limit goes in before the selection, so a range up to it can be sent. No first
    // day is sent for the locale default.
    SendMessageW(window, MCM_SETMAXSELCOUNT, static_cast<WPARAM>(maxSelectRange_), 0);
    if (firstDayOfWeek_ != dowLocaleDefault)
        SendMessageW(window, MCM_SETFIRSTDAYOFWEEK, 0, firstDayOfWeek_);
    UpdateRange();
    UpdateSelection();
    calColors_->Apply();
}

void TMonthCalendar::DestroyWnd() {
    ReadWindow();
    TWinControl::DestroyWnd();
}

void TMonthCalendar::ReadWindow() {
    if (!HandleAllocated()) return;
    // In multi-select mode the range comes from MCM_GETSELRANGE, otherwise from the single current
    // date. If the message returns zero, the fields keep their values; times are cut off.
    if (multiSelect_) {
        SYSTEMTIME range[2]{};
        if (SendMessageW(WindowHandle(), MCM_GETSELRANGE, 0, reinterpret_cast<LPARAM>(range))) {
            date_ = DatePart(FromSystemTime(range[0]));
            endDate_ = DatePart(FromSystemTime(range[1]));
        }
        return;
    }
    SYSTEMTIME st{};
    if (SendMessageW(WindowHandle(), MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&st))) {
        date_ = DatePart(FromSystemTime(st));
        endDate_ = date_;
    }
}

void TMonthCalendar::UpdateSelection() {
    if (!HandleAllocated()) return;
    if (multiSelect_) {
        // Multi-select sends start and end; single mode sends only date_.
        SYSTEMTIME range[2] = {ToSystemTime(date_), ToSystemTime(endDate_)};
        SendMessageW(WindowHandle(), MCM_SETSELRANGE, 0, reinterpret_cast<LPARAM>(range));
    } else {
        SYSTEMTIME st = ToSystemTime(date_);
        SendMessageW(WindowHandle(), MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&st));
    }
}

void TMonthCalendar::UpdateRange() {
    if (!HandleAllocated()) return;
    SYSTEMTIME range[2]{};
    const WPARAM flags = RangeOf(minDate_, maxDate_, range);
    SendMessageW(WindowHandle(), MCM_SETRANGE, flags, reinterpret_cast<LPARAM>(range));
}

TDateTime TMonthCalendar::Date() const {
    const_cast<TMonthCalendar*>(this)->ReadWindow();
    return date_;
}

void TMonthCalendar::SetDate(TDateTime value) {
    ReadWindow();
    // The window is read first, so a range the user picked is the base. The end is reset to the
    // start when selection is single, the end is earlier, or the span reaches MaxSelectRange. With
    // 31, start 10 and end 45 give end 10, while end 40 is kept.
    date_ = Clamp(DatePart(value), minDate_, maxDate_);
    if (!multiSelect_ || endDate_ < date_ || endDate_ - date_ >= maxSelectRange_) endDate_ = date_;
    UpdateSelection();
}

TDateTime TMonthCalendar::EndDate() const {
    const_cast<TMonthCalendar*>(this)->ReadWindow();
    return endDate_;
}

void TMonthCalendar::SetEndDate(TDateTime value) {
    ReadWindow();
    value = Clamp(DatePart(value), minDate_, maxDate_);
    if (!multiSelect_) {
        date_ = value;
        endDate_ = value;
    } else {
        if (value < date_) date_ = value;
        // The start follows the end so the span stays under MaxSelectRange days. With 7, start 100
        // and a new end of 110 move the start to 104, an inclusive 7-day range. An end before the
        // start moves the start to it.
        if (value - date_ >= maxSelectRange_) date_ = value - (maxSelectRange_ - 1);
        endDate_ = value;
    }
    UpdateSelection();
}

void TMonthCalendar::SetMultiSelect(bool value) {
    if (multiSelect_ == value) return;
    // The window is read in the old mode before the flag changes. Leaving multi-select collapses
    // the range to its start, and the window is rebuilt for the style bit.
    ReadWindow();
    multiSelect_ = value;
    if (!value) endDate_ = date_;
    RecreateWnd();
}

void TMonthCalendar::SetMaxSelectRange(int value) {
    // The value is at least 1; 0 or less becomes 1.
    maxSelectRange_ = std::max(1, value);
    if (HandleAllocated())
        SendMessageW(WindowHandle(), MCM_SETMAXSELCOUNT, static_cast<WPARAM>(maxSelectRange_), 0);
}

void TMonthCalendar::SetMinDate(TDateTime value) {
    // Limits hold whole days. SetDate(Date()) clamps the start again and reapplies the end rules.
    minDate_ = DatePart(value);
    UpdateRange();
    SetDate(Date());
}

void TMonthCalendar::SetMaxDate(TDateTime value) {
    maxDate_ = DatePart(value);
    UpdateRange();
    SetDate(Date());
}

void TMonthCalendar::SetFirstDayOfWeek(TCalDayOfWeek value) {
    if (firstDayOfWeek_ == value) return;
    firstDayOfWeek_ = value;
    // CreateHandleDone sends no first day for the locale default, so going back to it rebuilds the
    // window; other days go straight to the live window.
    if (value == dowLocaleDefault)
        RecreateWnd();
    else if (HandleAllocated())
        SendMessageW(WindowHandle(), MCM_SETFIRSTDAYOFWEEK, 0, value);
}

void TMonthCalendar::SetShowToday(bool value) {
    if (showToday_ == value) return;
    showToday_ = value;
    RecreateWnd();
}

void TMonthCalendar::SetShowTodayCircle(bool value) {
    if (showTodayCircle_ == value) return;
    showTodayCircle_ = value;
    RecreateWnd();
}

void TMonthCalendar::SetWeekNumbers(bool value) {
    if (weekNumbers_ == value) return;
    weekNumbers_ = value;
    RecreateWnd();
}

bool TMonthCalendar::DateAt(TPoint p, TDateTime& date) const {
    if (!HandleAllocated()) return false;
    MCHITTESTINFO info{};
    // The version-1 size in cbSize requests only the basic hit-test fields.
    info.cbSize = MCHITTESTINFO_V1_SIZE;
    info.pt = {p.X, p.Y};
    SendMessageW(WindowHandle(), MCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info));
    // Every MCHT_CALENDARDATE bit must be set, so hits on other parts fail. A year of 0 means no
    // date was filled in, which also fails. Without a window the result is false and date is
    // untouched.
    if ((info.uHit & MCHT_CALENDARDATE) != MCHT_CALENDARDATE) return false;
    if (info.st.wYear == 0) return false;
    date = DatePart(FromSystemTime(info.st));
    return true;
}

// A date the user picks is a click.
void TMonthCalendar::CNNotify(TMessage& msg) {
    const auto* header = reinterpret_cast<const NMHDR*>(msg.LParam);
    // A selection change only refreshes the fields; MCN_SELECT, a date picked, also fires Click.
    if (header->code == MCN_SELCHANGE) {
        ReadWindow();
    } else if (header->code == MCN_SELECT) {
        ReadWindow();
        Click();
    }
}

}  // namespace gui
