// Where the project can be reached; both programs link to it.
#pragma once

namespace tarn {

constexpr const char* kProjectSite = "http://tarn.example.org/";
constexpr const char* kProjectHost = "tarn.example.org";
constexpr const char* kProjectMail = "team@tarn.example.org";

}  // namespace tarn
