// The floating toolbar: six one-click commands on a small borderless strip.
#pragma once
#include <memory>

#include "core/control.h"

class TfToolbar {
 public:
  TfToolbar();
  ~TfToolbar();
  TfToolbar(const TfToolbar&) = delete;
  TfToolbar& operator=(const TfToolbar&) = delete;

  // Enabled state of sbStartAll, sbStopAll and sbRestartAll, from the status poll.
  void SetServerButtons(const tarn::CombinedState& state);
  // Screen position of the top-left corner, written at shutdown.
  int Left() const;
  int Top() const;
  // The check mark of "Выше всех", written at shutdown after Left and Top.
  bool OnTop() const;
  void Show();
};

extern TfToolbar* fToolbar;

// Called by the entry last of the five; the instance is fToolbar until it is destroyed.
std::unique_ptr<TfToolbar> CreateToolbar();
