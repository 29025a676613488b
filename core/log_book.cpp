/*
 * Each line added gets the next number and a level worked out once from its text, and goes into
 * the bounded store. A LogList keeps only the numbers of the lines its filter shows and looks the
 * lines up in the store when asked. Update carries on from where it last stopped, so a changed
 * filter needs Refilter, or the lines already listed stay as the old filter chose them.
 */
#include "core/log_book.h"

#include <utility>

#include "core/text.h"
#include "core/unicode.h"

namespace tarn {

namespace {

struct LevelWord {
  std::string_view word;
  LogLevel level;
};

// The level names servers put in brackets, in lower case.
constexpr LevelWord kBracketLevels[] = {
    {"emerg", LogLevel::Error},   {"alert", LogLevel::Error},   {"crit", LogLevel::Error},
    {"error", LogLevel::Error},   {"err", LogLevel::Error},     {"fatal", LogLevel::Error},
    {"warn", LogLevel::Warning},  {"warning", LogLevel::Warning},
    {"notice", LogLevel::Plain},  {"info", LogLevel::Plain},    {"note", LogLevel::Plain},
    {"debug", LogLevel::Plain},   {"system", LogLevel::Plain},
};

// Words that mark a line without a bracketed level; errors first. The panel's own lines use
// the Russian ones.
constexpr LevelWord kTextLevels[] = {
    {"error", LogLevel::Error},          {"fatal", LogLevel::Error},
    {"ошибк", LogLevel::Error},          {"Ошибк", LogLevel::Error},
    {"не удалось", LogLevel::Error},     {"Не удалось", LogLevel::Error},
    {"не запустился", LogLevel::Error},
    {"неожиданно", LogLevel::Error},     {"warn", LogLevel::Warning},
    {"предупрежд", LogLevel::Warning},   {"Предупрежд", LogLevel::Warning},
    {"отклонён", LogLevel::Warning},     {"принудительно", LogLevel::Warning},
};

// Latin and Cyrillic capitals made small; other text as it is.
std::u16string Folded(std::string_view text) {
  // Ё (0x401) becomes ё (0x451), 0x50 further on, while А (0x410) becomes а (0x430), only 0x20
  // further.
  std::u16string units = Utf16FromUtf8(text);
  for (char16_t& c : units) {
    if (c >= u'A' && c <= u'Z')
      c = static_cast<char16_t>(c + 0x20);
    else if (c >= 0x410 && c <= 0x42F)
      c = static_cast<char16_t>(c + 0x20);
    else if (c >= 0x400 && c <= 0x40F)
      c = static_cast<char16_t>(c + 0x50);
  }
  return units;
}

}  // namespace

LogLevel LevelOf(std::string_view text) {
  const std::string lower = LowerAscii(std::string(text));
  // A bracket without a known level is passed over for the next one: "[12] [warn] x" gives
  // Warning.
  for (size_t open = lower.find('['); open != std::string::npos;
       open = lower.find('[', open + 1)) {
    const size_t close = lower.find(']', open);
    if (close == std::string::npos) break;
    std::string_view inside(lower.data() + open + 1, close - open - 1);
    // Apache names the module first: "[core:error]", "[:warn]".
    const size_t colon = inside.rfind(':');
    if (colon != std::string_view::npos) inside.remove_prefix(colon + 1);
    for (const LevelWord& entry : kBracketLevels)
      if (inside == entry.word) return entry.level;
  }
  // Table order decides, not the place in the text: "warning: fatal" is an Error, since "fatal" is
  // tried before "warn".
  for (const LevelWord& entry : kTextLevels)
    if (lower.find(entry.word) != std::string::npos) return entry.level;
  return LogLevel::Plain;
}

void LogStore::Add(std::string time, size_t source, size_t file, std::string text) {
  LogLine line;
  line.number = next_++;
  line.time = std::move(time);
  line.source = source;
  line.file = file;
  // The level has to be read before text is moved away.
  line.level = LevelOf(text);
  line.text = std::move(text);
  lines_.push_back(std::move(line));  // the oldest goes when full
}

const LogLine* LogStore::Find(uint64_t number) const {
  // With a capacity of 3 and five lines added, numbers 2 to 4 are kept and number 3 is at index 1.
  // In an empty store both bounds are equal, so no number passes.
  if (number < FirstNumber() || number >= next_) return nullptr;
  return &lines_[static_cast<size_t>(number - FirstNumber())];
}

void LogFilter::SetSourceShown(size_t source, bool shown) {
  if (hidden_.size() <= source) hidden_.resize(source + 1, false);
  hidden_[source] = !shown;
}

bool LogFilter::SourceShown(size_t source) const {
  // A source that was never switched counts as shown.
  return source >= hidden_.size() || !hidden_[source];
}

void LogFilter::SetSearch(std::string_view search) {
  search_.assign(search);
  folded_ = Folded(TrimBlanks(search));
}

bool LogFilter::Shows(const LogLine& line) const {
  if (!SourceShown(line.source)) return false;
  return folded_.empty() || Folded(line.text).find(folded_) != std::u16string::npos;
}

void LogList::Refilter(const LogFilter& filter) {
  numbers_.clear();
  // Starting at the oldest line kept makes Update test the whole store again.
  seen_ = store_.FirstNumber();
  Update(filter);
}

bool LogList::Update(const LogFilter& filter) {
  bool changed = false;
  // The numbers only rise, so those of dropped lines are all at the front.
  while (!numbers_.empty() && numbers_.front() < store_.FirstNumber()) {
    numbers_.pop_front();
    changed = true;
  }
  // When more lines came since the last call than the store holds, seen_ points at a dropped line;
  // without this step Find would return nullptr and the loop would dereference it.
  if (seen_ < store_.FirstNumber()) seen_ = store_.FirstNumber();
  for (; seen_ < store_.NextNumber(); ++seen_) {
    const LogLine* line = store_.Find(seen_);
    if (!filter.Shows(*line)) continue;
    numbers_.push_back(seen_);
    changed = true;
  }
  return changed;
}

const LogLine* LogList::At(size_t index) const {
  if (index >= numbers_.size()) return nullptr;
  // This too can be nullptr, when the store has dropped the line since the last Update.
  return store_.Find(numbers_[index]);
}

std::string CopyText(const std::vector<const LogLine*>& lines,
                     const std::vector<std::string>& sourceNames) {
  std::string text;
  for (const LogLine* line : lines) {
    text += line->time;
    text += '\t';
    // A source without a name leaves its column empty but keeps both tabs.
    if (line->source < sourceNames.size()) text += sourceNames[line->source];
    text += '\t';
    text += line->text;
    text += "\r\n";
  }
  return text;
}

}  // namespace tarn
