// Controls that say what they do: the video settings of audio-only entries,
// the extension a converted row keeps, careful adding (no duplicates, refused
// drops with a word, drops anywhere on the window) and the keyboard.
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <filesystem>

#include "WindowTestSupport.h"

using namespace windowtest;

TEST_F(WindowTest, AudioEntriesDisableThePictureSettings) {
  StartWindow();
  // The six picture settings that an audio-only format must disable.
  const QWidget* picture[] = {form->ComboVideoCodec,   form->ComboVideoSize,
                              form->ComboVideoBitrate, form->ComboVideoFramerate,
                              form->ComboLetterBox,    form->ComboAspectRatio};
  SelectOutputFormat("MP3 - Mpeg Layer3 Audio (*.mp3)");
  for (const QWidget* widget : picture)
    EXPECT_FALSE(widget->isEnabled()) << widget->objectName().toStdString();
  EXPECT_TRUE(form->ComboAudioCodec->isEnabled());
  // Audio settings, and TrackBar1 with them, stay usable for an audio format.
  EXPECT_TRUE(form->TrackBar1->isEnabled());
  // A conversion does not bring them back.
  form->DisableControls();
  form->EnableControls();
  for (const QWidget* widget : picture) EXPECT_FALSE(widget->isEnabled());
  SelectOutputFormat("FLV - Flash Video (*.flv)");
  for (const QWidget* widget : picture) EXPECT_TRUE(widget->isEnabled());
}

TEST_F(WindowTest, ConvertedRowsKeepTheirExtension) {
  StartWindow();
  AddFiles({MakeClip(inputs.File("one.rm")), MakeClip(inputs.File("two.rm"))});
  // Row 1 is unticked, so only row 0 is converted.
  form->ListView1->SetChecked(1, false);
  ConvertAndWait();
  ASSERT_EQ(Cell(0, colProgress), "Done");
  SelectOutputFormat("FLV - Flash Video (*.flv)");
  // A row that is "Done" keeps the extension its file was written with; only unconverted rows take
  // the new format's extension.
  EXPECT_EQ(Cell(0, colOutput), "AVI");
  EXPECT_EQ(Cell(1, colOutput), "FLV");
  form->ListView1->SetChecked(0, true);
  ConvertAndWait();  // converted again: the new extension
  EXPECT_EQ(Cell(0, colOutput), "FLV");
  EXPECT_TRUE(testsupport::FileExists(Output("one.flv")));
}

TEST_F(WindowTest, StopIsOnlyEnabledWhileConverting) {
  StartWindow();
  EXPECT_FALSE(form->ButtonStopConvert->isEnabled());
  EXPECT_FALSE(form->ButtonStopSmall->isEnabled());
  AddFiles({MakeClip(inputs.File("one.rm"))});
  // Set by hand because this test clicks Convert itself rather than calling ConvertAndWait.
  form->EditOutputFolder->setText(QString::fromStdString(outputs.Path()));
  form->ButtonConvert->click();
  // Checked right after the click, before the one-file batch can finish.
  EXPECT_TRUE(form->ButtonStopConvert->isEnabled());
  EXPECT_TRUE(form->ButtonStopSmall->isEnabled());
  EXPECT_FALSE(form->ButtonBrowseForFolder->isEnabled());
  EXPECT_FALSE(form->File1->menuAction()->isEnabled());
  ASSERT_TRUE(WaitFor([this] { return Completions() == 1; }));
  EXPECT_FALSE(form->ButtonStopConvert->isEnabled());
  EXPECT_FALSE(form->ButtonStopSmall->isEnabled());
  EXPECT_TRUE(form->File1->menuAction()->isEnabled());
}

TEST_F(WindowTest, DropsAnywhereAddOnlyInputFilesAndSayWhatWasRefused) {
  StartWindow();
  const std::string clip = MakeClip(inputs.File("clip.rm"));
  const std::string text = inputs.File("readme.txt");
  fixtures::WriteTextFile(text, "text");
  const std::string video = inputs.File("film.mp4");
  // The copy is real media, but it is refused by its extension.
  std::filesystem::copy_file(clip, video);  // a media file, but no input file by its name
  ASSERT_TRUE(Drop(form->GroupBox2, {Url(clip), Url(text), Url(video)}));
  ASSERT_EQ(form->ListView1->RowCount(), 1);
  EXPECT_EQ(form->ListView1->RowFile(0), clip);
  // The refused names are listed in drop order, after the list of accepted patterns.
  EXPECT_EQ(form->StatusBatch->text(), "Not added (not *.rm, *.rmvb, *.ram, *.ra): readme.txt, film.mp4");
  // The same file dropped again is not added again.
  ASSERT_TRUE(Drop(form->ListView1->viewport(), {Url(clip)}));
  EXPECT_EQ(form->ListView1->RowCount(), 1);
  // Nothing is added during a conversion.
  form->DisableControls();
  form->Converting = true;
  ASSERT_TRUE(Drop(form->centralWidget(), {Url(MakeClip(inputs.File("late.rm")))}));
  EXPECT_EQ(form->ListView1->RowCount(), 1);
  form->Converting = false;
  form->EnableControls();
}

TEST_F(WindowTest, KeyboardAddsRemovesConvertsAndQuits) {
  StartWindow();
  // The window must be active for the Ctrl+O and Ctrl+Q shortcuts sent to it.
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  // These files answer the file dialog that Ctrl+O opens.
  prompts.FilesToChoose = {QString::fromStdString(MakeClip(inputs.File("a.rm"))),
                           QString::fromStdString(MakeClip(inputs.File("b.rm")))};
  QTest::keyClick(form.get(), Qt::Key_O, Qt::ControlModifier);
  ASSERT_EQ(form->ListView1->RowCount(), 2);
  form->ListView1->setFocus();
  form->ListView1->setCurrentItem(form->ListView1->topLevelItem(0));
  QTest::keyClick(form->ListView1, Qt::Key_Delete);
  ASSERT_EQ(form->ListView1->RowCount(), 1);
  EXPECT_EQ(form->ListView1->RowFile(0), inputs.File("b.rm"));
  form->EditOutputFolder->setText(QString::fromStdString(outputs.Path()));
  // Ctrl+Return sent to the list starts the batch, and Converting is true at once.
  QTest::keyClick(form->ListView1, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_TRUE(form->Converting);
  ASSERT_TRUE(WaitFor([this] { return Completions() == 1; }));
  EXPECT_EQ(Cell(0, colProgress), "Done");
  QTest::keyClick(form.get(), Qt::Key_Q, Qt::ControlModifier);
  // Quitting goes through the scripted prompts, which count it.
  EXPECT_EQ(prompts.Quits, 1);
}
