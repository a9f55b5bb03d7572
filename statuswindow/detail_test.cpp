// The status window end to end under Wine: PrStartView against the simulated
// printer, driven from a timer script inside the window's own loop. The
// printer goes ready -> jam -> ready; the window's dialog type, texts and
// sound decisions follow; a second start reaches the open window; requests
// that are oversize or malformed are ignored.
#include <gtest/gtest.h>
#include <windows.h>
#include <mmsystem.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/keys_sandbox.h"
#include "foundation/registrykey.h"
#include "foundation/sharedmap.h"
#include "foundation/targetkey.h"
#include "foundation/tracelog.h"
#include "monitor/monfixture.h"
#include "monitor/monrun.h"
#include "monitor/statuschannel.h"
#include "monitor/statusinfo.h"
#include "monitor/windowmsgs.h"
#include "statuswindow/statusdlg_ids.h"
#include "standins/vuzid/lumsim.h"
#include "standins/vuzid/simprinter.h"
#include "statuswindow/detail.h"
#include "statuswindow/detailrules.h"
#include "statuswindow/dialogview.h"
#include "statuswindow/jobrules.h"
#include "statuswindow/startview.h"
#include "statuswindow/viewbase.h"
#include "statuswindow/detailtest_env.h"
#include "tests/winharness/winharness.h"

using namespace winharness;

namespace {

using detailtest::g_fInstalled;
using detailtest::g_pPrinter;
using detailtest::Printer;
// A second printer, for windows of two printers at once (installed before
// any test puts its registry sandbox in place). Both printers are of one
// model, whose profile the machine names once: the second is installed
// first, so that the model's profile stays the first printer's.
std::unique_ptr<CLumMonPrinter> g_pSecond;
bool g_fSecondInstalled = false;
const auto* const g_pSecondEnvironment = ::testing::AddGlobalTestEnvironment(
    new detailtest::CPrinterEnvironment(L"Lumen3 Status Window Two", &g_pSecond, &g_fSecondInstalled));
const auto* const g_pEnvironment =
    ::testing::AddGlobalTestEnvironment(new detailtest::CPrinterEnvironment(L"Lumen3 Status Window"));

// What the decoder makes of the simulated printer's reply in a scenario.
struct CExpected {
    int nReal = -1, nSimple = -1, nNotify = -1, nSound = -1;
    std::vector<uint8_t> reply;
};
CExpected Expect(ESimScenario e) {
    CSimPrinter p;
    p.eScenario = e;
    p.strModel = "LUMTEST";
    CExpected x;
    x.reply = SimStatusReply(p, 0x10000005);
    CStatusInfo decoder;
    std::unique_ptr<CPrinterStatus> s(
        decoder.CreateStatusObject(0x10000005, x.reply.data(), DWORD(x.reply.size()), 0, FALSE, 0));
    if (s) {
        x.nReal = s->GetRealStatusNo();
        x.nSimple = s->GetSimpleStatusNo();
        x.nNotify = s->GetNotifyCode();
        x.nSound = s->GetSoundId();
    }
    return x;
}

std::wstring Text(HWND hDlg, int nId) {
    wchar_t sz[512] = {};
    GetDlgItemTextW(hDlg, nId, sz, 512);
    return sz;
}

// Messages the open window received, seen in front of its own procedure.
struct CSpy {
    static inline WNDPROC s_pfnOld = nullptr;
    static inline std::vector<MSG> s_seen;
    static LRESULT CALLBACK Proc(HWND h, UINT u, WPARAM w, LPARAM l) {
        if (u == WM_USERADDJOB || u == WM_USERDETAIL || u == WM_USERPOPUP || u == WM_COPYDATA)
            s_seen.push_back(MSG{h, u, w, l, 0, {}});
        return CallWindowProcW(s_pfnOld, h, u, w, l);
    }
    static void Attach(HWND h) {
        s_seen.clear();
        s_pfnOld = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Proc)));
    }
    static int Count(UINT u) {
        int n = 0;
        for (const MSG& m : s_seen) n += m.message == u;
        return n;
    }
};

// A job-information block: items (key, 8-bit text) and flag bytes.
std::vector<uint8_t> Block(const std::vector<std::pair<uint32_t, std::string>>& items,
                           const std::vector<uint8_t>& flags) {
    std::vector<uint8_t> b(24 + 16 * items.size() + flags.size());
    auto put = [&b](size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
    put(4, 24);
    put(8, uint32_t(16 * items.size()));
    put(16, uint32_t(items.size()));
    put(20, uint32_t(flags.size()));
    if (!flags.empty()) std::memcpy(&b[24 + 16 * items.size()], flags.data(), flags.size());
    for (size_t i = 0; i < items.size(); ++i) {
        put(24 + 16 * i, uint32_t(b.size()));
        put(24 + 16 * i + 4, uint32_t(items[i].second.size()));
        put(24 + 16 * i + 8, items[i].first);
        b.insert(b.end(), items[i].second.begin(), items[i].second.end());
    }
    put(0, uint32_t(b.size()));
    return b;
}

class StatusWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(g_fInstalled);
        ASSERT_TRUE(m_sandbox.IsOk());
        StatusThreadSetPassMsForTests(40);
        LumMonSetPrinterOffline(Printer(), false);
        SetScenario(L"ready");
    }
    void TearDown() override { StatusThreadSetPassMsForTests(0); }

    static void SetScenario(const wchar_t* pszScenario) {
        ASSERT_TRUE(LumSimSetPrinter(Printer(), LumSimPrinter{pszScenario, L"local", L"LUMTEST", nullptr}));
    }
    static int Start(int nType, const void* pRequest = nullptr, DWORD cbRequest = 0) {
        return PrStartView(nType, Printer(), g_pPrinter->Driver().c_str(), g_pPrinter->Port(), g_pPrinter->Model(),
                           g_pPrinter->Profile().c_str(), g_pPrinter->ResourceLibrary().c_str(),
                           const_cast<void*>(pRequest), cbRequest);
    }
    static CRefString TargetKey() {
        wchar_t sz[kTargetPathUnits] = {};
        GetTargetPrnKey(Printer(), FALSE, sz, kTargetPathUnits);
        return CRefString(sz);
    }
    static void SetUserValue(LPCWSTR pszSub, LPCWSTR pszName, DWORD dw) {
        CRegistryKey key(HKEY_CURRENT_USER, pszSub ? TargetKey() + pszSub : TargetKey(), TRUE);
        key.SetDWORD(pszName, dw);
    }
    static void SetNotify(int nCode, DWORD dwPopup) {
        wchar_t sz[16];
        _snwprintf(sz, 16, L"%03d", nCode);
        SetUserValue(L"\\Notify", sz, dwPopup);
    }
    // A step that waits until the running window shows a status of that real number.
    static CUiScript::Step UntilStatus(int nReal) {
        return [nReal](CUiScript&) {
            CDetail* p = LumRunningDetail();
            return p && p->Status() && p->Status()->GetRealStatusNo() == nReal;
        };
    }

    // The first button ends the window only as the close button: with a
    // status that asks for an action it sends the printer a command, and
    // with a job queued it hides the window. The step waits for the close
    // state, then presses it (and notes the press when asked).
    static CUiScript::Step PressCloseButton(bool* pfPressed = nullptr) {
        return [pfPressed](CUiScript&) {
            CDetail* p = LumRunningDetail();
            if (!p || !p->m_hWnd || !p->m_pView) return false;
            if (p->m_pView->m_nFirstButton != LUM_BTN_CLOSE || p->m_progress.GetPMJobCount() != 0) return false;
            if (pfPressed) *pfPressed = true;
            SendMessageW(p->m_hWnd, WM_COMMAND, IDOK, 0);
            return true;
        };
    }

    CKeysSandbox m_sandbox;
};

