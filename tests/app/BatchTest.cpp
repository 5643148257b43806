// The batch driver through the real window: which rows are converted, the
// refusals, the output names, the aspect rule, and progress into the row,
// the bar and the status bar.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <thread>

#include "Form4.h"
#include "MediaInspect.h"
#include "WindowTestSupport.h"

using namespace windowtest;

// Only ticked rows convert: the unticked middle row keeps empty cells and gets no output file.
// After the batch, one completion and one information prompt, the bar back at 0, the file size in
// the status bar, and the convert button enabled.
TEST_F(WindowTest, ThreeRowsWithTheMiddleUntickedConvertRowsOneAndThree) {
  StartWindow();
  AddFiles({MakeClip(inputs.File("one.rm")), MakeClip(inputs.File("two.rm")),
            MakeClip(inputs.File("three.rm"))});
  form->ListView1->SetChecked(1, false);
  ConvertAndWait();
  EXPECT_EQ(Cell(0, colProgress), "Done");
  EXPECT_EQ(Cell(1, colProgress), "");
  EXPECT_EQ(Cell(1, colFrames), "");
  EXPECT_EQ(Cell(2, colProgress), "Done");
  EXPECT_FALSE(Cell(2, colFrames).isEmpty());
  EXPECT_EQ(Completions(), 1);
  EXPECT_EQ(prompts.Informations.size(), 1u);
  EXPECT_TRUE(testsupport::FileExists(Output("one.avi")));
  EXPECT_FALSE(testsupport::FileExists(Output("two.avi")));
  const fixtures::MediaFacts facts = fixtures::Inspect(Output("three.avi"));
  ASSERT_TRUE(facts.ok) << facts.error;
  EXPECT_EQ(facts.Count("video"), 1);
  EXPECT_EQ(facts.Count("audio"), 1);
  EXPECT_EQ(form->ProgressBar1->value(), 0);
  EXPECT_TRUE(QRegularExpression("^File Size : [0-9.]+ (bytes|KiB|MiB)$")
                  .match(form->StatusPanel[1]->text())
                  .hasMatch())
      << form->StatusPanel[1]->text().toStdString();
  EXPECT_TRUE(form->ButtonConvert->isEnabled());
}

// With nothing ticked the batch still completes once and writes nothing into the output folder.
TEST_F(WindowTest, AllRowsUntickedCompleteAtTheNextTickWithoutConverting) {
  StartWindow();
  AddFiles({MakeClip(inputs.File("one.rm")), MakeClip(inputs.File("two.rm"))});
  form->UncheckAllItems1->trigger();
  ConvertAndWait();
  EXPECT_EQ(Completions(), 1);
  EXPECT_EQ(Cell(0, colProgress), "");
  EXPECT_EQ(Cell(1, colProgress), "");
  EXPECT_TRUE(std::filesystem::is_empty(outputs.Path()));
}

// A text file with a media extension is marked "Error" when added and "Fail" when converted; a
// failed row yields a batch report instead of a completion.
TEST_F(WindowTest, LastRowThatCannotBeOpenedFailsAndTheBatchCompletes) {
  StartWindow();
  const std::string text = inputs.File("notes.rm");
  fixtures::WriteTextFile(text, "not a media file");
  AddFiles({MakeClip(inputs.File("clip.rm")), text});
  EXPECT_EQ(Cell(1, colProgress), "Error");
  ConvertAndWait();
  EXPECT_EQ(Cell(0, colProgress), "Done");
  EXPECT_EQ(Cell(1, colProgress), "Fail");
  EXPECT_EQ(Completions(), 0);
  EXPECT_EQ(prompts.BatchReports,
            std::vector<QString>{"Not All Conversions Completed\n1 of 2 files: 1 failed."});

  // Only that row ticked: the batch ends within the click, not at a tick.
  form->ListView1->SetChecked(0, false);
  // With the failing row as the only ticked one, the batch ends during this click: no timer left
  // running, not converting, controls enabled.
  form->ButtonConvert->click();
  EXPECT_EQ(Cell(0, colProgress), "Done");  // an earlier batch's mark stays
  EXPECT_EQ(Cell(1, colProgress), "Fail");
  ASSERT_EQ(prompts.BatchReports.size(), 2u);
  EXPECT_EQ(prompts.BatchReports[1], "Not All Conversions Completed\n1 of 1 file: 1 failed.");
  EXPECT_FALSE(form->TimerConvertAgain->isActive());
  EXPECT_FALSE(form->Converting);
  EXPECT_FALSE(form->ControlsDisabled());
  // The wait shows no further batch end and no information prompt follows.
  QTest::qWait(300);  // a few ticks' time: nothing more comes
  EXPECT_EQ(BatchEnds(), 2);
  EXPECT_TRUE(prompts.Informations.empty());
}

