// Where the bundle lives, written into its servers' configuration: the base directory in the two
// path styles, template expansion, and the rewrite of php.ini, my.ini and httpd.conf.
#pragma once
#include <string>

namespace tarn {

// The item index of the style radio group.
enum class PathStyle { Unix = 0, Windows = 1 };

// Item 0 is Unix style; any other index counts as Windows style.
inline PathStyle PathStyleOf(int itemIndex) {
  return itemIndex == 0 ? PathStyle::Unix : PathStyle::Windows;
}

// Drops the drive (the first two characters) and turns backslashes into slashes. A share's two
// leading backslashes stay, as the two slashes that Apache, PHP and MySQL take for a share.
std::string ToUnixPath(const std::string& path);

// appDir without its final backslash; in Unix style without the drive and with slashes, and "/"
// for a drive's root.
std::string DeriveBaseDir(const std::string& appDir, PathStyle style);

// "{basedir}" replaced by baseDir, then every separator made the style's: "/" in Unix style, a
// doubled backslash in Windows style. A base that ends in a separator (a drive's root, "/")
// takes the place of the separator that follows the placeholder, so no "//" comes of it.
std::string ExpandTemplate(const std::string& pathTemplate, const std::string& baseDir,
                           PathStyle style);

// A path as php.ini and my.ini take it back: in double quotes when it holds a character that
// either format reads as syntax or as the start of a comment, or blanks at its ends; otherwise
// as it is.
std::string ProfileValue(const std::string& path);

// httpd.conf with the base written in: every line whose text, trimmed of characters 0..32,
// begins with "ServerRoot" becomes ServerRoot "<base>", and every "Define SRVROOT" line
// Define SRVROOT "<base>". Every line is written back with CR LF; an empty text stays empty, and
// a UTF-8 byte-order mark stays in front.
std::string RewriteHttpdConf(const std::string& httpdConf, const std::string& baseDir,
                             PathStyle style);

// What the apply tells its user.
class ApplyReport {
 public:
  virtual ~ApplyReport() = default;
  virtual void MissingFile(const std::string& fullPath) = 0;
  virtual void Completed() = 0;
};

// Writes php.ini, my.ini and httpd.conf under appDir. A missing file is reported and skipped; a
// file that cannot be read or written throws AppError and ends the apply there, with what was
// written before staying written. httpd.conf is only replaced once its new text is complete.
void ApplyConfiguration(const std::string& appDir, const std::string& baseDir, PathStyle style,
                        ApplyReport& report);

}  // namespace tarn