// ------------------------------------------------------------ ready -> jam -> ready

struct CStateShot {
    const wchar_t* pszScenario;
    int nType = 0;
    int nReal = -1;
    std::wstring sStatusText;
    bool fVisible = false;
    int cy = 0, cyView = 0;
    CPicture picture;
};

TEST_F(StatusWindowTest, DetailWindowFollowsReadyJamReady) {
    const CExpected ready = Expect(ESimScenario::Ready), jam = Expect(ESimScenario::Jam);
    ASSERT_NE(ready.nReal, jam.nReal);
    // The jam is an error the user asked to be told of.
    SetNotify(jam.nNotify, 1);

    std::vector<CStateShot> shots(3);
    shots[0].pszScenario = L"ready";
    shots[1].pszScenario = L"jam";
    shots[2].pszScenario = L"ready";
    CUiScript script(lumtest::WalkMs());
    for (auto& shot : shots) {
        CStateShot* pShot = &shot;
        const int nReal = std::wstring(shot.pszScenario) == L"jam" ? jam.nReal : ready.nReal;
        script.Then([pShot](CUiScript&) {
                  SetScenario(pShot->pszScenario);
                  return true;
              })
            .Then(UntilStatus(nReal))
            .Then([pShot](CUiScript&) {
                CDetail* p = LumRunningDetail();
                if (!p || !p->m_hWnd) return false;
                pShot->nType = p->CurrentDialogType();
                pShot->nReal = p->Status()->GetRealStatusNo();
                pShot->sStatusText = Text(p->m_hWnd, IDC_STATUS_TEXT);
                pShot->fVisible = IsWindowVisible(p->m_hWnd) != 0;
                RECT rc{};
                GetWindowRect(p->m_hWnd, &rc);
                pShot->cy = rc.bottom - rc.top;
                CaptureWindow(p->m_hWnd, pShot->picture);
                return true;
            });
    }
    bool fClosed = false;
    // The first button of a status that needs no action ends the window.
    script.Then(PressCloseButton(&fClosed));
    script.Start();
    EXPECT_EQ(Start(LUM_DLGTYPE_DETAIL), 0);
    DrainQuit();
    ASSERT_FALSE(script.TimedOut()) << "the window never showed every state";
    EXPECT_TRUE(fClosed);
    EXPECT_EQ(LumRunningDetail(), nullptr);

    // Table of what each state shows: a detail window stays detail for an
    // idle printer (rows 8 and 9), error or not.
    const int aReal[] = {ready.nReal, jam.nReal, ready.nReal};
    for (size_t i = 0; i < shots.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shots[i].nType, LUM_DLGTYPE_DETAIL);
        EXPECT_EQ(shots[i].nReal, aReal[i]);
        EXPECT_TRUE(shots[i].fVisible);
        EXPECT_FALSE(shots[i].sStatusText.empty());
        ASSERT_FALSE(shots[i].picture.IsEmpty());
        SavePicture(shots[i].picture, std::wstring(L"detail_") + std::to_wstring(i) + L"_" + shots[i].pszScenario);
    }
    EXPECT_NE(shots[0].sStatusText, shots[1].sStatusText) << "the jam has its own text";
    EXPECT_EQ(shots[0].sStatusText, shots[2].sStatusText) << "back to ready shows ready's text again";
    // Pixel probes: the window is painted on white, the status text is drawn,
    // and the jam changes what the window shows.
    const CPicture& a = shots[0].picture;
    const CPicture& b = shots[1].picture;
    ASSERT_EQ(a.Width(), b.Width());
    const RECT whole{0, 0, a.Width(), a.Height() < b.Height() ? a.Height() : b.Height()};
    EXPECT_GT(a.Count(whole, RGB(255, 255, 255)), a.Width() * a.Height() / 4);
    int nDiff = 0;
    for (int y = 0; y < whole.bottom; ++y)
        for (int x = 0; x < whole.right; ++x) nDiff += a.At(x, y) != b.At(x, y);
    EXPECT_GT(nDiff, 50) << "ready and jam look the same";
    int nSame = 0;
    const CPicture& c = shots[2].picture;
    if (c.Width() == a.Width() && c.Height() == a.Height())
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x) nSame += a.At(x, y) == c.At(x, y);
    EXPECT_GT(nSame, a.Width() * a.Height() * 9 / 10) << "ready again looks like ready";
}

// ------------------------------------------------------------ popup starts

TEST_F(StatusWindowTest, PopupStartClosesByItselfWhenThePrinterIsReady) {
    CDialogWatch watch;
    // The window closes at the first status it reads, which is no time of
    // its own: the guard's limit is only the budget for that read.
    CUiScript guard(lumtest::WindowMs());   // ends the window should it stay
    guard.Then([](CUiScript&) { return false; });
    guard.Start();
    EXPECT_EQ(Start(LUM_DLGTYPE_POPUP), 0);
    DrainQuit();
    EXPECT_FALSE(guard.TimedOut()) << "a popup start on a ready printer closes itself (auto-hide, row 7)";
    EXPECT_FALSE(watch.Created().empty());
}

TEST_F(StatusWindowTest, PopupStartOnAJamShowsDetailThenClosesWhenReady) {
    const CExpected jam = Expect(ESimScenario::Jam);
    SetNotify(jam.nNotify, 1);
    SetScenario(L"jam");
    int nType = -1;
    bool fAutoHide = false, fReadySet = false;
    CUiScript script(lumtest::WalkMs());
    script.Then(UntilStatus(jam.nReal)).Then([&](CUiScript&) {
        CDetail* p = LumRunningDetail();
        nType = p->CurrentDialogType();
        fAutoHide = p->m_fAutoHide != 0;
        CPicture pic;
        if (CaptureWindow(p->m_hWnd, pic)) SavePicture(pic, L"popup_jam");
        // The jam is cleared: a popup start closes by itself (row 7).
        SetScenario(L"ready");
        fReadySet = true;
        return true;
    });
    script.Then([](CUiScript&) { return false; });   // the window's own end stops the script
    script.Start();
    EXPECT_EQ(Start(LUM_DLGTYPE_POPUP), 0);
    DrainQuit();
    EXPECT_TRUE(fReadySet);
    EXPECT_FALSE(script.TimedOut()) << "the popup window stayed after the printer was ready";
    EXPECT_EQ(nType, LUM_DLGTYPE_DETAIL) << "an error on an idle printer is shown as detail (row 9)";
    EXPECT_TRUE(fAutoHide) << "a popup start may close by itself";
}

