// Recorders in front of the user-interface calls.
#include "tests/winharness/winharness.h"

#include <mmsystem.h>

#include "foundation/uicalls.h"

namespace winharness {
namespace {

// The recorder that installed the hooks most recently; while it is null, every hook records
// nothing and returns its call's failure value.
CUiCallRecorder* g_pActive = nullptr;
// One saved table is shared by every recorder; each constructor overwrites it.
CUiCalls g_saved{};

// Null becomes an empty text, and an integer resource id becomes "#<id>", so MAKEINTRESOURCE(5)
// gives "#5".
std::wstring Text(LPCWSTR psz) {
    if (!psz) return L"";
    // An integer resource identifier in place of a name.
    if (IS_INTRESOURCE(psz)) return L"#" + std::to_wstring(reinterpret_cast<uintptr_t>(psz));
    return psz;
}

BOOL RecordPlaySound(LPCWSTR pszSound, HMODULE hModule, DWORD dwFlags) noexcept {
    if (!g_pActive) return FALSE;
    CRecordedCall c;
    c.sCall = L"PlaySound";
    // Only a resource sound can carry an integer id; any other non-null name is read as a string.
    c.sText1 = (dwFlags & SND_RESOURCE) || !pszSound ? Text(pszSound) : std::wstring(pszSound);
    c.nValue1 = dwFlags;
    c.nValue2 = reinterpret_cast<uintptr_t>(hModule);
    g_pActive->Record(std::move(c));
    // A test sets bPlaySoundResult beforehand to choose this answer.
    return g_pActive->bPlaySoundResult;
}

int RecordMessageBox(HWND hOwner, LPCWSTR pszText, LPCWSTR pszCaption, UINT uType) noexcept {
    if (!g_pActive) return 0;
    CRecordedCall c;
    c.sCall = L"MessageBox";
    c.sText1 = Text(pszText);
    c.sText2 = Text(pszCaption);
    c.nValue1 = uType;
    c.hWnd = hOwner;
    g_pActive->Record(std::move(c));
    return g_pActive->nMessageBoxAnswer;
}

HINSTANCE RecordShellExecute(HWND hOwner, LPCWSTR pszVerb, LPCWSTR pszFile, LPCWSTR pszParameters, LPCWSTR,
                             INT nShow) noexcept {
    if (!g_pActive) return nullptr;
    CRecordedCall c;
    c.sCall = L"ShellExecute";
    c.sText1 = Text(pszVerb);
    c.sText2 = Text(pszFile);
    c.sText3 = Text(pszParameters);
    c.nValue1 = static_cast<uintptr_t>(nShow);
    c.hWnd = hOwner;
    g_pActive->Record(std::move(c));
    // ShellExecute reports success with any value above 32, and 33 is the smallest such value.
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(33));   // above 32: success
}

HWND RecordHtmlHelp(HWND hCaller, LPCWSTR pszFile, UINT uCommand, DWORD_PTR dwData) noexcept {
    if (!g_pActive) return nullptr;
    CRecordedCall c;
    c.sCall = L"HtmlHelp";
    c.sText1 = Text(pszFile);
    c.nValue1 = uCommand;
    c.nValue2 = dwData;
    c.hWnd = hCaller;
    g_pActive->Record(std::move(c));
    // Returning the caller's window gives a non-null result, which counts as success.
    return hCaller;
}

BOOL RecordWinHelp(HWND hMain, LPCWSTR pszHelp, UINT uCommand, ULONG_PTR dwData) noexcept {
    if (!g_pActive) return FALSE;
    CRecordedCall c;
    c.sCall = L"WinHelp";
    c.sText1 = Text(pszHelp);
    c.nValue1 = uCommand;
    c.nValue2 = dwData;
    c.hWnd = hMain;
    g_pActive->Record(std::move(c));
    return TRUE;
}

}  // namespace

CUiCallRecorder::CUiCallRecorder() {
    // The current table is saved before it is replaced, and the active recorder is set before the
    // hooks are installed, so the first hooked call already finds a recorder.
    g_saved = UiCalls();
    g_pActive = this;
    UiCalls() = CUiCalls{RecordPlaySound, RecordMessageBox, RecordShellExecute, RecordHtmlHelp, RecordWinHelp};
}

CUiCallRecorder::~CUiCallRecorder() {
    UiCalls() = g_saved;
    // The active pointer is cleared only while it still names this recorder.
    if (g_pActive == this) g_pActive = nullptr;
}

CUiCallRecorder* CUiCallRecorder::Active() noexcept { return g_pActive; }

// The result holds copies of the matching calls, in the order they were recorded.
std::vector<CRecordedCall> CUiCallRecorder::CallsOf(const std::wstring& sCall) const {
    std::vector<CRecordedCall> out;
    for (const auto& c : m_calls)
        if (c.sCall == sCall) out.push_back(c);
    return out;
}

}  // namespace winharness
