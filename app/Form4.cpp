/*
 * Builds the Additional Options dialog and the spin edit that reads its value from the typed text.
 * The constructor places every widget at fixed coordinates, sends each text change of the
 * drop-down spin edit straight to the main window, attaches itself to the main window and then
 * loads the stored settings, swallowing any exception. TSpinEdit puts the typed text back after
 * focus-out, hide and close, so DropDownItems can report an out-of-range number as typed. Showing
 * the dialog from code centres it on the main window.
 */
#include "Form4.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QThread>
#include <algorithm>

#include "Form1.h"
#include "ProgramIcon.h"
#include "SettingsStore.h"
#include "WindowFont.h"

int TSpinEdit::TypedValue() const {
  bool ok = false;
  const int value = lineEdit()->text().trimmed().toInt(&ok);
  // A text that is no number, such as "abc" or an empty field, gives minimum(), which is 26 here;
  // "60" gives 60 even though the range ends at 47.
  return ok ? value : minimum();
}

template <typename Handler>
void TSpinEdit::KeepingTheText(Handler handler) {
  const QString typed = lineEdit()->text();
  handler();
  // The base handling may correct "60" to "47" under CorrectToNearestValue; only then is the typed
  // text written back, and an unchanged text is left alone.
  if (lineEdit()->text() != typed) lineEdit()->setText(typed);
}

void TSpinEdit::focusOutEvent(QFocusEvent* event) {
  KeepingTheText([&] { QSpinBox::focusOutEvent(event); });
}

void TSpinEdit::hideEvent(QHideEvent* event) {
  KeepingTheText([&] { QSpinBox::hideEvent(event); });
}

void TSpinEdit::closeEvent(QCloseEvent* event) {
  KeepingTheText([&] { QSpinBox::closeEvent(event); });
}

TForm4::TForm4(TForm1& main) : QDialog(&main), main_(main) {
  setObjectName("Form4");
  setWindowTitle("Additional Options");
  setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
  setWindowIcon(ProgramIcon());
  ApplyWindowFont(*this);
  setFixedSize(408, 247);
  GroupBox1 = new QGroupBox(" Additional Options ", this);
  GroupBox1->setObjectName("GroupBox1");
  GroupBox1->setGeometry(8, 9, 392, 144);
  CheckBoxOverWrite = new QCheckBox("Overwrite Existing File With The Same Name", GroupBox1);
  CheckBoxOverWrite->setObjectName("CheckBoxOverWrite");
  // As tall as the desktop's font needs, 13 pixels at least.
  CheckBoxOverWrite->setGeometry(12, 35, 373, std::max(13, CheckBoxOverWrite->sizeHint().height()));
  SpinEdit1 = new TSpinEdit(GroupBox1);
  SpinEdit1->setObjectName("SpinEdit1");
  SpinEdit1->setRange(26, 47);
  SpinEdit1->setValue(27);
  SpinEdit1->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
  SpinEdit1->setGeometry(12, 84, 40, 22);
  Label1 = new QLabel(" Drop Down Items in Output Format List", GroupBox1);
  Label1->setObjectName("Label1");
  Label1->adjustSize();
  Label1->move(58, 87);
  Button1 = new QPushButton("Done", this);
  Button1->setObjectName("Button1");
  Button1->setGeometry(282, 178, 118, 43);
  CreateTagEncodingChoice();
  CreateSimultaneousRow();
  // Listens to the line edit rather than the spin box's value, so every keystroke reaches the main
  // window, including numbers outside 26–47 that the value itself never takes.
  connect(SpinEdit1->Edit(), &QLineEdit::textChanged, this, [this] { SpinEdit1Change(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  // Attaches before the settings are loaded; if loading throws, the dialog keeps whatever was set
  // up to that point.
  main_.Form4 = this;
  try {
    LoadSettings(main_, *this);
  } catch (...) {
  }
}

// Below the group, left of "Done".
void TForm4::CreateSimultaneousRow() {
  SpinSimultaneous = new QSpinBox(this);
  SpinSimultaneous->setObjectName("SpinSimultaneous");
  // The max keeps the upper bound at least 1, so the range 1..n can never be inverted.
  SpinSimultaneous->setRange(1, std::max(1, QThread::idealThreadCount()));
  SpinSimultaneous->setValue(1);
  SpinSimultaneous->setGeometry(20, 186, 48, 24);
  LabelSimultaneous = new QLabel("&Simultaneous Conversions", this);
  LabelSimultaneous->setObjectName("LabelSimultaneous");
  // The buddy lets the "&S" mnemonic move focus to the spin box.
  LabelSimultaneous->setBuddy(SpinSimultaneous);
  LabelSimultaneous->adjustSize();
  LabelSimultaneous->move(76, 190);
}

int TForm4::SimultaneousConversions() const {
  return SpinSimultaneous->value();
}

bool TForm4::Overwrite() const {
  return CheckBoxOverWrite->isChecked();
}

void TForm4::SpinEdit1Change() {
  main_.SetDropDownCount(DropDownItems());
}

void TForm4::Button1Click() {
  hide();
}

void TForm4::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only shows started by code are centred, not those the window system restores. The main
  // window's centre minus the dialog's own centre gives the top-left: with the main centre at
  // (600,400) and a 408×247 dialog (rect centre (203,123)), it moves to (397,277).
  if (!event->spontaneous()) move(main_.geometry().center() - rect().center());
}
