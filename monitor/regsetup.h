// A printer's per-user settings with their defaults, and the small registry
// functions shared by the tray launch, the ink-shop popups and the dialogs.
#pragma once
#include <windows.h>

// Profile integers and notification defaults into the printer's key:
// 0 written, 1 key not opened, 4 notification defaults failed.
int SetRegDefaultValue(LPCWSTR pszProfile, LPCWSTR pszModel, LPCWSTR pszKeyPath) noexcept;
// Makes sure the printer has its target: 1 when it exists and the defaults
// were written through PrSetRegDefaultValue, else 0.
int CreateDefaultRegistry(LPCWSTR pszPrinter, LPCWSTR pszDriver, LPCWSTR pszModel, LPCWSTR pszPort) noexcept;
// The printer's local target ("Name", "Setting" 0, "Timer" 10); the length
// of its key path written to pszOut (260 units), or -1.
int CreateMonitoringReg(LPCWSTR pszPrinter, LPWSTR pszOut) noexcept;
// One-time copy of the cartridge-check flags: 1 already copied, 0 copied
// now, 255 a key was not opened or created. *pnEnvCheck gets "EnvCheck".
int CheckIniFlagIC_JP(LPCWSTR pszDriver, int* pnEnvCheck) noexcept;
// 1 for a 32-bit process on a 64-bit system.
int IsWow64() noexcept;
// The user's country code; -1 when none is set.
int GetNation() noexcept;
