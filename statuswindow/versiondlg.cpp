// The version dialog (template 104) and the product version of a file.
#include "statuswindow/versiondlg.h"

#include <cwchar>

#include "foundation/datreader.h"
#include "foundation/libraryload.h"
#include "foundation/profile.h"
#include "foundation/registrykey.h"

namespace {

struct CGlobalBlock {
    explicit CGlobalBlock(SIZE_T cb) noexcept : p(GlobalAlloc(GPTR, cb)) {}
    CGlobalBlock(const CGlobalBlock&) = delete;
    CGlobalBlock& operator=(const CGlobalBlock&) = delete;
    ~CGlobalBlock() { if (p) GlobalFree(p); }
    HGLOBAL p;
};

// Room for the query built below: "\\StringFileInfo\\" (16 units), eight hex digits and
// "\\ProductVersion" (15 units) make 39 units plus the terminator, well inside 80.
constexpr int kQueryUnits = 80;   // the sub-block query text

}  // namespace

// Loads the whole version resource and takes the first language and code page pair from its
// translation table. It then asks for the ProductVersion string of that pair and copies it into
// pszOut, which must hold LUM_PATH_UNITS units. Every failure returns 0, and a non-null pszOut is
// then left empty.
int GetFileProductVersion(LPCWSTR pszPath, LPWSTR pszOut) noexcept {
    if (!pszOut) return 0;
    // The buffer is emptied before any other check, so each later failure leaves an empty string;
    // the test's "<>" result depends on this.
    pszOut[0] = L'\0';
    if (!pszPath || !*pszPath) return 0;
    DWORD dwHandle = 0;
    // A size of 0 covers both a missing file and a file without a version resource. dwHandle is
    // filled by the call but not used afterwards.
    const DWORD cb = GetFileVersionInfoSizeW(pszPath, &dwHandle);
    if (cb == 0) return 0;
    // The block is freed by CGlobalBlock on every return below, including the failure returns.
    CGlobalBlock block(cb);
    if (!block.p || !GetFileVersionInfoW(pszPath, 0, cb, block.p)) return 0;

    void* pTrans = nullptr;
    UINT cbTrans = 0;
    // The translation table must hold at least one language and code page.
    if (!VerQueryValueW(block.p, L"\\VarFileInfo\\Translation", &pTrans, &cbTrans) || !pTrans || cbTrans < 4) return 0;
    // pw[0] is the language and pw[1] the code page. For 0x0409 and 0x04B0 the query becomes
    // "\\StringFileInfo\\040904B0\\ProductVersion". Any further pairs in the table are ignored.
    const WORD* pw = static_cast<const WORD*>(pTrans);
    wchar_t szQuery[kQueryUnits];
    if (_snwprintf(szQuery, kQueryUnits, L"%s%04X%04X\\ProductVersion", L"\\StringFileInfo\\", pw[0], pw[1]) < 0)
        return 0;
    // _snwprintf writes no terminator when the text fills the whole count, so the last unit is set
    // explicitly.
    szQuery[kQueryUnits - 1] = L'\0';

    void* pValue = nullptr;
    UINT cchValue = 0;
    // For string values VerQueryValueW reports the length in characters, and that count limits the
    // copy below.
    if (!VerQueryValueW(block.p, szQuery, &pValue, &cchValue) || !pValue) return 0;
    // The value is copied only as far as its own count and the buffer reach.
    const auto* psz = static_cast<const wchar_t*>(pValue);
    UINT n = 0;
    // The copy stops at the first of three limits: the value's own count, one unit short of the
    // buffer, or a null inside the value. For "3.10" with a count of 5, the copy stops at the null
    // after four units.
    while (n < cchValue && n < LUM_PATH_UNITS - 1 && psz[n]) {
        pszOut[n] = psz[n];
        ++n;
    }
    // The terminator always lands within the buffer, because n is at most LUM_PATH_UNITS - 1.
    pszOut[n] = L'\0';
    return 1;
}

// ------------------------------------------------------------ dialog

void CVersionDlg::AttachControls(HWND hWnd) noexcept {
    // The nine control IDs run 289 to 297 in enum order, so m_items[i] matches Item(IDC_VER_DRIVER
    // + i). A control missing from the template gives a null handle, and Hide and SetVersionText
    // skip null handles.
    for (int i = 0; i < 9; ++i) m_items[i].m_hWnd = GetDlgItem(hWnd, IDC_VER_DRIVER + i);
}

// Only IDOK ends the dialog among commands; other WM_COMMAND ids return 0, meaning unhandled.
// Closing the window ends it with IDCANCEL, which the tests check.
INT_PTR CVersionDlg::WindowProc(HWND, UINT uMsg, WPARAM wParam, LPARAM) noexcept {
    switch (uMsg) {
    case WM_INITDIALOG:
        return OnInitDialog();
    case WM_COMMAND:
        if (LOWORD(wParam) != IDOK) return 0;
        EndModeless(IDOK);
        return 1;
    case WM_CLOSE:
        EndModeless(IDCANCEL);
        return 1;
    default:
        return 0;
    }
}

