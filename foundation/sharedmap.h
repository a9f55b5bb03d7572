// The shared window-registration mapping: one record per printer (or port)
// holding the windows of its status dialog, preferences dialog and tray icon,
// so that a second instance in any process of the user finds the first.
#pragma once
#include <windows.h>

#include <cstddef>

#include "foundation/handles.h"

#pragma pack(push, 1)
// Byte layout shared by every process of one architecture (x86-64 offsets;
// i386 has 4-byte handle fields at 1042, 1046 and 1050).
struct MAP_PRINTER_RECORD {
    WCHAR szName[520];   // 0-1039: printer (else port) name, up to 519 units and a zero;
                         // first unit 0x00FF = end of the used table, 0 = free record
    WCHAR wZero;         // 1040-1041: always 0
    HWND hStatus;        // status dialog (kinds 1 and 2)
    HWND hPreference;    // preferences dialog (kind 0)
    HWND hTray;          // tray program (kind 3); -1 while it starts
};
#pragma pack(pop)

#ifdef _WIN64
static_assert(sizeof(MAP_PRINTER_RECORD) == 1066);
static_assert(offsetof(MAP_PRINTER_RECORD, hStatus) == 1042 && offsetof(MAP_PRINTER_RECORD, hTray) == 1058);
#else
static_assert(sizeof(MAP_PRINTER_RECORD) == 1054);
static_assert(offsetof(MAP_PRINTER_RECORD, hStatus) == 1042 && offsetof(MAP_PRINTER_RECORD, hTray) == 1050);
#endif

inline constexpr int kMapRecordCount = 500;
inline constexpr DWORD kMapTableBytes = DWORD(kMapRecordCount * sizeof(MAP_PRINTER_RECORD));
inline constexpr size_t kMapNameMax = 519;   // units of a name a record holds
inline constexpr WCHAR kMapEndMark = 0x00FF;
inline constexpr const wchar_t kDefaultMapFileName[] = L"LumV5MapFile_Ink";

// Window kinds: which handle field of a record a window occupies.
enum : int { MAP_KIND_PREFERENCE = 0, MAP_KIND_STATUS = 1, MAP_KIND_DETAIL = 2, MAP_KIND_TRAY = 3 };
// The system's own window class of each kind: the status and preferences
// windows are dialogs (the system dialog class), the tray program's window is
// of its own class. MapWindowClass gives null for other kinds.
inline constexpr const wchar_t kMapDialogClass[] = L"#32770";
inline constexpr const wchar_t kTrayWindowClass[] = L"TrayIconWClass";
const wchar_t* MapWindowClass(int nKind) noexcept;
// A recorded window is live only when it exists, is of the kind's class and
// belongs to a running process: a handle left by a crashed instance may have
// been reused by any window, which must not receive the registrants' messages.
bool IsLiveMapWindow(HWND hWnd, int nKind) noexcept;

// Results of registration.
enum : int { MAP_REGISTERED = 0, MAP_ALREADY_OPEN = 1, MAP_FAILED = 2 };

// The mapping name for a printer: the driver's "MapFileName", else the default.
// Returns its length; the buffer holds 260 units.
int GetMapFileName(const wchar_t* pszPrinter, wchar_t* pszOut);
// The driver's "MapFileName" value; 0 when missing or it does not fit.
int GetDriverMapFileName(const wchar_t* pszPrinter, wchar_t* pszOut);

// Creates or opens the table under that name, sets the end mark when it was
// created, and checks that the whole table of this build's record size can be
// viewed. Returns true with the handle; false (null handle) otherwise.
bool CreateMapTable(const wchar_t* pszMapName, CKernelHandle& hMapping);

// Registers the window under the printer (else port) name. Returns 1 with the
// live window of another instance, 0 when registered, 2 when the table is full
// or the name cannot be stored (the handle is then closed). A table that cannot
// be created or viewed gives 0 and a null handle. The caller keeps the handle
// open while its window exists.
int MultiExecuteCheck(const wchar_t* pszPrinter, const wchar_t* pszPort, int nKind, HWND hOwn, HWND* phLive,
                      CKernelHandle& hMapping);
// Registration in an open table (the tray variant always uses kind 3 and -1).
int CheckMapPrinter(HANDLE hMapping, const wchar_t* pszName, int nKind, HWND hOwn, HWND* phLive);
// Clears the kind's field of the printer's (else port's) record and frees the
// record when its other two fields are empty. 0 when found, -1 otherwise.
int ClearMapPrinter(HANDLE hMapping, const wchar_t* pszPrinter, const wchar_t* pszPort, int nKind);
// Writes the tray window into the record: 0 written, -2 no record, -1 no table.
int SethWindow(const wchar_t* pszPrinter, const wchar_t* pszPort, HWND hWnd);
