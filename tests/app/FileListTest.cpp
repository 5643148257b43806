// The file list: adding files with their probed cells, readable names and
// tags, removing, clearing, checking, dropping files and folders, the output
// format's separator rule and "Output" column, and the folder browser.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <filesystem>

#include "Form4.h"
#include "WindowTestSupport.h"

using namespace windowtest;

namespace {

// The real sample file; tests that use it call REQUIRE_MEDIA with this name before doing anything
// else.
const char* kRmvb = "rv40-cook-576x324-2m19s.rmvb";

// Expected text of one row's probed cells, in the same order as the columns ExpectRow pairs them
// with; the file-name column is checked separately by each test.
struct TRowCells {
  const char* Size;
  const char* Rate;
  const char* Duration;
  const char* Output;
  const char* Progress;
};

// Compares the five given cells plus colFrames, which must be empty on every row checked here, and
// checks that the row is ticked. Both arrays hold six entries to match the loop bound of 6, so a
// new column means growing both arrays and the bound together. The "column" in a failure message
// is the position in these arrays, not the TColumn value.
void ExpectRow(const TFileListView& list, int row, const TRowCells& cells) {
  const char* expected[] = {cells.Size,   cells.Rate,     cells.Duration,
                            cells.Output, cells.Progress, ""};
  const TColumn columns[] = {colVideoSize, colFrameRate, colDuration,
                             colOutput,    colProgress,  colFrames};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(list.Cell(row, columns[i]).toStdString(), expected[i])
        << "row " << row << " column " << i;
  EXPECT_TRUE(list.Checked(row)) << "row " << row;
}

}  // namespace

TEST_F(WindowTest, AddsTheRealRmvbAndANonMediaFileWithTheirCells) {
  REQUIRE_MEDIA(kRmvb);
  StartWindow();
  const std::string rmvb = testsupport::MediaPath(kRmvb);
  // A text file with an accepted extension: it passes the filter by its name but fails when
  // probed.
  const std::string text = inputs.File("notes.rm");
  fixtures::WriteTextFile(text, "this is not a media file\n");
  AddFiles({rmvb, text});
  // AddFiles answers one scripted file dialog, which records the filter it was given:
  // description|pattern pairs, each followed by a pipe.
  ASSERT_EQ(prompts.FileFilters.size(), 1u);
  EXPECT_EQ(prompts.FileFilters[0],
            "All Supported Files (*.rm;*.rmvb;*.ram)|*.rm;*.rmvb;*.ram|"
            "RealAudio Files (*.ra)|*.ra|");
  TFileListView& list = *form->ListView1;
  ASSERT_EQ(list.RowCount(), 2);
  // The name first; the whole path in the tooltip.
  EXPECT_EQ(list.Cell(0, colVideoFileName), kRmvb);
  EXPECT_TRUE(
      list.topLevelItem(0)->toolTip(colVideoFileName).startsWith(QString::fromStdString(rmvb)));
  // The duration reads 00:02:18, a second under the 2m19s in the file name, so the expected value
  // comes from the probe and not from the name.
  ExpectRow(list, 0, {"576x324", "30", "00:02:18", "AVI", ""});
  EXPECT_EQ(list.Cell(1, colVideoFileName), "notes.rm");
  // A file that fails probing gets empty probed cells, no output extension and "Error" for
  // progress, yet ExpectRow still requires it to be ticked.
  ExpectRow(list, 1, {"", "", "", "", "Error"});
  // The "Error" row says why, in the tooltip of every cell.
  EXPECT_FALSE(list.RowReason(1).isEmpty());
  // The name cell's tooltip is the full path, a newline, then the reason; the progress cell's
  // tooltip is the reason alone.
  EXPECT_TRUE(list.topLevelItem(1)
                  ->toolTip(colVideoFileName)
                  .startsWith(QString::fromStdString(text) + "\n"));
  EXPECT_TRUE(list.topLevelItem(1)->toolTip(colVideoFileName).endsWith(list.RowReason(1)));
  EXPECT_EQ(list.topLevelItem(1)->toolTip(colProgress), list.RowReason(1));
  // The GBK tags are shown readable.
  const QString tags = list.topLevelItem(0)->toolTip(colVideoFileName);
  EXPECT_TRUE(tags.contains(QString::fromUtf8("Title: 音乐之声"))) << tags.toStdString();
  EXPECT_TRUE(tags.contains(QString::fromUtf8("Author: 5156edu.com收集整理")));
  // AddingFiles is false again once the adding has returned, so removing and clearing are allowed
  // again.
  EXPECT_FALSE(form->AddingFiles);
}