// ------------------------------------------------------------ sounds

TEST_F(StatusWindowTest, SoundPlaysOncePerChangeWhilePrinting) {
    const CExpected ready = Expect(ESimScenario::Ready), jam = Expect(ESimScenario::Jam);
    ASSERT_GT(jam.nSound, 0);
    SetNotify(jam.nNotify, 1);
    SetNotify(ready.nNotify, 0);
    SetUserValue(nullptr, L"SoundNotifyEnable", 1);
    CUiCallRecorder recorder;
    CKernelHandle hJobMap;
    std::vector<size_t> soundsAfter;
    std::vector<int> lastSound;
    auto feed = [](const CExpected& x) {
        return [&x](CUiScript&) {
            CDetail* p = LumRunningDetail();
            CRegistryKey key(HKEY_CURRENT_USER, TargetKey(), FALSE, KEY_READ | KEY_WRITE);
            RegSetValueExW(key.GetHandle(), L"Status", 0, REG_BINARY, x.reply.data(), DWORD(x.reply.size()));
            key.SetDWORD(L"Channel", 0x10000005);
            SendMessageW(p->m_hWnd, WM_RESULT_NBSTATUS, 1, 0);
            return true;
        };
    };
    auto note = [&](CUiScript&) {
        soundsAfter.push_back(recorder.CallsOf(L"PlaySound").size());
        lastSound.push_back(LumRunningDetail()->LastSoundStatus());
        return true;
    };
    CUiScript script(lumtest::WalkMs());
    script.Then(UntilStatus(ready.nReal))
        .Then([&](CUiScript&) {
            // A job prints: the monitoring run's job mapping exists.
            const std::wstring sName = std::wstring(L"LumJobMap_") + Printer();
            hJobMap.Reset(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, sName.c_str()));
            return hJobMap.IsValid();
        })
        .Then([](CUiScript&) {
            CDetail* p = LumRunningDetail();
            return p->m_pStatusThread && p->m_pStatusThread->IsPrinting();
        })
        .Then(feed(jam)).Then(note)
        .Then(feed(jam)).Then(note)
        .Then(feed(ready)).Then(note)
        .Then(feed(jam)).Then(note)
        .Then([&](CUiScript&) {
            hJobMap.Reset();
            return true;
        })
        .Then([](CUiScript&) { return !LumRunningDetail()->m_pStatusThread->IsPrinting(); })
        .Then(feed(jam)).Then(note)
        // The first button acts by the status: on a jam it is no close
        // button, so the printer is ready again before the window is closed.
        .Then(feed(ready))
        .Then(PressCloseButton());
    script.Start();
    EXPECT_EQ(Start(LUM_DLGTYPE_DETAIL), 0);
    DrainQuit();
    ASSERT_FALSE(script.TimedOut());
    ASSERT_EQ(soundsAfter.size(), 5u);
    // jam plays; jam again is silent; ready (notification off) is silent but
    // remembered; jam again plays; not printing: silent and forgotten.
    EXPECT_EQ(soundsAfter, (std::vector<size_t>{1, 1, 1, 2, 2}));
    EXPECT_EQ(lastSound, (std::vector<int>{jam.nSimple, jam.nSimple, ready.nSimple, jam.nSimple, -1}));
    // The two jam sounds, then the end of the window purges what plays.
    const auto sounds = recorder.CallsOf(L"PlaySound");
    ASSERT_EQ(sounds.size(), 3u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(sounds[i].sText1, L"#" + std::to_wstring(jam.nSound));
        EXPECT_EQ(sounds[i].nValue1, DWORD(SND_RESOURCE | SND_NOWAIT | SND_NODEFAULT | SND_ASYNC));
    }
    EXPECT_EQ(sounds[2].nValue1, DWORD(SND_PURGE));
}

// ------------------------------------------------------------ a second start

TEST_F(StatusWindowTest, SecondStartReachesTheOpenWindow) {
    const auto addJob = Block({{10, "1234"}, {11, "5"}}, {});
    struct CSecond {
        int nType;
        const std::vector<uint8_t>* pBlock;
        int nResult = -1;
        int nDetail = -1, nPopup = -1, nAddJob = -1;
        size_t nVisibleNew = 99;
        bool fOpenStays = false;
    };
    std::vector<CSecond> seconds = {{LUM_DLGTYPE_DETAIL, nullptr}, {LUM_DLGTYPE_POPUP, nullptr},
                                    {LUM_DLGTYPE_PROGRESS, &addJob}, {LUM_DLGTYPE_HIDEPROGRESS, nullptr},
                                    {LUM_DLGTYPE_PROGRESS, nullptr}};
    CUiScript script(lumtest::WalkMs());
    script.Then([](CUiScript&) {
        CDetail* p = LumRunningDetail();
        return p && p->m_hWnd && p->Status();
    });
    for (auto& second : seconds) {
        CSecond* pSecond = &second;
        script.Then([pSecond](CUiScript& s) {
            CDetail* pFirst = LumRunningDetail();
            HWND hFirst = pFirst->m_hWnd;
            CSpy::Attach(hFirst);
            const size_t nBefore = s.Watch().Created().size();
            pSecond->nResult = pSecond->pBlock ? Start(pSecond->nType, pSecond->pBlock->data(), DWORD(pSecond->pBlock->size()))
                                               : Start(pSecond->nType);
            // Posted requests arrive in the open window's loop.
            MSG msg;
            while (PeekMessageW(&msg, hFirst, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
            pSecond->nVisibleNew = 0;
            for (size_t i = nBefore; i < s.Watch().Created().size(); ++i) {
                HWND h = s.Watch().Created()[i];
                if (h != hFirst && IsWindow(h) && IsWindowVisible(h)) ++pSecond->nVisibleNew;
            }
            pSecond->nDetail = CSpy::Count(WM_USERDETAIL);
            pSecond->nPopup = CSpy::Count(WM_USERPOPUP);
            pSecond->nAddJob = CSpy::Count(WM_USERADDJOB);
            pSecond->fOpenStays = LumRunningDetail() == pFirst && IsWindow(hFirst) && !pFirst->m_fEnd;
            SetWindowLongPtrW(hFirst, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CSpy::s_pfnOld));
            return true;
        });
    }
    // The progress request queued a job: the first button would only hide
    // the window while it waits, so the user's close ends it.
    script.Then([](CUiScript&) {
        SendMessageW(LumRunningDetail()->m_hWnd, WM_CLOSE, 0, 0);
        return true;
    });
    script.Start();
    EXPECT_EQ(Start(LUM_DLGTYPE_DETAIL), 0);
    DrainQuit();
    ASSERT_FALSE(script.TimedOut());
    // type: detail, popup, add-job requests the open window receives
    const int aWant[][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}, {0, 0, 0}};
    for (size_t i = 0; i < seconds.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seconds[i].nResult, 0);
        EXPECT_EQ(seconds[i].nVisibleNew, 0u) << "a second start shows no window";
        EXPECT_TRUE(seconds[i].fOpenStays);
        EXPECT_EQ(seconds[i].nDetail, aWant[i][0]);
        EXPECT_EQ(seconds[i].nPopup, aWant[i][1]);
        EXPECT_EQ(seconds[i].nAddJob, aWant[i][2]);
    }
}

