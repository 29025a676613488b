#include "panel/frmConfig.h"

TfConfig* fConfig = nullptr;

TfConfig::TfConfig() { fConfig = this; }
TfConfig::~TfConfig() {
  if (fConfig == this) fConfig = nullptr;
}
void TfConfig::ShowModal() {}

std::unique_ptr<TfConfig> CreateConfig() { return std::make_unique<TfConfig>(); }
