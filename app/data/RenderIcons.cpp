// reelshift-render-icons FOLDER: writes the program's icon as PNG files in
// the hicolor sizes, FOLDER/NxN/apps/NAME.png (run at build time).
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <cstdio>

#include "ProgramIcon.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: reelshift-render-icons FOLDER NAME\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const QString name = QString::fromLocal8Bit(argv[2]);
  const QIcon icon = ProgramIcon();
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const QString apps = QString("%1/%2x%2/apps").arg(folder).arg(size);
    const QString file = apps + "/" + name + ".png";
    if (!QDir().mkpath(apps) || !icon.pixmap(size, size).save(file)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
      return 1;
    }
  }
  return 0;
}
