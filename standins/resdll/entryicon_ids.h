// Identifiers of the tray-icon entry dialog of the resource library (dialog
// 145) and of the tray-icon pictures it and the preferences show.
#pragma once
#define IDD_ENTRYICON 145
#define IDC_ENTRYICON_PICTURE 245
#define IDC_ENTRYICON_TEXT 246
#define IDS_ENTRYICON_TEXT 247   // in prefs.rc, which owns its sixteen
// Tray-icon pictures (105 x 80): 500 no icon, 501-503 icons 700-702 shown.
#define IDB_TRAY_PREVIEW_OFF 500
#define IDB_TRAY_PREVIEW_1 501
#define IDB_TRAY_PREVIEW_2 502
#define IDB_TRAY_PREVIEW_3 503
