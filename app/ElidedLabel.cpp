/*
 * Keeps the whole text in the label and its tooltip, but paints only what fits the contents
 * rectangle, elided in the middle. Both size hints ask for three ellipsis widths, so a layout may
 * squeeze the label.
 */
#include "ElidedLabel.h"

#include <QPainter>
#include <QStyle>

void TElidedLabel::SetElidedText(const QString& text) {
  setText(text);
  setToolTip(text);
}

QSize TElidedLabel::minimumSizeHint() const {
  return {fontMetrics().horizontalAdvance(QStringLiteral("…")) * 3,
          QLabel::minimumSizeHint().height()};
}

QSize TElidedLabel::sizeHint() const {
  return minimumSizeHint();
}

void TElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect area = contentsRect();
  const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width());
  style()->drawItemText(&painter, area, int(alignment()), palette(), isEnabled(), shown,
                        foregroundRole());
}