// A source deleted after adding fails only its own row; the rows after it still convert, and the
// batch ends once with one report.
TEST_F(WindowTest, MiddleRowThatFailsLetsTheBatchGoOn) {
  StartWindow();
  const std::string gone = MakeClip(inputs.File("gone.rm"));
  AddFiles({MakeClip(inputs.File("one.rm")), gone, MakeClip(inputs.File("three.rm"))});
  std::filesystem::remove(gone);
  ConvertAndWait();
  EXPECT_EQ(Cell(0, colProgress), "Done");
  EXPECT_EQ(Cell(1, colProgress), "Fail");
  EXPECT_EQ(Cell(2, colProgress), "Done");
  EXPECT_EQ(BatchEnds(), 1);
  EXPECT_EQ(prompts.BatchReports,
            std::vector<QString>{"Not All Conversions Completed\n1 of 3 files: 1 failed."});
}

// With clip.avi and clip-1.avi present the output becomes clip-2.avi and the older file is
// untouched; with overwrite on, clip.avi is replaced and no clip-3.avi appears.
TEST_F(WindowTest, ExistingOutputGetsANumberedNameUnlessOverwriting) {
  StartWindow();
  AddFiles({MakeClip(inputs.File("clip.rm"))});
  fixtures::WriteTextFile(Output("clip.avi"), "older file");
  fixtures::WriteTextFile(Output("clip-1.avi"), "older file");
  const std::string older = testsupport::Sha256(Output("clip.avi"));
  ConvertAndWait();
  EXPECT_EQ(testsupport::Sha256(Output("clip.avi")), older);
  EXPECT_TRUE(fixtures::Inspect(Output("clip-2.avi")).ok);

  form->Form4->CheckBoxOverWrite->setChecked(true);
  ConvertAndWait();
  EXPECT_NE(testsupport::Sha256(Output("clip.avi")), older);
  EXPECT_TRUE(fixtures::Inspect(Output("clip.avi")).ok);
  EXPECT_FALSE(testsupport::FileExists(Output("clip-3.avi")));

  // Two sources with one name in two folders: overwriting replaces the old
  // clip.avi, but the second row must not replace what the first has just made.
  form->ButtonClear->click();
  ASSERT_TRUE(std::filesystem::create_directory(inputs.File("other")));
  AddFiles({MakeClip(inputs.File("clip.rm")), MakeClip(inputs.File("other/clip.rm"), 2)});
  ConvertAndWait();
  EXPECT_EQ(Cell(0, colProgress), "Done");
  EXPECT_EQ(Cell(1, colProgress), "Done");
  // The 1 s and 2 s source lengths show which row wrote which file.
  EXPECT_NEAR(fixtures::Inspect(Output("clip.avi")).duration, 1.0, 0.3);
  EXPECT_NEAR(fixtures::Inspect(Output("clip-1.avi")).duration, 2.0, 0.3);
}

