#pragma once
// Database redefinition (F4 of the disk menu): the blinds file zaluzie.dat
// is written anew, chain after chain in the orders' record-number order,
// with the links and the orders' ZALUZIA fields renumbered; records no order
// reaches are dropped.
//
// The new blinds file (zaluzie.$$$) and a copy of the orders table with the
// new ZALUZIA values (name.$$1) are written aside and then put in place
// together (disk/file_swap.h), so that a kill, a full disk or a power cut
// leaves both files as they were before or both as they are after.
//
// The work (RedefineBlinds) draws nothing and returns what happened; the
// screen (RedefineDatabase) shows it.

#include "text/short_string.h"

struct RedefinitionOutcome {
  enum class Kind {
    kDone,       // both files written anew
    kChainsCut,  // written anew, damaged chains cut short (chainsCut of them)
    kRefused,    // nothing changed, for the reason given
    kFailed,     // nothing changed: file could not be deleted or written, for the reason given
  };
  Kind kind = Kind::kDone;
  int chainsCut = 0;
  ShortString file;    // kFailed: the file, as the program names it
  ShortString reason;  // kRefused, kFailed: the text the message line shows
  bool Succeeded() const { return kind == Kind::kDone || kind == Kind::kChainsCut; }
};

// What the screen is told as the work goes on; each does nothing by default.
class RedefinitionWatcher {
 public:
  virtual ~RedefinitionWatcher() = default;
  virtual void Starting() {}                          // before the orders table is opened
  virtual void TableOpened(const ShortString& /*table*/) {}
  virtual void OrderReached(int /*position*/, int /*count*/) {}
  virtual void PassStopped() {}                       // the pass over the orders ended, done or not
};

// Redefines the blinds of the orders table (name without extension); with
// no watcher nothing is shown, and no terminal is needed.
RedefinitionOutcome RedefineBlinds(const ShortString& table, RedefinitionWatcher& watcher);
RedefinitionOutcome RedefineBlinds(const ShortString& table);

// The disk menu's F4: the work on the screen, its outcome on the message line.
void RedefineDatabase();
