// ".ram" rows: the pointer's target is converted in the pointer's place; a
// web target is fetched into the output folder first, with the row's
// "Progress" cell counting the kilobytes, and removed when the row's place is
// released.
#include <QApplication>
#include <QLineEdit>
#include <QTreeWidgetItem>
#include <filesystem>

#include "Form1.h"
#include "Form4.h"
#include "RamPointer.h"
#include "RowFacts.h"

std::string TForm1::RowSource(size_t slot, int row, const std::string& file, std::string& error) {
  if (!component::IsRamPointerName(file)) return file;
  component::TFetchLimits limits;
  limits.OnProgress = [this, row](int64_t received, int64_t) {
    ListView1->SetCell(row, colProgress, QString::number(received / 1024) + " KiB");
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  };
  component::TRamTarget target;
  const std::string folder = EditOutputFolder->text().trimmed().toStdString();
  if (!component::FollowRamPointer(file, folder, limits, target, error)) return "";
  if (target.Fetched) slots_[slot]->FetchedCopy = target.LocalPath;
  const TRowFacts facts = ProbeRow(Converter.Probe, target.LocalPath, TagEncoding());
  if (facts.Loaded) {  // what the row converts, now that it is known
    ListView1->SetCell(row, colVideoSize, QString::fromStdString(facts.VideoSize));
    ListView1->SetCell(row, colFrameRate, QString::fromStdString(facts.FrameRate));
    ListView1->SetCell(row, colDuration, QString::fromStdString(facts.Duration));
  }
  return target.LocalPath;
}

void TForm1::RemoveFetchedCopy(size_t slot) {
  std::string& copy = slots_[slot]->FetchedCopy;
  if (copy.empty()) return;
  std::error_code ignored;
  std::filesystem::remove(copy, ignored);
  copy.clear();
}

void TForm1::RemoveFetchedCopy() {
  for (size_t slot = 0; slot < slots_.size(); ++slot) RemoveFetchedCopy(slot);
}
