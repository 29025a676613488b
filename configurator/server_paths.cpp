/*
 * Turns the bundle's folder into the text that each server's configuration takes. DeriveBaseDir
 * makes the base in one path style, ExpandTemplate puts it into a path template, and the value
 * helpers fit a path to php.ini or my.ini. RewriteHttpdConf walks httpd.conf line by line and
 * swaps in the two values that depend on the base. No state is shared, but a base has to be passed
 * on with the style it was derived in, since Unix style takes it unchanged for httpd.conf.
 */
#include "configurator/server_paths.h"

#include "configurator/relocation.h"
#include "core/lines.h"
#include "core/profile.h"
#include "core/text.h"

namespace tarn {

namespace {

// Without the cast, bytes of UTF-8 text from 0x80 up would be negative where char is signed, and
// would count as controls.
bool IsControl(char c) { return static_cast<unsigned char>(c) <= 32; }

// Whether a line, trimmed of characters 0..32, begins with "Define", blanks, and SRVROOT as a
// word of its own.
bool DefinesSrvRoot(std::string_view trimmed) {
  constexpr std::string_view kDefine = "Define", kName = "SRVROOT";
  if (trimmed.substr(0, kDefine.size()) != kDefine) return false;
  std::string_view rest = trimmed.substr(kDefine.size());
  if (rest.empty() || !IsControl(rest.front())) return false;
  rest = TrimControl(rest);
  // The check after the name keeps a longer one apart: "Define SRVROOT2 x" does not match.
  return rest.substr(0, kName.size()) == kName &&
         (rest.size() == kName.size() || IsControl(rest[kName.size()]));
}

}  // namespace

std::string ToUnixPath(const std::string& path) {
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') return ReplaceAll(path, "\\", "/");
  // The first two characters go unchecked, so "E:\srv" gives "/srv"; a shorter path gives an empty
  // string.
  return ReplaceAll(path.size() < 2 ? std::string() : path.substr(2), "\\", "/");
}

std::string DeriveBaseDir(const std::string& appDir, PathStyle style) {
  std::string base = appDir;
  // Only one backslash is dropped. "E:\" becomes "E:", which ToUnixPath then reduces to nothing.
  if (!base.empty() && base.back() == '\\') base.pop_back();
  if (style == PathStyle::Windows) return base;
  base = ToUnixPath(base);
  // A drive's root: nothing is left of it but the root itself.
  if (base.empty() && !appDir.empty()) base = "/";
  return base;
}

std::string ExpandTemplate(const std::string& pathTemplate, const std::string& baseDir,
                           PathStyle style) {
  const bool baseEndsInSeparator = !baseDir.empty() && IsSeparator(baseDir.back());
  std::string expanded;
  size_t from = 0;
  for (size_t at; (at = pathTemplate.find(kBaseDirPlaceholder, from)) != std::string::npos;) {
    expanded.append(pathTemplate, from, at - from);
    expanded += baseDir;
    // The search goes on behind the inserted base, so a placeholder inside the base itself is not
    // expanded again.
    from = at + kBaseDirPlaceholder.size();
    if (baseEndsInSeparator && from < pathTemplate.size() && IsSeparator(pathTemplate[from]))
      ++from;
  }
  expanded.append(pathTemplate, from, std::string::npos);
  if (style == PathStyle::Unix) return ReplaceAll(expanded, "\\", "/");
  // Separators become single backslashes first, so each is doubled exactly once: "E:\srv/tmp"
  // gives "E:\\srv\\tmp".
  return ReplaceAll(ReplaceAll(expanded, "/", "\\"), "\\", "\\\\");
}

std::string PhpIniValue(const std::string& path) {
  return "\"" + ReplaceAll(path, "${", "\\${") + "\"";
}

std::string SessionSavePath(const std::string& path) {
  return path.find(';') == std::string::npos ? path : "0;600;" + path;
}

std::string MyIniValue(const std::string& path) {
  // php.ini reads ( ) & ! ~ ^ | = as operators and ' as a quote; ";" starts a comment there and
  // "#" and ";" in my.ini.
  constexpr char kSpecial[] = "()&!~^|=';#";
  // Blanks are kept out of kSpecial because one inside a path, as in "E:/my srv", needs no quotes.
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  const bool blankAtAnEnd = !path.empty() && (blank(path.front()) || blank(path.back()));
  if (!blankAtAnEnd && path.find_first_of(kSpecial) == std::string::npos) return path;
  return "\"" + path + "\"";
}

std::string HttpdServerRoot(const std::string& baseDir, PathStyle style) {
  if (style == PathStyle::Unix) return baseDir;
  std::string root = ReplaceAll(baseDir, "\\", "/");
  // "E:" alone would be the current folder of drive E.
  if (root.size() == 2 && root[1] == ':') root += '/';
  return root;
}

std::string HttpdSrvRoot(const std::string& baseDir, PathStyle style) {
  return style == PathStyle::Unix && baseDir == "/" ? "/." : HttpdServerRoot(baseDir, style);
}

std::string RewriteHttpdConf(const std::string& httpdConf, const std::string& baseDir,
                             PathStyle style) {
  constexpr std::string_view kServerRoot = "ServerRoot";
  const std::string serverRoot = "ServerRoot \"" + HttpdServerRoot(baseDir, style) + "\"";
  const std::string defineSrvRoot = "Define SRVROOT \"" + HttpdSrvRoot(baseDir, style) + "\"";
  std::string out;
  out.reserve(httpdConf.size() + 64);
  const size_t start = FirstLineStart(httpdConf);
  out.append(httpdConf, 0, start);
  LineReader lines(httpdConf, start);
  for (LineSpan line; lines.Next(line);) {
    const std::string_view text = lines.Text(line);
    const std::string_view trimmed = TrimControl(text);
    // The match is case-sensitive, and a line commented out with "#" stays. A replaced line loses
    // its indentation and whatever followed the directive.
    if (trimmed.substr(0, kServerRoot.size()) == kServerRoot)
      out += serverRoot;
    else if (DefinesSrvRoot(trimmed))
      out += defineSrvRoot;
    else
      out += text;
    out += lines.Break(line);
  }
  return out;
}

}  // namespace tarn