TEST_F(StatusWindowTest, AddJobRequestCarriesJobAndOption) {
    const auto addJob = Block({{11, "5"}, {10, "1234"}}, {2});
    LPARAM lJob = 0;
    WPARAM wOption = 0;
    int nCount = 0;
    CUiScript script(lumtest::WindowMs());
    script.Then([](CUiScript&) {
              CDetail* p = LumRunningDetail();
              return p && p->m_hWnd && p->Status();
          })
        .Then([&](CUiScript&) {
            HWND h = LumRunningDetail()->m_hWnd;
            CSpy::Attach(h);
            COPYDATASTRUCT cds{0, DWORD(addJob.size()), const_cast<uint8_t*>(addJob.data())};
            SendMessageW(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
            for (const MSG& m : CSpy::s_seen)
                if (m.message == WM_USERADDJOB) {
                    ++nCount;
                    lJob = m.lParam;
                    wOption = m.wParam;
                }
            SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CSpy::s_pfnOld));
            // A job is queued now: the close box ends the window, the first
            // button would only hide it.
            SendMessageW(h, WM_CLOSE, 0, 0);
            return true;
        });
    script.Start();
    EXPECT_EQ(Start(LUM_DLGTYPE_DETAIL), 0);
    DrainQuit();
    ASSERT_FALSE(script.TimedOut());
    EXPECT_EQ(nCount, 1);
    EXPECT_EQ(lJob, 1234);
    EXPECT_EQ(wOption, 5u);
}

TEST_F(StatusWindowTest, OversizeOrMalformedRequestsAreIgnored) {
    struct CCase {
        std::vector<uint8_t> block;
        DWORD cbSent;   // 0: the block's own size
        const char* why;
    };
    std::vector<CCase> cases;
    const auto good = Block({{10, "77"}}, {});
    {
        auto b = good;
        const uint32_t dwHuge = uint32_t(b.size() + 4096);
        std::memcpy(&b[0], &dwHuge, 4);
        cases.push_back({b, 0, "claims more than it sends"});
    }
    {
        auto b = good;
        const uint32_t dwFar = 0x7FFFFFF0;
        std::memcpy(&b[24], &dwFar, 4);
        cases.push_back({b, 0, "item data far past the end"});
    }
    {
        auto b = good;
        const uint32_t dwCount = 1000;
        std::memcpy(&b[16], &dwCount, 4);
        cases.push_back({b, 0, "more items than the table"});
    }
    cases.push_back({Block({{10, "77"}}, {8}), 0, "flag 8 asks for nothing"});
    cases.push_back({Block({{10, "99999999999"}}, {1}), 0, "job id beyond 32 bits: detail at most"});
    cases.push_back({good, 3, "fewer bytes than a header"});
    cases.push_back({good, DWORD(good.size() - 1), "one byte short"});
    cases.push_back({std::vector<uint8_t>(4096, 0xFF), 0, "noise"});
    cases.push_back({std::vector<uint8_t>(32, 0), 0, "zeros"});

    std::vector<int> addJobs, details;
    CUiScript script(lumtest::WindowMs());
    script.Then([](CUiScript&) {
              CDetail* p = LumRunningDetail();
              return p && p->m_hWnd && p->Status();
          })
        .Then([&](CUiScript&) {
            HWND h = LumRunningDetail()->m_hWnd;
            CSpy::Attach(h);
            for (const CCase& c : cases) {
                CSpy::s_seen.clear();
                COPYDATASTRUCT cds{0, c.cbSent ? c.cbSent : DWORD(c.block.size()), const_cast<uint8_t*>(c.block.data())};
                SendMessageW(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
                addJobs.push_back(CSpy::Count(WM_USERADDJOB));
                details.push_back(CSpy::Count(WM_USERDETAIL));
            }
            // A well-formed one still works afterwards.
            CSpy::s_seen.clear();
            COPYDATASTRUCT cds{0, DWORD(good.size()), const_cast<uint8_t*>(good.data())};
            SendMessageW(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
            addJobs.push_back(CSpy::Count(WM_USERADDJOB));
            SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CSpy::s_pfnOld));
            // A job is queued now: the close box ends the window, the first
            // button would only hide it.
            SendMessageW(h, WM_CLOSE, 0, 0);
            return true;
        });
    script.Start();
    EXPECT_EQ(Start(LUM_DLGTYPE_DETAIL), 0);
    DrainQuit();
    ASSERT_FALSE(script.TimedOut());
    ASSERT_EQ(addJobs.size(), cases.size() + 1);
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(addJobs[i], 0) << cases[i].why;
        const bool fDetail = std::string(cases[i].why).rfind("job id beyond", 0) == 0;
        EXPECT_EQ(details[i], fDetail ? 1 : 0) << cases[i].why;
    }
    EXPECT_EQ(addJobs.back(), 1);
}

// ------------------------------------------------------------ ends

TEST_F(StatusWindowTest, EndSessionEndsOnlyWhenTheSessionEnds) {
    int fEndAfterFalse = -1, fEndAfterTrue = -1;
    bool fVisibleAfterTrue = true;
    CUiScript script(lumtest::WindowMs());
    script.Then([](CUiScript&) {
              CDetail* p = LumRunningDetail();
              return p && p->m_hWnd && p->Status();
          })
        .Then([&](CUiScript&) {
            CDetail* p = LumRunningDetail();
            SendMessageW(p->m_hWnd, WM_ENDSESSION, FALSE, 0);
            fEndAfterFalse = p->m_fEnd;
            SendMessageW(p->m_hWnd, WM_ENDSESSION, TRUE, 0);
            fEndAfterTrue = p->m_fEnd;
            fVisibleAfterTrue = IsWindowVisible(p->m_hWnd) != 0;
            // The window ended its work but not its loop: the end of the
            // session ends the process, which the test stands in for by
            // ending the loop from outside.
            PostQuitMessage(0);
            return true;
        });
    script.Start();
    EXPECT_EQ(Start(LUM_DLGTYPE_DETAIL), 0);
    DrainQuit();
    ASSERT_FALSE(script.TimedOut());
    EXPECT_EQ(fEndAfterFalse, 0) << "a cancelled shutdown leaves the window running";
    EXPECT_EQ(fEndAfterTrue, 1);
    EXPECT_FALSE(fVisibleAfterTrue);
}

