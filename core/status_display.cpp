/*
 * Turns running flags and activities into the words, colours and enabled states the window shows.
 */
#include "core/status_display.h"

namespace tarn {

namespace {

// Red sits in the lowest byte, as COLORREF has it: Rgb(255, 0, 0) is 0x0000FF.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

}  // namespace

const char* ActivityWord(ServerActivity activity) {
  switch (activity) {
    case ServerActivity::Starting:
      return "запуск...";
    case ServerActivity::Stopping:
      return "остановка...";
    case ServerActivity::Idle:
      break;
  }
  return nullptr;
}

ServerLook LookOf(bool running) {
  if (running) return {"работает", Rgb(0, 128, 0), "Остановка"};
  return {"отключен", Rgb(255, 0, 0), "Запуск"};
}

CombinedState CombinedOf(bool apache, bool mySql, bool ftpServ) {
  const bool all = apache && mySql && ftpServ;
  const bool any = apache || mySql || ftpServ;
  // With one server of three running, all three commands are enabled.
  return {!all, any, any};
}

std::string TrayTooltip(bool apache, bool mySql, bool ftpServ) {
  // Must follow ServerId's order, as the loop indexes it by id.
  const bool running[] = {apache, mySql, ftpServ};
  std::string tip;
  for (ServerId id : kAllServers) {
    if (!tip.empty()) tip += '\n';
    tip += Info(id).shownAs;
    tip += ": ";
    tip += LookOf(running[static_cast<int>(id)]).word;
  }
  return tip;
}

}  // namespace tarn
