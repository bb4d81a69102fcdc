/*
 * Holds the one registered set of PLD window hooks; a new registration replaces it, and before any
 * registration PldWindows returns nullptr.
 */
#include "buffer/PldWindows.h"

#include <memory>

namespace {
std::unique_ptr<PldWindowHooks>& Hooks() {
  static std::unique_ptr<PldWindowHooks> hooks;
  return hooks;
}
}  // namespace

void RegisterPldWindows(PldWindowHooks hooks) { Hooks() = std::make_unique<PldWindowHooks>(std::move(hooks)); }

const PldWindowHooks* PldWindows() { return Hooks().get(); }
