/*
 * Paints the program icon and the button glyphs with QPainter at run time. ProgramIcon draws a
 * reel at eight sizes, from 16 to 256 pixels. GlyphIcon draws each glyph in a unit square scaled
 * to the pixmap, at five sizes; the folder glyph instead takes the style's standard open-folder
 * icon. ThemeIcon prefers the desktop theme's icon by name and falls back to GlyphIcon.
 */
#include "ProgramIcon.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>

namespace {

QPixmap ReelPixmap(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // Drawing coordinates are designed on a 32-pixel square and scaled by s: at size 16, s is 0.5,
  // so the outer disc starts at (1,1) with a diameter of 14.
  const qreal s = size / 32.0;
  painter.setPen(QPen(QColor(20, 40, 90), 1.5 * s));
  painter.setBrush(QColor(40, 90, 180));
  painter.drawEllipse(QRectF(2 * s, 2 * s, 28 * s, 28 * s));
  painter.setBrush(Qt::white);
  // Four holes sit 7.5 units from the centre (16,16), at the top, right, bottom and left.
  const QPointF holes[] = {{16, 8.5}, {23.5, 16}, {16, 23.5}, {8.5, 16}};
  for (const QPointF& hole : holes)
    painter.drawEllipse(QPointF(hole.x() * s, hole.y() * s), 3.5 * s, 3.5 * s);
  painter.setBrush(QColor(20, 40, 90));
  painter.drawEllipse(QPointF(16 * s, 16 * s), 2 * s, 2 * s);
  return pixmap;
}

}  // namespace

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) icon.addPixmap(ReelPixmap(size));
  return icon;
}

QIcon ThemeIcon(const char* themeName, TGlyph fallback) {
  // QIcon::fromTheme returns the glyph icon when the theme has no icon of that name.
  return QIcon::fromTheme(themeName, GlyphIcon(fallback));
}

namespace {

const QColor kGreen(46, 158, 79);
const QColor kRed(217, 69, 61);
const QColor kOrange(224, 138, 30);
const QColor kBlue(61, 127, 217);

// Draws the glyph on a square of side 1 scaled to the painter's size.
void DrawGlyph(QPainter& painter, TGlyph glyph) {
  painter.setPen(Qt::NoPen);
  switch (glyph) {
    case TGlyph::gAdd:
      painter.setBrush(kGreen);
      painter.drawRect(QRectF(0.40, 0.12, 0.20, 0.76));
      painter.drawRect(QRectF(0.12, 0.40, 0.76, 0.20));
      break;
    case TGlyph::gRemove:
      painter.setBrush(kOrange);
      painter.drawRect(QRectF(0.12, 0.40, 0.76, 0.20));
      break;
    case TGlyph::gClear:
      painter.setPen(QPen(kRed, 0.18, Qt::SolidLine, Qt::RoundCap));
      painter.drawLine(QPointF(0.2, 0.2), QPointF(0.8, 0.8));
      painter.drawLine(QPointF(0.8, 0.2), QPointF(0.2, 0.8));
      break;
    case TGlyph::gStop:
      painter.setBrush(kRed);
      painter.drawRoundedRect(QRectF(0.18, 0.18, 0.64, 0.64), 0.08, 0.08);
      break;
    case TGlyph::gPlay: {
      painter.setBrush(kGreen);
      const QPointF triangle[] = {{0.22, 0.12}, {0.88, 0.5}, {0.22, 0.88}};
      painter.drawPolygon(triangle, 3);
      break;
    }
    case TGlyph::gLog:
      painter.setBrush(kBlue);
      for (int line = 0; line < 4; ++line)
        painter.drawRect(QRectF(0.14, 0.16 + line * 0.19, line % 2 ? 0.56 : 0.72, 0.11));
      break;
    case TGlyph::gFolder:
      // Draws nothing, because GlyphIcon returns the style's icon for the folder before reaching
      // this point.
      break;
  }
}

}  // namespace

QIcon GlyphIcon(TGlyph glyph) {
  if (glyph == TGlyph::gFolder) return QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon);
  QIcon icon;
  for (int size : {16, 22, 24, 32, 48}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // After scaling, a coordinate of 1 is the pixmap's full side. Pen widths scale too: the 0.18
    // stroke of gClear is about 2.9 pixels at size 16.
    painter.scale(size, size);
    DrawGlyph(painter, glyph);
    // Painting ends before the pixmap is copied into the icon.
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}
