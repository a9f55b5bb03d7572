// Window demo: the dialog templates of the resource library, each captured.
#pragma once
#include <windows.h>

// Shows each dialog template of hRes filled with the library's own texts and
// pictures, captures it into the picture folder and prints the path; the
// number of templates that gave no picture.
int ShowDialogTemplates(HMODULE hRes);