TEST_F(StatusWindowTest, WatchdogRequestKeepsTheWindowAndShowsSearchingWithoutAJob) {
    // Slow polls: the searching status stays until the next read.
    StatusThreadSetPassMsForTests(1000);
    int nReal = -1, nType = -1;
    CUiScript script(lumtest::WindowMs());
    script.Then([](CUiScript&) {
              CDetail* p = LumRunningDetail();
              return p && p->m_hWnd && p->Status() && p->Status()->GetRealStatusNo() != LUM_FORCED_SEARCHING;
          })
        .Then([&](CUiScript&) {
            CDetail::EmergencyProc(LumRunningDetail()->m_hWnd);
            return true;
        })
        .Then(UntilStatus(LUM_FORCED_SEARCHING))
        .Then([&](CUiScript&) {
            CDetail* p = LumRunningDetail();
            nReal = p->Status()->GetRealStatusNo();
            nType = p->CurrentDialogType();
            return true;
        })
        .Then(PressCloseButton());
    script.Start();
    EXPECT_EQ(Start(LUM_DLGTYPE_DETAIL), 0);
    DrainQuit();
    ASSERT_FALSE(script.TimedOut());
    EXPECT_EQ(nReal, LUM_FORCED_SEARCHING);
    EXPECT_EQ(nType, LUM_DLGTYPE_DETAIL);
}

// ------------------------------------------------ windows on two threads

// One status window on the calling thread: once hStartAfter is set it
// starts, waits until its window shows a read status, tells the others
// (hUp), waits for their gates, then for a read followed by the searching
// status that only a watchdog's request gives, and closes itself (hClosed
// once the run has returned).
struct CWatchedWindow {
    const wchar_t* pszPrinter;
    const CLumMonPrinter* pFixture;
    HANDLE hStartAfter;   // null: at once
    HANDLE hUp, hClosed;
    std::vector<HANDLE> gates;
    CDetail* pOwn = nullptr;
    bool fOwnRequest = false;    // its watchdog's request reached it
    bool fNamedRunning = false;  // LumRunningDetail named it then
    bool fTimedOut = true;

    // A window's budget, and the longest it waits for the window before it.
    static inline const lumtest::Ms kScriptMs = lumtest::WalkMs();

    void Run() {
        if (hStartAfter && WaitForSingleObject(hStartAfter, kScriptMs) != WAIT_OBJECT_0) {
            SetEvent(hClosed);
            return;
        }
        auto isRead = [this] { return pOwn->Status() && pOwn->Status()->GetRealStatusNo() != LUM_FORCED_SEARCHING; };
        CUiScript script(kScriptMs);
        script.Then([this](CUiScript&) {
                  CDetail* p = LumRunningDetail();
                  if (!p || !p->m_hWnd || GetWindowThreadProcessId(p->m_hWnd, nullptr) != GetCurrentThreadId())
                      return false;
                  pOwn = p;
                  return true;
              })
            .Then([isRead](CUiScript&) { return isRead(); })
            .Then([this](CUiScript&) {
                SetEvent(hUp);
                return true;
            })
            .Then([this](CUiScript&) {
                for (HANDLE h : gates)
                    if (WaitForSingleObject(h, 0) != WAIT_OBJECT_0) return false;
                return true;
            })
            .Then([isRead](CUiScript&) { return isRead(); })
            .Then([this](CUiScript&) {
                if (pOwn->Status()->GetRealStatusNo() != LUM_FORCED_SEARCHING) return false;
                fOwnRequest = true;
                fNamedRunning = LumRunningDetail() == pOwn;
                SendMessageW(pOwn->m_hWnd, WM_CLOSE, 0, 0);
                return true;
            });
        script.Start();
        // Every window uses the first printer's resource library, so that
        // it stays loaded whichever window ends first.
        PrStartView(LUM_DLGTYPE_DETAIL, pszPrinter, pFixture->Driver().c_str(), pFixture->Port(), pFixture->Model(),
                    pFixture->Profile().c_str(), g_pPrinter->ResourceLibrary().c_str(), nullptr, 0);
        DrainQuit();
        fTimedOut = script.TimedOut();
        SetEvent(hClosed);
    }
};

// The windows of one thread, one after another.
DWORD WINAPI RunWatchedWindows(LPVOID p) {
    for (CWatchedWindow* pWindow : *static_cast<std::vector<CWatchedWindow*>*>(p)) pWindow->Run();
    return 0;
}

TEST_F(StatusWindowTest, EachWindowsWatchdogAsksItsOwnWindow) {
    // Two windows of one printer would be one window: a second printer.
    ASSERT_TRUE(g_fSecondInstalled);
    const CLumMonPrinter& second = *g_pSecond;
    ASSERT_TRUE(LumSimSetPrinter(second.Printer().c_str(), LumSimPrinter{L"ready", L"local", L"LUMTEST", nullptr}));
    // A read every five passes of a second; a watchdog period of 45 x 20 ms:
    // between two reads every window's watchdog asks at least once.
    StatusThreadSetPassMsForTests(1000);
    WatchDogSetSecondMsForTests(20);
    struct CRestore {
        ~CRestore() { WatchDogSetSecondMsForTests(1000); }
    } restore;
    auto event = [] { return CKernelHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr)); };
    CKernelHandle hAUp = event(), hAClosed = event(), hBUp = event(), hBClosed = event(), hCUp = event(),
                  hCClosed = event();
    // Thread one: A, then (after A closed) C, each on the first printer;
    // thread two: B on the second. A's watchdog is checked while B runs,
    // C's after B, started before C and closed after it, has gone.
    CWatchedWindow a{Printer(), g_pPrinter.get(), nullptr, hAUp.Get(), hAClosed.Get(), {hBUp.Get()}};
    CWatchedWindow b{second.Printer().c_str(), &second, hAUp.Get(), hBUp.Get(), hBClosed.Get(),
                     {hAClosed.Get(), hCUp.Get()}};
    CWatchedWindow c{Printer(), g_pPrinter.get(), nullptr, hCUp.Get(), hCClosed.Get(), {hBClosed.Get()}};
    std::vector<CWatchedWindow*> threadOne = {&a, &c}, threadTwo = {&b};
    CKernelHandle hOne(CreateThread(nullptr, 0, RunWatchedWindows, &threadOne, 0, nullptr));
    CKernelHandle hTwo(CreateThread(nullptr, 0, RunWatchedWindows, &threadTwo, 0, nullptr));
    ASSERT_TRUE(hOne && hTwo);
    // Each window's script ends its window within its own limit; each thread
    // runs two scripts in a row, or waits at most one script's budget for
    // the window before its own.
    HANDLE ah[] = {hOne.Get(), hTwo.Get()};
    const lumtest::Ms nThreadsMs = 2 * CWatchedWindow::kScriptMs + lumtest::QuickMs();
    ASSERT_EQ(WaitForMultipleObjects(2, ah, TRUE, nThreadsMs), DWORD(WAIT_OBJECT_0));
    const struct {
        const char* pszName;
        const CWatchedWindow* p;
    } windows[] = {{"A, while B runs", &a}, {"B", &b}, {"C, after B", &c}};
    for (const auto& w : windows) {
        SCOPED_TRACE(w.pszName);
        EXPECT_FALSE(w.p->fTimedOut);
        EXPECT_TRUE(w.p->fOwnRequest) << "its own watchdog's request reached it";
    }
    EXPECT_TRUE(c.fNamedRunning) << "the running window is the one that runs, not one that has ended";
    EXPECT_EQ(LumRunningDetail(), nullptr);
}

