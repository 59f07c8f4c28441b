#pragma once

// Accessibility clients (screen readers) learn about views and their items
// through IAccessible objects: one per view and one per item viewer, made
// when a client first asks. The accessibility library is bound at run time;
// without it no object is made and menus work as before.

#include <string>

#include "gui/win.h"

namespace toolbar {

class TBarView;

// Loads oleacc.dll once and binds LresultFromObject and
// AccessibleObjectFromWindow; whether both exist.
bool InitAccessibility();
// NotifyWinEvent when user32 has it; nothing otherwise.
void NotifyWinEventSafe(DWORD event, HWND window, LONG object, LONG child);
// The name of the Alt key ("Alt" when the system has none).
std::u16string AltKeyName();

// WM_GETOBJECT for a view's window: OBJID_CLIENT is answered with the
// view's accessible object (made on the first request). False when the
// message is to go to the default handling.
bool HandleViewGetObject(TBarView& view, WPARAM wParam, LPARAM lParam, LRESULT& result);

// Cuts every live accessible object from its clients (at shut-down).
void DisconnectAccObjects();
// Binds the accessibility library from another file from now on (tests
// name one that does not exist to take the path without it).
void SetAccessibilityLibrary(const wchar_t* fileName);
// COM for the objects' clients, apartment-threaded, at the library's start;
// the end cuts every object from its clients first, then undoes COM when
// the start did it.
void StartAccessibilityCom();
void EndAccessibilityCom();
// How many accessible objects exist (clients may hold them after their
// views went).
int AccObjectCount();

}  // namespace toolbar
