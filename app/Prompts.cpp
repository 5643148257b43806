/*
 * Desktop versions of the program's prompts: modal message boxes, file and folder pickers, opening
 * a URL and quitting the event loop. DialogFilter turns a bar-separated list of description and
 * pattern pairs into the filter text Qt's file dialog reads.
 */
#include "Prompts.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QPushButton>
#include <QMessageBox>

void TDesktopPrompts::Information(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Information, "Information", text, QMessageBox::Ok, parent);
  box.exec();
}

bool TDesktopPrompts::Confirm(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Question, "Confirmation", text, QMessageBox::Yes | QMessageBox::No,
                  parent);
  return box.exec() == QMessageBox::Yes;
}

TBatchEndAnswer TDesktopPrompts::BatchEnded(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Warning, "Information", text, QMessageBox::Ok, parent);
  QAbstractButton* log = box.addButton("Show log", QMessageBox::ActionRole);
  QAbstractButton* folder = box.addButton("Open output folder", QMessageBox::ActionRole);
  box.setDefaultButton(QMessageBox::Ok);
  box.exec();
  // Buttons are told apart by pointer. Ok, Escape or closing the box all end in beClose.
  if (box.clickedButton() == log) return TBatchEndAnswer::beShowLog;
  if (box.clickedButton() == folder) return TBatchEndAnswer::beOpenFolder;
  return TBatchEndAnswer::beClose;
}

QStringList TDesktopPrompts::ChooseFiles(QWidget* parent, const QString& filter) {
  QFileDialog dialog(parent);
  dialog.setFileMode(QFileDialog::ExistingFiles);  // several files, all of which must exist
  dialog.setOption(QFileDialog::ReadOnly, false);
  dialog.setSizeGripEnabled(true);
  dialog.setNameFilter(DialogFilter(filter));
  // Cancelling the dialog returns an empty list.
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedFiles();
}

QString TDesktopPrompts::ChooseFolder(QWidget* parent, const QString& headline) {
  return QFileDialog::getExistingDirectory(parent, headline, QString(), QFileDialog::ShowDirsOnly);
}

void TDesktopPrompts::OpenUrl(const QUrl& url) {
  QDesktopServices::openUrl(url);
}

void TDesktopPrompts::Quit() {
  // Leaves the application's event loop with exit code 0.
  QCoreApplication::exit(0);
}

QString DialogFilter(const QString& barSeparated) {
  const QStringList parts = barSeparated.split('|');
  QStringList filters;
  // Reads the parts as pairs of description and patterns; an odd last part without patterns is
  // dropped. For example, "Video (*.mp4;*.avi)|*.mp4;*.avi" becomes "Video (*.mp4 *.avi)", and
  // several pairs are joined with ";;".
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    QString description = parts[i];
    // The description already names its patterns in brackets; Qt reads the
    // patterns from the last brackets, so give it the blank-separated form.
    const int bracket = description.lastIndexOf('(');
    if (bracket >= 0) description = description.left(bracket).trimmed();
    filters << description + " (" + patterns + ")";
  }
  return filters.join(";;");
}
