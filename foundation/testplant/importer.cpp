// A library that cannot load without another: it imports LumPlantTouch from
// "lumplantdep.dll" by name, so loading it makes the platform look for that
// library the way it looks for every dependency of a library loaded by path.
#include <windows.h>

extern "C" __declspec(dllimport) int LumPlantTouch();

// Referencing the import keeps it in the import table.
extern "C" __declspec(dllexport) int LumPlantImporterTouch() { return LumPlantTouch(); }
