// The About box: product, version and contact links.
#pragma once
#include <memory>

class TfAbout {
 public:
  TfAbout();
  ~TfAbout();
  TfAbout(const TfAbout&) = delete;
  TfAbout& operator=(const TfAbout&) = delete;

  // Runs the dialog's own message loop until it closes.
  void ShowModal();
};

extern TfAbout* fAbout;

// Called by the entry once at start-up; the instance is fAbout until it is destroyed.
std::unique_ptr<TfAbout> CreateAbout();
