#include "panel/frmNewHost.h"

TfNewHost* fNewHost = nullptr;

TfNewHost::TfNewHost() { fNewHost = this; }
TfNewHost::~TfNewHost() {
  if (fNewHost == this) fNewHost = nullptr;
}
void TfNewHost::ShowModal() {}

std::unique_ptr<TfNewHost> CreateNewHost() { return std::make_unique<TfNewHost>(); }
