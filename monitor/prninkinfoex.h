// Cartridge captions of the status window, the chip dialogs and the ink-order
// views: a caption string of the resource library followed by the printer's
// cartridge text from its driver data file.
#pragma once
#include <windows.h>

#include "foundation/prninkinfo.h"
#include "foundation/refstring.h"

class CPrnInkInfoEx : public CPrnInkInfo {
public:
    CPrnInkInfoEx(LPCWSTR pszPrinter, HMODULE hResModule) noexcept;
    ~CPrnInkInfoEx() override;

    int GetInkCartridge(CRefString& strText);         // caption 4111 + text
    int GetVrexCartridge(CRefString& strText);        // caption 30665 + text
    int GetInkCartVertical(CRefString& strText);      // caption 31398 + text, one name per line
    // Caption 31398 + vertical text, or the driver's IO_URL value "001" when set; 0.
    int GetCartridgeNumberText(CRefString& strText, CRefString& strText2);

private:
    HMODULE ResModule() const noexcept { return static_cast<HMODULE>(m_pOwner); }
    CRefString Caption(UINT uId, bool bVertical);
};
