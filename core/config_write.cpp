#include "core/config_write.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ansi.h"
#include "core/error.h"
#include "core/lines.h"
#include "core/profile.h"
#include "core/unicode.h"

namespace tarn {

namespace {

std::string ShownLine(std::string_view bytes) {
  return IsValidUtf8(bytes) ? std::string(bytes) : Utf8FromAnsi(bytes);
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

void AddPlannedFile(ApplyPlan& plan, const std::string& appDir, const std::string& path,
                    bool profile, std::string before, Rewrite after, bool backup) {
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

void NameBackups(ApplyPlan& plan, const std::string& appDir) {
  std::string log;
  // A log that cannot be read knows no copy as ravelto's.
  if (FileExists(appDir + kLogName)) ReadWholeFile(appDir + kLogName, log);
  for (PlannedFile& f : plan.files)
    if (f.backup) NameBackup(f, log);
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
      "=== " + time + "  " +
      (plan.heading.empty() ? plan.oldRoot + " → " + plan.newRoot : plan.heading) + "\r\n" +
      ChangeListText(plan);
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
}  // namespace tarn
