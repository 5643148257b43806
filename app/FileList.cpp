/*
 * Builds the file list as a flat checklist whose first column holds each row's hidden facts under
 * custom item roles: the file name's raw bytes, the picture's width, height and aspect, its tags,
 * failure reason, log lines and converted flag. Every accessor looks the row up by top-level index
 * and returns an empty value, false or 0 when the index is out of range, so callers need not
 * check. AddRow fills a new row. SetRowReason rebuilds the row's tooltips from the stored path,
 * tags and reason, and ClearRowMarks resets the row before it is converted again. Drops are taken
 * only when they carry URLs and go to OnFilesDropped; DroppedFiles turns such URLs into file names
 * by pattern.
 */
#include "FileList.h"

#include <QDir>
#include <algorithm>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMimeData>
#include <QPainter>
#include <QStyledItemDelegate>

#include "ReadableText.h"

namespace {

// The roles start at Qt::UserRole so they do not clash with Qt's own roles; all of them are set on
// the first column only.
enum TRowRole {
  kFileRole = Qt::UserRole,
  kWidthRole,
  kHeightRole,
  kAspectRole,
  kTagsRole,
  kReasonRole,
  kLogRole,
  kConvertedRole
};

// AppendRowLog keeps at most this many lines per row; at the limit the oldest line goes before the
// new one is added.
constexpr int kMaxLogLines = 2000;

struct TColumnSpec {
  const char* Caption;
  int Width;
  Qt::Alignment Alignment;
};

// There is one entry per TColumn, in enum order, so indexing by column number picks that column's
// caption, default width and alignment.
constexpr TColumnSpec kColumns[kColumnCount] = {
    {"Video File Name", 300, Qt::AlignLeft | Qt::AlignVCenter},
    {"Video Size", 90, Qt::AlignCenter},
    {"FrameRate", 90, Qt::AlignCenter},
    {"Duration", 60, Qt::AlignCenter},
    {"Output", 65, Qt::AlignCenter},
    {"Progress", 57, Qt::AlignCenter},
    {"Frames", 60, Qt::AlignCenter},
};

// Paints each cell and then its right and bottom grid line.
class TGridDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    // Each cell draws only its right and bottom edges; its neighbours supply the others, so no
    // line is drawn twice. save and restore keep the pen from leaking into the next cell.
    QStyledItemDelegate::paint(painter, option, index);
    painter->save();
    painter->setPen(option.palette.color(QPalette::Midlight));
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
  }
};

// File names are kept as the system's raw bytes; this turns them into text for display only, while
// the bytes stay untouched in the row.
QString Readable(const std::string& bytes) {
  return QString::fromStdString(component::ReadableText(bytes));
}

}  // namespace

TFileListView::TFileListView(QWidget* parent) : QTreeWidget(parent) {
  setColumnCount(kColumnCount);
  QStringList captions;
  for (const TColumnSpec& column : kColumns) captions << column.Caption;
  setHeaderLabels(captions);
  for (int c = 0; c < kColumnCount; ++c) {
    setColumnWidth(c, kColumns[c].Width);
    headerItem()->setTextAlignment(c, kColumns[c].Alignment);
  }
  // Without stretching, the last section keeps its set width, so the widths come only from
  // kColumns and the captions.
  header()->setStretchLastSection(false);
  FitColumnsToCaptions();
  header()->setSectionsMovable(false);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The delegate gets the view as its parent, so the view owns it.
  setItemDelegate(new TGridDelegate(this));
  setAcceptDrops(true);
  // Drag events arrive at the viewport, so both the view and its viewport accept drops.
  viewport()->setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DropOnly);
  setContextMenuPolicy(Qt::CustomContextMenu);
  setTextElideMode(Qt::ElideMiddle);
}

// A caption that needs more room than its column's width (a larger desktop
// font) widens the column.
void TFileListView::FitColumnsToCaptions() {
  // Columns never go narrower than kColumns. Example: a caption needing 110 pixels in the 90-pixel
  // Video Size column widens it to 110; a hint of 80 leaves it at 90.
  for (int c = 0; c < kColumnCount; ++c)
    setColumnWidth(c, std::max(kColumns[c].Width, header()->sectionSizeHint(c)));
}

