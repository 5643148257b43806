// Choices an encoder cannot take as they are still convert from the window:
// the value is fitted to the encoder and the row ends "Done".
#include <QComboBox>
#include <string>

#include "MediaInspect.h"
#include "WindowTestSupport.h"

namespace windowtest {
namespace {

void Choose(QComboBox* list, const QString& item) {
  const int index = list->findText(item);
  ASSERT_GE(index, 0) << item.toStdString();
  list->setCurrentIndex(index);
  list->activated(index);
}

TEST_F(WindowTest, ChoicesTheEncoderCannotTakeAreFittedAndConvert) {
  StartWindow();
  AddFiles({MakeClip(inputs.File("clip.rm"), 0.5, 160, 120)});
  struct TCase {
    const char* Format;
    const char* List;  // the list changed after the format's preset
    const char* Item;
    const char* Output;
    const char* Stream;
    int Width, Height, SampleRate;  // 0: not checked
  };
  const TCase cases[] = {
      // 320x240 with H.263: the nearest of its five sizes.
      {"3GP - Mobile Video Format (*.3gp)", "ComboVideoCodec", "H263", "clip.3gp", "video", 352,
       288, 0},
      {"MP3 - Mpeg Layer3 Audio (*.mp3)", "ComboSamplingRate", "54000 Hz", "clip.mp3", "audio", 0,
       0, 48000},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Format);
    SelectOutputFormat(c.Format);
    Choose(form->findChild<QComboBox*>(c.List), c.Item);
    if (std::string(c.Stream) == "video") Choose(form->ComboVideoSize, "320 x 240 (VGA)");
    ConvertAndWait();
    EXPECT_EQ(Cell(0, colProgress), "Done");
    const fixtures::MediaFacts facts = fixtures::Inspect(Output(c.Output));
    ASSERT_TRUE(facts.ok) << facts.error;
    const fixtures::StreamFacts* stream = facts.First(c.Stream);
    ASSERT_NE(stream, nullptr);
    if (c.Width) {
      EXPECT_EQ(stream->codec, "h263");
      EXPECT_EQ(stream->width, c.Width);
      EXPECT_EQ(stream->height, c.Height);
    }
    if (c.SampleRate) {
      EXPECT_EQ(stream->sampleRate, c.SampleRate);
    }
  }
}

}  // namespace
}  // namespace windowtest
