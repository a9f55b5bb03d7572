// The stand-in resource library holds what the status window loads, in a
// form the platform reads: templates, pictures, icons, sounds and strings.
#include <gtest/gtest.h>

#include <string>

#include "foundation/refstring.h"
#include "statuswindow/animimage.h"

namespace {

// Loaded once as a data file, so its resources can be read without running its code. Every test
// shares the handle, and each one asserts that it is not null.
HMODULE Library() {
    static HMODULE h = LoadLibraryExW(L"lumres.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    return h;
}

// pszWhat is printed with a failure to name the case.
struct CResourceCase {
    UINT uId;
    LPCWSTR pszType;   // RT_* or a named type
    const char* pszWhat;
};

class ResourceLibrary : public ::testing::TestWithParam<CResourceCase> {};

// Every case must be found and locked, and then gets one more check that depends on its type.
TEST_P(ResourceLibrary, HoldsTheResource) {
    const CResourceCase& c = GetParam();
    ASSERT_NE(Library(), nullptr);
    HRSRC h = FindResourceW(Library(), MAKEINTRESOURCEW(c.uId), c.pszType);
    ASSERT_NE(h, nullptr) << c.pszWhat;
    const void* p = LockResource(LoadResource(Library(), h));
    ASSERT_NE(p, nullptr) << c.pszWhat;
    const DWORD cb = SizeofResource(Library(), h);
    // RT_* values are integer ids cast to pointers, so pointer equality picks them out. A named
    // type such as L"WAVE" is a real string and is compared by its text, with IS_INTRESOURCE
    // keeping an integer id from being read as a string.
    if (c.pszType == RT_BITMAP) {
        CBitmapResourceInfo info;
        EXPECT_TRUE(ReadBitmapResource(p, cb, info)) << c.pszWhat;
    } else if (c.pszType == RT_GROUP_ICON) {
        HICON hIcon = static_cast<HICON>(LoadImageW(Library(), MAKEINTRESOURCEW(c.uId), IMAGE_ICON, 32, 32, 0));
        EXPECT_NE(hIcon, nullptr) << c.pszWhat;
        if (hIcon) DestroyIcon(hIcon);
    } else if (std::wstring(IS_INTRESOURCE(c.pszType) ? L"" : c.pszType) == L"WAVE") {
        // More than the 44 bytes of a canonical RIFF WAVE header, with "RIFF" at offset 0 and
        // "WAVE" at offset 8, after the size field.
        ASSERT_GT(cb, 44u);
        EXPECT_EQ(std::string(static_cast<const char*>(p), 4), "RIFF") << c.pszWhat;
        EXPECT_EQ(std::string(static_cast<const char*>(p) + 8, 4), "WAVE") << c.pszWhat;
    }
}

INSTANTIATE_TEST_SUITE_P(StatusWindow, ResourceLibrary, ::testing::Values(
    CResourceCase{104, RT_DIALOG, "version dialog"},
    CResourceCase{510, RT_BITMAP, "printer picture, attention"}, CResourceCase{511, RT_BITMAP, "printer picture, ready"},
    CResourceCase{512, RT_BITMAP, "printer picture, error"}, CResourceCase{589, RT_BITMAP, "job frame 1"},
    CResourceCase{590, RT_BITMAP, "job frame 2"}, CResourceCase{591, RT_BITMAP, "job frame 3"},
    CResourceCase{595, RT_BITMAP, "banner"},
    CResourceCase{621, RT_GROUP_ICON, "window icon"}, CResourceCase{631, RT_GROUP_ICON, "information icon"},
    CResourceCase{640, RT_GROUP_ICON, "paused overlay"}, CResourceCase{824, RT_GROUP_ICON, "paper overlay"},
    CResourceCase{825, RT_GROUP_ICON, "maintenance box overlay"}, CResourceCase{15110, RT_GROUP_ICON, "ink low"},
    CResourceCase{15111, RT_GROUP_ICON, "ink out"},
    CResourceCase{16001, L"WAVE", "sound: out of paper"}, CResourceCase{16003, L"WAVE", "sound: paper jam"},
    CResourceCase{16004, L"WAVE", "sound: maintenance box"}, CResourceCase{16007, L"WAVE", "sound: ink low"},
    CResourceCase{16008, L"WAVE", "sound: ink out"}, CResourceCase{16009, L"WAVE", "sound: no answer"},
    CResourceCase{16010, L"WAVE", "sound: error"}, CResourceCase{16011, L"WAVE", "sound: service"},
    CResourceCase{1, RT_VERSION, "version information"}));

// Every string id listed must load from the library.
TEST(ResourceLibraryStrings, TextsTheStatusWindowLoads) {
    ASSERT_NE(Library(), nullptr);
    for (UINT id : {1100u, 1131u, 1202u, 1223u, 1225u, 1233u, 1234u, 1235u, 1500u, 1560u, 1600u, 1601u, 1602u, 1603u,
                    1605u, 1606u, 1608u, 1609u, 1610u, 1611u, 1612u, 1614u, 1617u, 1700u, 1702u, 1703u, 2201u, 2202u,
                    2203u, 2300u, 2400u, 2600u, 2601u, 31299u}) {
        CRefString s;
        EXPECT_TRUE(s.LoadString(id, Library())) << id;
    }
    CRefString strTips;
    ASSERT_TRUE(strTips.LoadString(2203, Library()));
    // _wtoi turns a text that is not a number into 0, in which case no tip pairs are checked.
    const int nTips = _wtoi(strTips);
    // For example, a count of 5 checks the pairs 2300/2400 through 2303/2403.
    for (int i = 0; i + 1 < nTips; ++i) {
        CRefString strTip, strHelp;
        EXPECT_TRUE(strTip.LoadString(2300 + i, Library()) && strHelp.LoadString(2400 + i, Library())) << i;
    }
}

}  // namespace
