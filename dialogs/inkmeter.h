// The ink-meter and track-bar window classes ("NVInkMeterLIB",
// "NVTrackBarLIB"): registered together by the dialogs that hold them, driven
// by WM_USER commands with an InkMeterParam in lParam.
#pragma once
#include <windows.h>

#include <cstdint>
#include <cstring>

inline constexpr wchar_t kInkMeterClass[] = L"NVInkMeterLIB";
inline constexpr wchar_t kTrackBarClass[] = L"NVTrackBarLIB";

// WM_USER's wParam for the ink meter. The commands without a name below
// (4, 9-18, 23-27) are sent as plain numbers.
enum InkMeterCommand : int {
    IMC_INIT_LEVEL = 0,
    IMC_LEVEL = 1,
    IMC_LEVEL_LOW = 2,
    IMC_LEVEL_END = 3,
    IMC_INIT_CARTRIDGES = 5,
    IMC_CARTRIDGES = 6,
    IMC_CARTRIDGES_LOW = 7,
    IMC_CARTRIDGES_END = 8,
    IMC_LEVEL_MARK = 19,
    IMC_CARTRIDGES_MARK = 20,
    IMC_INIT_TANK = 21,
    IMC_TANK_LEVEL = 22,
};

// The meter's command record: 70 32-bit slots. A module handle travels
// pointer-sized at slot 2 (commands 0, 5, 9) or slot 64 (13, 21), over the
// slots behind it.
struct InkMeterParam {
    int32_t nSlot[70];
};
static_assert(sizeof(InkMeterParam) == 280, "the record is 70 slots");

inline void SetInkMeterModule(InkMeterParam& param, int nSlot, HMODULE hModule) noexcept {
    std::memcpy(&param.nSlot[nSlot], &hModule, sizeof hModule);
}
inline HMODULE GetInkMeterModule(const InkMeterParam& param, int nSlot) noexcept {
    HMODULE hModule;
    std::memcpy(&hModule, &param.nSlot[nSlot], sizeof hModule);
    return hModule;
}

// Registers both classes for the instance; always 1 (a class that is already
// registered stays as it is).
int RegisterMeterClasses(HINSTANCE hInstance) noexcept;
void UnregisterMeterClasses(HINSTANCE hInstance) noexcept;
