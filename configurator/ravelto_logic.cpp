#include "configurator/ravelto_logic.h"

#include "core/error.h"
#include "core/fileio.h"
#include "core/profile.h"
#include "core/text.h"

namespace tarn {

namespace {

struct KeyWrite {
  const char* section;
  const char* key;
  const char* pathTemplate;
};

constexpr char kPhpIni[] = "php\\php.ini";
constexpr KeyWrite kPhpWrites[] = {
    {"PHP", "upload_tmp_dir", "{basedir}\\temp\\files"},
    {"session", "session.save_path", "{basedir}\\temp\\sessions"},
};

constexpr char kMyIni[] = "mysql\\my.ini";
constexpr KeyWrite kMyWrites[] = {
    {"client", "socket", "{basedir}\\temp\\mysql.sock"},
    {"mysqld", "basedir", "{basedir}\\mysql"},
    {"mysqld", "tmpdir", "{basedir}\\temp\\mysql"},
    {"mysqld", "socket", "{basedir}\\temp\\mysql.sock"},
};

constexpr char kHttpdConf[] = "apache\\conf\\httpd.conf";
constexpr char kServerRootTemplate[] = "ServerRoot \"{basedir}\"";

// Returns false when the file is missing.
template <size_t N>
bool WriteKeys(const std::string& path, const KeyWrite (&writes)[N], const std::string& baseDir,
               PathStyle style) {
  if (!FileExists(path)) return false;
  ProfileFile ini(path);
  for (const auto& w : writes)
    ini.WriteString(w.section, w.key, ExpandTemplate(w.pathTemplate, baseDir, style));
  return true;
}

bool RewriteHttpdConf(const std::string& path, const std::string& baseDir, PathStyle style) {
  if (!FileExists(path)) return false;
  std::string text;
  if (const FileResult r = ReadWholeFile(path, text); !r)
    throw AppError("Cannot open file \"" + path + "\". " + r.message);
  const std::string rewritten =
      RewriteServerRoot(text, ExpandTemplate(kServerRootTemplate, baseDir, style));
  if (const FileResult r = ReplaceFileContents(path, rewritten); !r)
    throw AppError("Cannot create file \"" + path + "\". " + r.message);
  return true;
}

}  // namespace

std::string ToUnixPath(const std::string& path) {
  return ReplaceAll(path.size() < 2 ? std::string() : path.substr(2), "\\", "/");
}

std::string DeriveBaseDir(const std::string& appDir, PathStyle style) {
  std::string base = appDir;
  if (!base.empty() && base.back() == '\\') base.pop_back();
  return style == PathStyle::Unix ? ToUnixPath(base) : base;
}

std::string ExpandTemplate(const std::string& pathTemplate, const std::string& baseDir,
                           PathStyle style) {
  const std::string expanded = ReplaceAll(pathTemplate, "{basedir}", baseDir);
  if (style == PathStyle::Unix) return ReplaceAll(expanded, "\\", "/");
  return ReplaceAll(ReplaceAll(expanded, "/", "\\"), "\\", "\\\\");
}

std::string RewriteServerRoot(const std::string& httpdConf, const std::string& serverRootLine) {
  std::string out;
  out.reserve(httpdConf.size() + httpdConf.size() / 16);
  size_t start = 0;
  while (start < httpdConf.size()) {
    size_t end = httpdConf.find_first_of("\r\n", start);
    if (end == std::string::npos) end = httpdConf.size();
    const std::string line = httpdConf.substr(start, end - start);
    out += TrimControl(line).rfind("ServerRoot", 0) == 0 ? serverRootLine : line;
    out += "\r\n";
    if (end < httpdConf.size() && httpdConf.compare(end, 2, "\r\n") == 0)
      start = end + 2;
    else
      start = end + 1;
  }
  return out;
}

void ApplyConfiguration(const std::string& appDir, const std::string& baseDir, PathStyle style,
                        ApplyReport& report) {
  bool missing = false;
  const auto step = [&](const std::string& path, bool done) {
    if (done) return;
    missing = true;
    report.MissingFile(path);
  };
  const std::string php = appDir + kPhpIni;
  step(php, WriteKeys(php, kPhpWrites, baseDir, style));
  const std::string my = appDir + kMyIni;
  step(my, WriteKeys(my, kMyWrites, baseDir, style));
  const std::string httpd = appDir + kHttpdConf;
  step(httpd, RewriteHttpdConf(httpd, baseDir, style));
  if (!missing) report.Completed();
}

}  // namespace tarn
