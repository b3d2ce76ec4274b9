#pragma once
// What the repair of lamelio-check says of the blinds' redefinition. It is
// read from the outcome the work returns, never from the texts the screen
// shows, so that a message worded anew cannot turn a failure into success.

#include <string>

#include "disk/redefine.h"
#include "text/cp852.h"

// The line after "Redefinícia žalúzií: "; ok becomes false when nothing was redefined.
inline std::string RedefinitionReport(const RedefinitionOutcome& outcome, bool& ok) {
  switch (outcome.kind) {
    case RedefinitionOutcome::Kind::kDone: return "hotovo";
    case RedefinitionOutcome::Kind::kChainsCut:
      return "Poskodene retazce zaluzii: " + std::to_string(outcome.chainsCut) + ", skratene pri redefinicii.";
    case RedefinitionOutcome::Kind::kRefused:
    case RedefinitionOutcome::Kind::kFailed: break;
  }
  ok = false;
  return cp852::ToUtf8(outcome.reason);
}
