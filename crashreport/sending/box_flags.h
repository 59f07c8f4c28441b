#pragma once

// The flags of the reporter's message boxes, as MessageBox takes them,
// kept portable so that the sending sequence can ask its desktop for a box
// (send_desktop_win.cpp checks them against the system's names).

#include <cstdint>

namespace crashreport {

inline constexpr uint32_t kBoxYesNo = 0x4;                     // MB_YESNO
inline constexpr uint32_t kBoxIconError = 0x10;                // MB_ICONERROR
inline constexpr uint32_t kBoxIconInformation = 0x40;          // MB_ICONINFORMATION
inline constexpr uint32_t kBoxTaskModal = 0x2000;              // MB_TASKMODAL
inline constexpr uint32_t kBoxTopMost = 0x40000;               // MB_TOPMOST
inline constexpr uint32_t kBoxServiceNotification = 0x200000;  // MB_SERVICE_NOTIFICATION

// Every box of the reporter: task-modal, top-most and a service
// notification, so it is seen whatever state the program's windows are in.
inline constexpr uint32_t kBoxAlwaysSeen = kBoxTaskModal | kBoxTopMost | kBoxServiceNotification;
inline constexpr uint32_t kInformationBoxFlags = kBoxIconInformation | kBoxAlwaysSeen;
inline constexpr uint32_t kErrorBoxFlags = kBoxIconError | kBoxAlwaysSeen;
// A question with yes and no, and the error icon.
inline constexpr uint32_t kQuestionBoxFlags = kBoxYesNo | kErrorBoxFlags;

// The message box's answer "Yes" (IDYES).
inline constexpr int kAnswerYes = 6;

}  // namespace crashreport
