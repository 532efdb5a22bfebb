#pragma once

#include "util/Messages.h"

#include <QString>
#include <QStringList>

namespace zv::platform {

// The first-run registration that the splash window's load runs before any
// window shows: when its marker (data/wins.ini of a portable program folder,
// else in the user's state folder) is not there, it installs the program into
// the desktop (its icon, a menu entry that starts this program, and a refresh
// of the menu) through three hidden commands, then writes the marker, so
// that later starts skip the work. The marker is written once the menu entry
// is in place, or when a tool could not be started at all; otherwise the next
// start tries again. Failures are skipped without a message of their own;
// only the command runner's own messages reach the user.
void registerComponentsOnFirstRun(const QString& programFolder, Messages& messages);

// Undoes the first start's registration: the menu entry and the icon go,
// and so does the marker, so that a later start would register again.
// Prints what failed to standard error; false when a tool failed.
bool unregisterComponents(const QString& programFolder);

// The three command lines, in order, for the icon and the desktop entry
// staged in a folder.
QStringList registrationCommands(const QString& stagingFolder);

// The marker's exact bytes.
QByteArray markerContent();

// The desktop entry that starts `program`.
QByteArray desktopEntry(const QString& program);

// Where the desktop menu entry of the user lands.
QString installedMenuEntry();

}  // namespace zv::platform
