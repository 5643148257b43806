// Texts the window shows about a batch: sizes, clocks, the batch line of the
// status bar and the end-of-batch message.
#pragma once

#include <QString>
#include <cstdint>

// "17.4 MiB", "512 bytes" (the desktop's locale, binary units).
QString SizeText(int64_t bytes);

// "0:07", "12:34", "1:02:03".
QString ClockText(int64_t seconds);

// What the batch has done so far.
struct TBatchFigures {
  int Started = 0;  // rows started so far (the latest is "file Started of Total")
  int Total = 0;    // ticked rows of the batch
  int Percent = 0;  // of the whole batch
  int64_t ElapsedSeconds = 0;
};

// "Converting file 2 of 8" for the first panel.
QString FileOfText(const TBatchFigures& figures);
// "37% · 1:12 elapsed · about 2:03 left" (no time left before any progress).
QString BatchProgressText(const TBatchFigures& figures);

// How the rows of a batch ended.
struct TBatchOutcome {
  int Done = 0;
  int Failed = 0;
  int Aborted = 0;
  bool AllDone() const { return Failed == 0 && Aborted == 0; }
};

// The end-of-batch message when not every file was converted:
// "Not All Conversions Completed\n2 of 8 files: 1 failed, 1 aborted."
QString BatchEndText(const TBatchOutcome& outcome);