TEST_F(StatusWindowTest, CloseIsIgnoredWhileThePrinterAsksForAButton) {
    // The jam's first button is not the close caption: SC_CLOSE is greyed
    // and WM_CLOSE (Alt+F4) does nothing; once ready, it closes.
    const CExpected ready = Expect(ESimScenario::Ready), jam = Expect(ESimScenario::Jam);
    SetScenario(L"jam");
    bool fAliveAfterClose = false;
    UINT uCloseState = 0;
    CUiScript script(lumtest::WalkMs());
    script.Then(UntilStatus(jam.nReal))
        .Then([&](CUiScript&) {
            CDetail* p = LumRunningDetail();
            uCloseState = GetMenuState(GetSystemMenu(p->m_hWnd, FALSE), SC_CLOSE, MF_BYCOMMAND);
            SendMessageW(p->m_hWnd, WM_CLOSE, 0, 0);
            fAliveAfterClose = LumRunningDetail() == p && !p->m_fEnd;
            SetScenario(L"ready");
            return true;
        })
        .Then(UntilStatus(ready.nReal))
        .Then([](CUiScript&) {
            SendMessageW(LumRunningDetail()->m_hWnd, WM_CLOSE, 0, 0);
            return true;
        })
        .Then([](CUiScript&) { return false; });   // the close ends the window, and the script with it
    script.Start();
    EXPECT_EQ(Start(LUM_DLGTYPE_DETAIL), 0);
    DrainQuit();
    EXPECT_TRUE(uCloseState & MF_GRAYED);
    EXPECT_TRUE(fAliveAfterClose);
    EXPECT_FALSE(script.TimedOut()) << "WM_CLOSE with the close caption ends the window";
}

// The dialogs of this thread that the status window owns.
struct COwnedSearch {
    HWND hOwner;
    std::vector<HWND> found;
};
BOOL CALLBACK CollectOwned(HWND h, LPARAM l) {
    auto* p = reinterpret_cast<COwnedSearch*>(l);
    if (GetWindow(h, GW_OWNER) == p->hOwner && IsWindowVisible(h)) p->found.push_back(h);
    return TRUE;
}
std::vector<HWND> OwnedDialogs(HWND hOwner) {
    COwnedSearch search{hOwner, {}};
    EnumThreadWindows(GetCurrentThreadId(), CollectOwned, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

TEST_F(StatusWindowTest, CartridgeButtonOpensOneInfoDialogThatTheWindowsEndCloses) {
    HWND hInfo = nullptr;
    size_t nAfterSecondPress = 0;
    CUiScript script(lumtest::WindowMs());
    script.Then([](CUiScript&) {
              CDetail* p = LumRunningDetail();
              return p && p->m_hWnd && p->Status();
          })
        .Then([](CUiScript&) {
            PostMessageW(LumRunningDetail()->m_hWnd, WM_COMMAND, IDC_VREXINFO_BTN, 0);
            return true;
        })
        .Then([&](CUiScript&) {
            const std::vector<HWND> owned = OwnedDialogs(LumRunningDetail()->m_hWnd);
            if (owned.empty()) return false;
            hInfo = owned.front();
            PostMessageW(LumRunningDetail()->m_hWnd, WM_COMMAND, IDC_VREXINFO_BTN, 0);
            return true;
        })
        .Then([&](CUiScript&) {
            nAfterSecondPress = OwnedDialogs(LumRunningDetail()->m_hWnd).size();
            return true;
        })
        .Then(PressCloseButton());
    script.Start();
    EXPECT_EQ(Start(LUM_DLGTYPE_DETAIL), 0);
    DrainQuit();
    ASSERT_FALSE(script.TimedOut());
    ASSERT_NE(hInfo, nullptr) << "the cartridge button opens the information dialog";
    EXPECT_EQ(nAfterSecondPress, 1u) << "a second press while it is open opens no second dialog";
    EXPECT_FALSE(IsWindow(hInfo)) << "the end of the status window closes the dialog";
}

TEST_F(StatusWindowTest, SuspendEndsTheWindowOtherPowerEventsAreAnswered) {
    LRESULT nOther = -1;
    CUiScript script(lumtest::WindowMs());
    script.Then([](CUiScript&) {
              CDetail* p = LumRunningDetail();
              return p && p->m_hWnd && p->Status();
          })
        .Then([&](CUiScript&) {
            HWND h = LumRunningDetail()->m_hWnd;
            nOther = SendMessageW(h, WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
            SendMessageW(h, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
            return true;
        })
        .Then([](CUiScript&) { return false; });
    script.Start();
    EXPECT_EQ(Start(LUM_DLGTYPE_DETAIL), 0);
    DrainQuit();
    EXPECT_EQ(nOther, TRUE);
    EXPECT_FALSE(script.TimedOut()) << "a suspend ends the window";
}

TEST_F(StatusWindowTest, ProgressWindowGoesToTheCornerAndRemembersIt) {
    // A job waits in the follower's queue so that the progress window stays
    // (hidden) instead of closing; a detail request then brings it up.
    struct CPlace {
        int nType = 0;
        RECT rc{};
        DWORD x = 0, y = 0;
    };
    CPlace atStart, afterDetail;
    auto readPlace = [](CPlace& place) {
        CDetail* p = LumRunningDetail();
        place.nType = p->CurrentDialogType();
        GetWindowRect(p->m_hWnd, &place.rc);
        CRegistryKey key(HKEY_CURRENT_USER, TargetKey(), FALSE, KEY_READ);
        place.x = key.QueryDWORD(L"PopupPOSX", 0x12345678);
        place.y = key.QueryDWORD(L"PopupPOSY", 0x12345678);
    };
    CUiScript script(lumtest::WindowMs());
    script.Then([&](CUiScript&) {
              CDetail* p = LumRunningDetail();
              if (!p || !p->m_hWnd) return false;
              readPlace(atStart);
              return true;
          })
        .Then([&](CUiScript&) {
            SendMessageW(LumRunningDetail()->m_hWnd, WM_USERDETAIL, 0, 0);
            readPlace(afterDetail);
            // The job may still be queued: the close box ends the window.
            SendMessageW(LumRunningDetail()->m_hWnd, WM_CLOSE, 0, 0);
            return true;
        });
    script.Start();
    const auto block = Block({{10, "4321"}, {11, "1"}}, {});
    EXPECT_EQ(Start(LUM_DLGTYPE_PROGRESS, block.data(), DWORD(block.size())), 0);
    DrainQuit();
    ASSERT_FALSE(script.TimedOut());
    const int cxFull = GetSystemMetrics(SM_CXFULLSCREEN);
    const int cyFull = GetSystemMetrics(SM_CYFULLSCREEN) + GetSystemMetrics(SM_CYCAPTION);
    EXPECT_EQ(atStart.nType, LUM_DLGTYPE_HIDEPROGRESS);
    EXPECT_EQ(atStart.rc.left, cxFull - (atStart.rc.right - atStart.rc.left));
    EXPECT_EQ(atStart.rc.top, cyFull - (atStart.rc.bottom - atStart.rc.top));
    EXPECT_EQ(int(atStart.x), atStart.rc.left) << "the fallback is written back";
    EXPECT_EQ(int(atStart.y), atStart.rc.top);
    // The detail request: the window comes up centred as a detail window.
    EXPECT_EQ(afterDetail.nType, LUM_DLGTYPE_DETAIL);
    const int cx = afterDetail.rc.right - afterDetail.rc.left, cy = afterDetail.rc.bottom - afterDetail.rc.top;
    EXPECT_NEAR(afterDetail.rc.left, (GetSystemMetrics(SM_CXSCREEN) - cx) / 2, 1);
    EXPECT_NEAR(afterDetail.rc.top, (GetSystemMetrics(SM_CYSCREEN) - cy) / 2, 1);
}

constexpr wchar_t kCommon[] = L"Software\\NORVA\\LUM3\\LUMCommon";

std::wstring ResourceString(UINT uId) {
    HMODULE h = LoadLibraryExW(g_pPrinter->ResourceLibrary().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    wchar_t sz[512] = {};
    if (h) {
        LoadStringW(h, uId, sz, 512);
        FreeLibrary(h);
    }
    return sz;
}

TEST_F(StatusWindowTest, CommonErrorsAreShownOnceAtTheFirstFailure) {
    // The machine's common error flags (in this test prefix only; removed afterwards).
    // Written where the machine key is read directly and where the driver's
    // auxiliary library (its stand-in) answers it from while its route is on.
    struct CCommonKey {
        std::vector<std::wstring> paths{kCommon, std::wstring(L"Software\\NorvaStandins\\DrvAux\\") + kCommon};
        CCommonKey() {
            for (const auto& sPath : paths) {
                HKEY h = nullptr;
                RegCreateKeyExW(HKEY_LOCAL_MACHINE, sPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr);
                const DWORD dwOne = 1, dwZero = 0;
                RegSetValueExW(h, L"RST_FREPLACE", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwOne), 4);
                RegSetValueExW(h, L"ERR_NBAPIINUSE", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwZero), 4);
                RegSetValueExW(h, L"ERR_OTHERS", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwOne), 4);
                RegCloseKey(h);
            }
        }
        ~CCommonKey() {
            for (const auto& sPath : paths) RegDeleteKeyW(HKEY_LOCAL_MACHINE, sPath.c_str());
        }
    } common;
    {
        CDrvAuxRegKey key(kCommon);
        ASSERT_TRUE(key.IsOpen());
        ASSERT_EQ(key.QueryDWORD(L"RST_FREPLACE"), 1u);
    }
    CUiCallRecorder recorder;
    std::vector<size_t> boxes;
    CUiScript script(lumtest::WindowMs());
    script.Then([](CUiScript&) {
              CDetail* p = LumRunningDetail();
              return p && p->m_hWnd && p->Status();
          })
        .Then([&](CUiScript&) {
            HWND h = LumRunningDetail()->m_hWnd;
            recorder.Clear();
            SendMessageW(h, WM_RESULT_NBDEVICEID, WPARAM(-1), 0);
            boxes.push_back(recorder.CallsOf(L"MessageBox").size());
            SendMessageW(h, WM_RESULT_NBDEVICEID, WPARAM(-1), 0);
            SendMessageW(h, WM_RESULT_NBSTCHANNEL, WPARAM(-1), 0);
            boxes.push_back(recorder.CallsOf(L"MessageBox").size());
            return true;
        })
        .Then(PressCloseButton());
    script.Start();
    EXPECT_EQ(Start(LUM_DLGTYPE_DETAIL), 0);
    DrainQuit();
    ASSERT_FALSE(script.TimedOut());
    EXPECT_EQ(boxes, (std::vector<size_t>{2, 2})) << "two boxes at the first failure, none after";
    const auto calls = recorder.CallsOf(L"MessageBox");
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0].sText1, ResourceString(1233));
    EXPECT_EQ(calls[1].sText1, ResourceString(1235));
    EXPECT_EQ(calls[0].sText2, ResourceString(1100));
    EXPECT_FALSE(calls[0].sText1.empty());
}

