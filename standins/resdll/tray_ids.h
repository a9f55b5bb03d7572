// Identifiers of the tray program's range of the resource library: menu 801,
// notification icons 700-702, extra-item strings and bitmaps 920-998.
#pragma once
#define IDM_TRAY_MENU 801
#define IDI_TRAY_ICON0 700
#define IDI_TRAY_ICON1 701
#define IDI_TRAY_ICON2 702
#define IDC_TRAY_STATUS 900
#define IDC_TRAY_PREFERENCES 901
// Extra items: the driver's Menu values "920".."998" name these commands.
#define IDS_TRAY_NOZZLE 920
#define IDS_TRAY_CLEAN 921
#define IDS_TRAY_ALIGN 922
#define IDS_TRAY_AUTOCLEAN 923
#define IDS_TRAY_SETUP 924
#define IDS_TRAY_UPDATE 930
#define IDS_TRAY_INKORDER 931
#define IDS_TRAY_DEPENDENT 932
#define IDS_TRAY_COMMAND 933
#define IDS_TRAY_MANUAL 950
#define IDS_TRAY_TOOL 960
