/*
 * Decides the genuine-cartridge check without a dialog, and registers a windowless verdict for the
 * printer-status export. RunGenuineChecks reads the printer status first and keeps the low bytes
 * of the first cartridge's ink code and colour. It then derives the RC bits, and if the status
 * already carries a LOGO result it stops there with that logo value. Only when there is no LOGO
 * result does it run the chip-information check. GenuineVerdict calls ProcMain twice: first with
 * no buffer to learn the detail size, then with a zeroed buffer of that size.
 */
#include "dialogs/genuinecore.h"

#include <memory>
#include <new>

#include "dialogs/genuinecheck.h"
#include "dialogs/vrexcheck.h"
#include "foundation/tracelog.h"
#include "monitor/getprnstatus.h"

GenuineOutcome RunGenuineChecks(LPCWSTR pszPrinter, bool fWindowed, LPCWSTR pszInfoFile) noexcept {
    CTraceLog log(L"RunGenuineChecks");
    GenuineOutcome out;
    VrexStatusCheck status;
    status.SetWindowed(fWindowed);
    const int nStatus = status.CheckPrnStatus(pszPrinter, 0);
    if (nStatus != 0) {
        log.Print(L"Error VrexStatusCheck : %d\n", nStatus);
        out.nError = VREX_ERR_STATUS;
        return out;
    }
    StatusBuff sb{};
    if (status.GetStatus() && status.GetStatus()->GetStatusBuffer(sb)) {
        out.byM1 = uint8_t(sb.wInkCode[0]);
        out.byM2 = uint8_t(sb.wInkColor[0]);
    }
    log.Print(L"Ink field m1 = %#x, m2 = %#x\n", out.byM1, out.byM2);
    int nRC = status.GetRCcode();
    // A missing (-1) or zero RC code counts as 3, which sets both low bits so the check goes on.
    // For example, 0 becomes 3, and 3 & 3 is nonzero.
    if (nRC == -1 || nRC == 0) nRC = 3;
    log.Print(L"RCcode = %#x\n", nRC);
    if ((nRC & 3) == 0) {
        out.nError = VREX_ERR_NOCOMMAND;
        return out;
    }
    const int nLogo = status.GetLogoResult();
    log.Print(L"LOGO result : %#x\n", nLogo);
    if (nLogo != -1) {
        VrexWrDlg::CheckLOGOflagErr(nLogo, nRC & 3, out.nLogoValue);
        return out;
    }
    VrexIIStatusCheck chip(pszInfoFile);
    chip.SetWindowed(fWindowed);
    const int nChip = chip.CheckComInkStatus(pszPrinter, 1, 1);
    if (nChip != 0) {
        log.Print(L"Error VrexIIStatusCheck : %d\n", nChip);
        out.nError = VREX_ERR_EXCHANGE;
        return out;
    }
    out.nLogoValue = chip.GetLogoError();
    out.fChipDecided = true;
    return out;
}

namespace {

// The verdict PrGetPrinterStatus2 hands back: the genuine-cartridge check
// without a window, asked for its detail size first. 2 no logo error, 1 a
// logo error, 0 when the check did not complete.
BYTE GenuineVerdict(LPCWSTR pszPrinter) {
    uint32_t cb = 0;
    GenuineResult result{};
    if (CCheckGenuineCartridge::ProcMain(pszPrinter, &result, nullptr, &cb, 0) != GENUINE_ERR_BUFFSIZE) return 0;
    std::unique_ptr<uint8_t[]> pDetail(new (std::nothrow) uint8_t[cb]());
    if (!pDetail) return 0;
    if (CCheckGenuineCartridge::ProcMain(pszPrinter, &result, pDetail.get(), &cb, 0) != 0) return 0;
    return result.nLogoError == 0 ? 2 : 1;
}

// The comma expression runs the registration while the namespace's statics are initialized, so the
// verdict is in place before any call can need it.
const bool g_fVerdictSet = (LumSetGenuineVerdict(GenuineVerdict), true);

}  // namespace
