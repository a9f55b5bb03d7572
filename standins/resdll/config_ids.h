// Identifiers of the driver configuration range of the resource library.
#pragma once
#define IDS_LUMRES_IDENTITY 59000
#define IDS_LUMRES_LANGUAGE 59001
