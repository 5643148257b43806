/*
 * Keeps the program's settings in an INI file through QSettings and moves them between that file
 * and the main and options windows. TSettingsKey opens the file for its lifetime and reads and
 * writes named values; Close flushes them and reports write failures. LoadSettings reads into the
 * controls and, on any unreadable integer, rewrites the whole file from the controls as they then
 * stand. SaveSettings writes every value and ignores failure.
 */
#include "SettingsStore.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QStandardPaths>

#include "Form1.h"
#include "Form4.h"

namespace {

const QString kOutputFolder = "Output Folder";
const QString kOutputFormat = "ComboOutputFormat";
const QString kOverwrite = "Overwrite";
const QString kDropDownItems = "DropDownItems";
const QString kLetterBox = "LetterBox";
const QString kTagEncoding = "Tag Encoding";
const QString kSimultaneous = "Simultaneous Conversions";

// Beyond the five: a missing or unreadable value leaves the control as it is.
void LoadFurtherValues(const TSettingsKey& key, TForm4& options) {
  // Read before LoadValues and in its own try, so the simultaneous count is restored even when a
  // main value is missing.
  try {
    options.SpinSimultaneous->setValue(key.ReadInteger(kSimultaneous));
  } catch (const ESettingsError&) {
  }
}

// Reads in a fixed order and stops at the first missing integer: a missing "Overwrite" leaves
// DropDownItems and LetterBox unread. Negative stored numbers are skipped without an error.
void LoadValues(const TSettingsKey& key, TForm1& main, TForm4& options) {
  main.EditOutputFolder->setText(key.ReadString(kOutputFolder));
  if (const int format = key.ReadInteger(kOutputFormat); format >= 0)
    main.RestoreOutputFormat(format);
  options.CheckBoxOverWrite->setChecked(key.ReadInteger(kOverwrite) != 0);
  if (const int items = key.ReadInteger(kDropDownItems); items >= 0)
    options.SpinEdit1->setValue(items);  // kept within the spin edit's bounds
  if (const int letterBox = key.ReadInteger(kLetterBox); letterBox >= 0)
    main.RestoreLetterBox(letterBox);
}

}  // namespace

TSettingsKey::TSettingsKey()
    : settings_(std::make_unique<QSettings>(FilePath(), QSettings::IniFormat)) {}

QString TSettingsKey::FilePath() {
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return QDir(config).filePath("Quillmark/Reelshift.conf");
}

QString TSettingsKey::ReadString(const QString& name) const {
  return settings_->value(name).toString();
}

int TSettingsKey::ReadInteger(const QString& name) const {
  const QVariant value = settings_->value(name);
  bool ok = false;
  // Trimming lets " 7 " read as 7; "abc" or an empty value fails toInt and throws.
  const int number = value.toString().trimmed().toInt(&ok);
  if (!value.isValid() || !ok) throw ESettingsError("cannot read " + name.toStdString());
  return number;
}

void TSettingsKey::WriteString(const QString& name, const QString& value) {
  settings_->setValue(name, value);
}

void TSettingsKey::WriteInteger(const QString& name, int value) {
  settings_->setValue(name, value);
}

// sync writes pending values to disk; any non-NoError status afterwards is reported as a write
// failure of the file path.
void TSettingsKey::Close() {
  settings_->sync();
  if (settings_->status() != QSettings::NoError)
    throw ESettingsError("cannot write " + FilePath().toStdString());
}

void LoadSettings(TForm1& main, TForm4& options) {
  TSettingsKey key;
  // Read first, so an error in the integers later does not affect it.
  options.SetTagEncoding(key.ReadString(kTagEncoding));  // missing: "Auto"
  LoadFurtherValues(key, options);
  try {
    LoadValues(key, main, options);
  } catch (const ESettingsError&) {
    // Rewriting from the controls fills missing entries with the current values, so the next start
    // can read every value.
    SaveSettings(main, options);
  }
}

// The key is built inside the try, so a failure while writing or closing ends silently with the
// values written so far.
void SaveSettings(TForm1& main, TForm4& options) {
  try {
    TSettingsKey key;
    key.WriteString(kOutputFolder, main.EditOutputFolder->text());
    key.WriteInteger(kOutputFormat, main.OutputFormatIndex());
    key.WriteInteger(kOverwrite, options.Overwrite() ? 1 : 0);
    key.WriteInteger(kDropDownItems, options.DropDownItems());
    key.WriteInteger(kLetterBox, main.LetterBoxIndex());
    key.WriteString(kTagEncoding, QString::fromStdString(options.TagEncoding()));
    key.WriteInteger(kSimultaneous, options.SimultaneousConversions());
    key.Close();
  } catch (const ESettingsError&) {
  }
}
