// libFuzzer target: the token reader must stay inside the text, keep its
// limits and come to an end on any input.
#include "foundation/cmdtoken.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pb, size_t cb) {
    std::vector<char16_t> text(cb / 2);
    if (!text.empty()) std::memcpy(text.data(), pb, text.size() * 2);
    const std::u16string_view view(text.data(), text.size());
    const char16_t* const pBegin = text.data();
    const char16_t* const pEnd = pBegin + text.size();

    CCmdTokenizer tokenizer(view);
    CCmdToken tok;
    size_t nTokens = 0;
    while (tokenizer.Next(tok) == ECmdScan::Token) {
        if (tok.name.size() > kCmdNameMax || tok.value.size() > kCmdValueMax) std::abort();
        if (!tok.name.empty() && (tok.name.data() < pBegin || tok.name.data() + tok.name.size() > pEnd)) std::abort();
        if (!tok.value.empty() && (tok.value.data() < pBegin || tok.value.data() + tok.value.size() > pEnd)) std::abort();
        if (!tok.fHasValue && !tok.value.empty()) std::abort();
        if (++nTokens > text.size() + 1) std::abort();   // every token consumes at least its "/"
    }
    return 0;
}