TEST(StartViewTest, NoResourceLibraryOpensNothing) {
    ASSERT_TRUE(g_fInstalled);
    CKeysSandbox sandbox;
    CDialogWatch watch;
    EXPECT_EQ(PrStartView(LUM_DLGTYPE_DETAIL, Printer(), g_pPrinter->Driver().c_str(), g_pPrinter->Port(),
                          g_pPrinter->Model(), g_pPrinter->Profile().c_str(), nullptr, nullptr, 0),
              1);
    EXPECT_TRUE(watch.Created().empty());
}

TEST(StartViewTest, EntryQuestionNames) {
    EXPECT_EQ(EntryIconMutexName(L"\\\\server\\queue"), L"ENTRY_ICON_DLG_MUOBJNAME_//server/queue");
    EXPECT_EQ(EntryQuestionArguments(L"My Printer"), L"/TD\n/P10 \"My Printer\"");
    EXPECT_FALSE(IsEntryIconDialogOpen(L"\\\\server\\queue"));
    CKernelHandle h(CreateMutexW(nullptr, FALSE, EntryIconMutexName(L"\\\\server\\queue").c_str()));
    ASSERT_TRUE(h.IsValid()) << "a name from a network printer is a valid kernel object name";
    EXPECT_TRUE(IsEntryIconDialogOpen(L"\\\\server\\queue"));
}

}  // namespace

// ------------------------------------------------------------ a quit from outside

