// Whether the bundle has been moved since its servers' settings last named its folder: the
// folder that httpd.conf's ServerRoot or my.ini's basedir names, against AppDir. ravelto
// writes the bundle's own folder there, so a copy or move of the folder leaves the old one.
#pragma once
#include <string>

#include "core/platform.h"
#include "core/servers.h"

namespace tarn {

// The bundle's folder as a server's settings under appDir name it; empty when they name none or
// cannot be read. httpd.conf: the last ServerRoot Apache obeys, its included files read, as
// Apache reads it. my.ini: the last basedir of the groups the server reads, in the encoding
// MySQL reads it in (by the platform's facts), less its "mysql" folder, with single
// backslashes, a drive's root with its own ("C:\", and "\" for "/mysql").
std::string ConfiguredRoot(Platform& platform, const std::string& appDir, ServerId id);

struct BundleMove {
  std::string from;  // the folder the settings name, with single backslashes; empty: no move
  std::string to;    // AppDir, the same way
};

// root against appDir. Only a folder with a drive or share counts (a relative one names no
// place of its own); a drive-relative one ("/x/tw", Unix style) lies on appDir's drive or share.
// The two are one folder when the final paths of configFile (relative to the bundle) under each
// are equal, or, where either cannot be had, when their names are (A..Z folded).
BundleMove MoveOf(Platform& platform, const std::string& root, const std::string& appDir,
                  const char* configFile);

// The move the server's settings file tells of; none when the file is missing or unreadable,
// when it names no folder or names appDir, and for the FTP server, which has none.
BundleMove FindBundleMove(Platform& platform, ServerId id, const std::string& appDir);

// The panel's question before a start or, when ravelto.exe is missing, its note.
std::string MovedText(const BundleMove& move, bool configuratorFound);

}  // namespace tarn
