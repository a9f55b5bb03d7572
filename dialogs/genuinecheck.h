// The genuine-cartridge check for host programs: PrCheckGenuineCartridgeA/W
// find the printer's driver, port and model, make sure the connected
// printer is that model, load the resource and bitmap libraries and run the
// wait dialog CBaxterWaitDlg, which runs the chip checks.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "dialogs/genuinecore.h"
#include "foundation/refstring.h"
#include "monitor/lumexports.h"
#include "statuswindow/dialogbase.h"

// Result record (second argument).
struct GenuineResult {
    int32_t nLogoError;    // 1: a logo error was found
    int32_t nUserAnswer;   // 2: the warning ended with cancel, else 1
};
static_assert(sizeof(GenuineResult) == 8);

// One entry of the detail buffer.
struct GenuineEntry {
    uint8_t byM1;
    uint8_t byM2;
    uint8_t byReserved[2];
    int32_t nLogoError;
};
// The detail buffer: a count, a pointer to the first entry (inside the buffer), the entry.
#pragma pack(push, 4)
struct GenuineDetail {
    uint32_t dwCount;
    GenuineEntry* pEntries;
    GenuineEntry entry;
};
#pragma pack(pop)
inline constexpr uint32_t LUM_GENUINE_DETAIL_MIN = sizeof(GenuineDetail);   // 20 (x86-64), 16 (i386)
#ifdef _WIN64
static_assert(sizeof(GenuineDetail) == 20 && offsetof(GenuineDetail, entry) == 12);
#else
static_assert(sizeof(GenuineDetail) == 16 && offsetof(GenuineDetail, entry) == 8);
#endif

enum : int {
    GENUINE_ERR_MODEL = -1,
    GENUINE_ERR_NONAME = -50,
    GENUINE_ERR_NOSIZE = -51,
    GENUINE_ERR_NODRIVER = -52,
    GENUINE_ERR_DRIVERPORT = -53,
    GENUINE_ERR_NOMODEL = -54,
    GENUINE_ERR_LIBRARY = -55,
    GENUINE_ERR_BUFFSIZE = -62,
};

class CBaxterWaitDlg : public CModelessDialog {
public:
    explicit CBaxterWaitDlg(bool fWithWindow) noexcept;
    int DoModal(LPCWSTR pszPrinter) noexcept;
    INT_PTR WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept override;

    int OnInitDialog() noexcept;
    void DispError(int nLogoValue) noexcept;
    void EndWait(int nCode) noexcept;

    int m_nLogoError = 0;
    int m_nUserAnswer = 1;
    uint8_t m_byM1 = 0, m_byM2 = 0;
    uint8_t m_byReserved[2] = {};
    int m_nLogoValue = 0;
    int m_nErrorCode = 0;
    int m_fEnded = 0;
    CRefString m_strPrinter;
    int m_fWithWindow = 1;
};

class CCheckGenuineCartridge {
public:
    static int ProcMain(LPCWSTR pszPrinter, GenuineResult* pResult, void* pDetail, uint32_t* pcbDetail,
                        int nWithWindow) noexcept;
};

extern "C" {
int LUMAPI PrCheckGenuineCartridgeA(LPCSTR pszPrinter, GenuineResult* pResult, void* pDetail, uint32_t* pcbDetail) noexcept;
int LUMAPI PrCheckGenuineCartridgeW(LPCWSTR pszPrinter, GenuineResult* pResult, void* pDetail, uint32_t* pcbDetail) noexcept;
}
using PFN_PrCheckGenuineCartridgeA = int(LUMAPI*)(LPCSTR, GenuineResult*, void*, uint32_t*);
using PFN_PrCheckGenuineCartridgeW = int(LUMAPI*)(LPCWSTR, GenuineResult*, void*, uint32_t*);

// The process-wide printer check of the genuine-cartridge check: 1 the
// printer reports the model, -1 otherwise.
int CheckModelID(LPCWSTR pszPrinter, LPCWSTR pszModel) noexcept;