void TFileListView::changeEvent(QEvent* event) {
  QTreeWidget::changeEvent(event);
  // A font or style change alters the captions' size hints, so the widths are fitted again.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
    FitColumnsToCaptions();
}

QString TFileListView::Cell(int row, TColumn column) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item ? item->text(column) : QString();
}

void TFileListView::SetCell(int row, TColumn column, const QString& text) {
  if (QTreeWidgetItem* item = topLevelItem(row)) item->setText(column, text);
}

bool TFileListView::Checked(int row) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item && item->checkState(colVideoFileName) == Qt::Checked;
}

void TFileListView::SetChecked(int row, bool checked) {
  if (QTreeWidgetItem* item = topLevelItem(row))
    item->setCheckState(colVideoFileName, checked ? Qt::Checked : Qt::Unchecked);
}

void TFileListView::SetAllChecked(bool checked) {
  for (int row = 0; row < RowCount(); ++row) SetChecked(row, checked);
}

void TFileListView::SetColumnText(TColumn column, const QString& text) {
  for (int row = 0; row < RowCount(); ++row) SetCell(row, column, text);
}

void TFileListView::AddRow(const std::string& fileName, const TRowFacts& facts,
                           const QString& outputExtension) {
  auto* item = new QTreeWidgetItem(this);
  // The row can be ticked, but its text cannot be edited in place.
  item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
  item->setCheckState(colVideoFileName, Qt::Checked);
  for (int c = 0; c < kColumnCount; ++c) item->setTextAlignment(c, kColumns[c].Alignment);
  // Only the readable form is split to show the bare file name; the raw bytes go unchanged into
  // kFileRole so the file can still be opened as the system named it.
  const QFileInfo path(Readable(fileName));
  item->setText(colVideoFileName, path.fileName());
  item->setData(colVideoFileName, kFileRole, QByteArray::fromStdString(fileName));
  // Width, height and aspect are stored even for a file that did not load.
  item->setData(colVideoFileName, kWidthRole, facts.Width);
  item->setData(colVideoFileName, kHeightRole, facts.Height);
  item->setData(colVideoFileName, kAspectRole, facts.DisplayAspect);
  item->setData(colVideoFileName, kTagsRole, QString::fromStdString(facts.Tags));
  // A file that did not load shows "Error" in Progress, with its error as the reason; its size,
  // rate, duration and output cells stay empty. The new item is the last one, hence RowCount() -
  // 1.
  if (!facts.Loaded) {
    item->setText(colProgress, "Error");
    SetRowReason(RowCount() - 1, QString::fromStdString(facts.Error));
    return;
  }
  // An empty reason still builds the name tooltip from the path and tags.
  SetRowReason(RowCount() - 1, QString());
  item->setText(colVideoSize, QString::fromStdString(facts.VideoSize));
  item->setText(colFrameRate, QString::fromStdString(facts.FrameRate));
  item->setText(colDuration, QString::fromStdString(facts.Duration));
  // SetOutputOfUnconverted rewrites this cell later, as long as the row is not marked converted.
  item->setText(colOutput, outputExtension);
}

std::string TFileListView::RowFile(int row) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item ? item->data(colVideoFileName, kFileRole).toByteArray().toStdString() : "";
}

int TFileListView::RowWidth(int row) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item ? item->data(colVideoFileName, kWidthRole).toInt() : 0;
}

int TFileListView::RowHeight(int row) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item ? item->data(colVideoFileName, kHeightRole).toInt() : 0;
}

double TFileListView::RowAspect(int row) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item ? item->data(colVideoFileName, kAspectRole).toDouble() : 0;
}

void TFileListView::SetRowReason(int row, const QString& reason) {
  QTreeWidgetItem* item = topLevelItem(row);
  if (!item) return;
  item->setData(colVideoFileName, kReasonRole, reason);
  const QString readable = Readable(RowFile(row));
  // The name tooltip lists the native path, then the tags, then the reason, one per line, skipping
  // empty parts. Example: no tags and the reason "No video" give two lines.
  QStringList name = {QDir::toNativeSeparators(readable)};
  const QString tags = item->data(colVideoFileName, kTagsRole).toString();
  if (!tags.isEmpty()) name << tags;
  if (!reason.isEmpty()) name << reason;
  item->setToolTip(colVideoFileName, name.join("\n"));
  // The other columns show only the reason, so an empty reason clears their tooltips.
  for (int c = colVideoFileName + 1; c < kColumnCount; ++c) item->setToolTip(c, reason);
}

