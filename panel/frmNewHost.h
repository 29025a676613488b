// The virtual host wizard: creates the folders of a new virtual host.
#pragma once
#include <memory>

class TfNewHost {
 public:
  TfNewHost();
  ~TfNewHost();
  TfNewHost(const TfNewHost&) = delete;
  TfNewHost& operator=(const TfNewHost&) = delete;

  // Runs the dialog's own message loop until it closes.
  void ShowModal();
};

extern TfNewHost* fNewHost;

// Called by the entry once at start-up; the instance is fNewHost until it is destroyed.
std::unique_ptr<TfNewHost> CreateNewHost();
