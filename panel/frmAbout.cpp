#include "panel/frmAbout.h"

TfAbout* fAbout = nullptr;

TfAbout::TfAbout() { fAbout = this; }
TfAbout::~TfAbout() {
  if (fAbout == this) fAbout = nullptr;
}
void TfAbout::ShowModal() {}

std::unique_ptr<TfAbout> CreateAbout() { return std::make_unique<TfAbout>(); }
