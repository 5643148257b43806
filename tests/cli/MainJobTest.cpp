// The README's main job as scripts/run-main runs it after the set-up
// (scripts/main-job): a clip made by the fixture maker, converted by
// reelshift-cli convert in the default format into a temporary folder.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "CliRun.h"
#include "MediaInspect.h"
#include "TestSupport.h"

namespace {

struct TScriptRun {
  std::string Out;
  int Status = -1;
};

// Runs the script with the build folder and the output folder given, its
// standard error with its standard output.
TScriptRun RunMainJob(const std::string& outputFolder) {
  const std::string command = "BUILD_DIR='" + testsupport::BuildDir() + "' REELSHIFT_OUT='" +
                              outputFolder + "' '" + testsupport::SourceDir() +
                              "/scripts/main-job' 2>&1";
  TScriptRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.Out.append(buffer, n);
  const int status = pclose(pipe);
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(MainJob, ConvertsAMadeClipToAviAndSaysWhereItWent) {
  testsupport::TempDir out;
  const TScriptRun run = RunMainJob(out.Path());
  ASSERT_EQ(run.Status, 0) << run.Out;
  const std::string output = out.File("sample.avi");
  const std::vector<std::string> lines = clitest::Lines(run.Out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "The output went to " + output);
  EXPECT_NE(run.Out.find("[1/1] " + output + ": Done\n"), std::string::npos) << run.Out;

  const fixtures::MediaFacts facts = fixtures::Inspect(output);
  ASSERT_TRUE(facts.ok) << facts.error;
  EXPECT_EQ(facts.format, "avi");
  EXPECT_EQ(facts.Count("video"), 1);
  EXPECT_EQ(facts.Count("audio"), 1);
  EXPECT_NEAR(facts.duration, 5, 0.5);
}

}  // namespace