TEST_F(WindowTest, AudioOnlyFileGetsBlankPictureCellsAndStaysTicked) {
  StartWindow();
  // MakeClip with a 0 x 0 picture and false as its last argument, the file named in the test's
  // title as audio-only.
  const std::string audio = MakeClip(inputs.File("tone.rm"), 1.0, 0, 0, false);
  AddFiles({audio});
  ASSERT_EQ(form->ListView1->RowCount(), 1);
  // The size and rate cells hold a single space, not an empty string as on the "Error" row, and
  // ExpectRow compares them exactly.
  ExpectRow(*form->ListView1, 0, {" ", " ", "00:00:01", "AVI", ""});
}

TEST_F(WindowTest, LegacyEncodedFileNameIsShownReadableAndKeptAsItIs) {
  StartWindow();
  const std::string name = inputs.File("\xC4\xE3\xBA\xC3.rm");  // "你好" in GBK
  MakeClip(name);
  // AddFileNames is called directly, without the file dialog.
  form->AddFileNames({name});
  ASSERT_EQ(form->ListView1->RowCount(), 1);
  // The shown name and the tooltip are converted to readable text, while RowFile keeps the
  // original bytes; those bytes are what the conversion opens and what the output name is built
  // from.
  EXPECT_EQ(form->ListView1->Cell(0, colVideoFileName), QString::fromUtf8("你好.rm"));
  EXPECT_EQ(form->ListView1->topLevelItem(0)->toolTip(colVideoFileName),
            QString::fromStdString(inputs.Path()) + QString::fromUtf8("/你好.rm"));
  EXPECT_EQ(form->ListView1->RowFile(0), name);
  EXPECT_EQ(Cell(0, colVideoSize), "160x120");
  ConvertAndWait();
  EXPECT_EQ(Cell(0, colProgress), "Done");
  EXPECT_TRUE(testsupport::FileExists(Output("\xC4\xE3\xBA\xC3.avi")));
}

TEST_F(WindowTest, CancelledDialogAddsNothing) {
  StartWindow();
  AddFiles({});
  EXPECT_EQ(form->ListView1->RowCount(), 0);
}

TEST_F(WindowTest, RemoveClearCheckAndUncheck) {
  StartWindow();
  const std::string a = MakeClip(inputs.File("a.rm"));
  const std::string b = MakeClip(inputs.File("b.rm"));
  AddFiles({a, b});
  // b.rm and a.rm are already listed, so only c.rm is added and it goes after the existing rows,
  // as row 2.
  AddFiles({b, a, MakeClip(inputs.File("c.rm"))});  // a file already listed is not added again
  TFileListView& list = *form->ListView1;
  ASSERT_EQ(list.RowCount(), 3);
  EXPECT_EQ(list.RowFile(2), inputs.File("c.rm"));
  form->UncheckAllItems1->trigger();
  for (int row = 0; row < 3; ++row) EXPECT_FALSE(list.Checked(row));
  form->CheckAllItems1->trigger();
  for (int row = 0; row < 3; ++row) EXPECT_TRUE(list.Checked(row));
  // With no current item, Remove does nothing.
  form->ButtonRemove->click();  // nothing selected
  EXPECT_EQ(list.RowCount(), 3);
  list.setCurrentItem(list.topLevelItem(1));
  // Removing row 1 (b.rm) moves c.rm up to row 1.
  form->ButtonRemove->click();
  ASSERT_EQ(list.RowCount(), 2);
  EXPECT_EQ(list.RowFile(1), inputs.File("c.rm"));
  // Setting the flag by hand, with no adding under way, is enough to block both menu actions.
  form->AddingFiles = true;  // nothing is removed or cleared while files are added
  form->DeleteSelectedItem1->trigger();
  form->ClearAllItems1->trigger();
  EXPECT_EQ(list.RowCount(), 2);
  form->AddingFiles = false;
  form->ButtonClear->click();
  EXPECT_EQ(list.RowCount(), 0);
}

TEST_F(WindowTest, DroppedFilesAndFoldersAreAdded) {
  StartWindow();
  std::filesystem::create_directory(inputs.File("folder"));
  MakeClip(inputs.File("folder/b.rm"));
  // The upper-case extension checks that extensions are matched whatever their case; readme.txt
  // should be skipped.
  std::filesystem::rename(inputs.File("folder/b.rm"), inputs.File("folder/b.RMVB"));
  MakeClip(inputs.File("folder/a.rm"));
  fixtures::WriteTextFile(inputs.File("folder/readme.txt"), "text");
  const std::string single = MakeClip(inputs.File("single.rm"));
  Drop(form->ListView1->viewport(),
       {QUrl::fromLocalFile(QString::fromStdString(single)),
        QUrl::fromLocalFile(QString::fromStdString(inputs.File("folder")))});
  TFileListView& list = *form->ListView1;
  // The single file comes first, as it was dropped first; the folder's files follow in name order,
  // not in the order they were made.
  ASSERT_EQ(list.RowCount(), 3);
  EXPECT_EQ(list.RowFile(0), single);
  EXPECT_EQ(list.RowFile(1), inputs.File("folder/a.rm"));
  EXPECT_EQ(list.RowFile(2), inputs.File("folder/b.RMVB"));
  // The renamed file is probed like the others.
  EXPECT_EQ(Cell(2, colVideoSize), "160x120");
}

