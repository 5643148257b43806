// Pictures of the windows for a person to look at, in Fusion with a light and
// a dark palette and in Adwaita and Adwaita-Dark, GNOME's look (and at
// whatever QT_SCALE_FACTOR the run has): the main
// window idle, converting two files at once, after a batch with one failure
// with that row's tooltip; the options dialog and the About box. They go to
// screenshots/ in the build folder. No label, button, group title or header
// of any of them is clipped.
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QSpinBox>
#include <QStyleFactory>
#include <QTest>
#include <QToolTip>
#include <QToolButton>

#include "ClippedText.h"
#include "Form4.h"
#include "FormAbout.h"
#include "WindowTestSupport.h"

using namespace windowtest;

namespace {

const char* kRmvb = "rv40-cook-576x324-2m19s.rmvb";

QPalette DarkPalette() {
  QPalette dark;
  const QColor window(53, 53, 53), base(35, 35, 35), text(230, 230, 230);
  dark.setColor(QPalette::Window, window);
  dark.setColor(QPalette::WindowText, text);
  dark.setColor(QPalette::Base, base);
  dark.setColor(QPalette::AlternateBase, window);
  dark.setColor(QPalette::ToolTipBase, QColor(25, 25, 25));
  dark.setColor(QPalette::ToolTipText, text);
  dark.setColor(QPalette::Text, text);
  dark.setColor(QPalette::Button, window);
  dark.setColor(QPalette::ButtonText, text);
  dark.setColor(QPalette::BrightText, Qt::red);
  dark.setColor(QPalette::Link, QColor(110, 170, 255));
  dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
  dark.setColor(QPalette::HighlightedText, Qt::black);
  dark.setColor(QPalette::Mid, QColor(80, 80, 80));
  dark.setColor(QPalette::Midlight, QColor(70, 70, 70));
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    dark.setColor(QPalette::Disabled, role, QColor(127, 127, 127));
  return dark;
}

struct TLook {
  const char* Name;
  const char* Style;
  bool Dark;  // our dark palette over the style's own
};

constexpr TLook kLooks[] = {{"fusion-light", "Fusion", false},
                            {"fusion-dark", "Fusion", true},
                            {"adwaita", "Adwaita", false},
                            {"adwaita-dark", "Adwaita-Dark", false}};

class ScreenshotTest : public WindowTest {
 protected:
  void TearDown() override {
    WindowTest::TearDown();
    QApplication::setPalette(QApplication::style()->standardPalette());
  }
  // False when the look's style is not installed (a failure under CI).
  bool UseLook(const TLook& look) {
    QStyle* style = QStyleFactory::create(look.Style);
    if (!style) {
      if (testsupport::UnderCI()) ADD_FAILURE() << "the style " << look.Style << " is missing";
      return false;
    }
    QApplication::setStyle(style);
    QApplication::setPalette(look.Dark ? DarkPalette() : QApplication::style()->standardPalette());
    prefix_ = QString(look.Name);
    const double scale = qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble();
    if (scale != 1.0) prefix_ += QString("-scale%1").arg(int(scale * 100));
    return true;
  }
  QString ShotPath(const char* name) const {
    const QString folder = QString::fromStdString(testsupport::BuildDir()) + "/screenshots";
    QDir().mkpath(folder);
    return folder + "/" + prefix_ + "-" + name + ".png";
  }
  // Saves the window's picture (with a shown tooltip painted over it) and
  // checks that none of its texts is clipped.
  void Shoot(QWidget& window, const char* name) {
    QTest::qWait(300);  // Adwaita fades its buttons between states
    QPixmap picture = window.grab();
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->inherits("QTipLabel") && top->isVisible()) {
        QPainter painter(&picture);
        painter.drawPixmap(window.mapFromGlobal(top->pos()), top->grab());
      }
    EXPECT_TRUE(picture.save(ShotPath(name))) << name;
    const QStringList clipped = ClippedTexts(window);
    EXPECT_TRUE(clipped.isEmpty()) << prefix_.toStdString() << " " << name << ":\n"
                                   << clipped.join("\n").toStdString();
  }
  void UseTwoAtOnce() {
    form->Form4->SpinSimultaneous->setMaximum(2);  // also on a one-processor machine
    form->Form4->SpinSimultaneous->setValue(2);
  }

  QString prefix_;
};

}  // namespace

TEST_F(ScreenshotTest, TheWindowsInLightAndDarkWithNothingClipped) {
  REQUIRE_MEDIA(kRmvb);
  for (const TLook& look : kLooks) {
    SCOPED_TRACE(look.Name);
    if (!UseLook(look)) continue;
    StartWindow();
    AddFiles({testsupport::MediaPath(kRmvb), MakeClip(inputs.File("clip.rm"), 20.0, 320, 240)});
    form->EditOutputFolder->setText(QString::fromStdString(outputs.Path()));
    Shoot(*form, "main-idle");

    UseTwoAtOnce();
    form->ComboVideoCodec->setCurrentIndex(1);  // H264, to have time for the picture
    form->ComboVideoCodec->activated(1);
    form->ButtonConvert->click();
    ASSERT_TRUE(WaitFor([this] {
      return Cell(0, colProgress).endsWith("%") && Cell(0, colProgress) != "0%" &&
             Cell(1, colProgress).endsWith("%") && Cell(1, colProgress) != "0%";
    }));
    Shoot(*form, "main-converting-two");
    prompts.Answer = [] { return true; };
    form->ButtonStopConvert->click();
    WaitFor([this] { return Cell(1, colProgress) == "Abort"; }, 10000);

    form->ButtonClear->click();
    const std::string text = inputs.File("notes.rm");
    fixtures::WriteTextFile(text, "not a media file");
    AddFiles({MakeClip(inputs.File("short.rm"), 1.0), text});
    SelectOutputFormat("MP4 - MPEG4 Video (*.mp4)");
    form->ButtonConvert->click();
    ASSERT_TRUE(WaitFor([this] { return BatchEnds() >= 1 && !form->Converting; }));
    TFileListView& list = *form->ListView1;
    list.setCurrentItem(list.topLevelItem(1));
    const QRect row = list.visualItemRect(list.topLevelItem(1));
    QToolTip::showText(list.viewport()->mapToGlobal(row.center()),
                       list.topLevelItem(1)->toolTip(colProgress), list.viewport());
    Shoot(*form, "main-after-failure");
    QToolTip::hideText();

    form->Form4->show();
    Shoot(*form->Form4, "options");
    form->Form4->hide();
    form->FormAbout->show();
    Shoot(*form->FormAbout, "about");
    form->FormAbout->hide();
    form.reset();
    prompts = TScriptedPrompts();
  }
}
