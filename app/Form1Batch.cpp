// The batch driver: converts the ticked rows, one after another or several at
// a time (one place per simultaneous conversion, each a one-task batch of its
// component), and moves on from a 100 ms timer on the UI thread.
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <exception>

#include "BatchReport.h"
#include "BatchRules.h"
#include "BorderDetect.h"
#include "Catalogue.h"
#include "EncoderCaps.h"
#include "FileOutputOptions.h"
#include "Form1.h"
#include "Form4.h"
#include "LetterBox.h"
#include "Prompts.h"
#include "ProbeTags.h"
#include "SourceAudio.h"

namespace {

QString MissingFolderText(const QString& folder) {
  return "The output folder \"" + folder + "\"" + "\n\r" + "does not exist or has been deleted!" +
         "\n\r" + "Please choose a new output folder.";
}

// Strips spaces, tabs, CR and LF at both ends; empty or all-blank input gives "". For "  a.mp4\n",
// first is 2 and the last kept index is 6, so the length is 5 and the result is "a.mp4".
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

// Refuses while files are being added or a batch runs, then asks for files, an output folder and
// an existing folder, each prompt returning without starting. The timer is started before any row
// so that ShowBatchFigures sees the batch as running. The row cursors are set to -1 so that the
// first increment in StartNextRow lands on row 0.
void TForm1::ButtonConvertClick() {
  if (AddingFiles || Converting) return;
  if (ListView1->RowCount() == 0) {
    prompts_.Information(this, "Please Add Files To Convert!");
    return;
  }
  if (EditOutputFolder->text().isEmpty()) {
    prompts_.Information(this, "Please select an output folder!");
    ButtonBrowseForFolder->click();
    return;
  }
  if (!QFileInfo(EditOutputFolder->text().trimmed()).isDir()) {
    prompts_.Information(this, MissingFolderText(EditOutputFolder->text()));
    ButtonBrowseForFolderClick();
    return;
  }
  Converting = true;
  TimerConvertAgain->start();
  UserAborted = false;
  DisableControls();
  // Releasing first bumps every existing slot's serial, so late posts from an earlier batch are
  // dropped once this batch's slots are in place.
  ReleaseTasks();
  // Without Form4 there is a single place; PrepareSlots raises any count below 1 to 1.
  PrepareSlots(Form4 ? Form4->SimultaneousConversions() : 1);
  batchOutputs_.clear();
  outcome_ = {};
  figures_ = {};
  // Total counts the ticked rows and is the divisor for the batch percentage in ShowBatchFigures.
  for (int row = 0; row < ListView1->RowCount(); ++row) figures_.Total += ListView1->Checked(row);
  batchClock_.start();
  CurrentRow = -1;
  pickedRow_ = -1;
  BatchDone = false;
  // Gives each place one row to start with, stopping once the last row has been picked. With 3
  // places and 2 ticked rows, slot 0 takes row 0 and slot 1 takes row 1, which sets BatchDone, so
  // slot 2 stays idle.
  for (size_t slot = 0; slot < slots_.size() && !BatchDone && pickedRow_ < LastRowIndex(); ++slot)
    StartNextRow(slot);
  // With nothing ticked, StartNextRow returns before showing the figures, so the status is
  // refreshed here; the timer then sees BatchDone with no busy place and ends the batch.
  if (figures_.Total == 0) ShowBatchFigures();
}

int TForm1::LastRowIndex() const {
  return ListView1->RowCount() - 1;
}

// Slot 0 keeps its row in CurrentRow and the other places in their own Row; a reference is
// returned so that callers can assign through it.
int& TForm1::SlotRow(size_t slot) {
  return slot == 0 ? CurrentRow : slots_[slot]->Row;
}

void TForm1::StartNextRow() {
  StartNextRow(0);
}

// Frees this place's tasks, then scans forward from pickedRow_, a cursor shared by every place, so
// no two places take the same row. With rows 0..4, rows 1 and 4 ticked and pickedRow_ at 1, the
// cursor goes to 2, skips 2 and 3, and stops at 4; since 4 is the last index, LastRow and
// BatchDone are set.
void TForm1::StartNextRow(size_t slot) {
  ReleaseTasks(slot);
  // With a single place the bar follows the current file; with several, ShowBatchFigures drives
  // it.
  if (slots_.size() == 1) ProgressBar1->setValue(0);
  LastRow = false;
  const int last = LastRowIndex();
  ++pickedRow_;
  while (!ListView1->Checked(pickedRow_) && pickedRow_ < last) ++pickedRow_;
  LastRow = pickedRow_ >= last;
  if (LastRow) BatchDone = true;
  // The scan also stops on an unticked last row, so it is checked again here.
  if (!ListView1->Checked(pickedRow_)) {
    slots_[slot]->Busy = false;  // nothing ticked up to the last row
    UpdateConverting();
    return;
  }
  SlotRow(slot) = pickedRow_;
  slots_[slot]->Busy = true;
  UpdateConverting();
  ++figures_.Started;
  ListView1->ClearRowMarks(pickedRow_);
  ListView1->SetCell(pickedRow_, colOutput, QString::fromStdString(Lists.OutputExtension));
  ShowBatchFigures();
  // When PrepareRow returns false the row has already been marked failed and the place freed, so
  // the timer will move on.
  if (!PrepareRow(slot, pickedRow_)) return;
  StartBatch(slot);
}

// Compares absolute paths with every output named in this batch, then with the list's own files.
bool TForm1::KeptFromOverwriting(const std::string& path) const {
  const QString absolute = QFileInfo(QString::fromStdString(path)).absoluteFilePath();
  for (const std::string& made : batchOutputs_)
    if (QFileInfo(QString::fromStdString(made)).absoluteFilePath() == absolute) return true;
  return IsListedSource(path);
}

// Whether `path` names the file of one of the list's rows.
bool TForm1::IsListedSource(const std::string& path) const {
  const QFileInfo candidate(QString::fromStdString(path));
  for (int row = 0; row < ListView1->RowCount(); ++row) {
    const QFileInfo source(QString::fromStdString(Trimmed(ListView1->RowFile(row))));
    if (candidate.absoluteFilePath() == source.absoluteFilePath()) return true;
    // Canonical paths are compared only when both files exist, since Qt gives an empty canonical
    // path for a missing file and two empty strings would match.
    if (candidate.exists() && source.exists() &&
        candidate.canonicalFilePath() == source.canonicalFilePath())
      return true;
  }
  return false;
}

// Whether an output of this batch or a file of the list takes that name
// (several places look for free names at the same time).
bool TForm1::TakenInBatch(const std::string& path) const {
  const QString absolute = QFileInfo(QString::fromStdString(path)).absoluteFilePath();
  for (const std::string& made : batchOutputs_)
    if (QFileInfo(QString::fromStdString(made)).absoluteFilePath() == absolute) return true;
  // Unlike KeptFromOverwriting, a file already on disk also counts as taken here.
  return QFileInfo::exists(QString::fromStdString(path)) || IsListedSource(path);
}

std::string TForm1::OutputFor(const std::string& source) const {
  const bool overwrite = Form4 && Form4->Overwrite();
  const std::string folder = EditOutputFolder->text().trimmed().toStdString();
  // With several places and no overwriting, the name chooser consults TakenInBatch, so two places
  // starting together cannot both pick the same free name before either file exists.
  if (!overwrite && slots_.size() > 1)
    return presets::OutputFileName(folder, source, Lists.OutputExtension, false,
                                   [this](const std::string& path) { return TakenInBatch(path); });
  std::string output = presets::OutputFileName(folder, source, Lists.OutputExtension, overwrite);
  // Overwriting replaces old outputs, never a file of the list nor what an
  // earlier row of this batch made ("a.rm" and "a.rmvb" both ticked): such
  // a name is numbered instead.
  if (overwrite && KeptFromOverwriting(output))
    output = presets::OutputFileName(
        folder, source, Lists.OutputExtension, false,
        [this](const std::string& path) { return KeptFromOverwriting(path); });
  return output;
}

// Adds the row's task and gives it its output. False when the row has ended
// already (its file could not be opened or its output not created).
bool TForm1::PrepareRow(size_t slot, int row) {
  TMediaConverter& converter = slots_[slot]->Converter;
  // Lets SlotLog attach the UI-thread log lines of the setup to this row; it is reset to -1 on
  // success and in RowFailed.
  preparingRow_ = row;
  try {
    const std::string source = Trimmed(ListView1->RowFile(row));
    const std::string output = OutputFor(source);
    // The name is reserved before the source is opened, so it stays taken for the rest of the
    // batch even if this row fails.
    batchOutputs_.push_back(output);
    std::string pointerError;
    // An empty result means the source could not be provided, with the reason in pointerError.
    const std::string file = RowSource(slot, row, source, pointerError);
    if (file.empty()) {
      RowFailed(slot, row, pointerError);
      return false;
    }
    TInputOptions input;
    InitInputOptions(input);
    input.FileName = file;
    input.StartTime = 0;
    // A negative index means the input was refused; the converter's LastError holds why.
    const int index = converter.AddInputFile(file, &input);
    if (index < 0) {
      RowFailed(slot, row, converter.LastError());
      return false;
    }
    BuildOutputOptions(row, file);
    if (!converter.SetOutputFile(index, output, &WindowOutputOptions)) {
      const std::string reason = converter.LastError();
      // The task is removed before the row is failed, so the converter is not left holding a task
      // without an output.
      converter.RemoveTask(index);
      RowFailed(slot, row, reason);
      return false;
    }
  } catch (const std::exception& failure) {
    // A task without an output is refused at its start and reported as failed.
    prompts_.Information(this, "Fail to add file to list!");
    ListView1->SetRowReason(row, QString::fromStdString(failure.what()));
    if (converter.Tasks.Count() == 0) {  // nothing would ever end this row
      RowFailed(slot, row, failure.what());
      return false;
    }
  }
  // Reached on success, and also after a caught exception when a task exists, whose end then marks
  // the row.
  preparingRow_ = -1;
  return true;
}

std::string TForm1::TagEncoding() const {
  return Form4 ? Form4->TagEncoding() : "Auto";
}

// Collects the row's facts from the list cells and from the file itself, then has the presets
// build WindowOutputOptions. Border detection is handed over as a lambda, so it runs only if
// BuildFileOutputOptions calls it.
void TForm1::BuildOutputOptions(int row, const std::string& file) {
  presets::TSourceFacts source;
  source.VideoSizeCell = ListView1->Cell(row, colVideoSize).toStdString();
  source.Width = ListView1->RowWidth(row);
  source.Height = ListView1->RowHeight(row);
  source.DisplayAspect = ListView1->RowAspect(row);
  source.FrameRate = ListView1->Cell(row, colFrameRate).toDouble();  // " " without video: 0
  source.DetectBorders = [file] {
    const component::TBlackBorders found = component::DetectBlackBorders(file);
    return presets::TBorders{found.Top, found.Bottom, found.Left, found.Right};
  };
  const component::TSourceAudio audio = component::ReadSourceAudio(file);
  source.AudioSampleRate = audio.SampleRate;
  source.AudioBitrate = audio.BitRate;
  const component::TTagTexts tags =
      component::ReadTagTexts(Converter.Probe, file, TagEncoding());
  source.Tags = {tags.Title, tags.Author, tags.Copyright, tags.Comment};
  source.ConversionsAtOnce = static_cast<int>(slots_.size());
  presets::BuildFileOutputOptions(Lists, row, VolumeValue, source, component::QueryEncoderCaps,
                                  WindowOutputOptions);
}

// Marks the row failed and frees the place. The tick count restarts at 0, so the timer starts the
// next row on its second tick, about 200 ms later. If this was the last row and no other place is
// busy, the batch ends at once.
void TForm1::RowFailed(size_t slot, int row, const std::string& reason) {
  preparingRow_ = -1;
  MarkRow(row, "Fail", reason);
  slots_[slot]->Busy = false;
  slots_[slot]->TickCount = 0;
  UpdateConverting();
  if (LastRow && !Converting) {
    EndBatch();
    return;
  }
  // The timer moves on to the next row.
}

// Writes the mark into the progress cell and counts it; any mark other than "Done" or "Abort"
// counts as failed. An empty reason keeps the row's earlier reason.
void TForm1::MarkRow(int row, const char* mark, const std::string& reason) {
  ListView1->SetCell(row, colProgress, mark);
  if (!reason.empty()) ListView1->SetRowReason(row, QString::fromStdString(reason));
  if (std::string_view(mark) == "Done") {
    ++outcome_.Done;
    ListView1->SetRowConverted(row, true);
  } else if (std::string_view(mark) == "Abort") {
    ++outcome_.Aborted;
  } else {
    ++outcome_.Failed;
  }
  ShowSelectedReason();
}

// The timer is stopped first so that no tick starts another row. Converting is cleared before the
// figures are shown, so the status reads "Ready".
void TForm1::EndBatch() {
  TimerConvertAgain->stop();
  ReleaseTasks();
  ProgressBar1->setValue(0);
  EnableControls();
  RemoveFetchedCopy();
  Converting = false;
  BatchDone = true;
  ShowBatchFigures();
  ReportBatchEnd();
}

// A fully successful batch gets a plain notice; otherwise the answer decides whether the first
// failed row's log or the output folder is shown.
void TForm1::ReportBatchEnd() {
  if (outcome_.AllDone()) {
    prompts_.Information(this, "All Conversions Completed");
    return;
  }
  switch (prompts_.BatchEnded(this, BatchEndText(outcome_))) {
    case TBatchEndAnswer::beShowLog:
      ShowFirstFailure();
      break;
    case TBatchEndAnswer::beOpenFolder:
      prompts_.OpenUrl(QUrl::fromLocalFile(EditOutputFolder->text().trimmed()));
      break;
    case TBatchEndAnswer::beClose:
      break;
  }
}

void TForm1::StartBatch(size_t slot) {
  TMediaConverter& converter = slots_[slot]->Converter;
  try {
    // Each place runs its component as a one-task batch.
    converter.StartConvert(1);
  } catch (const std::exception&) {
    converter.StopConvert();
    EnableControls();
  }
}

// The window's own converter reports as place 0.
void TForm1::ConverterProgress(int AIndex, int AFrameNumber, int AFPS, int ACurrentDuration,
                               float AQuality, float ABitRate, int64_t ACurrentSize,
                               int ATotalOutputDuration) {
  SlotProgress(0, AIndex, AFrameNumber, AFPS, ACurrentDuration, AQuality, ABitRate, ACurrentSize,
               ATotalOutputDuration);
}

void TForm1::ConverterTerminate(int AIndex, bool AFinished, bool AException,
                                const std::string& AMessage) {
  SlotTerminate(0, AIndex, AFinished, AException, AMessage);
}

// These events may arrive on a task's thread, so only the values that ShowProgress needs are
// copied and handed to the UI thread.
void TForm1::SlotProgress(size_t slot, int, int AFrameNumber, int, int ACurrentDuration, float,
                          float, int64_t ACurrentSize, int ATotalOutputDuration) {
  PostFromTask(
      slot, [this, slot, AFrameNumber, ACurrentDuration, ACurrentSize, ATotalOutputDuration] {
        ShowProgress(slot, AFrameNumber, ACurrentDuration, ACurrentSize, ATotalOutputDuration);
      });
}

void TForm1::SlotTerminate(size_t slot, int AIndex, bool, bool AException,
                           const std::string& AMessage) {
  PostFromTask(slot, [this, slot, AIndex, AException, AMessage] {
    ShowTermination(slot, AIndex, AException, AMessage);
  });
}

void TForm1::SlotLog(size_t slot, int AIndex, TLogLevel, const std::string& AMsg) {
  // Lines logged while a row is set up come on the UI thread without a task.
  const bool setUp = std::this_thread::get_id() == uiThread_;
  const int preparing = setUp ? preparingRow_ : -1;
  // A line with no task that is not part of a setup belongs to no row and is dropped.
  if (AIndex < 0 && preparing < 0) return;
  const QString line = QString::fromStdString(AMsg).trimmed();
  if (line.isEmpty()) return;
  PostFromTask(slot, [this, slot, preparing, line] {
    // The row is chosen when the post runs, from the setup row if there was one, otherwise from
    // the place's current row.
    const int row = preparing >= 0 ? preparing : SlotRow(slot);
    ListView1->AppendRowLog(row, line);
    if (row == ListView1->SelectedRow()) ShowRowLog();
  });
}

// The serial is captured when the work is posted, and the queued call runs it on the window's
// thread only if the place still exists with the same serial. Posted under serial 5, then released
// to 6, the work is dropped.
void TForm1::PostFromTask(size_t slot, std::function<void()> work) {
  const uint64_t serial = slots_[slot]->Serial;
  QMetaObject::invokeMethod(
      this,
      [this, slot, serial, work = std::move(work)] {
        if (slot < slots_.size() && serial == slots_[slot]->Serial) work();
      },
      Qt::QueuedConnection);
}

// A stopped task still drains and reports its end a little later; without
// this, a batch started in the meantime would take that end for its own.
void TForm1::ReleaseTasks(size_t slot) {
  slots_[slot]->Converter.ClearTasks();
  RemoveFetchedCopy(slot);
  // Only now: freeing a task waits for its threads, so whatever they posted
  // carries the old serial.
  ++slots_[slot]->Serial;
}

void TForm1::ReleaseTasks() {
  for (size_t slot = 0; slot < slots_.size(); ++slot) ReleaseTasks(slot);
}

// A place with no row (-1), or a row past the end of the list, shows nothing.
void TForm1::ShowProgress(size_t slot, int frameNumber, int64_t currentDuration,
                          int64_t currentSize, int64_t totalDuration) {
  const int row = SlotRow(slot);
  if (row < 0 || row >= ListView1->RowCount()) return;
  ListView1->scrollToItem(ListView1->topLevelItem(row));
  // Without a known total only the frames are shown and the bar stays at 0.
  if (totalDuration > 0) {
    const int percent = presets::ProgressPercent(currentDuration, totalDuration);
    ListView1->SetCell(row, colProgress, QString::number(percent) + "%");
  }
  StatusPanel[1]->setText("File Size : " + SizeText(currentSize));
  ListView1->SetCell(row, colFrames, frameNumber == -1 ? " " : QString::number(frameNumber));
  // Whole percent of the duration: 30 of 120 gives 25; without a total the position stays 0.
  const int64_t position = totalDuration > 0 ? currentDuration * 100 / totalDuration : 0;
  if (slots_.size() == 1) ProgressBar1->setValue(int(std::clamp<int64_t>(position, 0, 100)));
  ShowBatchFigures();
}

// A task's end (index 0 or more) frees the place and marks its row: Fail on an exception, Abort
// after the user stopped, otherwise Done. The end of the whole batch arrives with a negative
// index.
void TForm1::ShowTermination(size_t slot, int index, bool exception, const std::string& message) {
  if (index >= 0 && SlotRow(slot) >= 0) {
    slots_[slot]->Busy = false;
    slots_[slot]->TickCount = 0;
    UpdateConverting();
    const char* mark = exception ? "Fail" : UserAborted ? "Abort" : "Done";
    MarkRow(SlotRow(slot), mark, exception ? message : std::string());
    ShowBatchFigures();
  }
  if (BatchDone && index < 0 && !slots_[slot]->Busy) {
    // The tasks are released here, on the UI thread, never from the worker
    // that delivered the end of the batch.
    ReleaseTasks(slot);
    if (slots_.size() == 1) ProgressBar1->setValue(0);
  }
}

// Converting stays true while any place is busy.
void TForm1::UpdateConverting() {
  Converting = std::any_of(slots_.begin(), slots_.end(),
                           [](const std::unique_ptr<TBatchSlot>& s) { return s->Busy; });
}

// Runs every 100 ms. When every place is busy there is nothing to do. After the last row it waits
// for every place to finish before ending the batch. Otherwise each free place counts ticks and
// takes its next row on the second one.
void TForm1::TimerConvertAgainTimer() {
  if (Converting && std::all_of(slots_.begin(), slots_.end(),
                                [](const std::unique_ptr<TBatchSlot>& s) { return s->Busy; }))
    return;
  if (BatchDone) {
    if (Converting) return;
    EndBatch();
    return;
  }
  for (size_t slot = 0; slot < slots_.size() && !BatchDone; ++slot) {
    TBatchSlot& place = *slots_[slot];
    if (place.Busy || ++place.TickCount < 2) continue;
    place.TickCount = 0;
    StartNextRow(slot);
  }
}

void TForm1::ButtonStopConvertClick() {
  // Between rows the timer may run while no place is busy; stopping then needs no question.
  if (!Converting && !TimerConvertAgain->isActive()) return;
  if (Converting) {
    for (auto& slot : slots_) slot->Converter.PauseConvert();
    // No next row may start while the question is open.
    const bool timerWasOn = TimerConvertAgain->isActive();
    TimerConvertAgain->stop();
    if (!prompts_.Confirm(this, "Stop all conversions?")) {
      for (auto& slot : slots_) slot->Converter.ResumeConvert();
      if (timerWasOn) TimerConvertAgain->start();
      return;
    }
    // From here on, the ends of the stopped tasks mark their rows "Abort".
    UserAborted = true;
  }
  BatchDone = true;
  TimerConvertAgain->stop();
  for (auto& slot : slots_) {
    slot->Converter.StopConvert();
    slot->Busy = false;  // its end still marks its row
  }
  ProgressBar1->setValue(0);
  EnableControls();
  Converting = false;
  ShowBatchFigures();
}

void TForm1::ButtonStopSmallClick() {
  // click() does nothing while the big button is disabled, so both buttons follow the same state.
  ButtonStopConvert->click();
}

void TForm1::ShowBatchFigures() {
  const bool running = TimerConvertAgain->isActive() || Converting;
  if (!running) {
    StatusPanel[0]->setText("Ready");
    StatusBatch->clear();
    return;
  }
  // Each finished row counts as 100. With Total 4, one done, one failed, and busy rows at 50% and
  // 30%, the sum is 280 and the percentage is 70.
  int percentSum = outcome_.Done + outcome_.Failed + outcome_.Aborted;
  percentSum *= 100;
  for (size_t slot = 0; slot < slots_.size(); ++slot) {
    if (!slots_[slot]->Busy) continue;
    const QString cell = ListView1->Cell(SlotRow(slot), colProgress);
    // Only cells ending in '%' count; marks such as "Fail" add nothing.
    if (cell.endsWith('%')) percentSum += cell.chopped(1).toInt();
  }
  figures_.Percent = figures_.Total ? std::clamp(percentSum / figures_.Total, 0, 100) : 0;
  figures_.ElapsedSeconds = batchClock_.elapsed() / 1000;
  StatusPanel[0]->setText(FileOfText(figures_));
  // With several places the bar follows the whole batch.
  if (slots_.size() > 1) ProgressBar1->setValue(figures_.Percent);
  StatusBatch->SetElidedText(BatchProgressText(figures_));
}

// At least one place is kept. Extra places are destroyed from the back. A new place gets the index
// it will have after push_back, and that index is bound into its events.
void TForm1::PrepareSlots(int count) {
  count = std::max(count, 1);
  while (int(slots_.size()) > count) slots_.pop_back();
  while (int(slots_.size()) < count) {
    auto slot = std::make_unique<TBatchSlot>();
    slot->Converter.LoadLibraries(libraryFolder_.toStdString(), true);
    AttachSlotEvents(slots_.size(), slot->Converter);
    slots_.push_back(std::move(slot));
  }
}

// Every callback carries the place's index. The dispatcher queues each call to the window's
// thread, and there a single-shot timer runs it after the given delay.
void TForm1::AttachSlotEvents(size_t slot, TMediaConverter& converter) {
  converter.OnProgress = [this, slot](int index, int frame, int fps, int duration, float quality,
                                      float bitRate, int64_t size, int total) {
    SlotProgress(slot, index, frame, fps, duration, quality, bitRate, size, total);
  };
  converter.OnTerminate = [this, slot](int index, bool finished, bool exception,
                                       const std::string& message) {
    SlotTerminate(slot, index, finished, exception, message);
  };
  converter.OnLog = [this, slot](int index, TLogLevel level, const std::string& text) {
    SlotLog(slot, index, level, text);
  };
  converter.SetDispatcher([this](int delayMs, std::function<void()> call) {
    QMetaObject::invokeMethod(
        this, [this, delayMs, call] { QTimer::singleShot(delayMs, this, call); },
        Qt::QueuedConnection);
  });
}