void CVersionDlg::Hide(int nId) noexcept {
    if (HWND h = Item(nId).m_hWnd) ShowWindow(h, SW_HIDE);
}

void CVersionDlg::SetVersionText(int nId, LPCWSTR pszVersion) noexcept {
    // The shown text is "Ver. " followed by the value, so "2.00" becomes "Ver. 2.00".
    if (HWND h = Item(nId).m_hWnd) SetWindowTextW(h, (CRefString(L"Ver. ") + pszVersion).GetString());
}

// The driver's own subkey: a fixed branch under Software followed by the driver name from
// BaseInfo.
CRefString CVersionDlg::DriverKey() const { return CRefString(L"Software\\NORVA\\LUM3\\Driver\\") + BaseInfo().DriverName; }

// The values of the driver key belong to the driver: a window opened for a
// port has no printer name to find them by.
CRefString CVersionDlg::DriverValue(LPCWSTR pszName) const {
    return CDatReader().GetPrivateRegStringByDriver(BaseInfo().DriverName, DriverKey(), pszName);
}

// Each row is filled on its own. A step that fails leaves that control's template text in place,
// such as "Not available". The communication library name is resolved first because the
// communication, receiver and environment-note steps all depend on it.
BOOL CVersionDlg::OnInitDialog() noexcept {
    const CBaseInfo& info = BaseInfo();
    wchar_t sz[LUM_PATH_UNITS] = {};
    wchar_t szVersion[LUM_PATH_UNITS] = {};

    // "N/A" works as the default of the NVWVER lookup, so a model section without that key leaves
    // the driver row untouched.
    if (GetProfilePath(sz, LUM_PATH_UNITS, info.DriverName, info.ModelID, info.PrinterName) && sz[0]) {
        wchar_t szDriverVer[LUM_PATH_UNITS] = {};
        GetPrivateProfileStringW(info.ModelID, L"NVWVER", L"N/A", szDriverVer, LUM_PATH_UNITS, sz);
        if (wcscmp(szDriverVer, L"N/A") != 0) SetVersionText(IDC_VER_DRIVER, szDriverVer);
    }

    // The host program's path comes from the LumEnvExe driver value, with lumpanel1.EXE as the
    // default name.
    if (GetDriverRegFile(sz, LUM_PATH_UNITS, L"LumEnvExe", L"lumpanel1.EXE", info.DriverName, info.ModelID,
                         info.PrinterName) &&
        GetFileProductVersion(sz, szVersion))
        SetVersionText(IDC_VER_HOST, szVersion);

    HMODULE hOwn = LumOwnModule();
    if (GetModuleFileNameW(hOwn, sz, LUM_PATH_UNITS) && GetFileProductVersion(sz, szVersion))
        SetVersionText(IDC_VER_OWN, szVersion);

    // The VUZID32 driver value names the communication library; when it is empty, VUZID.DLL is
    // assumed.
    CRefString strLibrary = DriverValue(L"VUZID32");
    if (strLibrary.IsEmpty()) strLibrary = L"VUZID.DLL";

    ShowCommunicationVersion(strLibrary, GetVuZidVersion(info.DriverName, info.PrinterName));

    // The comparison ignores case. Only with VUZID3.DLL are the receiver row and its label hidden.
    // Otherwise the LumRcvExe value gives the path and has no default, so a missing value leaves
    // the template text.
    if (strLibrary.CompareNoCase(L"VUZID3.DLL") != 0) {
        if (GetDriverRegFile(sz, LUM_PATH_UNITS, L"LumRcvExe", nullptr, info.DriverName, info.ModelID,
                             info.PrinterName) &&
            GetFileProductVersion(sz, szVersion))
            SetVersionText(IDC_VER_RECEIVER, szVersion);
    } else {
        Hide(IDC_VER_RECEIVER);
        Hide(IDC_VER_RECEIVERLABEL);
    }

    bool fLacksEnvEntry = false;
    // Only a library named VUZID.DLL is probed. A library that fails to load, or any other name,
    // leaves the note hidden.
    if (strLibrary.CompareNoCase(L"VUZID.DLL") == 0) {
        if (HMODULE hLib = LumLoadLibrary(strLibrary)) {
            fLacksEnvEntry = GetProcAddress(hLib, "NBGetEnvInfo") == nullptr;
            FreeLibrary(hLib);
        }
    }
    // The template may hold the note either way: it is set both ways.
    for (int nId : {IDC_VER_ENVNOTE1, IDC_VER_ENVNOTE2})
        if (HWND h = Item(nId).m_hWnd) ShowWindow(h, fLacksEnvEntry ? SW_SHOW : SW_HIDE);
    ShowWindow(m_hWnd, SW_SHOW);
    return TRUE;
}

