/*
 * Sets a window's font from the desktop's general font, switching to the named family when it is
 * installed.
 */
#include "WindowFont.h"

#include <QFont>
#include <QFontDatabase>
#include <QWidget>

namespace {

constexpr const char* kNewerSystemFont = "Segoe UI";

}  // namespace

void ApplyWindowFont(QWidget& window) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  if (font.family() != kNewerSystemFont && QFontDatabase::hasFamily(kNewerSystemFont)) {
    font.setFamily(kNewerSystemFont);
    // A font sized in pixels reports a point size of -1 and keeps its size; 9 pt becomes 10 pt.
    if (font.pointSize() > 0) font.setPointSize(font.pointSize() + 1);
  }
  window.setFont(font);
}
