#include "configurator/ravelto_logic.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "configurator/relocation.h"
#include "core/ansi.h"
#include "core/apache_config.h"
#include "core/error.h"
#include "core/fileio.h"
#include "core/ini_key.h"
#include "core/lines.h"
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

std::string ShownLine(std::string_view bytes) {
  return IsValidUtf8(bytes) ? std::string(bytes) : Utf8FromAnsi(bytes);
}

// A file's new text and what made it: the lines the key writes added, numbered in the newest
// text, and whether its byte-order mark went. Every other change is in place, so the lines not
// added stand in the order of the old ones they came from.
struct Rewrite {
  std::string text;
  std::vector<size_t> added;  // ascending; a few per file, however long the file
  bool markDropped = false;
};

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

// Both texts walked once, a line at a time.
void ListChanges(const std::string& file, std::string_view before, const Rewrite& after,
                 std::vector<PlannedChange>& changes) {
  using Kind = PlannedChange::Kind;
  if (after.markDropped) changes.push_back({file, 1, Kind::MarkDropped, {}, {}});
  LineReader oldLines(before, FirstLineStart(before));
  LineReader newLines(after.text, FirstLineStart(after.text));
  auto added = after.added.begin();
  size_t number = 0;
  for (LineSpan line; newLines.Next(line);) {
    ++number;
    const std::string_view text = newLines.Text(line);
    const bool isAdded = added != after.added.end() && *added == number;
    if (isAdded) ++added;
    LineSpan old;
    if (isAdded || !oldLines.Next(old)) {
      changes.push_back({file, number, Kind::Added, {}, ShownLine(text)});
    } else if (oldLines.Text(old) != text) {
      changes.push_back({file, number, Kind::Changed, ShownLine(oldLines.Text(old)),
                         ShownLine(text)});
    }
  }
}

void AddPlannedFile(ApplyPlan& plan, const std::string& appDir, const std::string& path,
                    bool profile, std::string before, Rewrite after, bool backup = true) {
  if (before == after.text) return;
  PlannedFile& file = plan.files.emplace_back();
  file.path = path;
  file.name = path.substr(appDir.size());
  file.profile = profile;
  file.backup = backup;
  ListChanges(file.name, before, after, plan.changes);
  file.oldBytes = std::move(before);
  file.newBytes = std::move(after.text);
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

// --- the copies ----------------------------------------------------------------------------------

constexpr char kFingerprintLine[] = "Контрольная сумма ";

// FNV-1a of 64 bits in hexadecimal: a copy the user wrote or changed does not take the one of
// ravelto's copy by chance.
std::string Fingerprint(std::string_view bytes) {
  uint64_t hash = 14695981039346656037u;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211u;
  }
  std::string text(16, '0');
  for (size_t i = text.size(); i-- > 0; hash >>= 4) text[i] = "0123456789abcdef"[hash & 15];
  return text;
}

std::string FingerprintLine(const std::string& name, std::string_view bytes) {
  return kFingerprintLine + name + ": " + Fingerprint(bytes);
}

bool LogRecords(std::string_view log, const std::string& line) {
  LineReader lines(log);
  for (std::string_view text; lines.Next(text);)
    if (text == line) return true;
  return false;
}

// Whose the file at a copy's name is. ravelto takes the name where nothing is; where a file
// holds the bytes ravelto's log records for a copy of that name, which ravelto wrote and no one
// changed since, and replaces it; and where the file holds the previous content already, which
// it keeps as it is, losing nothing. Anything else is the user's and stays: the copy then takes
// the next name. A copy of ravelto's that its log no longer records (cut at its cap, or the log
// gone) counts as the user's: the doubt costs a file, never the user's content.
void NameBackup(PlannedFile& file, std::string_view log) {
  for (unsigned n = 0;; ++n) {
    const std::string suffix = n == 0 ? ".bak" : "." + std::to_string(n) + ".bak";
    const std::string path = file.path + suffix;
    bool take = !FileExists(path) && !DirectoryExists(path);
    std::string bytes;
    if (!take && ReadWholeFile(path, bytes)) {
      take = LogRecords(log, FingerprintLine(file.name + suffix, bytes));
      file.backupInPlace = !take && bytes == file.oldBytes;
      take = take || file.backupInPlace;
    }
    if (take) {
      file.backupPath = path;
      file.backupName = file.name + suffix;
      return;
    }
  }
}

// --- the writes and their undoing ----------------------------------------------------------------

// What one planned file's writes changed, to be undone.
struct WriteStep {
  const PlannedFile* file = nullptr;
  bool backupWritten = false;
  std::optional<std::string> backupBefore;  // the earlier copy of ravelto's it replaced
  bool fileWritten = false;
};

std::string WriteFailure(const PlannedFile& file, const std::string& path, const FileResult& r) {
  return file.profile ? "Unable to write to " + path
                      : "Cannot create file \"" + path + "\". " + r.message;
}