// A table over the generation, falling back on the library name when the generation is 0. The flag
// is reset first, so a dialog object reused across calls never keeps an earlier result. Generation
// 3, and VUZID3.DLL at generation 0, are never shown. Generations 1 and 2, and unlisted names at
// generation 0, are shown with the flag set. Generation 4 and above, and VUZID4.DLL at generation
// 0, follow the agent rule.
bool CVersionDlg::IsVuZidVersionShown(LPCWSTR pszLibrary, int nGeneration) noexcept {
    m_fShowBaseVersion = 0;
    const CRefString strLibrary(pszLibrary);
    // When the agent type is neither 0 nor -1, the row is shown only if ADDNETWORK_NAME is
    // non-empty, and the flag stays 0. In every other case the row is shown and the flag is set to
    // 1.
    auto agentRule = [&]() -> bool {
        const int nAgent = CDatReader().GetPrivateRegIntByDriver(BaseInfo().DriverName, DriverKey(), L"SAgentType");
        // A missing value (-1) counts as no agent.
        if (nAgent != 0 && nAgent != -1) return !DriverValue(L"ADDNETWORK_NAME").IsEmpty();
        m_fShowBaseVersion = 1;
        return true;
    };
    if (nGeneration == 0) {
        if (strLibrary.CompareNoCase(L"VUZID3.DLL") == 0) return false;
        if (strLibrary.CompareNoCase(L"VUZID4.DLL") == 0) return agentRule();
        m_fShowBaseVersion = 1;
        return true;
    }
    if (nGeneration == 3) return false;
    if (nGeneration == 1 || nGeneration == 2) {
        m_fShowBaseVersion = 1;
        return true;
    }
    if (nGeneration >= 4) return agentRule();
    return false;   // a negative generation names no library the dialog knows
}

// The row and its label are hidden in three cases: IsVuZidVersionShown refuses, the info key
// cannot be opened, or no base version exists and the flag is clear. The base version is read from
// VUZIDVersion, with Version as the fallback. A non-empty ADDNETWORK_NAME then decides whether the
// base is added to the generation's own value.
void CVersionDlg::ShowCommunicationVersion(LPCWSTR pszLibrary, int nGeneration) noexcept {
    auto hideComm = [&] {
        Hide(IDC_VER_COMM);
        Hide(IDC_VER_COMMLABEL);
    };
    if (!IsVuZidVersionShown(pszLibrary, nGeneration)) return hideComm();

    CDrvAuxRegKey key(L"Software\\NORVA\\VUZIDInfo");
    if (!key.IsOpen()) return hideComm();
    CRefString strBase = key.QueryString(L"VUZIDVersion");
    if (strBase.IsEmpty()) strBase = key.QueryString(L"Version");
    // With the flag set, an empty base does not hide the row. The row may then keep its template
    // text.
    if (strBase.IsEmpty() && !m_fShowBaseVersion) return hideComm();

    // This checks only the network name. SAgentType plays no part at this point.
    const bool fAgent = !DriverValue(L"ADDNETWORK_NAME").IsEmpty();
    const CRefString strLibrary(pszLibrary);
    LPCWSTR pszGeneration = nullptr;
    // VUZID4Version is used for generation 4 and above, and for VUZID4.DLL at generation 0.
    // VUZID2Version is used for generation 2, and for VUZID2.DLL at generation 0. Every other case
    // shows the base alone.
    if (nGeneration >= 4) pszGeneration = L"VUZID4Version";
    else if (nGeneration == 2) pszGeneration = L"VUZID2Version";
    else if (nGeneration == 0) {
        if (strLibrary.CompareNoCase(L"VUZID4.DLL") == 0) pszGeneration = L"VUZID4Version";
        else if (strLibrary.CompareNoCase(L"VUZID2.DLL") == 0) pszGeneration = L"VUZID2Version";
    }

    CRefString strText;
    if (!pszGeneration) {
        strText = strBase;
    } else {
        // Example with VUZID4Version "2.00", base "1.50" and a network name: the text is "2.00 /
        // 1.50". Without the network name it is "2.00". With an empty generation value and no
        // network name, nothing is set. This is why a lone base of "1.40" at generation 4 leaves
        // the template text.
        const CRefString strGen = key.QueryString(pszGeneration);
        if (!strGen.IsEmpty()) {
            strText = strGen;
            if (fAgent && !strBase.IsEmpty()) strText += CRefString(L" / ") + strBase;
        } else if (fAgent) {
            strText = strBase;
        }
    }
    // An empty text leaves the row visible with whatever the template holds.
    if (!strText.IsEmpty()) SetVersionText(IDC_VER_COMM, strText);
}
