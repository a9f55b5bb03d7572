// Argument files: the switches that the programs of the system pass to each
// other ("/" name, optional length, quoted value), written one per line by
// lummon and read back by lumtray, and the temporary-file holder through which
// other code writes free-form argument texts.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/handles.h"
#include "foundation/refstring.h"

class CCmdInfoBase {
public:
    virtual ~CCmdInfoBase() = default;
    CRefString m_szCmdLine;   // the text being parsed: command line, then argument file
};

class CCmdInfo : public CCmdInfoBase {
public:
    CCmdInfo() = default;
    ~CCmdInfo() override = default;
    void Reset();

    // Makes a new argument file in the user's temporary directory holding
    // /P, /O, /M and every other switch set; 1, or 0 with no file left behind.
    int WriteCmdFile(LPCWSTR pszPrinter, LPCWSTR pszPort, LPCWSTR pszModel);
    // Temporary directory (else ".\") and a new unique "Q_L" file in it (created
    // empty); keeps directory and bare name apart. 1 on success.
    int MakeCmdFileName();
    // Writes the switches into directory plus name; 0 when a line does not fit.
    int WriteSwitches();
    // Deletes an argument file given by bare name (current directory, else the
    // temporary directory) or path, but only one of the system's own argument
    // files in the user's temporary directory. Returns the delete result.
    int DeleteCmdFile(LPCWSTR pszName);

#if LUM_BUILD_TRAY
    // Parses the command line and the "/FU" file it names; 1, or 0 when that
    // file cannot be read.
    int ParseCommandLine(LPCWSTR pszCmdLine);
#endif
    // Name and value (260 units) of token nIndex of the command text: the value
    // length, 0 without value, -1 when there is no such token or it does not fit.
    int GetToken(int nIndex, LPWSTR pszName, int cchName, LPWSTR pszValue) const;
    void ApplySwitch(LPCWSTR pszName, LPCWSTR pszValue);

    // Bare name of the file made by MakeCmdFileName, and its directory.
    CRefString m_szTempDir;
    CRefString m_szFileName;
    CRefString m_szCmdFile;   // the /FU value

    CRefString m_szPrinterName;   // /P
    CRefString m_szDriverName;    // /D
    CRefString m_szPortName;      // /O
    CRefString m_szModelID;       // /M
    CRefString m_szJob;           // /J
    int m_fS = 0;                 // /S
    int m_fRemove = 0;            // /R
    int m_fE = 0;                 // /E
    int m_fU = 0;                 // /U
    int m_fC = 0;                 // /C
    CRefString m_szNvm;           // /NVM
    int m_fIconInstall = 0;       // /I
    int m_IconFrom = 0;           // /EF: 1 "HKCU", 2 "HKLM"
    int64_t m_nWindow = 0;        // /HWND; written only when set
    int m_fSpl = 0;               // /SPL
    int m_fDp = 0;                // /DP
    int m_fA = 0;                 // /A
    CRefString m_szT, m_szL, m_szN, m_szIc, m_szCn;   // /T /L /N /IC /CN
    int m_fAsmrt = 0;             // /ASMRT
    CRefString m_szTc;            // /TC
    int m_fPpop = 0;              // /PPOP
    CRefString m_szX, m_szPs;     // /X /PS
    int m_fBsr = 0;               // /BSR
    CRefString m_szRp;            // /RP
    int m_fTd = 0;                // /TD

    // The argument-file text of the switches set (exposed for the tests);
    // false when a value or line does not fit.
    bool FormatSwitches(std::wstring& sText) const;

private:
#if LUM_BUILD_TRAY
    void ParseText(bool fFromFile);
    CRefString m_szReadPath;   // the argument file actually read
#endif
};

// The system's own argument files: a "Q_L" temporary name in the user's
// temporary directory. Only these are ever deleted on behalf of a switch.
bool IsOwnArgumentFile(LPCWSTR pszPath);
// The user's temporary directory with a trailing backslash, else ".\".
CRefString GetCmdTempDir();

// Bytes of the block an argument file of cbFile bytes is read into: the file,
// a zero byte that completes an odd-sized file's last unit, and a zero unit,
// so that the text read as UTF-16 ends inside the block whatever the size.
constexpr size_t CmdFileBlockBytes(size_t cbFile) noexcept { return cbFile + (cbFile & 1) + sizeof(wchar_t); }

class CTempCmdFile {
public:
    CTempCmdFile() = default;
    CTempCmdFile(const CTempCmdFile&) = delete;
    CTempCmdFile& operator=(const CTempCmdFile&) = delete;
    ~CTempCmdFile() { Reset(); }

    // A new "Q_L" file in the user's temporary directory holding the bytes;
    // the file is deleted when the write fails. Returns the write result.
    BOOL Write(const void* pData, DWORD cbData, DWORD* pcbWritten);
#if LUM_BUILD_TRAY
    // Reads an existing file whole into a zero-filled block of
    // CmdFileBlockBytes; the data stays owned here. 1 on success, 0 otherwise
    // (also for files beyond 1 MiB).
    int Read(LPCWSTR pszPath, const BYTE** ppData, DWORD* pcbData);
#endif
    void Close();
    BOOL Delete();
    void Reset();
    LPCWSTR GetPath() const { return m_sPath.c_str(); }
    DWORD GetPathLength() const { return DWORD(m_sPath.size()); }

private:
    CFileHandle m_hFile;
    std::wstring m_sPath;
    std::vector<BYTE> m_data;
};