// Undoes the steps, latest first, and says how the files were left. A file that cannot be put
// back keeps its copy, where its previous content then is.
std::string PutBack(const std::vector<WriteStep>& steps, const PlanWriter& writer) {
  std::vector<std::string> left;
  for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
    const PlannedFile& f = *step->file;
    if (step->fileWritten) {
      if (const FileResult r = writer.Replace(f.path, f.oldBytes); !r) {
        left.push_back(f.path + " (" + r.message +
                       (f.backupPath.empty() ? "" : "; прежний текст — в " + f.backupPath) + ")");
        continue;
      }
    }
    if (!step->backupWritten) continue;
    const FileResult r = step->backupBefore ? writer.Replace(f.backupPath, *step->backupBefore)
                                            : writer.Remove(f.backupPath);
    if (!r) left.push_back(f.backupPath + " (" + r.message + ")");
  }
  if (left.empty()) return "Ни один файл не изменён";
  std::string text = "Не удалось вернуть как было: ";
  for (size_t i = 0; i < left.size(); ++i) text += (i ? ", " : "") + left[i];
  return text + ". Остальные файлы не изменены";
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
  std::string log;
  // A log that cannot be read knows no copy as ravelto's.
  if (FileExists(appDir + kLogName)) ReadWholeFile(appDir + kLogName, log);
  for (PlannedFile& f : plan.files)
    if (f.backup) NameBackup(f, log);
  return plan;
}

FileResult PlanWriter::Replace(const std::string& path, const std::string& bytes) const {
  return ReplaceFileContents(path, bytes);
}

FileResult PlanWriter::Remove(const std::string& path) const { return RemoveFile(path); }

void WritePlan(const ApplyPlan& plan, ApplyReport& report, const PlanWriter& writer) {
  std::vector<WriteStep> steps;
  const auto fail = [&](const PlannedFile& f, const std::string& path, const FileResult& r) {
    return AppError(WriteFailure(f, path, r) + ". " + PutBack(steps, writer));
  };
  for (const PlannedFile& f : plan.files) {
    WriteStep& step = steps.emplace_back();
    step.file = &f;
    // The copy first: the file changes only with its previous content beside it.
    if (!f.backupPath.empty() && !f.backupInPlace) {
      if (FileExists(f.backupPath)) {
        std::string before;
        if (const FileResult r = ReadWholeFile(f.backupPath, before); !r)
          throw fail(f, f.backupPath, r);
        step.backupBefore = std::move(before);
      }
      if (const FileResult r = writer.Replace(f.backupPath, f.oldBytes); !r)
        throw fail(f, f.backupPath, r);
      step.backupWritten = true;
    }
    if (const FileResult r = writer.Replace(f.path, f.newBytes); !r) throw fail(f, f.path, r);
    step.fileWritten = true;
  }
  report.Written(plan);
  for (const std::string& path : plan.missing) report.MissingFile(path);
  if (plan.missing.empty()) report.Completed();
}

std::string ChangeListText(const ApplyPlan& plan) {
  if (plan.changes.empty()) return "Изменений нет: все пути в файлах уже указывают на эту папку.";
  std::string text;
  for (const PlannedChange& c : plan.changes) {
    text += c.file + ", строка " + std::to_string(c.line) + ": ";
    switch (c.kind) {
      case PlannedChange::Kind::Changed: text += c.oldText + " → " + c.newText; break;
      case PlannedChange::Kind::Added: text += "(новая строка) → " + c.newText; break;
      case PlannedChange::Kind::MarkDropped:
        text += "метка порядка байтов (BOM) удалена: с ней Apache не запускается";
        break;
    }
    text += "\r\n";
  }
  for (const PlannedFile& f : plan.files)
    if (!f.backupName.empty()) text += f.name + ", резервная копия: " + f.backupName + "\r\n";
  return text;
}

std::string RunLogText(const ApplyPlan& plan, const std::string& time) {
  std::string run =
      "=== " + time + "  " + plan.oldRoot + " → " + plan.newRoot + "\r\n" + ChangeListText(plan);
  if (run.compare(run.size() - 2, 2, "\r\n") != 0) run += "\r\n";
  for (const PlannedFile& f : plan.files)
    if (!f.backupName.empty() && !f.backupInPlace)
      run += FingerprintLine(f.backupName, f.oldBytes) + "\r\n";
  return run;
}

std::string AppendedLog(std::string_view log, const std::string& run, size_t cap) {
  size_t keepFrom = 0;
  while (log.size() - keepFrom + run.size() > cap) {
    const size_t next = log.find("\n=== ", keepFrom);
    if (next == std::string_view::npos) {
      keepFrom = log.size();
      break;
    }
    keepFrom = next + 1;
  }
  std::string out(log.substr(keepFrom));
  out += run;
  return out;
}

bool AppendToLog(const std::string& appDir, const std::string& run) {
  const std::string path = appDir + kLogName;
  std::string log;
  if (FileExists(path) && !ReadWholeFile(path, log)) return false;
  return static_cast<bool>(ReplaceFileContents(path, AppendedLog(log, run, kLogCap)));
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
