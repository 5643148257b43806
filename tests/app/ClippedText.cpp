/*
 * Collects, for the window tests, every visible text in a window that its widget cannot show in
 * full, each as one line giving the widget, the text and the needed and available sizes.
 * ClippedTexts first reports widgets reaching outside the window, then checks labels, buttons,
 * group box titles and tree headers in that order, all found through findChildren. Needed sizes
 * come from font metrics with mnemonics shown, so '&' markers count as no ink; an empty result
 * means nothing was found clipped.
 */
#include "ClippedText.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyleOptionGroupBox>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>

#include "ElidedLabel.h"

namespace {

// Drops each '&' not followed by another: "&Open" gives "Open", "&&Save" gives "&Save".
QString Visible(QString text) {
  return text.remove(QRegularExpression("&(?!&)"));
}

// Unnamed widgets are named by class, e.g. "QLabel: 'Name' needs 80 x 16, has 60 x 16".
QString Describe(const QWidget& widget, const QString& text, QSize needs, QSize has) {
  return QString("%1: '%2' needs %3 x %4, has %5 x %6")
      .arg(widget.objectName().isEmpty() ? widget.metaObject()->className() : widget.objectName())
      .arg(text)
      .arg(needs.width())
      .arg(needs.height())
      .arg(has.width())
      .arg(has.height());
}

void CheckLabel(const QLabel& label, QStringList& clipped) {
  // Wrapped labels grow instead of clipping, and pixmap labels show no text, so both are skipped.
  if (label.text().isEmpty() || label.wordWrap() || !label.pixmap().isNull()) return;
  if (dynamic_cast<const TElidedLabel*>(&label)) return;  // shows "…" instead
  const QSize needs = label.fontMetrics().size(Qt::TextShowMnemonic, label.text());
  // The contents rect excludes the label's frame and margins.
  const QSize has = label.contentsRect().size();
  if (needs.width() > has.width() || needs.height() > has.height())
    clipped << Describe(label, label.text(), needs, has);
}

// The ink a push or tool button draws: its text, with its icon beside it or,
// for a tool button that shows its text under the icon, above it; then the
// style's frame around them. (A style's preferred padding is no ink: Adwaita
// asks for more room than its buttons need to show their text.)
QSize ButtonInk(const QAbstractButton& button) {
  QSize ink = button.fontMetrics().size(Qt::TextShowMnemonic, button.text());
  const auto* tool = qobject_cast<const QToolButton*>(&button);
  if (!button.icon().isNull() && !(tool && tool->toolButtonStyle() == Qt::ToolButtonTextOnly)) {
    const QSize icon = button.iconSize();
    if (tool && tool->toolButtonStyle() == Qt::ToolButtonTextUnderIcon)
      ink = QSize(std::max(ink.width(), icon.width()), ink.height() + icon.height());
    else
      ink = QSize(ink.width() + icon.width() + 4, std::max(ink.height(), icon.height()));
  }
  // Doubled for the frame on both sides.
  const int frame = 2 * button.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &button);
  return ink + QSize(frame, frame);
}

void CheckButton(const QAbstractButton& button, QStringList& clipped) {
  if (button.text().isEmpty()) return;
  // Check and radio boxes keep their size hint: the indicator is part of them.
  const bool plain = qobject_cast<const QPushButton*>(&button) ||
                     qobject_cast<const QToolButton*>(&button);
  const QSize needs = plain ? ButtonInk(button) : button.sizeHint();
  if (needs.width() > button.width() || needs.height() > button.height())
    clipped << Describe(button, Visible(button.text()), needs, button.size());
}

void CheckGroup(const QGroupBox& group, QStringList& clipped) {
  // The style decides where the title goes, so its label rectangle is asked for rather than
  // computed.
  QStyleOptionGroupBox option;
  option.initFrom(&group);
  option.text = group.title();
  option.subControls = QStyle::SC_GroupBoxLabel;
  const QRect title =
      group.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &group);
  // Blanks after the title are no ink: they may run under the frame.
  QString ink = group.title();
  while (ink.endsWith(' ')) ink.chop(1);
  const QSize needs = group.fontMetrics().size(Qt::TextShowMnemonic, ink);
  // Clipped when the title is narrower than its text or runs past the group's right edge.
  if (needs.width() > title.width() || title.right() > group.width())
    clipped << Describe(group, group.title(), needs, title.size());
}

void CheckHeader(const QTreeWidget& list, QStringList& clipped) {
  const QHeaderView& header = *list.header();
  for (int column = 0; column < header.count(); ++column) {
    // Each section's own hint against its actual width; the header's height against its hint.
    const QSize needs(header.sectionSizeHint(column), header.sizeHint().height());
    const int has = header.sectionSize(column);
    if (needs.width() > has || needs.height() > header.height())
      clipped << Describe(list, list.headerItem()->text(column), needs,
                          QSize(has, header.height()));
  }
}

}  // namespace

QStringList ClippedTexts(const QWidget& window) {
  QStringList clipped;
  for (const QWidget* widget : window.findChildren<QWidget*>()) {
    // Hidden widgets and separate windows such as dialogs are skipped; the rest are mapped to
    // window coordinates before the containment test.
    if (!widget->isVisibleTo(&window) || widget->isWindow()) continue;
    const QRect place(widget->mapTo(&window, QPoint(0, 0)), widget->size());
    if (!window.rect().contains(place))
      clipped << Describe(*widget, "(outside the window)", place.size(), window.size());
  }
  for (const QLabel* label : window.findChildren<QLabel*>())
    if (label->isVisibleTo(&window)) CheckLabel(*label, clipped);
  for (const QAbstractButton* button : window.findChildren<QAbstractButton*>())
    if (button->isVisibleTo(&window)) CheckButton(*button, clipped);
  for (const QGroupBox* group : window.findChildren<QGroupBox*>())
    if (group->isVisibleTo(&window)) CheckGroup(*group, clipped);
  for (const QTreeWidget* list : window.findChildren<QTreeWidget*>())
    if (list->isVisibleTo(&window)) CheckHeader(*list, clipped);
  return clipped;
}
