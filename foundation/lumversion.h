// The product version carried by every module's version resource (the
// version dialog reads ProductVersion back from the files).
#pragma once
#define LUM_VERSION_NUMBERS 3, 10, 0, 0
#define LUM_VERSION_TEXT "3.10.0.0"
#define LUM_PRODUCT_VERSION_TEXT "3.10"
#define LUM_COMPANY_TEXT "NORVA"
#define LUM_PRODUCT_TEXT "NORVA Lumen 3 Printer Software"
#define LUM_COPYRIGHT_TEXT "Copyright (C) NORVA"
