// The bundle's previous folder in a text, in every spelling its servers' files give it, replaced
// by its new folder in the same spelling.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

// text with every occurrence of the folder oldRoot replaced by newRoot, each in its own spelling:
// backslashes, doubled backslashes or slashes, with the drive letter (any case; any letter when
// oldRoot has none) or drive-relative. An occurrence starts at the text's or a line's start or
// after a blank, quote, "=", ";", ",", "(", "<", ">" or "|", and ends at a separator, a quote, a
// blank, a ";" or the end of its line; letters A-Z match in any case. A root with no folder of its
// own (a drive's root) is never relocated: every path on that drive would be taken for it.
std::string RelocateRoot(std::string_view text, const std::string& oldRoot,
                         const std::string& newRoot);

// Whose file a text is: each reads its values by rules of its own.
enum class ValueSyntax { Apache, PhpIni, MyIni };

struct RelocatedText {
  std::string text;
  size_t refusedLine = 0;  // numbered from 1: a value there cannot be written; 0 when all could
};

// RelocateRoot, each changed value written so that its server reads it back as the one path
// meant. Where an occurrence stands in an unquoted value and the new root brings a character that
// would cut or change the value, the whole value is quoted as that server reads quotes: an
// Apache argument as Apache splits arguments, a php.ini value as PhpIniValue writes one, a my.ini
// value as MyIniValue does; a backslash that would escape the closing quote is doubled. A value
// that cannot be quoted so (a double quote inside) leaves the text unchanged and names its line.
// A root without a drive is a URL path as well as a folder: where Apache reads a URL path (the
// first argument of Alias, Redirect, ProxyPass, RewriteBase and their kin, <Location>), it stays.
RelocatedText RelocateRootIn(std::string_view text, const std::string& oldRoot,
                             const std::string& newRoot, ValueSyntax syntax);

// Where the bundle was before, as its files say: the ServerRoot Apache reads in httpd.conf's
// text, else its Define SRVROOT, else the basedir of the groups MySQL reads in my.ini less its
// "mysql" folder. Empty when none says it.
std::string PreviousRoot(std::string_view httpdConf, std::string_view myIni);

// Whether one folder lies inside the other or is the same (letters A-Z in any case; a root
// without a drive on the other's drive). A ServerRoot of the bundle's own apache folder names
// no earlier place of the bundle.
bool InsideOneAnother(const std::string& oldRoot, const std::string& newRoot);

// Windows and the servers take either separator; a drive is named by a letter A-Z in any case.
inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }
inline bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A folder as a drive letter (or none, or a share), and its names below that.
struct RootForm {
  char drive = 0;
  bool share = false;
  std::vector<std::string> parts;
};

// Either separator, a run of them as one; "." names left out.
RootForm RootFormOf(std::string_view path);

// How an occurrence separates its names.
enum class Sep { Back, Doubled, Forward };

// root spelled with sep, with its drive letter when withDrive, drive-relative otherwise; a
// share always with its two leading separators.
std::string Spelled(const RootForm& root, bool withDrive, Sep sep);

}  // namespace tarn
