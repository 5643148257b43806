// A one-line label that shows a text too long for it elided in the middle,
// with the whole text as its tooltip.
#pragma once

#include <QLabel>

class TElidedLabel : public QLabel {
 public:
  using QLabel::QLabel;
  void SetElidedText(const QString& text);
  // It may be narrower than its text: the rest is elided.
  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};
