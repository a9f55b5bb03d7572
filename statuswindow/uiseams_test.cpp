// The user-interface calls go through the replaceable table: the harness's
// recorder sees each one, and the real calls come back after it.
#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include "foundation/lumhelpers.h"
#include "foundation/uicalls.h"
#include "tests/winharness/winharness.h"

using namespace winharness;

// A recorder replaces the table's entries while it lives, logging and answering each call made
// through them; leaving its scope puts the defaults back.
TEST(UiCalls, RecorderSeesEveryCallAndRestoresTheRealOnes) {
    const CUiCalls real = DefaultUiCalls();
    // Before any recorder exists, the live table holds the default entries.
    ASSERT_EQ(UiCalls().pfnMessageBox, real.pfnMessageBox);
    {
        CUiCallRecorder rec;
        // This canned answer comes back from message box calls made through the table, as both
        // message box checks below show.
        rec.nMessageBoxAnswer = IDNO;
        CUiCalls& ui = UiCalls();
        EXPECT_TRUE(ui.pfnPlaySound(L"C:\\sounds\\ding.wav", nullptr, SND_FILENAME | SND_ASYNC));
        EXPECT_EQ(ui.pfnMessageBox(nullptr, L"Text", L"Caption", MB_YESNO), IDNO);
        // ShellExecute results above 32 mean success.
        EXPECT_GT(reinterpret_cast<INT_PTR>(ui.pfnShellExecute(nullptr, nullptr, L"https://example.invalid/support", nullptr,
                                                               nullptr, SW_SHOWNORMAL)),
                  32);
        EXPECT_EQ(ui.pfnHtmlHelp(nullptr, L"C:\\help\\lum.chm", 0x000F, 6699), nullptr) << "no caller window to give back";
        EXPECT_TRUE(ui.pfnWinHelp(nullptr, L"lum.hlp", HELP_CONTEXT, 42));
        // The library's message box helper reaches the user through the table too.
        EXPECT_EQ(MessageBoxRtl(nullptr, L"Plain text", L"Title", MB_OK), IDNO);

        // Six calls in all: the five direct ones plus the helper's message box, which is the
        // second MessageBox entry.
        ASSERT_EQ(rec.Calls().size(), 6u);
        EXPECT_EQ(rec.Calls()[0].sCall, L"PlaySound");
        EXPECT_EQ(rec.Calls()[0].sText1, L"C:\\sounds\\ding.wav");
        EXPECT_EQ(rec.Calls()[0].nValue1, static_cast<uintptr_t>(SND_FILENAME | SND_ASYNC));
        EXPECT_EQ(rec.Calls()[1].sText1, L"Text");
        EXPECT_EQ(rec.Calls()[1].sText2, L"Caption");
        EXPECT_EQ(rec.Calls()[1].nValue1, static_cast<uintptr_t>(MB_YESNO));
        EXPECT_EQ(rec.Calls()[2].sCall, L"ShellExecute");
        EXPECT_EQ(rec.Calls()[2].sText2, L"https://example.invalid/support");
        EXPECT_EQ(rec.Calls()[3].sCall, L"HtmlHelp");
        EXPECT_EQ(rec.Calls()[3].nValue2, 6699u);
        EXPECT_EQ(rec.Calls()[4].sCall, L"WinHelp");
        EXPECT_EQ(rec.Calls()[4].nValue1, static_cast<uintptr_t>(HELP_CONTEXT));
        EXPECT_EQ(rec.CallsOf(L"MessageBox").size(), 2u);
        EXPECT_EQ(rec.CallsOf(L"MessageBox")[1].sText1, L"Plain text");
    }
    // Once the recorder's scope has ended, each of the five entries is the default again.
    EXPECT_EQ(UiCalls().pfnPlaySound, real.pfnPlaySound);
    EXPECT_EQ(UiCalls().pfnMessageBox, real.pfnMessageBox);
    EXPECT_EQ(UiCalls().pfnShellExecute, real.pfnShellExecute);
    EXPECT_EQ(UiCalls().pfnHtmlHelp, real.pfnHtmlHelp);
    EXPECT_EQ(UiCalls().pfnWinHelp, real.pfnWinHelp);
}

TEST(UiCalls, RealHtmlHelpOfAMissingFileOpensNothing) {
    // The default HtmlHelp, given a file that does not exist, returns no window.
    EXPECT_EQ(DefaultUiCalls().pfnHtmlHelp(nullptr, L"C:\\no\\such\\help.chm", 0, 0), nullptr);
}
