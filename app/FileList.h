// The file list: a checklist with one row per added file and seven columns,
// grid lines, whole-row selection of a single row, and files or folders
// dropped on it.
#pragma once

#include <QList>
#include <QTreeWidget>
#include <QUrl>
#include <functional>
#include <string>
#include <vector>

#include "RowFacts.h"

enum TColumn {
  colVideoFileName,
  colVideoSize,
  colFrameRate,
  colDuration,
  colOutput,
  colProgress,
  colFrames,
  kColumnCount
};

class TFileListView : public QTreeWidget {
 public:
  explicit TFileListView(QWidget* parent);
  // Each column as wide as its place in the layout, or as its caption needs.
  void FitColumnsToCaptions();

  int RowCount() const { return topLevelItemCount(); }
  QString Cell(int row, TColumn column) const;
  void SetCell(int row, TColumn column, const QString& text);
  bool Checked(int row) const;
  void SetChecked(int row, bool checked);
  void SetAllChecked(bool checked);
  void SetColumnText(TColumn column, const QString& text);

  // A new ticked row for the file (its name as the system gives it, in any
  // byte encoding); the caption shows it readable.
  void AddRow(const std::string& fileName, const TRowFacts& facts, const QString& outputExtension);
  // The file of a row, as it was added.
  std::string RowFile(int row) const;
  int RowWidth(int row) const;
  int RowHeight(int row) const;
  double RowAspect(int row) const;

  // Files and folders dropped on the list.
  std::function<void(const QList<QUrl>&)> OnFilesDropped;

  // Why a row failed: shown in the tooltips of all its cells.
  void SetRowReason(int row, const QString& reason);
  QString RowReason(int row) const;
  // The log lines of a row's last conversion.
  void AppendRowLog(int row, const QString& line);
  QStringList RowLog(int row) const;
  // Before a row is converted again: its marks, reason and log go.
  void ClearRowMarks(int row);
  // A converted row keeps the extension it was converted to.
  void SetRowConverted(int row, bool converted);
  bool RowConverted(int row) const;
  // The "Output" cell of every row that has not been converted.
  void SetOutputOfUnconverted(const QString& extension);
  int SelectedRow() const;

 protected:
  void changeEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

// What a drop of these URLs adds: local files whose names match one of the
// patterns ("*.rm"), and for each folder the matching files directly inside
// it, by name. The other dropped files go to `refused` (their names).
std::vector<std::string> DroppedFiles(const QList<QUrl>& urls, const QStringList& patterns,
                                      QStringList* refused = nullptr);
