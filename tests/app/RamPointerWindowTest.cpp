// ".ram" rows in the window: a pointer to a local file converts that file
// under the pointer's name, and its row shows the target's size, rate and
// duration; a pointer to a stream fails and says why; a web target on the
// loopback is fetched, converted, and its copy is gone after the batch.
#include <QTreeWidgetItem>
#include <filesystem>

#include "LoopbackHttp.h"
#include "WindowTestSupport.h"

using namespace windowtest;

TEST_F(WindowTest, PointerRowsConvertTheirTargetOrSayWhyNot) {
  StartWindow();
  std::filesystem::create_directory(inputs.File("media"));
  MakeClip(inputs.File("media/clip.rm"), 1.0, 160, 120, true);
  fixtures::WriteTextFile(inputs.File("local.ram"), "# pointer\nmedia/clip.rm\n");
  fixtures::WriteTextFile(inputs.File("stream.ram"), "rtsp://127.0.0.1/live.rm\n");
  AddFiles({inputs.File("local.ram"), inputs.File("stream.ram")});
  ASSERT_EQ(form->ListView1->RowCount(), 2);
  SelectOutputFormat("MP3 - Mpeg Layer3 Audio (*.mp3)");
  ConvertAndWait();
  EXPECT_EQ(Cell(0, colProgress), "Done");
  EXPECT_EQ(Cell(0, colVideoSize), "160x120") << "the target's facts once known";
  EXPECT_EQ(Cell(0, colDuration), "00:00:01");
  EXPECT_TRUE(std::filesystem::exists(Output("local.mp3")));
  EXPECT_EQ(Cell(1, colProgress), "Fail");
  EXPECT_TRUE(
      form->ListView1->topLevelItem(1)
          ->toolTip(colProgress)
          .contains(
              "only points to a stream at rtsp://127.0.0.1/live.rm and holds no media itself"));
  EXPECT_FALSE(std::filesystem::exists(Output("stream.mp3")));
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(outputs.Path()))
    ++files;
  EXPECT_EQ(files, 1);
}

TEST_F(WindowTest, AWebPointerRowIsFetchedConvertedAndItsCopyRemoved) {
  StartWindow();
  const std::string clip = MakeClip(inputs.File("clip.rm"), 1.0, 160, 120, true);
  const testsupport::TLoopbackServer server(clip);
  const std::string web = "http://127.0.0.1:" + std::to_string(server.Port());
  fixtures::WriteTextFile(inputs.File("web.ram"), web + "/clip.rm\n");
  fixtures::WriteTextFile(inputs.File("gone.ram"), web + "/gone.rm\n");
  AddFiles({inputs.File("web.ram"), inputs.File("gone.ram")});
  SelectOutputFormat("MP3 - Mpeg Layer3 Audio (*.mp3)");
  ConvertAndWait();
  EXPECT_EQ(Cell(0, colProgress), "Done");
  EXPECT_EQ(Cell(0, colDuration), "00:00:01");
  EXPECT_EQ(Cell(1, colProgress), "Fail");
  EXPECT_TRUE(form->ListView1->topLevelItem(1)
                  ->toolTip(colProgress)
                  .contains(QString::fromStdString(web + "/gone.rm")));
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(outputs.Path()))
    left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"web.mp3"}) << "no fetched copy, no failed output";
}
