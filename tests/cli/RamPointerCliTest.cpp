// reelshift-cli convert on ".ram" pointers, one table: local absolute,
// relative and file:// targets convert; an http:// target served on the
// loopback converts and leaves no temporary file; a 404, a refused
// connection, an endless body past the limit and the shared pointer.ram each
// end "Fail" with a message that names the address; no case leaves an output.
#include <gtest/gtest.h>

#include <filesystem>

#include "CliRun.h"
#include "FixtureMaker.h"
#include "LoopbackHttp.h"
#include "TestSupport.h"

namespace {

using clitest::Contains;
using clitest::RunCli;
using clitest::Show;
using clitest::TCliRun;

struct TPointerCase {
  std::string Name;     // of the pointer, without ".ram"
  std::string Text;     // what it holds
  std::string Address;  // "" when it converts; else the address its failure names
};

TEST(RamPointerCli, EveryKindOfAddressInOneTable) {
  testsupport::TempDir in, out;
  std::filesystem::create_directory(in.File("media"));
  fixtures::FixtureSpec spec;
  spec.path = in.File("media/clip.rm");
  spec.width = 160;
  spec.height = 120;
  spec.fpsNum = 10;
  spec.seconds = 0.5;
  std::string error;
  ASSERT_TRUE(fixtures::MakeFixture(spec, &error)) << error;
  const testsupport::TLoopbackServer server(spec.path);
  const std::string web = "http://127.0.0.1:" + std::to_string(server.Port());
  const std::string refused =
      "http://127.0.0.1:" + std::to_string(testsupport::RefusingPort()) + "/clip.rm";
  const std::vector<TPointerCase> cases = {
      {"absolute", "# a comment\n\n" + spec.path + "\n", ""}, {"relative", "media/clip.rm\r\n", ""},
      {"fileurl", "file://" + spec.path + "\n", ""},          {"web", web + "/clip.rm\n", ""},
      {"missing", web + "/gone.rm\n", web + "/gone.rm"},      {"refused", refused + "\n", refused},
      {"endless", web + "/endless\n", web + "/endless"},
  };
  std::vector<std::string> arguments = {
      "convert", "-f", "MP3 - Mpeg Layer3 Audio (*.mp3)", "-o", out.Path(), "--fetch-limit", "1"};
  for (const TPointerCase& c : cases) {
    ASSERT_TRUE(fixtures::WriteTextFile(in.File(c.Name + ".ram"), c.Text));
    arguments.push_back(in.File(c.Name + ".ram"));
  }
  const std::string shared = testsupport::MediaPath("pointer.ram");
  const bool withShared = std::filesystem::exists(shared);
  if (withShared) arguments.push_back(shared);

  const TCliRun run = RunCli(arguments);
  EXPECT_EQ(run.Status, 1) << Show(run);
  for (const TPointerCase& c : cases) {
    const std::string output = out.File(c.Name + ".mp3");
    if (c.Address.empty()) {
      EXPECT_TRUE(Contains(run.Out, output + ": Done\n")) << c.Name << "\n" << run.Out;
      EXPECT_TRUE(std::filesystem::exists(output)) << c.Name;
    } else {
      EXPECT_TRUE(Contains(run.Out, output + ": Fail: ")) << c.Name << "\n" << run.Out;
      const size_t line = run.Out.find(output + ": Fail: ");
      EXPECT_TRUE(Contains(run.Out.substr(line, run.Out.find('\n', line) - line), c.Address))
          << c.Name << "\n"
          << run.Out;
      EXPECT_FALSE(std::filesystem::exists(output)) << c.Name;
    }
  }
  if (withShared) {
    EXPECT_TRUE(Contains(run.Out, out.File("pointer.mp3") + ": Fail: " + shared +
                                      " only points to a stream at rtsp://"))
        << run.Out;
  }
  // Only the four outputs: no fetched copy, no output of a failed pointer.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(out.Path())) {
    ++files;
    EXPECT_EQ(entry.path().extension(), ".mp3") << entry.path();
  }
  EXPECT_EQ(files, 4);
}

}  // namespace
