// The main window as a desktop program: drops anywhere on it, the selected
// row's reason and log, the menus' mnemonics and the standard shortcuts.
#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>

#include "Form1.h"

namespace {

// A menu of the window and its title with the '&' mnemonic.
struct TMnemonic {
  QMenu* TForm1::*Menu;
  const char* Title;
};

constexpr TMnemonic kMenuTitles[] = {
    {&TForm1::File1, "&File"},
    {&TForm1::Options1, "&Options"},
    {&TForm1::Help1, "&Help"},
};

// Each menu item's mnemonic, as an index into its text.
struct TItemMnemonic {
  QAction* TForm1::*Action;
  int Letter;
};

// The '&' is inserted before that index: "Exit" with 1 becomes "E&xit", and "Set Additional
// Options" with 15 marks the O of "Options".
constexpr TItemMnemonic kItemMnemonics[] = {
    {&TForm1::AddFiles1, 0},
    {&TForm1::Convert1, 0},
    {&TForm1::Exit1, 1},
    {&TForm1::SetGeneralOptions1, 15},
    {&TForm1::OpenHelpFile1, 5},
    {&TForm1::VisitOurWebsite1, 16},
    {&TForm1::About1, 0},
    {&TForm1::CheckAllItems1, 0},
    {&TForm1::UncheckAllItems1, 0},
    {&TForm1::DeleteSelectedItem1, 0},
    {&TForm1::ClearAllItems1, 1},
};

// The platform's standard key for an action, and a key used when the platform gives none.
struct TShortcut {
  QAction* TForm1::*Action;
  QKeySequence::StandardKey Key;
  QKeyCombination Fallback;  // when the desktop's scheme has no binding
};

const TShortcut kShortcuts[] = {
    {&TForm1::AddFiles1, QKeySequence::Open, Qt::CTRL | Qt::Key_O},
    {&TForm1::Exit1, QKeySequence::Quit, Qt::CTRL | Qt::Key_Q},
    {&TForm1::DeleteSelectedItem1, QKeySequence::Delete, QKeyCombination(Qt::Key_Delete)},
    {&TForm1::OpenHelpFile1, QKeySequence::HelpContents, QKeyCombination(Qt::Key_F1)},
};

}  // namespace

// Must run after CreateMenus, since it uses the created menus and actions and their texts; a
// second call would insert a second '&' into every item.
void TForm1::ConnectDesktop() {
  setAcceptDrops(true);
  for (const TMnemonic& menu : kMenuTitles) (this->*menu.Menu)->setTitle(menu.Title);
  for (const TItemMnemonic& item : kItemMnemonics) {
    QAction* action = this->*item.Action;
    action->setText(action->text().insert(item.Letter, '&'));
  }
  for (const TShortcut& shortcut : kShortcuts) {
    QAction* action = this->*shortcut.Action;
    QList<QKeySequence> keys = QKeySequence::keyBindings(shortcut.Key);
    // keyBindings can be empty on some desktops, and the action then keeps the fallback key.
    if (keys.isEmpty()) keys << QKeySequence(shortcut.Fallback);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
  }
  // The list's popup item acts on the whole window while the popup is closed.
  addAction(DeleteSelectedItem1);
  // Both the main Return key and the keypad Enter start a conversion.
  Convert1->setShortcuts(
      {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
  auto* stop = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  stop->setObjectName("StopShortcut");
  connect(stop, &QShortcut::activated, this, [this] {
    // Escape stops only while the stop button is enabled.
    if (ButtonStopConvert->isEnabled()) ButtonStopConvert->click();
  });
  connect(ListView1, &QTreeWidget::itemSelectionChanged, this, [this] {
    ShowSelectedReason();
    ShowRowLog();
  });
}

// Any drop carrying URLs is accepted here; FilesDropped then sorts out the files it cannot take.
void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  if (!event->mimeData()->hasUrls()) return;
  event->acceptProposedAction();
  FilesDropped(event->mimeData()->urls());
}

void TForm1::ShowSelectedReason() {
  if (Converting || TimerConvertAgain->isActive()) return;  // the batch's figures are shown
  const int row = ListView1->SelectedRow();
  const QString reason = row >= 0 ? ListView1->RowReason(row) : QString();
  StatusBatch->SetElidedText(reason.isEmpty() ? QString() : "Why: " + reason);
}

// Nothing happens while the pane is hidden; ShowLogPane fills the pane when it is shown.
void TForm1::ShowRowLog() {
  if (!LogPane->isVisible()) return;
  const int row = ListView1->SelectedRow();
  LogPane->setPlainText(row >= 0 ? ListView1->RowLog(row).join("\n") : QString());
  LogPane->moveCursor(QTextCursor::End);
}

void TForm1::ShowLogPane(bool shown) {
  if (LogToggle->isChecked() != shown) {
    LogToggle->setChecked(shown);  // comes back here through the toggle
    return;
  }
  LogPane->setVisible(shown);
  PlaceComponents();
  ShowRowLog();
}

// Selecting the first failed or aborted row refreshes its reason and log through the selection
// handler, then the pane is opened.
void TForm1::ShowFirstFailure() {
  for (int row = 0; row < ListView1->RowCount(); ++row) {
    const QString mark = ListView1->Cell(row, colProgress);
    if (mark == "Fail" || mark == "Abort") {
      ListView1->setCurrentItem(ListView1->topLevelItem(row));
      break;
    }
  }
  ShowLogPane(true);
}
