// Every window message that the threads of lummon and lumtray post and their
// windows handle, in one place so a sender and its receiver can never disagree
// on a value. Each entry names who sends it, who handles it and what travels
// in wParam / lParam.
//
// Windows-free on purpose (plain constants): native tests and the decoders
// include it without the Windows headers. WM_USER is 0x400 on every Windows.
#pragma once

inline constexpr unsigned int LUM_WM_USER = 0x0400;

// Sender: the status window to itself, after a WM_COPYDATA job request.
// Receiver: status window. wParam: option. lParam: Windows job id.
inline constexpr unsigned int WM_USERADDJOB = LUM_WM_USER + 5;              // 0x405

// Sender: the status window to itself, or to the open status window of the
// same printer. Receiver: status window. wParam: 0. lParam: 0.
inline constexpr unsigned int WM_USERDETAIL = LUM_WM_USER + 6;              // 0x406

// Sender: a second status window of the same printer (SendMessage).
// Receiver: the open status window, which does not handle it.
// wParam: 0. lParam: 0.
inline constexpr unsigned int WM_USERPOPUP = LUM_WM_USER + 7;               // 0x407

// Sender: the communication set-up program. Receiver: the preferences wait
// dialog. wParam / lParam: as the shared-printer agent switch defines them.
inline constexpr unsigned int WM_NBAPISETUP = LUM_WM_USER + 10;             // 0x40A

// Sender: the status-agent worker thread. Receiver: the preferences wait
// dialog. wParam: command 1 to 3. lParam: result.
inline constexpr unsigned int WM_AGENTCONTROL = LUM_WM_USER + 11;           // 0x40B

// Sender: the command-channel worker thread (CNbCmdChnl). Receivers: status
// window, cartridge-information dialog, chip checks.
// wParam: channel handle (0 when the result is negative).
// lParam: reply length or negative result.
inline constexpr unsigned int WM_NBSENDREV = LUM_WM_USER + 20;              // 0x414

// Sender: the job-progress thread; the status window to itself (SendMessage,
// wParam 1 or 2). Receivers: status window, wait dialogs, chip warning dialogs.
// wParam: 0 (1 or 2 from the status window). lParam: Windows job id.
inline constexpr unsigned int WM_PROGRESSIF_STATUS = LUM_WM_USER + 30;      // 0x41E

// Sender: the job-progress thread; the status window to itself; the wait and
// chip warning dialogs forward it to their owner. Receivers: as
// WM_PROGRESSIF_STATUS. wParam: 0. lParam: Windows job id.
inline constexpr unsigned int WM_PROGRESSIF_WAIT = LUM_WM_USER + 31;        // 0x41F

// Sender: the job-progress thread (SendMessage). Receiver: the notice window,
// which does not handle it. wParam: 0. lParam: 0.
inline constexpr unsigned int WM_PROGRESSIF_JOBWAIT = LUM_WM_USER + 32;     // 0x420

// Sender: the polling status thread (CDetailNbStatus). Receiver: status window.
// wParam: negative result: -1 no model in the device ID, -2 another model,
// -1 to -4 from "ComStatus". lParam: 0.
inline constexpr unsigned int WM_RESULT_NBDEVICEID = LUM_WM_USER + 40;      // 0x428

// Sender: the status threads. Receivers: status window, print-wait dialog,
// chip checks. wParam: channel result (OpenStatusChannel). lParam: 0.
inline constexpr unsigned int WM_RESULT_NBSTCHANNEL = LUM_WM_USER + 41;     // 0x429

// Sender: the status threads; the status window to itself (wParam 1).
// Receivers: status window, print-wait dialog, chip checks.
// wParam: GetPrinterStatus result. lParam: 0.
inline constexpr unsigned int WM_RESULT_NBSTATUS = LUM_WM_USER + 42;        // 0x42A

// Sender: the watchdog's emergency procedure (CWatchDog, on its thread).
// Receiver: status window, which reads the status again. wParam: 1. lParam: 0.
inline constexpr unsigned int WM_USERUPDATESTATUS = LUM_WM_USER + 50;       // 0x432

// Sender: the double-sided print dialog (SendMessage). Receiver: status window.
// wParam: 0. lParam: partner window, 0 when it closes.
inline constexpr unsigned int WM_SETPARTNERWND = LUM_WM_USER + 70;          // 0x446

// Sender: the status window (SendMessage). Receiver: the partner wait dialog.
// wParam: 0. lParam: 0.
inline constexpr unsigned int WM_WAITDIALOG_ERROR = LUM_WM_USER + 71;       // 0x447

// WM_COPYDATA (0x4A, the system's own): sent by other processes to the status
// window. wParam: sender window. lParam: COPYDATASTRUCT holding the
// job-information request record (JOBINFO_BLOCK); the receiver reads it
// through a bounded reader and checks the sender.
inline constexpr unsigned int LUM_WM_COPYDATA_VALUE = 0x004A;

// Sender: the notification area (callback message of the tray icon).
// Receiver: the tray main window. wParam / lParam: as the tray icon defines.
inline constexpr unsigned int WM_USERTRAYICON = LUM_WM_USER + 100;          // 0x464

// Sender: a second start of the tray program for the same printer.
// Receiver: the running tray main window.
// wParam: 0. lParam: icon index (not used by the receiver).
inline constexpr unsigned int WM_USERRELOADICON = LUM_WM_USER + 200;        // 0x4C8

// The ink-meter and track-bar controls take plain WM_USER with a command
// number in wParam; those numbers live with the controls.

static_assert(WM_USERADDJOB == 0x405 && WM_USERDETAIL == 0x406 && WM_USERPOPUP == 0x407);
static_assert(WM_NBAPISETUP == 0x40A && WM_AGENTCONTROL == 0x40B && WM_NBSENDREV == 0x414);
static_assert(WM_PROGRESSIF_STATUS == 0x41E && WM_PROGRESSIF_WAIT == 0x41F && WM_PROGRESSIF_JOBWAIT == 0x420);
static_assert(WM_RESULT_NBDEVICEID == 0x428 && WM_RESULT_NBSTCHANNEL == 0x429 && WM_RESULT_NBSTATUS == 0x42A);
static_assert(WM_USERUPDATESTATUS == 0x432 && WM_SETPARTNERWND == 0x446 && WM_WAITDIALOG_ERROR == 0x447);
static_assert(WM_USERTRAYICON == 0x464 && WM_USERRELOADICON == 0x4C8);
