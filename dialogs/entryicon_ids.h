// Ids the tray-icon entry question expects of the driver's resource library:
// its template (dialog 145), the controls in it and its text, and the
// tray-icon pictures (105 x 80) it and the preferences show: 500 no icon,
// 501-503 the icons 700-702.
#pragma once

#define IDD_ENTRYICON 145
#define IDC_ENTRYICON_PICTURE 245
#define IDC_ENTRYICON_TEXT 246
#define IDS_ENTRYICON_TEXT 247   // in the preferences' sixteen of the string table
#define IDB_TRAY_PREVIEW_OFF 500
#define IDB_TRAY_PREVIEW_1 501
#define IDB_TRAY_PREVIEW_2 502
#define IDB_TRAY_PREVIEW_3 503