QString TFileListView::RowReason(int row) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item ? item->data(colVideoFileName, kReasonRole).toString() : QString();
}

void TFileListView::AppendRowLog(int row, const QString& line) {
  QTreeWidgetItem* item = topLevelItem(row);
  if (!item) return;
  // The list is copied out and stored back whole. With 2000 lines already kept the first one is
  // removed, so the count stays at 2000.
  QStringList lines = item->data(colVideoFileName, kLogRole).toStringList();
  if (lines.size() >= kMaxLogLines) lines.removeFirst();
  lines << line;
  item->setData(colVideoFileName, kLogRole, lines);
}

QStringList TFileListView::RowLog(int row) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item ? item->data(colVideoFileName, kLogRole).toStringList() : QStringList();
}

void TFileListView::ClearRowMarks(int row) {
  QTreeWidgetItem* item = topLevelItem(row);
  if (!item) return;
  // Clearing the reason also restores the first column's tooltip to just the path and tags.
  item->setText(colProgress, QString());
  item->setText(colFrames, QString());
  item->setData(colVideoFileName, kLogRole, QStringList());
  SetRowConverted(row, false);
  SetRowReason(row, QString());
}

void TFileListView::SetRowConverted(int row, bool converted) {
  if (QTreeWidgetItem* item = topLevelItem(row))
    item->setData(colVideoFileName, kConvertedRole, converted);
}

bool TFileListView::RowConverted(int row) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item && item->data(colVideoFileName, kConvertedRole).toBool();
}

void TFileListView::SetOutputOfUnconverted(const QString& extension) {
  // Rows already converted keep the extension they were converted to.
  for (int row = 0; row < RowCount(); ++row)
    if (!RowConverted(row)) SetCell(row, colOutput, extension);
}

int TFileListView::SelectedRow() const {
  const QList<QTreeWidgetItem*> selected = selectedItems();
  // Single selection gives at most one item; -1 when nothing is selected.
  return selected.isEmpty() ? -1 : indexOfTopLevelItem(selected.first());
}

void TFileListView::dragEnterEvent(QDragEnterEvent* event) {
  // Only drags carrying URLs are accepted, on entering and on every move.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TFileListView::dragMoveEvent(QDragMoveEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TFileListView::dropEvent(QDropEvent* event) {
  if (!event->mimeData()->hasUrls()) return;
  event->acceptProposedAction();
  // The list adds nothing itself. The owner's handler decides, and with no handler set the drop is
  // accepted and dropped.
  if (OnFilesDropped) OnFilesDropped(event->mimeData()->urls());
}

std::vector<std::string> DroppedFiles(const QList<QUrl>& urls, const QStringList& patterns,
                                      QStringList* refused) {
  std::vector<std::string> files;
  for (const QUrl& url : urls) {
    // Non-local URLs, such as web links, are refused under their display string.
    if (!url.isLocalFile()) {
      if (refused) *refused << url.toDisplayString();
      continue;
    }
    const QFileInfo info(url.toLocalFile());
    // Only the file name is matched against the patterns; a match is stored in the system's file
    // name encoding, the same raw form AddRow keeps.
    if (info.isFile()) {
      if (QDir::match(patterns, info.fileName()))
        files.push_back(QFile::encodeName(info.filePath()).toStdString());
      else if (refused)
        *refused << info.fileName();
    }
    // A file skips the folder scan here. A path that is neither file nor folder adds nothing and
    // is not reported as refused.
    if (!info.isDir()) continue;
    const QDir folder(info.filePath());
    // Only readable files directly inside the folder that match a pattern, sorted by name
    // regardless of case. There is no recursion, and the folder's non-matching files are not
    // reported as refused.
    const QFileInfoList inside =
        folder.entryInfoList(patterns, QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& file : inside)
      files.push_back(QFile::encodeName(file.filePath()).toStdString());
  }
  return files;
}
