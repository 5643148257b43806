// The About box, the help page and the links of the Help menu.
#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QTest>
#include <QTimer>
#include <QPushButton>

#include "FormAbout.h"
#include "Help.h"
#include "WindowTestSupport.h"

using namespace windowtest;

// Pins the About box layout to exact pixels and texts, so any change to that form must update
// these numbers.
TEST_F(WindowTest, AboutBoxShowsNameVersionAndLinks) {
  StartWindow();
  TFormAbout& about = *form->FormAbout;
  EXPECT_EQ(about.windowTitle(), "About");
  EXPECT_EQ(about.size(), QSize(370, 260));
  EXPECT_TRUE(about.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(about.Image1->geometry(), QRect(15, 13, 32, 32));
  EXPECT_FALSE(about.Image1->pixmap().isNull());
  EXPECT_EQ(about.Label1->text(), "Reelshift 4.0");
  EXPECT_TRUE(about.Label1->font().bold());
  EXPECT_EQ(about.Label1->pos(), QPoint(83, 19));
  EXPECT_EQ(about.PanelDemar1->geometry(), QRect(15, 106, 340, 2));
  EXPECT_EQ(about.PanelDemar2->geometry(), QRect(15, 178, 340, 2));
  EXPECT_EQ(about.Label2->text(), "Visit Quillmark Website  for More Softwares ");
  EXPECT_EQ(about.Label2->pos(), QPoint(86, 120));
  EXPECT_EQ(about.Label3->text(), "Contact Support Department");
  EXPECT_EQ(about.Label3->pos(), QPoint(86, 148));
  // Both link labels must look like links: underlined, drawn in the palette's link colour, with a
  // pointing-hand cursor.
  for (const QLabel* link :
       {static_cast<QLabel*>(about.Label2), static_cast<QLabel*>(about.Label3)}) {
    EXPECT_TRUE(link->font().underline());
    EXPECT_EQ(link->palette().color(QPalette::WindowText), link->palette().color(QPalette::Link));
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
  }
  EXPECT_EQ(about.SpeedButton1->text(), "OK");
  EXPECT_TRUE(about.SpeedButton1->font().bold());
  EXPECT_TRUE(about.SpeedButton1->isDefault());
  EXPECT_EQ(about.SpeedButton1->geometry(), QRect(276, 217, 80, 31));
}

// The two label clicks and the menu action are recorded in prompts.OpenedUrls in click order.
TEST_F(WindowTest, LinksOpenTheConfiguredAddresses) {
  StartWindow();
  QTest::mouseClick(form->FormAbout->Label2, Qt::LeftButton);
  QTest::mouseClick(form->FormAbout->Label3, Qt::LeftButton);
  form->VisitOurWebsite1->trigger();
  // ASSERT stops the test before indexing if fewer than three addresses were recorded.
  ASSERT_EQ(prompts.OpenedUrls.size(), 3u);
  EXPECT_EQ(prompts.OpenedUrls[0], WebsiteUrl());
  EXPECT_EQ(prompts.OpenedUrls[1], SupportMailUrl());
  EXPECT_EQ(prompts.OpenedUrls[2], WebsiteUrl());
  EXPECT_TRUE(WebsiteUrl().host().endsWith(".example"));
  EXPECT_EQ(SupportMailUrl().scheme(), "mailto");
  EXPECT_TRUE(SupportMailUrl().path().endsWith(".example"));
}

TEST_F(WindowTest, AboutIsModalAndOkClosesIt) {
  StartWindow();
  bool wasModal = false;
  // Fires inside the modal loop that trigger starts; it records whether the box is the active
  // modal widget, then clicks OK so trigger can return.
  QTimer::singleShot(100, [&] {
    wasModal = QApplication::activeModalWidget() == form->FormAbout;
    form->FormAbout->SpeedButton1->click();
  });
  form->About1->trigger();  // returns only when the box is closed
  EXPECT_TRUE(wasModal);
  EXPECT_FALSE(form->FormAbout->isVisible());
}

TEST_F(WindowTest, ReturnClosesTheAboutBox) {
  StartWindow();
  bool closedByReturn = false;
  // If Return does not close the box, reject() closes it anyway so trigger returns and the test
  // fails on the flag instead of hanging.
  QTimer::singleShot(100, [&] {
    QTest::keyClick(form->FormAbout, Qt::Key_Return);
    closedByReturn = !form->FormAbout->isVisible();
    if (!closedByReturn) form->FormAbout->reject();
  });
  form->About1->trigger();
  EXPECT_TRUE(closedByReturn);
}

// Setting a palette on the form must reach the link labels, whose text colour follows the new link
// colour.
TEST_F(WindowTest, LinksFollowADarkPalette) {
  StartWindow();
  QPalette dark = form->FormAbout->palette();
  dark.setColor(QPalette::Window, QColor(40, 40, 40));
  dark.setColor(QPalette::WindowText, Qt::white);
  dark.setColor(QPalette::Link, QColor(120, 170, 255));
  form->FormAbout->setPalette(dark);
  EXPECT_EQ(form->FormAbout->Label2->palette().color(QPalette::WindowText), QColor(120, 170, 255));
  EXPECT_EQ(form->FormAbout->Label3->palette().color(QPalette::WindowText), QColor(120, 170, 255));
}

// Two triggers must record one page twice; that page must exist on disk and name each listed
// topic.
TEST_F(WindowTest, HelpOpensTheShippedPageDescribingTheProgram) {
  StartWindow();
  form->OpenHelpFile1->trigger();
  form->OpenHelpFile1->trigger();
  ASSERT_EQ(prompts.OpenedUrls.size(), 2u);
  const QUrl page = prompts.OpenedUrls[0];
  EXPECT_EQ(prompts.OpenedUrls[1], page);
  ASSERT_TRUE(page.isLocalFile());
  EXPECT_TRUE(page.toLocalFile().endsWith("/help/index.html"));
  QFile file(page.toLocalFile());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << page.toLocalFile().toStdString();
  const QString html = QString::fromUtf8(file.readAll());
  // Each topic is checked on its own, and a failure prints the missing one.
  for (const char* topic :
       {"Add Files", "Convert Now !", "Output Format", "Output Folder",
        "Overwrite Existing File With The Same Name", "Drop Down Items", "Reelshift.conf",
        "reelshift-cli", "iPod", "3GP", "Stop Convert", "LetterBox"})
    EXPECT_TRUE(html.contains(topic)) << topic;
}
