// MySQL's option files (my.ini) as the server and its clients read them, for everyone who needs
// to know what one says: the port check, the moved-bundle check and ravelto.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tarn {

// Whose groups: the server's ([mysqld], [server], [mysqld-8.0], [mariadb], [mariadbd],
// [mariadb-10.6], [client-server]) or the clients' ([client], [client-server]).
enum class MySqlReader { Server, Client };

// One option of a group the reader reads: its key as written (blanks around it removed), and
// its value as the server takes it: blanks around it, a comment behind a "#" outside quotes
// and the quotes around it removed. An option without "=" has no value.
struct MySqlOption {
  std::string_view key;
  std::string_view value;
  bool hasValue = false;
  size_t line = 0;  // numbered from 1
};

// Whether a key is the option `name` (lower case, with dashes) as the server compares them:
// letters in either case, dashes and underscores the same.
bool IsMySqlOption(std::string_view key, std::string_view name);

// Every option of the reader's groups, in the order of the text.
void ForEachMySqlOption(std::string_view text, MySqlReader reader,
                        const std::function<void(const MySqlOption&)>& visit);

// The last option named `name` in the reader's groups, the one that counts.
std::optional<MySqlOption> LastMySqlOption(std::string_view text, MySqlReader reader,
                                           std::string_view name);

}  // namespace tarn