// A quit the window did not post (the host ending its own loop, or an outer
// window's end) ends the window's loop too; its end still closes the status
// channel, clears its registration and stops what it plays.
TEST_F(StatusWindowTest, AQuitFromOutsideEndsTheWindowInOrder) {
    const CExpected jam = Expect(ESimScenario::Jam);
    ASSERT_GT(jam.nSound, 0);
    SetNotify(jam.nNotify, 1);
    SetUserValue(nullptr, L"SoundNotifyEnable", 1);
    CLumSimCounters counters;
    ASSERT_TRUE(counters.IsValid());
    const LONG nOpenBefore = counters.OpenHandles();
    // The registration table lives as long as a handle on it does: held
    // here, it outlasts the window and shows what the window left in it.
    CKernelHandle hMapping;
    wchar_t szMap[260] = {};
    GetMapFileName(Printer(), szMap);
    ASSERT_TRUE(CreateMapTable(szMap, hMapping));
    CUiCallRecorder recorder;
    CKernelHandle hJobMap;
    LONG nOpenWhileRunning = -1;
    CUiScript script(lumtest::WindowMs());
    script.Then([&](CUiScript&) {
              // A job prints (the monitoring run's job mapping exists), so
              // that a jam plays its sound.
              CDetail* p = LumRunningDetail();
              if (!p || !p->m_hWnd || !p->Status()) return false;
              const std::wstring sName = std::wstring(L"LumJobMap_") + Printer();
              hJobMap.Reset(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, sName.c_str()));
              return hJobMap.IsValid();
          })
        .Then([](CUiScript&) { return LumRunningDetail()->m_pStatusThread->IsPrinting(); })
        .Then([&](CUiScript&) {
            // While a job prints the status comes from the monitoring run's
            // stored reply.
            CRegistryKey key(HKEY_CURRENT_USER, TargetKey(), FALSE, KEY_READ | KEY_WRITE);
            RegSetValueExW(key.GetHandle(), L"Status", 0, REG_BINARY, jam.reply.data(), DWORD(jam.reply.size()));
            key.SetDWORD(L"Channel", 0x10000005);
            SendMessageW(LumRunningDetail()->m_hWnd, WM_RESULT_NBSTATUS, 1, 0);
            return true;
        })
        .Then([&](CUiScript&) {
            if (recorder.CallsOf(L"PlaySound").empty()) return false;
            nOpenWhileRunning = counters.OpenHandles();
            PostQuitMessage(0);
            return true;
        });
    script.Start();
    EXPECT_EQ(Start(LUM_DLGTYPE_DETAIL), 0);
    DrainQuit();
    hJobMap.Reset();
    ASSERT_FALSE(script.TimedOut());
    EXPECT_EQ(LumRunningDetail(), nullptr);
    EXPECT_GT(nOpenWhileRunning, nOpenBefore) << "the window had its status channel open";
    EXPECT_EQ(counters.OpenHandles(), nOpenBefore) << "the status channel is closed";
    EXPECT_EQ(ClearMapPrinter(hMapping.Get(), Printer(), g_pPrinter->Port(), MAP_KIND_STATUS), -1)
        << "the window's registration is gone";
    const auto sounds = recorder.CallsOf(L"PlaySound");
    ASSERT_GE(sounds.size(), 2u);
    EXPECT_EQ(sounds.back().nValue1, DWORD(SND_PURGE)) << "the sound is stopped before its module goes";
}

// ------------------------------------------------------------ the ink pane of the simulated printer

// The simulated printer as the status window shows it through PrStartView:
// its replies carry the shut-off record (mode 0 unless told otherwise), so
// the gauge shows the level sector; told "none" it sends the reply without
// the record and the gauge shows no levels; mode 1 shows the bar. The ink-low
// text names the cartridge of the driver's data file.
TEST_F(StatusWindowTest, InkPaneShowsTheSimulatedPrintersLevels) {
    struct CCase {
        ESimScenario eScenario;
        const wchar_t* pszScenario;
        const wchar_t* pszShutOff;   // null: not set
        int nShutOffMode;            // as decoded
        bool fBar;
        int nGaugeState;
        COLORREF crLevel;            // the level's colour in the shown form; 0: none
        int nReal = -1;
        int nState = -1, nMode = -1;
        bool fBarShown = false, fGaugeShown = false, fBarIcon = false;
        int nLevelPixels = 0;
        std::wstring sText{}, sCaption{};
    };
    std::vector<CCase> cases = {
        {ESimScenario::Ready, L"ready", nullptr, 0, false, GAUGE_READY, RGB(0, 255, 0)},
        {ESimScenario::InkLow, L"inklow", nullptr, 0, false, GAUGE_LOW, RGB(255, 255, 0)},
        {ESimScenario::Ready, L"ready", L"none", 2, false, GAUGE_NOSTATUS, 0},
        {ESimScenario::InkLow, L"inklow", L"1", 1, true, -1, RGB(255, 255, 0)},
    };
    CUiScript script(lumtest::WalkMs());
    for (auto& c : cases) {
        CCase* pCase = &c;
        pCase->nReal = Expect(c.eScenario).nReal;
        script.Then([pCase](CUiScript&) {
                  SetScenario(pCase->pszScenario);
                  if (pCase->pszShutOff && pCase->pszShutOff[0] == L'1')
                      LumSimSetNumber(Printer(), L"ShutOffMode", 1);
                  else if (pCase->pszShutOff)
                      LumSimSetString(Printer(), L"ShutOffMode", pCase->pszShutOff);
                  return true;
              })
            .Then([pCase](CUiScript&) {
                CDetail* p = LumRunningDetail();
                StatusBuff sb{};
                return p && p->Status() && p->Status()->GetRealStatusNo() == pCase->nReal &&
                       p->Status()->GetStatusBuffer(sb) && sb.nShutOffMode == pCase->nShutOffMode;
            })
            .Then([pCase](CUiScript&) {
                CDetail* p = LumRunningDetail();
                CInkTankViewSwitch& ink = p->m_pView->m_inkView;
                HWND hGauge = ink.m_gaugeForm.m_gauge.GetSafeHwnd();
                HWND hBar = GetDlgItem(p->m_hWnd, IDC_INK_BAR);
                pCase->nState = ink.m_gaugeForm.m_gauge.State();
                pCase->fGaugeShown = IsWindowVisible(hGauge) != 0;
                pCase->fBarShown = IsWindowVisible(hBar) != 0;
                pCase->fBarIcon = ink.m_barForm.m_bar.HasIcon();
                pCase->sText = Text(p->m_hWnd, IDC_STATUS_TEXT);
                pCase->sCaption = Text(p->m_hWnd, IDC_INK_CAPTION);
                CPicture pic;
                if (!CaptureWindow(p->m_hWnd, pic)) return false;
                SavePicture(pic, std::wstring(L"detail_ink_") + pCase->pszScenario + L"_" +
                                     (pCase->pszShutOff ? pCase->pszShutOff : L"default"));
                const RECT rc = ChildRectIn(p->m_hWnd, pCase->fBar ? hBar : hGauge);
                if (pCase->crLevel) pCase->nLevelPixels = pic.Count(rc, pCase->crLevel);
                return true;
            });
    }
    // Low ink asks for no action: the first button closes.
    script.Then(PressCloseButton());
    script.Start();
    const int nResult = Start(LUM_DLGTYPE_DETAIL);
    DrainQuit();
    LumSimDeleteValue(Printer(), L"ShutOffMode");
    EXPECT_EQ(nResult, 0);
    ASSERT_FALSE(script.TimedOut());
    for (const CCase& c : cases) {
        SCOPED_TRACE(std::wstring(c.pszScenario) + L"/" + (c.pszShutOff ? c.pszShutOff : L"default"));
        EXPECT_EQ(c.fBarShown, c.fBar);
        EXPECT_EQ(c.fGaugeShown, !c.fBar);
        if (!c.fBar) {
            EXPECT_EQ(c.nState, c.nGaugeState);
        }
        if (c.fBar) {
            EXPECT_TRUE(c.fBarIcon) << "low ink in the bar form shows the low icon";
        }
        if (c.crLevel) {
            EXPECT_GT(c.nLevelPixels, 20) << "the level is drawn";
        }
        EXPECT_EQ(c.sCaption, L"Cartridge\r\nNORVA 33\r\nNORVA 34") << "the ink pane names the cartridges";
    }
    EXPECT_NE(cases[1].sText.find(L"Cartridge: NORVA 33/NORVA 34"), std::wstring::npos)
        << "the ink-low text names the cartridge: " << cases[1].sText;
}
