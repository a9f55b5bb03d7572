// Identifiers of the troubleshooting guide window of the resource library:
// dialog 103, its controls and the page pictures the guide pages name.
#pragma once
#define IDD_GUIDE 103
#define IDC_GUIDE_PICTURE 230
#define IDC_GUIDE_TEXT 231
#define IDC_GUIDE_BACK 232
#define IDC_GUIDE_NEXT 233
#define IDC_GUIDE_SKIP 234
// Page pictures (160 x 120): a page shows its first bitmap and the ones after it.
#define IDB_GUIDE_COVER_CLOSED 11200
#define IDB_GUIDE_COVER_OPEN 11201
#define IDB_GUIDE_LIFT_1 11202
#define IDB_GUIDE_LIFT_2 11203
#define IDB_GUIDE_INSERT 11204
#define IDB_GUIDE_PULL_1 11205
#define IDB_GUIDE_PULL_2 11206
#define IDB_GUIDE_BUTTON 11207
