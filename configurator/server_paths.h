// Where the bundle lives, as each of its servers reads a path: the base directory in the two path
// styles, template expansion, each server's way of quoting a value, and httpd.conf's ServerRoot
// and Define SRVROOT lines.
#pragma once
#include <string>
#include <string_view>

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

// A path as php.ini gives it back exactly: always in double quotes, where PHP reads neither its
// words (on, none, ...) nor its constants (PHP_OS, E_ALL, ...), with "\$" for each "$" before "{",
// which PHP would expand even there. Inside the quotes PHP reads "\\" as one backslash, so a
// Windows-style path with doubled backslashes comes back with single ones.
std::string PhpIniValue(const std::string& path);

// session.save_path as PHP's file handler takes it: a path with ";" gets the depth and mode in
// front ("0;600;", PHP's defaults), since the handler cuts the value at its first two ";".
std::string SessionSavePath(const std::string& path);

// A path as my.ini gives it back: in double quotes when it holds a character that php.ini or
// my.ini reads as syntax or as the start of a comment, or blanks at its ends; otherwise as it is.
std::string MyIniValue(const std::string& path);

// The base as httpd.conf's ServerRoot takes it. Windows style is written with slashes (a share
// "//host/share/srv", a drive's root "E:/"): backslashes there would be unescaped once where
// Define reads them and again where "${SRVROOT}/..." is used inside quotes.
std::string HttpdServerRoot(const std::string& baseDir, PathStyle style);
// The base as Define SRVROOT takes it: ServerRoot's, except "/." for the root in Unix style,
// since "${SRVROOT}/htdocs" must not become "//htdocs", a share to Windows.
std::string HttpdSrvRoot(const std::string& baseDir, PathStyle style);

// httpd.conf with the base written in: every line whose text, trimmed of characters 0..32,
// begins with "ServerRoot" becomes ServerRoot "<base>", and every "Define SRVROOT" line
// Define SRVROOT "<base>". Every other byte stays, line breaks and a byte-order mark included.
// The values are the UTF-8 text Apache reads.
std::string RewriteHttpdConf(const std::string& httpdConf, const std::string& baseDir,
                             PathStyle style);

// What the path templates hold in place of the base directory.
constexpr std::string_view kBaseDirPlaceholder = "{basedir}";

}  // namespace tarn
