// The settings dialog: seven on/off options.
#pragma once
#include <memory>

class TfConfig {
 public:
  TfConfig();
  ~TfConfig();
  TfConfig(const TfConfig&) = delete;
  TfConfig& operator=(const TfConfig&) = delete;

  // Runs the dialog's own message loop until it closes.
  void ShowModal();
};

extern TfConfig* fConfig;

// Called by the entry once at start-up; the instance is fConfig until it is destroyed.
std::unique_ptr<TfConfig> CreateConfig();
