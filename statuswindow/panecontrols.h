// Small helpers the panes share: reaching a control of the status window by
// its id, measuring a pane from the hidden marker controls of the template,
// and moving a pane's controls together.
#pragma once
#include <windows.h>

#include <initializer_list>

class CBaseView;

// Each does nothing when the template has no such control.
void EnablePaneItem(HWND hDialog, int nId, bool fEnable) noexcept;
void ShowPaneItem(HWND hDialog, int nId, bool fShow) noexcept;
void SetPaneItemText(HWND hDialog, int nId, LPCWSTR pszText) noexcept;
bool IsPaneItemVisible(HWND hDialog, int nId) noexcept;
bool IsPaneItemEnabled(HWND hDialog, int nId) noexcept;

// Distances from the window's top-left corner (frame and caption included),
// the unit of a pane's box and position.
int WindowTopOfItem(HWND hDialog, int nId) noexcept;      // -1 without the control
int WindowTopOfClient(HWND hDialog) noexcept;
int WindowBottomOfClient(HWND hDialog) noexcept;          // the window's bottom less the frame

// A pane's box: from the frame to the window's width less the frame,
// between the two vertical edges given.
RECT PaneBox(HWND hDialog, int nTop, int nBottom) noexcept;

// Moves every control of the list that exists by (dx, dy).
void MovePaneItems(CBaseView& view, std::initializer_list<int> ids, int dx, int dy) noexcept;

// The module the panes' pictures and icons come from: the bitmap library,
// else the resource library given to the pane.
HMODULE PanePictureModule(HMODULE hResource) noexcept;

// The id of a marker control hidden at initialisation.
void HidePaneMarkers(HWND hDialog, std::initializer_list<int> ids) noexcept;
