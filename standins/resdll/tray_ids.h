// The tray program's extra-item texts and bitmaps of the resource library:
// the driver's Menu values "920".."998" name these commands. Only the
// driver's values name them; the tray program's own ids are
// trayapp/tray_ids.h.
#pragma once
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
