// The page pictures of the sample troubleshooting guide pages (160 x 120): a
// page shows its first bitmap and the ones after it. Only the pages name
// them; the guide window's own ids are statuswindow/guide_ids.h.
#pragma once
#define IDB_GUIDE_COVER_CLOSED 11200
#define IDB_GUIDE_COVER_OPEN 11201
#define IDB_GUIDE_LIFT_1 11202
#define IDB_GUIDE_LIFT_2 11203
#define IDB_GUIDE_INSERT 11204
#define IDB_GUIDE_PULL_1 11205
#define IDB_GUIDE_PULL_2 11206
#define IDB_GUIDE_BUTTON 11207
