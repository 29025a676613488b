/*
 * Walks the text of an option file once, line by line, and hands each option of the groups one
 * reader reads to a callback. A group header switches reading on or off for the lines below it,
 * until the next header. Finding a single option is the same walk with a callback that keeps the
 * latest match. Keys and values are views, not copies, so the text must outlive them.
 */
#include "core/mysql_options.h"

#include "core/lines.h"
#include "core/text.h"
#include "core/unicode.h"

namespace tarn {

using namespace std::string_view_literals;

namespace {

// Whether the reader reads a group. A versioned one ([mysqld-8.0]) is taken whatever this
// bundle's version, which is not known here.
bool ReadsGroup(MySqlReader reader, std::string_view name) {
  if (reader == MySqlReader::Client)
    return EqualNoCase(name, "client"sv) || EqualNoCase(name, "client-server"sv);
  // Tested before the dash is looked at: "server" behind it is no version and would be refused
  // below.
  if (EqualNoCase(name, "client-server"sv)) return true;
  const size_t dash = name.find('-');
  if (dash != std::string_view::npos &&
      (dash + 1 == name.size() ||
       name.find_first_not_of("0123456789.", dash + 1) != std::string_view::npos))
    return false;
  // "mysqld-8.0" gives "mysqld"; without a dash, npos keeps the whole name.
  const std::string_view base = name.substr(0, dash);
  for (const std::string_view group : {"mysqld"sv, "server"sv, "mariadb"sv, "mariadbd"sv})
    if (EqualNoCase(base, group)) return true;
  return false;
}

// The value without a comment: a "#" outside quotes begins one.
std::string_view WithoutComment(std::string_view value) {
  char quote = 0;
  for (size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    // Inside quotes a backslash takes the next character with it, so \" does not close the value.
    if (quote && c == '\\') {
      ++i;
    } else if (c == '"' || c == '\'') {
      quote = quote == 0 ? c : quote == c ? 0 : quote;
    } else if (c == '#' && !quote) {
      return value.substr(0, i);
    }
  }
  return value;
}

}  // namespace

bool IsMySqlOption(std::string_view key, std::string_view name) {
  if (key.size() != name.size()) return false;
  // Only the key is folded: a name holding a capital or an underscore never matches.
  for (size_t i = 0; i < key.size(); ++i)
    if ((key[i] == '_' ? '-' : LowerAsciiChar(key[i])) != name[i]) return false;
  return true;
}

void ForEachMySqlOption(std::string_view text, MySqlReader reader,
                        const std::function<void(const MySqlOption&)>& visit) {
  bool reading = false;
  size_t number = 0;
  LineReader lines(text, text.substr(0, kUtf8Bom.size()) == kUtf8Bom ? kUtf8Bom.size() : 0);
  for (std::string_view line; lines.Next(line);) {
    // Counted before any line is skipped, so blank lines and comments keep their numbers.
    ++number;
    line = TrimControl(line);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      const size_t close = line.find(']');
      // A header without "]" ends the group before it.
      reading = close != std::string_view::npos &&
                ReadsGroup(reader, TrimControl(line.substr(1, close - 1)));
      continue;
    }
    if (!reading) continue;
    MySqlOption option;
    option.line = number;
    const size_t eq = line.find('=');
    option.key = TrimControl(line.substr(0, eq));
    option.hasValue = eq != std::string_view::npos;
    if (option.hasValue) {
      // The comment goes first, while the quotes still shield a "#": "a#b" # c yields a#b.
      std::string_view value = TrimControl(WithoutComment(line.substr(eq + 1)));
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
          value.back() == value.front())
        value = value.substr(1, value.size() - 2);
      option.value = value;
    } else {
      option.key = TrimControl(WithoutComment(option.key));
    }
    visit(option);
  }
}

std::optional<MySqlOption> LastMySqlOption(std::string_view text, MySqlReader reader,
                                           std::string_view name) {
  std::optional<MySqlOption> last;
  ForEachMySqlOption(text, reader, [&](const MySqlOption& option) {
    if (IsMySqlOption(option.key, name)) last = option;
  });
  return last;
}

}  // namespace tarn
