// ravelto's refusal of a file whose server's encoding cannot hold the bundle's folder.
#pragma once
#include <string>

#include "core/server_encodings.h"

namespace tarn {

// Why a file is not written: its server reads it in an encoding that cannot hold the base
// directory, which the message names as the window shows it.
std::string EncodingRefusalText(const std::string& file, const char* server, TextEncoding encoding,
                                const std::string& baseDir);

}  // namespace tarn