// Item 0 derives the ratio from the source: 1.3333 for audio only, 720 / 576 = 1.25 for the PAL
// clip; items 1 and 2 give their own ratio texts. Every case keeps AudioVolume at 255.
TEST_F(WindowTest, AspectRatioComesFromTheChoiceOrTheSourceSize) {
  StartWindow();
  struct TCase {
    const char* Name;
    int Width, Height;  // 0: audio only
    int AspectItem;
    const char* Expected;
  };
  const TCase cases[] = {
      {"audio.rm", 0, 0, 0, "1.3333"},
      {"pal.rm", 720, 576, 0, "1.25"},
      {"wide.rm", 160, 120, 2, "16:9"},
      {"standard.rm", 160, 120, 1, "4:3"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case clears the list first so only its one clip converts; activated is emitted by hand
    // because setCurrentIndex does not emit it.
    form->ButtonClear->click();
    AddFiles({MakeClip(inputs.File(c.Name), 0.5, c.Width, c.Height, c.Width > 0)});
    form->ComboAspectRatio->setCurrentIndex(c.AspectItem);
    form->ComboAspectRatio->activated(c.AspectItem);
    ConvertAndWait();
    EXPECT_EQ(Cell(0, colProgress), "Done");
    EXPECT_EQ(form->WindowOutputOptions.AspectRatio, c.Expected);
    EXPECT_EQ(form->WindowOutputOptions.AudioVolume, 255);
  }
}

// Refusals in order: no rows, then no folder, then a folder that doesn't exist. Each folder
// refusal adds one FolderHeadlines entry, and none of them leaves converting, disabled controls or
// a running timer behind.
TEST_F(WindowTest, ConvertRefusesWithoutRowsOrWithoutAUsableFolder) {
  StartWindow();
  form->ButtonConvert->click();
  EXPECT_EQ(prompts.Informations, std::vector<QString>{"Please Add Files To Convert!"});
  AddFiles({MakeClip(inputs.File("clip.rm"))});

  prompts.Informations.clear();
  form->ButtonConvert->click();
  EXPECT_EQ(prompts.Informations, std::vector<QString>{"Please select an output folder!"});
  EXPECT_EQ(prompts.FolderHeadlines.size(), 1u);

  prompts.Informations.clear();
  // The trailing blank is kept in the message exactly as typed.
  const QString missing = QString::fromStdString(outputs.File("gone")) + " ";
  form->EditOutputFolder->setText(missing);
  form->ButtonConvert->click();
  const QString expected = "The output folder \"" + missing +
                           "\"\n\rdoes not exist or has been deleted!\n\rPlease choose a new "
                           "output folder.";
  EXPECT_EQ(prompts.Informations, std::vector<QString>{expected});
  EXPECT_EQ(prompts.FolderHeadlines.size(), 2u);
  EXPECT_FALSE(form->Converting);
  EXPECT_FALSE(form->ControlsDisabled());
  EXPECT_FALSE(form->TimerConvertAgain->isActive());
}

// ConverterProgress is called from a worker thread, and the row changes later, so each case waits
// for the frames cell. CurrentRow is set first so updates land on row 0.
TEST_F(WindowTest, ProgressFromAWorkerThreadReachesTheRowBarAndStatusBar) {
  StartWindow();
  AddFiles({MakeClip(inputs.File("clip.rm"))});
  form->CurrentRow = 0;
  struct TCase {
    int Frame, Current, Total;
    const char* Progress;
    const char* Frames;
    int Bar;
  };
  // 500 of 2000 gives 25 %; 2500 of 2000 is capped at 100 %; frame -1 shows " "; a total of 0 or
  // below leaves the percentage cell as it was and the bar at 0; 4096 bytes shows as 4.0 KiB.
  const TCase cases[] = {
      {30, 700, 0, "", "30", 0},  // no total on a fresh row: frames only, the bar at 0
      {31, 700, -5, "", "31", 0},         {12, 500, 2000, "25%", "12", 25},
      {-1, 2500, 2000, "100%", " ", 100},  // beyond the total: 100 %, the bar at its end
      {40, 700, 0, "100%", "40", 0},       // no total later: the cell keeps its last percentage
  };
  for (const TCase& c : cases) {
    std::thread worker(
        [&] { form->ConverterProgress(0, c.Frame, 10, c.Current, 3.0f, 100.0f, 4096, c.Total); });
    worker.join();
    ASSERT_TRUE(WaitFor([&] { return Cell(0, colFrames) == c.Frames; }, 5000)) << c.Frames;
    EXPECT_EQ(Cell(0, colProgress), c.Progress);
    EXPECT_EQ(form->ProgressBar1->value(), c.Bar);
    EXPECT_EQ(form->StatusPanel[1]->text(), "File Size : 4.0 KiB");
  }
}

// The menu action starts the same conversion as the button; it returns at once with controls
// disabled, and completion comes later.
TEST_F(WindowTest, ConvertFromTheFileMenu) {
  StartWindow();
  AddFiles({MakeClip(inputs.File("clip.rm"))});
  form->EditOutputFolder->setText(QString::fromStdString(outputs.Path()));
  form->Convert1->trigger();
  EXPECT_TRUE(form->Converting);
  EXPECT_TRUE(form->ControlsDisabled());
  ASSERT_TRUE(WaitFor([this] { return Completions() == 1; }));
  EXPECT_EQ(Cell(0, colProgress), "Done");
}

TEST_F(WindowTest, SettingsThatCannotBeTranslatedFailTheRowWithAMessage) {
  StartWindow();
  AddFiles({MakeClip(inputs.File("one.rm")), MakeClip(inputs.File("two.rm"))});
  // With no sample rate selected, translation fails for every row: each gets the message and
  // "Fail", and the batch ends once with a 2 of 2 report.
  form->Lists.ComboSamplingRate.Select(-1);  // no sample rate: the number cannot be read
  ConvertAndWait();
  EXPECT_EQ(prompts.Count("Fail to add file to list!"), 2);
  EXPECT_EQ(Cell(0, colProgress), "Fail");
  EXPECT_EQ(Cell(1, colProgress), "Fail");
  EXPECT_EQ(BatchEnds(), 1);
  EXPECT_EQ(prompts.BatchReports,
            std::vector<QString>{"Not All Conversions Completed\n2 of 2 files: 2 failed."});
}

// A 320 x 180 source in 320 x 240 keeps its own picture size and is padded by 240 − 180 = 60 lines
// in all, so the output file is 320 x 240.
TEST_F(WindowTest, LetterBoxKeepsTheSourcePictureInsideTheChosenSize) {
  StartWindow();
  AddFiles({MakeClip(inputs.File("wide.rm"), 0.5, 320, 180)});
  const int size = form->ComboVideoSize->findText("320 x 240 (VGA)");
  form->ComboVideoSize->setCurrentIndex(size);
  form->ComboVideoSize->activated(size);
  form->ComboLetterBox->setCurrentIndex(1);
  form->ComboLetterBox->activated(1);
  ConvertAndWait();
  EXPECT_EQ(Cell(0, colProgress), "Done");
  const TOutputOptions& options = form->WindowOutputOptions;
  EXPECT_EQ(options.FrameSize, "320x180");
  EXPECT_EQ(options.PadTop + options.PadBottom, 60);
  const fixtures::MediaFacts facts = fixtures::Inspect(Output("wide.avi"));
  ASSERT_TRUE(facts.ok) << facts.error;
  ASSERT_TRUE(facts.First("video"));
  EXPECT_EQ(facts.First("video")->width, 320);
  EXPECT_EQ(facts.First("video")->height, 240);
}
