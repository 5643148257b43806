// The source's title, author, copyright and comment reach every output that
// can hold tags, as the UTF-8 text people wrote in whatever charset: the
// output record comes from BuildFileOutputOptions with the probed tags (as in
// the window and the command line), the conversion runs through the
// component, and the tags are read back the way players read them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "BatchRules.h"
#include "Catalogue.h"
#include "CatalogueRun.h"
#include "FileOutputOptions.h"
#include "MediaConverter.h"
#include "ProbeTags.h"
#include "ProbeText.h"
#include "TagFixture.h"
#include "TestSupport.h"

using namespace presets;

namespace {

// How the tags are read back: by the libraries' demuxer, or (3GP's own
// udta boxes, which this library generation's demuxer does not read back) as
// the UTF-8 bytes of each text in the file.
enum class Reading { Demuxer, Bytes };

struct Container {
  std::string_view Entry;
  std::string_view Muxer;  // "": the one the entry's extension names
  Reading ReadBack = Reading::Demuxer;
};

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The tags of the output, each only when the file holds it.
fixtures::TagTexts ReadBack(const std::string& output, const Container& container,
                            const fixtures::TagTexts& written) {
  if (container.ReadBack == Reading::Demuxer) return fixtures::ReadTags(output);
  const std::string bytes = FileBytes(output);
  const auto held = [&](const std::string& text) {
    return bytes.find(text) != std::string::npos ? text : std::string();
  };
  return {held(written.Title), held(written.Author), held(written.Copyright),
          held(written.Comment)};
}

// clang-format off
const Container kContainers[] = {
    {"AVI - Audio Video Interleave (*.avi)", ""},
    {"FLV - Flash Video (*.flv)", ""},
    {"MOV - QuickTime Video (*.mov)", ""},
    {"MP4 - MPEG4 Video (*.mp4)", ""},
    {"RM - Real Video (*.rm)", ""},
    {"WMV - Windows Media Video (*.wmv)", ""},
    {"3GP - Mobile Video Format (*.3gp)", "", Reading::Bytes},
    {"3G2 - Mobile Video Format (*.3g2)", "", Reading::Bytes},
    {"ASF - Advance Streaming Format (*.asf)", ""},
    {"M4A - Mpeg4 Audio File (*.m4a)", ""},
    {"MP3 - Mpeg Layer3 Audio (*.mp3)", ""},
    {"OGG - Ogg Vorbis Audio (*.ogg)", ""},
    {"RA - Real Audio (*.ra)", ""},
    {"WAV - Waveform Audio (*.wav)", ""},
    {"WMA - Windows Media Audio (*.wma)", ""},
    // No catalogue entry writes Matroska yet: the MP4 entry's record into it.
    {"MP4 - MPEG4 Video (*.mp4)", "matroska"},
};
// clang-format on

class TagCarry : public e2etest::WindowConverter<::testing::Test> {
 protected:
  // The window's per-file steps (its tags read with "Auto"); the output's
  // path, "" when it failed.
  std::string Convert(const std::string& source, const Container& container, int seconds = 0) {
    const auto intoMuxer = [&](TOutputOptions& options, std::string& extension) {
      if (container.Muxer.empty()) return;
      options.FileFormat = container.Muxer;
      extension = "MKV";
    };
    const std::string output = e2etest::ConvertLikeTheWindow(
        converter, batch, source, e2etest::ListsFor(container.Entry), outputs.Path(),
        seconds > 0 ? "t=" + std::to_string(seconds) : "", intoMuxer);
    EXPECT_FALSE(batch.Failed()) << container.Entry << ": " << batch.Report();
    return batch.Failed() ? "" : output;
  }

  testsupport::TempDir dir;
  testsupport::TempDir outputs;
};

TEST_F(TagCarry, EveryTaggedContainerGetsTheTagsAsWrittenInAnyCharset) {
  std::vector<std::string> clips;
  for (const fixtures::TagCase& c : fixtures::TagCases()) {
    std::string error;
    clips.push_back(dir.File(std::string("clip-") + c.Charset + ".rm"));
    ASSERT_TRUE(fixtures::MakeTaggedClip(clips.back(), c, &error)) << error;
  }
  for (const Container& container : kContainers) {
    for (size_t i = 0; i < clips.size(); ++i) {
      const fixtures::TagCase& c = fixtures::TagCases()[i];
      const std::string output = Convert(clips[i], container);
      if (output.empty()) continue;
      EXPECT_EQ(ReadBack(output, container, c.Text), c.Text)
          << container.Entry << " " << container.Muxer << " from " << c.Charset;
    }
  }
}

// The real sample's GBK title and author, in the outputs people make most.
TEST_F(TagCarry, TheRealSampleKeepsItsChineseTitleAndAuthor) {
  constexpr char kSource[] = "rv40-cook-576x324-2m19s.rmvb";
  REQUIRE_MEDIA(kSource);
  const Container outputs[] = {
      {"MP4 - MPEG4 Video (*.mp4)", ""},
      {"MP3 - Mpeg Layer3 Audio (*.mp3)", ""},
      {"WMA - Windows Media Audio (*.wma)", ""},
      {"OGG - Ogg Vorbis Audio (*.ogg)", ""},
      {"AVI - Audio Video Interleave (*.avi)", ""},
      {"MP4 - MPEG4 Video (*.mp4)", "matroska"},
  };
  for (const Container& container : outputs) {
    const std::string output = Convert(testsupport::MediaPath(kSource), container, 2);
    if (output.empty()) continue;
    const fixtures::TagTexts tags = fixtures::ReadTags(output);
    EXPECT_EQ(tags.Title, "音乐之声") << output;
    EXPECT_EQ(tags.Author, "5156edu.com收集整理") << output;
  }
}

}  // namespace
