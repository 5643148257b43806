// ".ram" rows: the pointer's target is converted in the pointer's place; a
// web target is fetched into the output folder first, with the row's
// "Progress" cell counting the kilobytes, and removed when the row is done.
#include <QApplication>
#include <QTreeWidgetItem>
#include <filesystem>

#include "Form1.h"
#include "Form4.h"
#include "RamPointer.h"
#include "RowFacts.h"

std::string TForm1::RowSource(int row, const std::string& file, const std::string& folder) {
  if (!component::IsRamPointerName(file)) return file;
  component::TFetchLimits limits;
  limits.OnProgress = [this, row](int64_t received, int64_t) {
    ListView1->SetCell(row, colProgress, QString::number(received / 1024) + " KiB");
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  };
  component::TRamTarget target;
  std::string error;
  if (!component::FollowRamPointer(file, folder, limits, target, error)) {
    ListView1->topLevelItem(row)->setToolTip(colProgress, QString::fromStdString(error));
    return "";
  }
  if (target.Fetched) fetchedCopy_ = target.LocalPath;
  const TRowFacts facts = ProbeRow(Converter.Probe, target.LocalPath, TagEncoding());
  if (facts.Loaded) {  // what the row converts, now that it is known
    ListView1->SetCell(row, colVideoSize, QString::fromStdString(facts.VideoSize));
    ListView1->SetCell(row, colFrameRate, QString::fromStdString(facts.FrameRate));
    ListView1->SetCell(row, colDuration, QString::fromStdString(facts.Duration));
  }
  return target.LocalPath;
}

void TForm1::RemoveFetchedCopy() {
  if (fetchedCopy_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove(fetchedCopy_, ignored);
  fetchedCopy_.clear();
}
