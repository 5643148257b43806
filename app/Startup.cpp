/*
 * Builds the main window with its about and options windows, and sets the application names and
 * icon.
 */
#include "Startup.h"

#include <QApplication>

#include "Form1.h"
#include "Form4.h"
#include "FormAbout.h"
#include "ProgramIcon.h"

#ifndef REELSHIFT_APP_ID
#define REELSHIFT_APP_ID "example.quillmark.Reelshift"
#endif

std::unique_ptr<TForm1> CreateForms(TPrompts& prompts, const QString& programFolder) {
  auto form1 = std::make_unique<TForm1>(prompts, programFolder);
  // When the media libraries did not load, the main form is destroyed here and callers get null.
  if (!form1->LibrariesLoaded()) return nullptr;
  new TFormAbout(*form1);
  new TForm4(*form1);
  return form1;
}

void NameApplication() {
  QCoreApplication::setOrganizationName("Quillmark");
  QCoreApplication::setApplicationName("Reelshift");
  // The desktop finds the menu entry, icon and metainfo by this name.
  QGuiApplication::setDesktopFileName(REELSHIFT_APP_ID);
  QApplication::setWindowIcon(ProgramIcon());
}
