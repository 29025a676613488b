#include "configurator/ravelto_logic.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "configurator/relocation.h"
#include "core/apache_config.h"
#include "core/error.h"
#include "core/fileio.h"
#include "core/ini_key.h"
#include "core/profile.h"
#include "core/text.h"
#include "core/unicode.h"

namespace tarn {

namespace {

// How a key's path becomes its value, beyond the quoting of its file.
enum class ValueRule { Path, SessionSavePath, TmpDir };

struct KeyWrite {
  const char* section;
  const char* key;
  const char* pathTemplate;
  ValueRule rule;
};

constexpr char kPhpIni[] = "php\\php.ini";
constexpr KeyWrite kPhpWrites[] = {
    {"PHP", "upload_tmp_dir", "{basedir}\\temp\\files", ValueRule::Path},
    {"session", "session.save_path", "{basedir}\\temp\\sessions", ValueRule::SessionSavePath},
};

constexpr char kMyIni[] = "mysql\\my.ini";
constexpr KeyWrite kMyWrites[] = {
    {"client", "socket", "{basedir}\\temp\\mysql.sock", ValueRule::Path},
    {"mysqld", "basedir", "{basedir}\\mysql", ValueRule::Path},
    {"mysqld", "tmpdir", "{basedir}\\temp\\mysql", ValueRule::TmpDir},
    {"mysqld", "socket", "{basedir}\\temp\\mysql.sock", ValueRule::Path},
};

constexpr char kHttpdConf[] = "apache\\conf\\httpd.conf";

// --- the plan: every value made, and refused, before anything is written -----------------------

struct PlannedValue {
  const KeyWrite* write;
  std::string bytes;  // in the file's encoding
};

struct PlannedProfile {
  std::string path;
  bool present = false;
  std::vector<PlannedValue> values;
};

class Refusal {
 public:
  explicit Refusal(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const { return message_; }

 private:
  std::string message_;
};

// The refusals name the base directory as the window shows it.
Refusal EncodingRefusal(const std::string& file, const char* server, TextEncoding encoding,
                        const std::string& baseDir) {
  return Refusal(EncodingRefusalText(file, server, encoding, baseDir));
}

Refusal ValueRefusal(const std::string& file, size_t line, const char* server,
                     const std::string& newRoot) {
  return Refusal("Файл " + file + " не записан: в строке " + std::to_string(line) +
                 " путь с папкой " + newRoot + " нельзя записать так, чтобы " + server +
                 " прочитал его целиком. Ни один файл не изменён.");
}

Refusal TmpDirRefusal(const std::string& file, const std::string& baseDir) {
  return Refusal("Файл " + file + " не записан: MySQL делит путь tmpdir по знаку \";\", а у пути " +
                 baseDir + " нет короткого имени без этого знака. Ни один файл не изменён.");
}

struct ServerFile {
  const char* server;
  TextEncoding encoding;
  std::string (*quote)(const std::string&);  // a written key's value; none for Apache's files
  ValueSyntax syntax;                          // how its lines give their values
};

// The values of one profile file in its encoding; throws Refusal when one cannot be written.
template <size_t N>
PlannedProfile PlanProfile(const std::string& path, const KeyWrite (&writes)[N],
                           const ServerFile& file, const std::string& appDir,
                           const std::string& baseDir, PathStyle style,
                           const ApplySystem& system) {
  PlannedProfile plan{path, FileExists(path), {}};
  if (!plan.present) return plan;
  for (const KeyWrite& w : writes) {
    std::string path = ExpandTemplate(w.pathTemplate, baseDir, style);
    if (w.rule == ValueRule::SessionSavePath) path = SessionSavePath(path);
    // MySQL cuts tmpdir into several folders at ";", with no way to escape one.
    if (w.rule == ValueRule::TmpDir && path.find(';') != std::string::npos) {
      const std::string shortDir = system.ShortPathOf(appDir);
      if (shortDir.empty() || shortDir.find(';') != std::string::npos)
        throw TmpDirRefusal(plan.path, baseDir);
      path = ExpandTemplate(w.pathTemplate, DeriveBaseDir(shortDir, style), style);
    }
    std::optional<std::string> bytes = Encode(file.quote(path), file.encoding);
    if (!bytes) throw EncodingRefusal(plan.path, file.server, file.encoding, baseDir);
    plan.values.push_back({&w, std::move(*bytes)});
  }
  return plan;
}

// --- the plan's files ----------------------------------------------------------------------------

// Reads a file that is there; false when it is not. A file that cannot be read throws.
bool ReadIfPresent(const std::string& path, std::string& bytes, bool profile) {
  if (!FileExists(path)) return false;
  if (const FileResult r = ReadWholeFile(path, bytes); !r)
    throw AppError(profile ? "Unable to write to " + path
                           : "Cannot open file \"" + path + "\". " + r.message);
  return true;
}

using KeyWriter = std::string (*)(std::string_view, const std::string&, const std::string&,
                                  const std::string&, InsertedLines*);

void WriteKey(Rewrite& r, KeyWriter write, const KeyWrite& key, const std::string& value) {
  InsertedLines inserted;
  r.text = write(r.text, key.section, key.key, value, &inserted);
  if (inserted.count == 0) return;
  for (size_t& line : r.added)
    if (line > inserted.after) line += inserted.count;
  for (size_t k = 1; k <= inserted.count; ++k) r.added.push_back(inserted.after + k);
  std::sort(r.added.begin(), r.added.end());
}

// Apache takes the mark for part of the file's first directive and refuses to start; an editor
// that saves "UTF-8 with BOM" leaves one.
void DropMark(Rewrite& r) {
  if (const size_t mark = FirstLineStart(r.text); mark > 0) {
    r.text.erase(0, mark);
    r.markDropped = true;
  }
}

ApplyPlan PlanFiles(const std::string& appDir, const std::string& baseDir, PathStyle style,
                    const ApplySystem& system) {
  ApplyPlan plan;
  const ServerFacts facts = system.FactsOf(appDir);
  const ServerFile php{"PHP", PhpIniEncoding(facts.phpVersion), &PhpIniValue,
                       ValueSyntax::PhpIni};
  const ServerFile my{"MySQL", MyIniEncoding(facts.mysqldDeclaresUtf8, facts.windowsBuild),
                      &MyIniValue, ValueSyntax::MyIni};
  const ServerFile apache{"Apache", TextEncoding::Utf8, nullptr, ValueSyntax::Apache};
  const std::string httpd = appDir + kHttpdConf;
  std::string phpText, myText, httpdText;
  const bool phpPresent = ReadIfPresent(appDir + kPhpIni, phpText, true);
  const bool myPresent = ReadIfPresent(appDir + kMyIni, myText, true);
  const bool httpdPresent = ReadIfPresent(httpd, httpdText, false);
  plan.newRoot = appDir;
  if (!plan.newRoot.empty() && IsSeparator(plan.newRoot.back())) plan.newRoot.pop_back();
  plan.oldRoot = PreviousRoot(httpdText, Decode(myText, my.encoding));
  // A folder inside the bundle, or one around it, is no earlier place of it: nothing moved.
  if (InsideOneAnother(plan.oldRoot, plan.newRoot)) plan.oldRoot.clear();
  try {
    const PlannedProfile phpPlan =
        PlanProfile(appDir + kPhpIni, kPhpWrites, php, appDir, baseDir, style, system);
    const PlannedProfile myPlan =
        PlanProfile(appDir + kMyIni, kMyWrites, my, appDir, baseDir, style, system);
    // Apache reads its configuration as UTF-8.
    if (httpdPresent && !(IsValidUtf8(HttpdServerRoot(baseDir, style)) &&
                          IsValidUtf8(HttpdSrvRoot(baseDir, style))))
      throw EncodingRefusal(httpd, apache.server, apache.encoding, baseDir);
    // The previous root in the file's encoding; a root that encoding cannot hold is not in it.
    const auto relocated = [&](const std::string& bytes, const std::string& path,
                               const ServerFile& file) {
      const std::optional<std::string> from = Encode(plan.oldRoot, file.encoding);
      if (plan.oldRoot.empty() || !from) return bytes;
      if (RelocateRoot(bytes, *from, std::string(kBaseDirPlaceholder)) == bytes) return bytes;
      const std::optional<std::string> to = Encode(plan.newRoot, file.encoding);
      if (!to) throw EncodingRefusal(path, file.server, file.encoding, baseDir);
      RelocatedText out = RelocateRootIn(bytes, *from, *to, file.syntax);
      if (out.refusedLine != 0)
        throw ValueRefusal(path, out.refusedLine, file.server, plan.newRoot);
      return std::move(out.text);
    };
    const auto planProfile = [&](bool present, std::string& original, const PlannedProfile& planned,
                                 const ServerFile& file, KeyWriter write) {
      if (!present) {
        plan.missing.push_back(planned.path);
        return;
      }
      Rewrite rewrite{relocated(original, planned.path, file), {}};
      for (const PlannedValue& v : planned.values) WriteKey(rewrite, write, *v.write, v.bytes);
      AddPlannedFile(plan, appDir, planned.path, true, std::move(original), std::move(rewrite));
    };
    planProfile(phpPresent, phpText, phpPlan, php, WritePhpIniKey);
    planProfile(myPresent, myText, myPlan, my, WriteMyIniKey);
    if (!httpdPresent) {
      plan.missing.push_back(httpd);
      return plan;
    }
    Rewrite rewrite{
        RewriteHttpdConf(relocated(httpdText, httpd, apache), baseDir, style),
        {}};
    DropMark(rewrite);
    AddPlannedFile(plan, appDir, httpd, false, std::move(httpdText), std::move(rewrite));
    // Every file an Include of any section reaches: a module loaded or a Define given later makes
    // Apache read it. An absolute path of the previous folder names the file at its place here.
    ApacheConfigReader reader(appDir, ApacheConfigReader::Sections::All);
    if (!plan.oldRoot.empty()) reader.AlsoTheBundle(plan.oldRoot);
    reader.SkipByteOrderMark();  // each file is written again without it
    reader.ReadFile(httpd);
    for (const ApacheConfigReader::IncludedFile& file : reader.Included()) {
      std::string before;
      if (!ReadIfPresent(file.path, before, false)) continue;
      Rewrite after{relocated(before, file.path, apache), {}};
      DropMark(after);
      // No backup where Apache would read it as configuration too (a second Listen of the same
      // port stops Apache): its old lines are in the list of changes.
      AddPlannedFile(plan, appDir, file.path, false, std::move(before), std::move(after),
                     !file.bakRead);
    }
  } catch (const Refusal& refusal) {
    plan.refusal = refusal.Message();
    plan.files.clear();
    plan.changes.clear();
  }
  return plan;
}

}  // namespace

ApplyPlan PlanConfiguration(const std::string& appDir, const std::string& baseDir,
                            PathStyle style, const ApplySystem& system) {
  ApplyPlan plan = PlanFiles(appDir, baseDir, style, system);
  // httpd.conf alone records the previous folder: while it is unwritten, a run finds every path
  // to move again, even one of a file that could not be put back.
  const std::string httpd = appDir + kHttpdConf;
  std::stable_partition(plan.files.begin(), plan.files.end(),
                        [&](const PlannedFile& f) { return f.path != httpd; });
  NameBackups(plan, appDir);
  return plan;
}

void ApplyConfiguration(const std::string& appDir, const std::string& baseDir, PathStyle style,
                        const ApplySystem& system, ApplyReport& report) {
  const ApplyPlan plan = PlanConfiguration(appDir, baseDir, style, system);
  if (!plan.refusal.empty()) {
    report.Refused(plan.refusal);
    return;
  }
  WritePlan(plan, report);
}

}  // namespace tarn
