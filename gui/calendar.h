#pragma once

// Dates: TDateTimePicker, an edit of a date or a time with a drop-down
// calendar, and TMonthCalendar, a month's calendar to pick dates on, over
// the system's date and time common controls; and TMonthCalColors, the
// colours both show their calendars in.

#include <cstdint>
#include <memory>

#include "gui/controls.h"
#include "runtime/datetime.h"

namespace gui {

RUNTIME_ENUM(TDateTimeKind, dtkDate, dtkTime)
RUNTIME_ENUM(TDTDateMode, dmComboBox, dmUpDown)
RUNTIME_ENUM(TDTDateFormat, dfShort, dfLong)
RUNTIME_ENUM(TDTCalAlignment, dtaLeft, dtaRight)
RUNTIME_ENUM(TCalDayOfWeek, dowMonday, dowTuesday, dowWednesday, dowThursday, dowFriday,
             dowSaturday, dowSunday, dowLocaleDefault)

using runtime::TDateTime;

// The colours of a calendar; each change reaches the control's window
// (through `message`: the calendar's or the picker's colour message).
class TMonthCalColors : public runtime::TPersistent {
    RUNTIME_CLASS(TMonthCalColors)

  public:
    // A free-standing set holds colours to assign to a calendar's.
    TMonthCalColors() : TMonthCalColors(nullptr, 0) {}
    TMonthCalColors(TWinControl& owner, UINT message) : TMonthCalColors(&owner, message) {}

    TColor BackColor() const { return colors_[0]; }
    void SetBackColor(TColor value) { Set(0, value); }
    TColor TextColor() const { return colors_[1]; }
    void SetTextColor(TColor value) { Set(1, value); }
    TColor TitleBackColor() const { return colors_[2]; }
    void SetTitleBackColor(TColor value) { Set(2, value); }
    TColor TitleTextColor() const { return colors_[3]; }
    void SetTitleTextColor(TColor value) { Set(3, value); }
    TColor MonthBackColor() const { return colors_[4]; }
    void SetMonthBackColor(TColor value) { Set(4, value); }
    // The days of the months before and after.
    TColor TrailingTextColor() const { return colors_[5]; }
    void SetTrailingTextColor(TColor value) { Set(5, value); }

    // Every colour to the window (once it exists).
    void Apply() const;
    void Assign(const runtime::TPersistent* source) override;

  private:
    TMonthCalColors(TWinControl* owner, UINT message);
    void Set(int index, TColor value);

    TWinControl* owner_;
    UINT message_;
    TColor colors_[6];
};

class TDateTimePicker : public TWinControl {
    RUNTIME_CLASS(TDateTimePicker)

  public:
    explicit TDateTimePicker(TComponent* owner);
    ~TDateTimePicker() override;

    TDateTime DateTime() const;
    // Kept within MinDate..MaxDate when those are set.
    void SetDateTime(TDateTime value);
    // The date part; setting it keeps the time.
    TDateTime Date() const;
    void SetDate(TDateTime value);
    // The time part; setting it keeps the date.
    TDateTime Time() const;
    void SetTime(TDateTime value);
    // 0: no limit.
    TDateTime MinDate() const { return minDate_; }
    void SetMinDate(TDateTime value);
    TDateTime MaxDate() const { return maxDate_; }
    void SetMaxDate(TDateTime value);

    TDateTimeKind Kind() const { return kind_; }
    void SetKind(TDateTimeKind value);
    TDTDateMode DateMode() const { return dateMode_; }
    void SetDateMode(TDTDateMode value);
    TDTDateFormat DateFormat() const { return dateFormat_; }
    void SetDateFormat(TDTDateFormat value);
    TDTCalAlignment CalAlignment() const { return calAlignment_; }
    void SetCalAlignment(TDTCalAlignment value);
    // A check box before the value: unchecked, the control holds no value.
    bool ShowCheckbox() const { return showCheckbox_; }
    void SetShowCheckbox(bool value);
    bool Checked() const;
    void SetChecked(bool value);
    TMonthCalColors* CalColors() const { return calColors_.get(); }
    void SetCalColors(TMonthCalColors* value) { calColors_->Assign(value); }

    // The user changed the value.
    TNotifyEvent OnChange;

  protected:
    GUI_MESSAGE_MAP(TDateTimePicker, TWinControl)
    void CNNotify(TMessage& msg);

  protected:
    void CreateParams(TCreateParams& params) override;
    void CreateHandleDone() override;
    void DestroyWnd() override;

  private:
    void UpdateRange();
    // What the window holds, into the fields.
    void ReadWindow();

    TDateTime dateTime_;
    TDateTime minDate_ = 0;
    TDateTime maxDate_ = 0;
    TDateTimeKind kind_ = dtkDate;
    TDTDateMode dateMode_ = dmComboBox;
    TDTDateFormat dateFormat_ = dfShort;
    TDTCalAlignment calAlignment_ = dtaLeft;
    bool showCheckbox_ = false;
    bool checked_ = true;
    std::unique_ptr<TMonthCalColors> calColors_;
};

class TMonthCalendar : public TWinControl {
    RUNTIME_CLASS(TMonthCalendar)

  public:
    explicit TMonthCalendar(TComponent* owner);
    ~TMonthCalendar() override;

    // The chosen date (the first of a range).
    TDateTime Date() const;
    void SetDate(TDateTime value);
    // The last date of the range chosen with MultiSelect (else Date).
    TDateTime EndDate() const;
    void SetEndDate(TDateTime value);
    bool MultiSelect() const { return multiSelect_; }
    void SetMultiSelect(bool value);
    // The most days a range may hold.
    int MaxSelectRange() const { return maxSelectRange_; }
    void SetMaxSelectRange(int value);
    // 0: no limit.
    TDateTime MinDate() const { return minDate_; }
    void SetMinDate(TDateTime value);
    TDateTime MaxDate() const { return maxDate_; }
    void SetMaxDate(TDateTime value);
    TCalDayOfWeek FirstDayOfWeek() const { return firstDayOfWeek_; }
    void SetFirstDayOfWeek(TCalDayOfWeek value);
    bool ShowToday() const { return showToday_; }
    void SetShowToday(bool value);
    bool ShowTodayCircle() const { return showTodayCircle_; }
    void SetShowTodayCircle(bool value);
    bool WeekNumbers() const { return weekNumbers_; }
    void SetWeekNumbers(bool value);
    TMonthCalColors* CalColors() const { return calColors_.get(); }
    void SetCalColors(TMonthCalColors* value) { calColors_->Assign(value); }

    // The date at a client point, false where there is none (titles, week
    // numbers, the today line).
    bool DateAt(TPoint p, TDateTime& date) const;

  protected:
    GUI_MESSAGE_MAP(TMonthCalendar, TWinControl)
    void CNNotify(TMessage& msg);

  protected:
    void CreateParams(TCreateParams& params) override;
    void CreateHandleDone() override;
    void DestroyWnd() override;

  private:
    void UpdateSelection();
    void UpdateRange();
    void ReadWindow();

    TDateTime date_;
    TDateTime endDate_;
    bool multiSelect_ = false;
    int maxSelectRange_ = 31;
    TDateTime minDate_ = 0;
    TDateTime maxDate_ = 0;
    TCalDayOfWeek firstDayOfWeek_ = dowLocaleDefault;
    bool showToday_ = true;
    bool showTodayCircle_ = true;
    bool weekNumbers_ = false;
    std::unique_ptr<TMonthCalColors> calColors_;
};

}  // namespace gui
