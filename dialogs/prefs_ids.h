// Ids the monitoring preferences expect of the driver's resource library:
// the two dialog variants (100, 101), the agent switch wait dialog (111),
// their controls, pictures and strings. The tray-icon previews are
// dialogs/entryicon_ids.h.
#pragma once

#define IDD_PREFS 100
#define IDD_PREFS_SHOP 101
#define IDD_PREFS_WAIT 111
#define IDC_PREFS_HELP 9
#define IDC_PREFS_LIST 200
#define IDC_PREFS_SOUND_ICON 201
#define IDC_PREFS_SOUND 202
#define IDC_PREFS_DEFAULTS 203
#define IDC_PREFS_TRAY_ICON 204
#define IDC_PREFS_SELECTOR 205
#define IDC_PREFS_TRAY 206
#define IDC_PREFS_PREVIEW 207
#define IDC_PREFS_SHARED 208
#define IDC_PREFS_GROUP_NOTIFY 220
#define IDC_PREFS_GROUP_TRAY 221
#define IDC_PREFS_TEXT1 222   // also the wait dialog's text
#define IDC_PREFS_TEXT2 223
#define IDC_PREFS_INKORDER 31036
#define IDC_PREFS_PROMOTION 31037
#define IDC_PREFS_PACKAGE 31038
#define IDI_PREFS_TRAY 611
#define IDI_PREFS_SOUND 612
#define IDB_PREFS_LIST_IMAGES 400   // 16 x 16 images: 0 off, 1 on; mask colour RGB(0, 0, 128)
#define IDS_PREFS_LIST_EVENT 1120
#define IDS_PREFS_LIST_STATE 1121
#define IDS_PREFS_ON 1122
#define IDS_PREFS_OFF 1123
#define IDS_PREFS_IPX_NOTICE 1226
#define IDS_PREFS_TITLE 1360
#define IDS_PREFS_HELP_ITEM 244
#define IDC_PREFS_HELP_ITEM 243
#define IDS_PREFS_PROMOTION 250
#define IDS_PREFS_PACKAGE 260
#define IDS_PREFS_WAIT_TEXT 3003
