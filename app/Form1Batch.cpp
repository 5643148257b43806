// The batch driver: converts the ticked rows one after another, one task per
// batch, and moves on from a 100 ms timer on the UI thread.
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <exception>

#include "BatchRules.h"
#include "BorderDetect.h"
#include "FileOutputOptions.h"
#include "Catalogue.h"
#include "EncoderCaps.h"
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

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

void TForm1::ButtonConvertClick() {
  if (AddingFiles || Converting) return;
  ClearProgressCells();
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
  ReleaseTasks();
  batchOutputs_.clear();
  CurrentRow = -1;
  StartNextRow();
}

void TForm1::StartNextRow() {
  ReleaseTasks();
  ProgressBar1->setValue(0);
  LastRow = false;
  BatchDone = false;
  const int last = ListView1->RowCount() - 1;
  ++CurrentRow;
  while (!ListView1->Checked(CurrentRow) && CurrentRow < last) ++CurrentRow;
  LastRow = CurrentRow >= last;
  if (!ListView1->Checked(CurrentRow)) {
    Converting = false;  // nothing ticked up to the last row
  } else if (!PrepareRow(CurrentRow)) {
    return;
  }
  StartBatch();
}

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
    if (candidate.exists() && source.exists() &&
        candidate.canonicalFilePath() == source.canonicalFilePath())
      return true;
  }
  return false;
}

// Adds the row's task and gives it its output. False when the row has ended
// already (its file could not be opened or its output not created).
bool TForm1::PrepareRow(int row) {
  try {
    const bool overwrite = Form4 && Form4->Overwrite();
    const std::string folder = EditOutputFolder->text().trimmed().toStdString();
    const std::string source = Trimmed(ListView1->RowFile(row));
    std::string output = presets::OutputFileName(folder, source, Lists.OutputExtension, overwrite);
    // Overwriting replaces old outputs, never a file of the list nor what an
    // earlier row of this batch made ("a.rm" and "a.rmvb" both ticked): such
    // a name is numbered instead.
    if (overwrite && KeptFromOverwriting(output))
      output = presets::OutputFileName(
          folder, source, Lists.OutputExtension, false,
          [this](const std::string& path) { return KeptFromOverwriting(path); });
    batchOutputs_.push_back(output);
    rowSource_ = RowSource(row, source, folder);
    if (rowSource_.empty()) {
      RowFailed(row);
      return false;
    }
    TInputOptions input;
    InitInputOptions(input);
    input.FileName = rowSource_;
    input.StartTime = 0;
    const int index = Converter.AddInputFile(rowSource_, &input);
    if (index < 0) {
      RowFailed(row);
      return false;
    }
    BuildOutputOptions(row);
    if (!Converter.SetOutputFile(index, output, &WindowOutputOptions)) {
      Converter.RemoveTask(index);
      RowFailed(row);
      return false;
    }
  } catch (const std::exception&) {
    // A task without an output is refused at its start and reported as failed.
    prompts_.Information(this, "Fail to add file to list!");
    if (Converter.Tasks.Count() == 0) {  // nothing would ever end this row
      RowFailed(row);
      return false;
    }
  }
  return true;
}

std::string TForm1::TagEncoding() const {
  return Form4 ? Form4->TagEncoding() : "Auto";
}

void TForm1::BuildOutputOptions(int row) {
  presets::TSourceFacts source;
  source.VideoSizeCell = ListView1->Cell(row, colVideoSize).toStdString();
  source.Width = ListView1->RowWidth(row);
  source.Height = ListView1->RowHeight(row);
  source.DisplayAspect = ListView1->RowAspect(row);
  source.FrameRate = ListView1->Cell(row, colFrameRate).toDouble();  // " " without video: 0
  source.DetectBorders = [file = ListView1->RowFile(row)] {
    const component::TBlackBorders found = component::DetectBlackBorders(file);
    return presets::TBorders{found.Top, found.Bottom, found.Left, found.Right};
  };
  const component::TSourceAudio audio = component::ReadSourceAudio(ListView1->RowFile(row));
  source.AudioSampleRate = audio.SampleRate;
  source.AudioBitrate = audio.BitRate;
  const component::TTagTexts tags =
      component::ReadTagTexts(Converter.Probe, rowSource_, TagEncoding());
  source.Tags = {tags.Title, tags.Author, tags.Copyright, tags.Comment};
  presets::BuildFileOutputOptions(Lists, row, VolumeValue, source, component::QueryEncoderCaps,
                                  WindowOutputOptions);
}