TEST_F(WindowTest, SeparatorFallsBackAndAFormatRewritesTheOutputColumn) {
  StartWindow();
  const std::string clip = MakeClip(inputs.File("clip.rm"));
  const std::string text = inputs.File("text.rm");
  fixtures::WriteTextFile(text, "no media");
  AddFiles({clip, text});
  SelectOutputFormat("MP3 - Mpeg Layer3 Audio (*.mp3)");
  // The extension is upper case, and every row's Output cell is rewritten, the "Error" row
  // included, which had an empty Output cell before.
  EXPECT_EQ(form->OutputExtension(), "MP3");
  EXPECT_EQ(Cell(0, colOutput), "MP3");
  EXPECT_EQ(Cell(1, colOutput), "MP3");  // every row, the "Error" row too
  // An audio format leaves the video codec list empty and sets the audio bitrate to 192 Kbps.
  EXPECT_EQ(form->ComboVideoCodec->count(), 0);
  EXPECT_EQ(form->ComboAudioBitrate->currentText(), "192 Kbps");

  // The user's arrow keys on the list: Down picks the next format; onto a
  // separator, the last accepted format comes back.
  TComboBox* formats = form->ComboOutputFormat;
  // A key press on the combo moves its index by one, taking the same path as a user's pick.
  QTest::keyClick(formats, Qt::Key_Down);
  EXPECT_EQ(formats->currentText(), "OGG - Ogg Vorbis Audio (*.ogg)");
  EXPECT_EQ(form->OutputExtension(), "OGG");
  EXPECT_EQ(Cell(1, colOutput), "OGG");
  SelectOutputFormat("WMA - Windows Media Audio (*.wma)");
  const int accepted = formats->currentIndex();
  // Guards the setup: the item after WMA must be a separator for the next step to mean anything.
  ASSERT_TRUE(formats->itemText(accepted + 1).contains("              ----"));
  // Copied before the key press, so that the comparison further down shows that the separator
  // changed none of the lists.
  const presets::TSettingLists before = form->Lists;
  QTest::keyClick(formats, Qt::Key_Down);
  EXPECT_EQ(formats->currentIndex(), accepted);
  EXPECT_EQ(form->LastFormatIndex, accepted);
  EXPECT_TRUE(form->Lists == before);
  EXPECT_EQ(Cell(0, colOutput), "WMA");

  // SpinEdit1 on the options form sets the drop-down count; it reads 40 once a format has been
  // picked.
  form->Form4->SpinEdit1->setValue(40);
  SelectOutputFormat("3GP - Mobile Video Format (*.3gp)");
  EXPECT_EQ(Cell(0, colOutput), "3GP");
  EXPECT_EQ(form->ComboAudioChannels->currentText(), "Mono");
  EXPECT_EQ(form->DropDownCount(), 40);
}

TEST_F(WindowTest, UserPicksReachTheSettingLists) {
  StartWindow();
  // setCurrentIndex does not emit activated, so the test emits it by hand to act as a user's pick.
  form->ComboVideoCodec->setCurrentIndex(1);
  form->ComboVideoCodec->activated(1);
  // The codec is checked by its text, and the aspect ratio by its index.
  EXPECT_EQ(form->Lists.ComboVideoCodec.Text(), "H264");
  form->ComboAspectRatio->setCurrentIndex(2);
  form->ComboAspectRatio->activated(2);
  EXPECT_EQ(form->Lists.ComboAspectRatio.ItemIndex(), 2);
}

TEST_F(WindowTest, FolderBrowserSetsTheOutputFolderUnlessCancelled) {
  StartWindow();
  // The scripted folder dialog answers with FolderToChoose.
  prompts.FolderToChoose = QString::fromStdString(outputs.Path());
  form->ButtonBrowseForFolder->click();
  ASSERT_EQ(prompts.FolderHeadlines.size(), 1u);
  EXPECT_EQ(prompts.FolderHeadlines[0], "Choose the required output directory below :");
  EXPECT_EQ(form->EditOutputFolder->text(), prompts.FolderToChoose);
  // An empty answer acts as a cancelled dialog, and the folder set earlier stays.
  prompts.FolderToChoose.clear();
  form->ButtonBrowseForFolder->click();
  EXPECT_EQ(form->EditOutputFolder->text().toStdString(), outputs.Path());
}
