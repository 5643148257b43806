/*
 * Builds the About box at a fixed size: the icon, a bold title, two sunken horizontal rules, two
 * link labels and an OK button that accepts. TLinkLabel underlines its text, takes the palette's
 * link colour again after every palette change, and calls OnClick on a left-button release inside
 * itself. Both links open their address through the main window's prompts object. The box attaches
 * itself to the main window and, when shown from code, centres on it.
 */
#include "FormAbout.h"

#include <QFrame>
#include <QMouseEvent>
#include <QShowEvent>
#include <QPushButton>

#include "Form1.h"
#include "Help.h"
#include "ProgramIcon.h"
#include "Prompts.h"
#include "WindowFont.h"

namespace {

QFrame* NewRule(QWidget* parent, const char* name, int top) {
  auto* rule = new QFrame(parent);
  rule->setObjectName(name);
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Sunken);
  // 340 pixels across a 370-pixel box leaves a 15-pixel margin on each side.
  rule->setGeometry(15, top, 340, 2);
  return rule;
}

}  // namespace

TLinkLabel::TLinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  QFont underlined = font();
  underlined.setUnderline(true);
  setFont(underlined);
  TakeLinkColour();
  setCursor(Qt::PointingHandCursor);
  adjustSize();
}

void TLinkLabel::TakeLinkColour() {
  const QColor link = palette().color(QPalette::Link);
  // The early return is what stops a loop: setPalette sends a PaletteChange back into changeEvent,
  // which calls this again, and by then the colours match.
  if (palette().color(QPalette::WindowText) == link) return;
  QPalette linked = palette();
  linked.setColor(QPalette::WindowText, link);
  setPalette(linked);
}

void TLinkLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  // Runs after the base handling, so a new palette, for instance after a theme change, has its
  // text colour set to that palette's link colour.
  if (event->type() == QEvent::PaletteChange) TakeLinkColour();
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // A release outside the label counts as a cancelled click, and an empty OnClick is never called.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick)
    OnClick();
}

TFormAbout::TFormAbout(TForm1& main) : QDialog(&main), main_(main) {
  setObjectName("FormAbout");
  setWindowTitle("About");
  setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
  setWindowIcon(ProgramIcon());
  ApplyWindowFont(*this);
  setFixedSize(370, 260);
  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setPixmap(ProgramIcon().pixmap(32, 32));
  Image1->setGeometry(15, 13, 32, 32);
  Label1 = new QLabel("Reelshift 4.0", this);
  Label1->setObjectName("Label1");
  QFont bold = Label1->font();
  bold.setBold(true);
  Label1->setFont(bold);
  Label1->adjustSize();
  Label1->move(83, 19);
  PanelDemar1 = NewRule(this, "PanelDemar1", 106);
  Label2 = new TLinkLabel("Visit Quillmark Website  for More Softwares ", this);
  Label2->setObjectName("Label2");
  Label2->move(86, 120);
  Label3 = new TLinkLabel("Contact Support Department", this);
  Label3->setObjectName("Label3");
  Label3->move(86, 148);
  PanelDemar2 = NewRule(this, "PanelDemar2", 178);
  SpeedButton1 = new QPushButton("OK", this);
  SpeedButton1->setObjectName("SpeedButton1");
  SpeedButton1->setDefault(true);
  // The OK button uses the same bold font as the title.
  SpeedButton1->setFont(bold);
  SpeedButton1->setGeometry(276, 217, 80, 31);
  Label2->OnClick = [this] { Label2Click(); };
  Label3->OnClick = [this] { Label3Click(); };
  connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
  // Registers the box on the main window.
  main_.FormAbout = this;
}

void TFormAbout::Label2Click() {
  main_.Prompts().OpenUrl(WebsiteUrl());
}

void TFormAbout::Label3Click() {
  main_.Prompts().OpenUrl(SupportMailUrl());
}

void TFormAbout::SpeedButton1Click() {
  accept();
}

void TFormAbout::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) move(main_.geometry().center() - rect().center());
}
