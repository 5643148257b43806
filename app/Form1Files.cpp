// The file list's handlers: adding files with their probed facts, removing,
// clearing, checking, and choosing the output folder.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <exception>

#include "Form1.h"
#include "Prompts.h"

// Ignored while a batch runs or files are being added. The chosen names are converted to the local
// file-name encoding before they are added.
void TForm1::ButtonAddFileClick() {
  if (Converting || AddingFiles) return;
  ReleaseTasks();
  const QStringList chosen = prompts_.ChooseFiles(this, inputFilter_);
  std::vector<std::string> files;
  for (const QString& file : chosen) files.push_back(QFile::encodeName(file).toStdString());
  AddFileNames(files);
}

// AddingFiles blocks re-entry, since processEvents lets other handlers run meanwhile. A file
// already listed, including one added earlier in this same call, is skipped.
void TForm1::AddFileNames(const std::vector<std::string>& fileNames) {
  if (AddingFiles) return;
  AddingFiles = true;
  const QString extension = QString::fromStdString(Lists.OutputExtension);
  try {
    for (const std::string& file : fileNames) {
      if (IsListedSource(file)) continue;  // already in the list
      ListView1->AddRow(file, ProbeRow(Converter.Probe, file, TagEncoding()), extension);
      ListView1->scrollToItem(ListView1->topLevelItem(ListView1->RowCount() - 1));
      // Keeps the window painting while probing; the conversion and list handlers return early
      // while AddingFiles is set.
      QApplication::processEvents();
    }
  } catch (const std::exception&) {
    // The libraries are gone: adding ends here, the rows added so far stay.
  }
  AddingFiles = false;
}

void TForm1::FilesDropped(const QList<QUrl>& urls) {
  if (Converting || AddingFiles) return;
  QStringList refused;
  const std::vector<std::string> files = DroppedFiles(urls, inputPatterns_, &refused);
  if (!refused.isEmpty())
    StatusBatch->SetElidedText("Not added (not " + inputPatterns_.join(", ") +
                               "): " + refused.join(", "));
  if (files.empty()) return;
  ReleaseTasks();
  AddFileNames(files);
}

void TForm1::DeleteSelectedItem1Click() {
  if (AddingFiles || Converting) return;
  const QList<QTreeWidgetItem*> selected = ListView1->selectedItems();
  // Only the first selected row is removed; deleting the item takes it out of the list.
  if (!selected.isEmpty()) delete selected.first();
}

void TForm1::ClearAllItems1Click() {
  if (AddingFiles || Converting) return;
  ReleaseTasks();
  ListView1->clear();
}

void TForm1::CheckAllItems1Click() {
  ListView1->SetAllChecked(true);
}

void TForm1::UncheckAllItems1Click() {
  ListView1->SetAllChecked(false);
}

void TForm1::ButtonBrowseForFolderClick() {
  if (Converting) return;
  const QString folder =
      prompts_.ChooseFolder(this, "Choose the required output directory below :");
  // A cancelled dialog returns an empty name and keeps the old folder.
  if (!folder.isEmpty()) EditOutputFolder->setText(folder);
}
