// Texts of the tray-program launch (see launchtext.h).
#include "monitor/launchtext.h"

namespace {

// Builds one counted switch line: the switch, the length of s in UTF-16 units, a blank, s in
// double quotes and a newline. For example, "/P" with "Lumen A" gives /P7 "Lumen A" and a newline.
// The count lets a reader take quotes inside s as data.
std::wstring Counted(const wchar_t* pszSwitch, const std::wstring& s) {
    return pszSwitch + std::to_wstring(s.size()) + L" \"" + s + L"\"\n";
}

}  // namespace

std::wstring KernelObjectName(const std::wstring& sPrefix, const std::wstring& sName) {
    std::wstring s = sPrefix + sName;
    // Starts after the prefix, so only the name's backslashes change and any backslash of the
    // prefix stays.
    for (size_t i = sPrefix.size(); i < s.size(); ++i)
        if (s[i] == L'\\') s[i] = L'/';
    return s;
}

bool QuoteProgramPath(const std::wstring& sPath, std::wstring& sOut) {
    sOut.clear();
    std::wstring s = sPath;
    // One outer pair is dropped only when both ends are quotes; a lone quote has size 1, stays,
    // and is refused below.
    if (s.size() >= 2 && s.front() == L'"' && s.back() == L'"') s = s.substr(1, s.size() - 2);
    // A quote inside would end our quoting early and let the rest run as arguments.
    if (s.empty() || s.find(L'"') != std::wstring::npos) return false;
    sOut = L"\"" + s + L"\"";
    return true;
}

std::wstring FormatLaunchArgText(const std::wstring& sPrinter, const std::wstring& sModel, bool fRemove) {
    std::wstring s = Counted(L"/P", sPrinter) + Counted(L"/M", sModel);
    // The remove switch comes before "/I", which always ends the text.
    if (fRemove) s += L"/R\n";
    s += L"/I\n";
    return s;
}

bool FormatLogonArgText(const std::wstring& sPrinter, const std::wstring& sPort, const std::wstring& sModel,
                        std::wstring& sOut) {
    // The model gets no count, unlike printer and port.
    sOut = Counted(L"/P", sPrinter) + Counted(L"/O", sPort) + L"/M \"" + sModel + L"\"";
    // The limit includes the terminator: 259 units are kept, and 260 or more clear sOut and return
    // false.
    if (sOut.size() < kLaunchTextUnits) return true;
    sOut.clear();
    return false;
}

bool FormatRunText(const std::wstring& sProgram, const std::wstring& sArgFile, std::wstring& sOut) {
    std::wstring sQuoted;
    // Checked before anything is built, so an empty program path never yields a text that starts
    // with " /FU".
    if (!QuoteProgramPath(sProgram, sQuoted) || sArgFile.empty()) {
        sOut.clear();
        return false;
    }
    sOut = sQuoted + L" /FU \"" + sArgFile + L"\" /EF \"HKCU\"";
    if (sOut.size() < kLaunchTextUnits) return true;
    sOut.clear();
    return false;
}

bool FormatLaunchCommandLine(const std::wstring& sProgram, const std::wstring& sArgFile, std::wstring& sOut) {
    std::wstring sQuoted;
    if (!QuoteProgramPath(sProgram, sQuoted) || sArgFile.empty()) {
        sOut.clear();
        return false;
    }
    // Unlike FormatRunText, the command line has no length bound.
    sOut = sQuoted + L" /FU \"" + sArgFile + L"\"";
    return true;
}

std::wstring SplitPrinterFriendlyName(const std::wstring& sSource) {
    // With no comma, find gives npos and substr takes the whole string.
    std::wstring s = sSource.substr(0, sSource.find(L','));
    // Only one character goes; "<= L' '" covers the blank and control characters such as a tab.
    if (!s.empty() && s.back() <= L' ') s.pop_back();
    return s;
}

bool ArgFileOfRunText(const std::wstring& sRunText, std::wstring& sPath) {
    sPath.clear();
    // The search starts at "/F", so the quotes of a quoted program path before it are skipped.
    const size_t f = sRunText.find(L"/F");
    if (f == std::wstring::npos) return false;
    const size_t q1 = sRunText.find(L'"', f);
    if (q1 == std::wstring::npos) return false;
    const size_t q2 = sRunText.find(L'"', q1 + 1);
    if (q2 == std::wstring::npos) return false;
    sPath = sRunText.substr(q1 + 1, q2 - q1 - 1);
    // An empty quoted path counts as not found.
    return !sPath.empty();
}
