// Where the bundle lives, written into its servers' configuration: the base directory in the two
// path styles, template expansion, each server's way of reading a value and the encoding it
// reads it in, and the rewrite of php.ini, my.ini, httpd.conf and the files it includes, where
// every path of the bundle's previous folder moves with it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "configurator/server_encodings.h"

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

// --- the previous root --------------------------------------------------------------------------

// Where the bundle was before, as its files say: the ServerRoot of httpd.conf (its ${SRVROOT}
// taken from Define SRVROOT), else Define SRVROOT alone, else the basedir of my.ini's [mysqld]
// less its "mysql" folder; quotes removed. Empty when none says it.
std::string PreviousRoot(std::string_view httpdConf, std::string_view myIni);

// text with every occurrence of the folder oldRoot replaced by newRoot, each in its own spelling:
// backslashes, doubled backslashes or slashes, with the drive letter (any case; any letter when
// oldRoot has none) or drive-relative. An occurrence starts at the text's or a line's start or
// after a blank, quote, "=", ";", ",", "(", "<", ">" or "|", and ends at a separator, a quote, a
// blank, a ";" or the end of its line; letters A-Z match in any case. A root with no folder of its
// own (a drive's root) is never relocated: every path on that drive would be taken for it.
std::string RelocateRoot(std::string_view text, const std::string& oldRoot,
                         const std::string& newRoot);

// The paths httpd.conf's Include and IncludeOptional lines name, as written (quotes removed,
// ${SRVROOT} taken as the new root), in the order of the lines.
std::vector<std::string> IncludedPatterns(std::string_view conf, const std::string& newRoot);

// A path as Windows takes it, relative to the bundle's folder (appDir, ending in a separator) when
// it has neither drive nor leading separator, on appDir's drive when it has a leading separator
// alone; "." and ".." resolved, every separator a backslash. Empty when it lies outside appDir.
std::string PathInBundle(const std::string& path, const std::string& appDir);

// Whether a name matches an Apache (fnmatch) pattern: "*", "?" and "[...]" ("!" or "^" negating),
// letters A-Z in any case as Windows names are.
bool WildcardMatch(std::string_view pattern, std::string_view name);

// --- the apply ---------------------------------------------------------------------------------

// What the apply learns from the system.
class ApplySystem {
 public:
  virtual ~ApplySystem() = default;
  // The facts of the bundle in appDir (ending in a backslash).
  virtual ServerFacts FactsOf(const std::string& appDir) const = 0;
  // The short (8.3) form of an existing path, as the system gives it; empty when it has none.
  virtual std::string ShortPathOf(const std::string& path) const = 0;
  // The names in a folder (ending in a separator), each subfolder's with a backslash after it.
  virtual std::vector<std::string> EntriesOf(const std::string& folder) const = 0;
};

// What the apply tells its user.
class ApplyReport {
 public:
  virtual ~ApplyReport() = default;
  virtual void MissingFile(const std::string& fullPath) = 0;
  // Nothing was written, for the reason the message gives.
  virtual void Refused(const std::string& message) = 0;
  virtual void Completed() = 0;
};

// One line the apply changes, numbered from 1 in the new text; an added line has no old text.
struct PlannedChange {
  std::string file;  // relative to the bundle's folder
  size_t line = 0;
  bool added = false;
  std::string oldText, newText;  // UTF-8
};

struct PlannedFile {
  std::string path;
  bool profile = false;  // php.ini or my.ini, whose write failure has the profiles' words
  bool backup = true;    // "<name>.bak" beside it; not where Apache would read that as well
  std::string oldBytes, newBytes;
};

struct ApplyPlan {
  std::string refusal;               // when not empty, nothing may be written
  std::vector<std::string> missing;  // php.ini, my.ini, httpd.conf that are not there, in order
  std::vector<PlannedFile> files;    // the files that change, in the order they are written
  std::vector<PlannedChange> changes;
  std::string oldRoot, newRoot;
};

// Everything the apply will write, made from the files as they are now. A file that cannot be
// read throws AppError.
ApplyPlan PlanConfiguration(const std::string& appDir, const std::string& baseDir,
                            PathStyle style, const ApplySystem& system);
// Writes a plan that was not refused: each file after its previous content as "<name>.bak"; a
// file that cannot be written throws AppError and ends the apply there. Then the missing files
// are reported, and the completion when there was none.
void WritePlan(const ApplyPlan& plan, ApplyReport& report);

// The changes one to a line ("file, строка N: old → new"), or the words that there are none.
std::string ChangeListText(const ApplyPlan& plan);
// The log with a run appended, its oldest runs (each beginning with a line "=== ") dropped
// until it holds at most cap bytes; a run bigger than cap alone is kept whole.
std::string AppendedLog(std::string_view log, const std::string& run, size_t cap);
constexpr size_t kLogCap = 1024 * 1024;

// PlanConfiguration, then WritePlan, or the refusal reported. Every file is read and every value
// made before anything is written: when one cannot be written as its server would read it, the
// apply is refused and no file changes; a file that cannot be read throws AppError with no file
// changed. A missing file is reported and skipped; a file that cannot be written throws and ends
// the apply there, with what was written before staying written, each file whole or not at all.
void ApplyConfiguration(const std::string& appDir, const std::string& baseDir, PathStyle style,
                        const ApplySystem& system, ApplyReport& report);

}  // namespace tarn
