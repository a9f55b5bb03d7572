// Ids the ink-purchase popups expect of the driver's resource library: the
// popup (dialog 120, version 1; dialog 129, version 2 with the shop button),
// the print-sample confirmation (dialog 121), their controls and strings, the
// ink table and the cartridge pictures. Plain defines: the resource compiler
// reads this header too, and the colour table builds natively.
#pragma once

#define IDD_INKSHOP_POPUP 120
#define IDD_INKSHOP_CONFIRM 121
#define IDD_INKSHOP_POPUP2 129
#define IDC_INKSHOP_PRINT 31141
#define IDC_INKSHOP_CLOSE 31142
#define IDC_INKSHOP_PICTURE 31143
#define IDC_INKSHOP_NOMORE 31144
#define IDC_INKSHOP_SHOP 31145
#define IDC_INKSHOP_CONFIRM_OK 31151
#define IDC_INKSHOP_CONFIRM_CANCEL 31152
#define IDC_INKSHOP_CONFIRM_TEXT 31153
#define IDS_INKSHOP_CAPTION 31131
#define IDS_INKSHOP_PRINT 31132
#define IDS_INKSHOP_CLOSE 31133
#define IDS_INKSHOP_NOMORE 31134
#define IDS_INKSHOP_CONFIRM_TEXT 31135
#define IDS_INKSHOP_CONFIRM_CANCEL 31136
#define IDS_INKSHOP_CONFIRM_OK 31137
#define IDS_INKSHOP_SHOP 31138
#define IDS_INKSHOP_ADDRESS 31139
#define IDR_INKSHOP_TABLE 31190
// Cartridge pictures (96 x 96, 256 colours) of the version-1 popup, by colour
// code.
#define IDB_INK_CL 31199
#define IDB_INK_BK 31200
#define IDB_INK_C 31201
#define IDB_INK_M 31202
#define IDB_INK_Y 31203
#define IDB_INK_LC 31204
#define IDB_INK_LM 31205
#define IDB_INK_DY 31206
#define IDB_INK_GR 31207
#define IDB_INK_PH 31208
#define IDB_INK_MB 31209
#define IDB_INK_RD 31210
#define IDB_INK_BL 31221
#define IDB_INK_CLR 31222
#define IDB_INK_LGY 31223
