// TForm4, the "Additional Options" dialog: overwriting existing outputs and
// the number of visible items of the output-format list, and the charset of
// the sources' tags. Created once at
// start-up, right after the main window, when it loads the stored settings;
// "Done" only hides it.
#pragma once

#include <QDialog>
#include <QSpinBox>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class TForm1;

// A spin edit whose value is read from its text as typed: a number outside
// the bounds counts as it is, a text that is no number counts as the minimum.
// Setting a value keeps it within the bounds.
class TSpinEdit : public QSpinBox {
 public:
  using QSpinBox::QSpinBox;
  int TypedValue() const;
  // The edit that holds the text as typed.
  QLineEdit* Edit() const { return lineEdit(); }

 protected:
  // Leaving the field keeps the text as typed; the spin box would put a
  // value outside the bounds back within them.
  void focusOutEvent(QFocusEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // Runs the spin box's own handling and puts the typed text back after it.
  template <typename Handler>
  void KeepingTheText(Handler handler);
};

class TForm4 : public QDialog {
 public:
  // Applies the font rule and loads the stored settings into both windows
  // (any failure there is ignored); attaches itself to the main window.
  explicit TForm4(TForm1& main);

  QGroupBox* GroupBox1 = nullptr;
  QCheckBox* CheckBoxOverWrite = nullptr;
  TSpinEdit* SpinEdit1 = nullptr;
  QLabel* Label1 = nullptr;
  QPushButton* Button1 = nullptr;
  // "Tag Encoding": the charset of the sources' tags, "Auto" to detect it.
  QLabel* LabelTagEncoding = nullptr;
  QComboBox* ComboTagEncoding = nullptr;
  // How many ticked rows the main window converts at once (1 up to the
  // number of processors); stored beside the five settings.
  QLabel* LabelSimultaneous = nullptr;
  QSpinBox* SpinSimultaneous = nullptr;

  bool Overwrite() const;
  std::string TagEncoding() const;
  // Selects the charset by its name; an unknown name selects "Auto".
  void SetTagEncoding(const QString& name);
  int DropDownItems() const { return SpinEdit1->TypedValue(); }
  int SimultaneousConversions() const;

  void SpinEdit1Change();
  void Button1Click();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void CreateTagEncodingChoice();
  void CreateSimultaneousRow();

  TForm1& main_;
};
