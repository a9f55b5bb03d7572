// Ids the ink-order dialog expects of the driver's resource library: its
// template (dialog 140), the controls in it, the strings only it loads and
// the ink meters' marks.
#pragma once

#define IDD_INKORDER 140
#define IDC_INKORDER_SHUTOFF_TITLE 31000
#define IDC_INKORDER_MESSAGE 31001
#define IDC_INKORDER_GAUGE 31002
#define IDC_INKORDER_GAUGE_TEXT1 31003
#define IDC_INKORDER_GAUGE_TEXT2 31004
#define IDC_INKORDER_BAR 31005
#define IDC_INKORDER_METER 31010
#define IDC_INKORDER_CARTRIDGES 31011
#define IDC_INKORDER_TANK1 31012   // and every consecutive id the template has after it
#define IDC_INKORDER_BUYNOW 31020
#define IDC_INKORDER_REMIND 31021
#define IDC_INKORDER_CANCEL 31023
#define IDC_INKORDER_POPUP 31036
#define IDC_INKORDER_LABEL_METER 31040
#define IDC_INKORDER_LABEL 31041
#define IDC_INKORDER_PICTURE 31083
#define IDC_INKORDER_TITLE 31084
#define IDC_INKORDER_TANK_LABEL1 31450   // + k: first label of tank k + 1
#define IDC_INKORDER_TANK_LABEL2 31470   // + k: second label of tank k + 1
#define IDS_INKORDER_SHUTOFF_TITLE 4200
#define IDS_INKORDER_WORD_ORDER 31101
// Main messages by order type 3-7: with the shut-off switch on, and off.
#define IDS_INKORDER_MSG_SHUTOFF 31250
#define IDS_INKORDER_MSG 31065
// The meters' marks: warning 15000 and end 15001 in four sizes (id + 4, + 8,
// + 12: 32, 24, 16, 12 pixels), each with its mask at id + 2.
#define IDB_METER_WARNING 15000
#define IDB_METER_END 15001
