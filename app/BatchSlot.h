// One place of the window's batch where a row is converted: a conversion
// component running one task at a time. The first place uses the window's own
// component; the others, used with several simultaneous conversions, own
// theirs.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "MediaConverter.h"

struct TBatchSlot {
  explicit TBatchSlot(TMediaConverter& converter) : Converter(converter) {}
  TBatchSlot() : Own(std::make_unique<TMediaConverter>()), Converter(*Own) {}

  std::unique_ptr<TMediaConverter> Own;
  TMediaConverter& Converter;
  // UI thread only.
  int Row = -1;       // the row this place converts or last converted
  bool Busy = false;  // a row's conversion runs here
  int TickCount = 0;  // timer ticks since this place became free
  std::string FetchedCopy;  // a pointer's web target fetched for the row, removed after it
  // Changes each time the place's tasks are released; read on their threads.
  std::atomic<uint64_t> Serial{0};
};
