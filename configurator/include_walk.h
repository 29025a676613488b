// Where the bundle was before, as httpd.conf and my.ini say it, and the files httpd.conf's
// Include lines reach inside the bundle.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

class ApplySystem;

// Whether a line, trimmed of characters 0..32, begins with "Define", blanks, and SRVROOT as a word
// of its own.
bool DefinesSrvRoot(std::string_view trimmed);

// Where the bundle was before, as its files say: the ServerRoot of httpd.conf (its ${SRVROOT}
// taken from Define SRVROOT), else Define SRVROOT alone, else the basedir of my.ini's [mysqld]
// less its "mysql" folder; quotes removed. Empty when none says it.
std::string PreviousRoot(std::string_view httpdConf, std::string_view myIni);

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

// A file an Include takes; bakRead when the same Include would take a "<name>.bak" beside it
// too (a folder read whole, a wildcard that matches that name), so that a backup there would
// be read by Apache as configuration.
struct IncludedFile {
  std::string path;
  bool bakRead;
};

// The files an Include names, as Apache expands its wildcards, that lie inside the bundle, added
// to files; depth counts the folders a wildcard has been followed into.
void ExpandInclude(const std::string& pattern, const std::string& appDir,
                   const ApplySystem& system, std::vector<IncludedFile>& files, int depth);

}  // namespace tarn