void TForm1::RowFailed(int row) {
  ListView1->SetCell(row, colProgress, "Fail");
  if (LastRow) {
    EndBatch();
    return;
  }
  TickCount = 0;
  Converting = false;  // the timer moves on to the next row
}

void TForm1::EndBatch() {
  TimerConvertAgain->stop();
  prompts_.Information(this, "All Conversions Completed");
  Converter.StopConvert();
  ProgressBar1->setValue(0);
  EnableControls();
  RemoveFetchedCopy();
  Converting = false;
  BatchDone = true;
}

void TForm1::StartBatch() {
  try {
    Converter.StartConvert(1);
  } catch (const std::exception&) {
    Converter.StopConvert();
    EnableControls();
  }
  if (LastRow) BatchDone = true;
}

void TForm1::ConverterProgress(int, int AFrameNumber, int, int ACurrentDuration, float, float,
                               int64_t ACurrentSize, int ATotalOutputDuration) {
  PostFromTask([this, AFrameNumber, ACurrentDuration, ACurrentSize, ATotalOutputDuration] {
    ShowProgress(AFrameNumber, ACurrentDuration, ACurrentSize, ATotalOutputDuration);
  });
}

void TForm1::ConverterTerminate(int AIndex, bool, bool AException, const std::string&) {
  PostFromTask([this, AIndex, AException] { ShowTermination(AIndex, AException); });
}

void TForm1::PostFromTask(std::function<void()> work) {
  const uint64_t serial = taskSerial_;
  QMetaObject::invokeMethod(
      this,
      [this, serial, work = std::move(work)] {
        if (serial == taskSerial_) work();
      },
      Qt::QueuedConnection);
}

// A stopped task still drains and reports its end a little later; without
// this, a batch started in the meantime would take that end for its own.
void TForm1::ReleaseTasks() {
  Converter.ClearTasks();
  RemoveFetchedCopy();
  // Only now: freeing a task waits for its threads, so whatever they posted
  // carries the old serial.
  ++taskSerial_;
}

void TForm1::ShowProgress(int frameNumber, int64_t currentDuration, int64_t currentSize,
                          int64_t totalDuration) {
  const int row = CurrentRow;
  if (row < 0 || row >= ListView1->RowCount()) return;
  ListView1->scrollToItem(ListView1->topLevelItem(row));
  // Without a known total only the frames are shown and the bar stays at 0.
  if (totalDuration > 0) {
    const int percent = presets::ProgressPercent(currentDuration, totalDuration);
    ListView1->SetCell(row, colProgress, QString::number(percent) + "%");
  }
  StatusPanel[1]->setText("File Size : " + QString::number(currentSize) + " Bytes");
  ListView1->SetCell(row, colFrames, frameNumber == -1 ? " " : QString::number(frameNumber));
  const int64_t position = totalDuration > 0 ? currentDuration * 100 / totalDuration : 0;
  ProgressBar1->setValue(int(std::clamp<int64_t>(position, 0, 100)));
}

void TForm1::ShowTermination(int index, bool exception) {
  Converting = false;
  if (index >= 0) {
    const char* mark = exception ? "Fail" : UserAborted ? "Abort" : "Done";
    ListView1->SetCell(CurrentRow, colProgress, mark);
  }
  if (BatchDone && index < 0) {
    // The tasks are released here, on the UI thread, never from the worker
    // that delivered the end of the batch.
    ReleaseTasks();
    ProgressBar1->setValue(0);
    Converting = false;
  }
}

void TForm1::TimerConvertAgainTimer() {
  if (Converting) return;
  if (BatchDone) {
    TimerConvertAgain->stop();
    ReleaseTasks();
    prompts_.Information(this, "All Conversions Completed");
    ProgressBar1->setValue(0);
    EnableControls();
    Converting = false;
    return;
  }
  if (++TickCount >= 2) {
    TickCount = 0;
    Converting = true;
    StartNextRow();
  }
}

void TForm1::ButtonStopConvertClick() {
  if (Converting) {
    Converter.PauseConvert();
    // No next row may start while the question is open.
    const bool timerWasOn = TimerConvertAgain->isActive();
    TimerConvertAgain->stop();
    if (!prompts_.Confirm(this, "Stop all conversions?")) {
      Converter.ResumeConvert();
      if (timerWasOn) TimerConvertAgain->start();
      return;
    }
    UserAborted = true;
  }
  BatchDone = true;
  TimerConvertAgain->stop();
  Converter.StopConvert();
  ProgressBar1->setValue(0);
  EnableControls();
  Converting = false;
}

void TForm1::ButtonStopSmallClick() {
  ButtonStopConvert->click();
}
