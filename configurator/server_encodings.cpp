/*
 * Builds the Russian text that refuses a file, from its name, its server, the encoding and the
 * base directory; it writes nothing itself.
 */
#include "configurator/server_encodings.h"

#include "core/ansi.h"

namespace tarn {

namespace {

std::string EncodingName(TextEncoding encoding) {
  return encoding == TextEncoding::Utf8 ? std::string("UTF-8")
                                        : "кодовой странице " + std::to_string(AnsiCodePage());
}

}  // namespace

std::string EncodingRefusalText(const std::string& file, const char* server, TextEncoding encoding,
                                const std::string& baseDir) {
  // The closing words say that no file was changed, so this holds only when the refusal comes
  // before the first write.
  return "Файл " + file + " не записан: " + server + " читает его в " + EncodingName(encoding) +
         ", где нельзя записать путь " + baseDir + ". Ни один файл не изменён.";
}

}  // namespace tarn
