// Where the project can be reached; both programs link to it.
#pragma once

namespace tarn {

constexpr const char* kProjectSite = "http://tarnwick.example.org/";
constexpr const char* kProjectHost = "tarnwick.example.org";
constexpr const char* kProjectMail = "team@tarnwick.example.org";

}  // namespace tarn
