// libFuzzer: any text as an install script, read in both comment styles.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/datscript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p, size_t cb) {
    std::wstring s;
    for (size_t i = 0; i < cb; ++i) s.push_back(static_cast<wchar_t>(p[i]));
    for (CDatComment c : {CDatComment::Semicolon, CDatComment::DoubleSlash}) {
        CDatTable t;
        t.Build(s, CDatEnv(), L"C:\\d", L"C:\\s", c);
        std::wstring out;
        int32_t n = 0;
        t.FindString(L"Software\\X", L"N", out);
        t.FindInt(L"Software\\X", L"N", n);
    }
    return 0;
}
