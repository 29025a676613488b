#include "panel/frmToolbar.h"

TfToolbar* fToolbar = nullptr;

TfToolbar::TfToolbar() { fToolbar = this; }
TfToolbar::~TfToolbar() {
  if (fToolbar == this) fToolbar = nullptr;
}
void TfToolbar::SetServerButtons(const tarn::CombinedState&) {}
int TfToolbar::Left() const { return 0; }
int TfToolbar::Top() const { return 0; }
bool TfToolbar::OnTop() const { return true; }
void TfToolbar::Show() {}

std::unique_ptr<TfToolbar> CreateToolbar() { return std::make_unique<TfToolbar>(); }
