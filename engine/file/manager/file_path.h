#pragma once
// Engine path text: '/' separates, a leading separator makes a path
// absolute, anything else is relative to a device's root.

#include "engine/string/string.h"

// Every '\' becomes '/', except that a path beginning with two backslashes (a
// network path) keeps those two as they are.
String normalisePath(const String& path);

// Splits a path into its directory (without the last separator), its name
// and its extension (after the last '.' of the name, without it). Any output
// may be null. "gui/back/main.zar" gives "gui/back", "main", "zar";
// "dir/.cfg" gives "dir", "", "cfg".
void splitPath(const String& path, String* directory, String* name, String* extension);

// The directory, a '/' unless it is empty or already ends in a separator,
// the name, and for a non-empty extension a '.' (unless it begins with one)
// and the extension.
String makePath(const String& directory, const String& name, const String& extension);

// A name as listed from the disk may hold a backslash, which an engine path
// reads as a separator: taken as a path, the name "..\up" leads out of its
// folder (with more of them, out of the search folder and over the whole
// disk) and "a\b" names another file. Whether a listed name is one entry of
// the folder: not empty, not "." or "..", and without a separator.
bool isPlainName(const String& name);
