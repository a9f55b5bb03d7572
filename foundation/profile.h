// The driver's install directory and model profile (found through the install
// script), the language section for the current user, and the location of
// the resource library. Buffers are counted in UTF-16 units unless named
// "bytes"; a text that does not fit makes the helper fail.
#pragma once
#include <windows.h>

#include "foundation/handles.h"
#include "foundation/refstring.h"

constexpr int LUM_PATH_UNITS = 260;

// Results of SelectLangSection and FindLangSection.
enum : int {
    LANGSEL_OK = 0,
    LANGSEL_FAILED = -1,
    LANGSEL_NO_MEMORY = -3,
    LANGSEL_TOO_SMALL = -4,   // the needed units come back through the units argument
};

// One parsed entry of the profile's "Language" section.
struct LANG_ENTRY {
    CRefString sSection;
    CRefString sPrimary;   // hexadecimal text
    CRefString sSub;       // hexadecimal text
};

// Driver values of the install-script key "Software\NORVA\LUM3\Driver\<driver>".
// With a printer name the script is read on behalf of that printer.
int GetInstallPath(LPWSTR pszOut, LPCWSTR pszDriver, LPCWSTR pszModel, LPCWSTR pszPrinter);
int GetDriverRegString(LPWSTR pszOut, int cchOut, LPCWSTR pszValue, LPCWSTR pszDriver, LPCWSTR pszModel,
                       LPCWSTR pszPrinter);
int GetDriverRegFile(LPWSTR pszOut, int cchOut, LPCWSTR pszValue, LPCWSTR pszDefaultFile, LPCWSTR pszDriver,
                     LPCWSTR pszModel, LPCWSTR pszPrinter);
int GetProfilePath(LPWSTR pszOut, int cchOut, LPCWSTR pszDriver, LPCWSTR pszModel, LPCWSTR pszPrinter);
int GetSrvHelperPath(LPWSTR pszOut, LPCWSTR pszDriver, LPCWSTR pszModel, LPCWSTR pszPrinter);
int GetVuZidVersion(LPCWSTR pszDriver, LPCWSTR pszPrinter);
CRefString GetDriverModelID(LPCWSTR pszPrinter, LPCWSTR pszDriver);

CRefString GetPrnDriverName(LPCWSTR pszPrinter);
bool GetPrnDriverAndPort(LPCWSTR pszPrinter, CRefString& sDriver, CRefString& sPort);
CPrinterHandle NV_OpenPrinter(LPCWSTR pszPrinter);

int GetPrnDllPath(LPWSTR pszOut, int cchOut, LPCWSTR pszDriver, LPCWSTR pszModel, LPCWSTR pszPrinter);
int GetBmpDllPath(LPWSTR pszOut, int cchOut, LPCWSTR pszDriver, LPCWSTR pszModel, LPCWSTR pszPrinter);

// Language choice for the current user (LANGSEL_* result).
int SelectLangSection(LPWSTR pszOut, int* pcchOut, LPCWSTR pszProfile);
int FindLangSection(LPWSTR pszOut, int* pcchOut, LPCWSTR pszProfile, LANGID langId);
int GetResDllName(LPWSTR pszOut, int cbOut, LPCWSTR pszProfile);                 // 0 found, -1 not
int GetLangProfileString(LPCWSTR pszKey, LPWSTR pszOut, int cbOut, LPCWSTR pszProfile);   // 0 found, -1 not
int IsResDllBesideProfile(LPCWSTR pszFile, LPCWSTR pszProfile);
int GetResPath(LPWSTR pszOut, int cchOut, LPCWSTR pszDriver, LPCWSTR pszModel, LPCWSTR pszPrinter);

// Digits 0-9, A-F, a-f of the text as a 16-bit number; other characters ignored.
WORD HexToWord(LPCWSTR pszHex);

// The user's default language, or the test override (0 resets it).
LANGID LumUserLangId() noexcept;
void LumSetUserLangOverride(LANGID langId) noexcept;

// A value of the model section of the profile (empty when missing).
CRefString GetModelProfileString(LPCWSTR pszProfile, LPCWSTR pszModel, LPCWSTR pszKey, LPCWSTR pszDefault = L"");
int GetModelProfileInt(LPCWSTR pszProfile, LPCWSTR pszModel, LPCWSTR pszKey, int nDefault);
