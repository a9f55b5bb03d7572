// Texts the tray program builds and takes apart: argument-file texts for the
// programs it starts, the split of menu command texts into program and
// parameters, the utility command, separator positions and logon entries.
// No platform calls here, so the rules are tested natively too.
#pragma once
#include <string>
#include <vector>

// Units of a name the main window object keeps (the Parts' 260-unit buffers).
inline constexpr size_t kTrayNameMax = 259;
// Extra menu items: commands 920 + record index.
inline constexpr int kExMenuFirst = 920;
inline constexpr int kExMenuCount = 79;
inline constexpr int kExMenuLast = 999;   // last command routed to the extra-item handler
inline constexpr int kShellOpenFirst = 950;

// "/P<n> \"printer\"\n/O<n> \"port\"\n/M<n> \"model\"\n" and "/E" for the
// preferences, nothing for the status window.
std::wstring BuildHostArgText(const std::wstring& sPrinter, const std::wstring& sPort, const std::wstring& sModel,
                              bool fPreferences);
// "<rest>\n/P \"printer\"\n/M \"model\"\n/D \"driver\"\n/O \"port\"".
std::wstring BuildDependentArgText(const std::wstring& sRest, const std::wstring& sPrinter,
                                   const std::wstring& sModel, const std::wstring& sDriver,
                                   const std::wstring& sPort);

struct CShellCommand {
    std::wstring sProgram;
    std::wstring sParams;
};
// Documents and programs opened through the shell: program and parameters
// split at the first "|" (dropped), else at the first "/" (kept), both trimmed.
CShellCommand SplitShellCommand(const std::wstring& sText);
// The driver-update command: split at the first "/" only, both trimmed.
CShellCommand SplitDriverUpdateCommand(const std::wstring& sCommand);
// The text with its first "%s" replaced by sWith, as plain text: nothing else
// in either text is interpreted.
std::wstring ReplaceFirstPercentS(const std::wstring& sText, const std::wstring& sWith);
// Dependent programs: program before the first blank, the rest after it;
// false when the text holds no blank.
bool SplitAtFirstBlank(const std::wstring& sText, std::wstring& sProgram, std::wstring& sRest);

// Utility commands: "<library path> /U<number>".
struct CUtyCommand {
    std::wstring sLibrary;
    int nNumber = 0;
};
// False when " /U" is missing or the path does not fit 259 units.
bool ParseUtyCommand(const std::wstring& sText, CUtyCommand& out);
// The library of a utility command as it is loaded: a bare file name lives in
// the driver's install folder; anything else stays as given. False for a bare
// name without a folder, or when the path does not fit 259 units.
bool ResolveUtyLibrary(const std::wstring& sLibrary, const std::wstring& sInstallDir, std::wstring& sPath);
// "LUM_UtyCall_OBJ_" and the printer name with every backslash as a slash.
std::wstring UtySemaphoreName(const std::wstring& sPrinter);
// Entry name of a utility number (null when the table has none) and whether
// the tray program calls it.
const wchar_t* UtyEntryName(int nNumber) noexcept;
bool IsCalledUty(int nNumber) noexcept;

// "Separators": up to 79 decimal positions split at commas; a position that
// is not a number in range reads 0.
std::vector<int> ParseSeparators(const std::wstring& sText);
// The quoted path that follows "/F" in a logon entry; false without one.
bool ExtractArgFileFromRunValue(const std::wstring& sValue, std::wstring& sPath);
// Capitals for a to z only (the comparisons of the menu values are made so).
std::wstring UpperAscii(std::wstring s);
// The text after the last backslash; empty when there is none.
std::wstring AfterLastBackslash(const std::wstring& s);
// The icon setting clamped to the three icons (0, 1, 2).
int ClampIconIndex(long long nValue) noexcept;
// Start-up wait in milliseconds: 2000 for a start from the machine's entry,
// else 100, plus 1500 when not removing and another instance's window exists.
unsigned StartupWaitMs(int nIconFrom, bool fRemove, bool fOtherInstance) noexcept;
