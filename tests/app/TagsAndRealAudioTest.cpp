// Tags as people wrote them and RealAudio input in the window: a dropped .ra
// file or a folder holding one gives rows; the "Tag Encoding" choice of the
// options dialog reads the tags in the chosen charset, is kept between runs,
// and the converted output carries the tags as the tooltip shows them.
#include <QApplication>
#include <QComboBox>
#include <filesystem>

#include "Form4.h"
#include "SettingsStore.h"
#include "TagFixture.h"
#include "WindowTestSupport.h"

using namespace windowtest;

namespace {

const fixtures::TagCase& CaseOf(std::string_view charset) {
  for (const fixtures::TagCase& c : fixtures::TagCases())
    if (c.Charset == charset) return c;
  throw std::logic_error("no such tag case");
}

}  // namespace

TEST_F(WindowTest, DroppedRealAudioFilesAndFoldersGiveRows) {
  StartWindow();
  std::filesystem::create_directory(inputs.File("songs"));
  MakeClip(inputs.File("songs/b.ra"), 1.0, 160, 120, false);
  MakeClip(inputs.File("single.ra"), 1.0, 160, 120, false);
  fixtures::WriteTextFile(inputs.File("songs/notes.txt"), "text");
  Drop(form->ListView1->viewport(), {Url(inputs.File("single.ra")), Url(inputs.File("songs"))});
  ASSERT_EQ(form->ListView1->RowCount(), 2);
  EXPECT_EQ(form->ListView1->RowFile(0), inputs.File("single.ra"));
  EXPECT_EQ(form->ListView1->RowFile(1), inputs.File("songs/b.ra"));
  EXPECT_EQ(Cell(1, colVideoSize), " ") << "audio only";
  EXPECT_EQ(Cell(1, colDuration), "00:00:01");
  EXPECT_EQ(Cell(1, colProgress), "");
}

TEST_F(WindowTest, TheChosenTagEncodingReadsTheTagsAndIsKept) {
  StartWindow();
  ASSERT_NE(form->Form4, nullptr);
  QComboBox* combo = form->Form4->ComboTagEncoding;
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->currentText(), "Auto");
  EXPECT_GE(combo->findText("Shift-JIS"), 1);
  // Short Japanese tags that the detector alone would not take for Shift-JIS.
  const std::string clip = inputs.File("short.rm");
  std::string error;
  ASSERT_TRUE(fixtures::MakeShortTaggedClip(
      clip, {{"title", fixtures::InCharset("東京", "SHIFT_JIS")}}, &error))
      << error;
  combo->setCurrentIndex(combo->findText("Shift-JIS"));
  AddFiles({clip});
  ASSERT_EQ(form->ListView1->RowCount(), 1);
  // The name's tooltip: the file's path, then its tags.
  EXPECT_EQ(form->ListView1->topLevelItem(0)->toolTip(colVideoFileName),
            QString::fromStdString(clip) + QString::fromUtf8("\nTitle: 東京"));
  SaveSettings(*form, *form->Form4);
  combo->setCurrentIndex(0);
  LoadSettings(*form, *form->Form4);
  EXPECT_EQ(combo->currentText(), "Shift-JIS");
}

TEST_F(WindowTest, TheOutputCarriesTheTagsTheTooltipShows) {
  StartWindow();
  const fixtures::TagCase& big5 = CaseOf("BIG5");
  const std::string clip = inputs.File("film.rm");
  std::string error;
  ASSERT_TRUE(fixtures::MakeTaggedClip(clip, big5, &error)) << error;
  AddFiles({clip});
  const QString tooltip = form->ListView1->topLevelItem(0)->toolTip(colVideoFileName);
  EXPECT_TRUE(tooltip.contains(QString::fromStdString("Title: " + big5.Text.Title)))
      << tooltip.toStdString();
  SelectOutputFormat("MP4 - MPEG4 Video (*.mp4)");
  ConvertAndWait();
  ASSERT_EQ(Cell(0, colProgress), "Done");
  EXPECT_EQ(fixtures::ReadTags(Output("film.mp4")), big5.Text);
}
