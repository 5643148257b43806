// Several ticked rows converted at once: the "Simultaneous Conversions"
// setting of the options dialog, each row with its own progress and mark,
// distinct output names, one end for the whole batch, and the stored value.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <filesystem>

#include "Form4.h"
#include "MediaInspect.h"
#include "SettingsStore.h"
#include "WindowTestSupport.h"

using namespace windowtest;

namespace {

// Fixture adding one helper that sets the simultaneous count the way a person does, through the
// options dialog.
class SimultaneousTest : public WindowTest {
 protected:
  void TypeSimultaneous(const QString& count) {
    // Opens the dialog from the Options menu action. Select-all lets the typed count replace the
    // current value, and clicking Done hides the dialog again.
    form->SetGeneralOptions1->trigger();
    QSpinBox* spin = form->Form4->SpinSimultaneous;
    spin->setFocus();
    spin->selectAll();
    QTest::keyClicks(spin, count);
    QTest::mouseClick(form->Form4->Button1, Qt::LeftButton);
  }
};

}  // namespace

TEST_F(SimultaneousTest, TheSettingGoesFromOneToTheNumberOfProcessorsAndIsStored) {
  StartWindow();
  QSpinBox* spin = form->Form4->SpinSimultaneous;
  EXPECT_EQ(spin->value(), 1);
  EXPECT_EQ(spin->minimum(), 1);
  // QThread::idealThreadCount() may report less than 1 when the processor count cannot be found,
  // so the expected maximum is never below 1.
  EXPECT_EQ(spin->maximum(), std::max(1, QThread::idealThreadCount()));
  EXPECT_EQ(form->Form4->LabelSimultaneous->text(), "&Simultaneous Conversions");
  const int most = spin->maximum();
  TypeSimultaneous(QString::number(most));
  EXPECT_EQ(form->Form4->SimultaneousConversions(), most);
  ASSERT_TRUE(form->close());
  QSettings stored(TSettingsKey::FilePath(), QSettings::IniFormat);
  EXPECT_EQ(stored.value("Simultaneous Conversions").toInt(), most);
  // Saving the new key leaves the five older ones at their first-run values, DropDownItems among
  // them.
  EXPECT_EQ(stored.value("DropDownItems").toInt(), 27);  // the five stay as they were
  form.reset();
  StartWindow();
  EXPECT_EQ(form->Form4->SimultaneousConversions(), most);
}

TEST_F(SimultaneousTest, TwoAtOnceConvertEveryTickedRowWithItsOwnMark) {
  StartWindow();
  TypeSimultaneous("2");
  // On a one-processor machine the typed "2" would be clamped to the maximum 1, so the maximum is
  // raised and the value set directly.
  form->Form4->SpinSimultaneous->setMaximum(2);  // also on a one-processor machine
  form->Form4->SpinSimultaneous->setValue(2);
  ASSERT_TRUE(std::filesystem::create_directory(inputs.File("other")));
  AddFiles({MakeClip(inputs.File("one.rm"), 2.0), MakeClip(inputs.File("two.rm"), 1.0),
            MakeClip(inputs.File("other/one.rm"), 1.5), MakeClip(inputs.File("four.rm"), 0.5),
            MakeClip(inputs.File("five.rm"), 0.5)});
  // Unticking row 3 (four.rm) leaves 4 of the 5 rows to convert. Right after the click, two have
  // started, so the status reads "file 2 of 4".
  form->ListView1->SetChecked(3, false);
  form->EditOutputFolder->setText(QString::fromStdString(outputs.Path()));
  form->ButtonConvert->click();
  // Two files started at once.
  EXPECT_EQ(form->StatusPanel[0]->text(), "Converting file 2 of 4");
  EXPECT_TRUE(form->Converting);
  // A batch of several parallel conversions must end exactly once, with exactly one completion
  // message.
  ASSERT_TRUE(WaitFor([this] { return BatchEnds() == 1; }));
  EXPECT_EQ(Completions(), 1);
  EXPECT_EQ(form->StatusPanel[0]->text(), "Ready");
  const char* marks[] = {"Done", "Done", "Done", "", "Done"};
  for (int row = 0; row < 5; ++row) EXPECT_EQ(Cell(row, colProgress), marks[row]) << row;
  EXPECT_FALSE(Cell(0, colFrames).isEmpty());
  EXPECT_FALSE(Cell(4, colFrames).isEmpty());
  // Two sources named one.rm get two outputs.
  const struct {
    const char* Name;
    double Seconds;
  } outputsMade[] = {{"one.avi", 2.0}, {"two.avi", 1.0}, {"one-1.avi", 1.5}, {"five.avi", 0.5}};
  for (const auto& made : outputsMade) {
    const fixtures::MediaFacts facts = fixtures::Inspect(Output(made.Name));
    ASSERT_TRUE(facts.ok) << made.Name << ": " << facts.error;
    EXPECT_NEAR(facts.duration, made.Seconds, 0.3) << made.Name;
  }
  EXPECT_FALSE(testsupport::FileExists(Output("four.avi")));
  EXPECT_FALSE(form->ControlsDisabled());
  EXPECT_FALSE(form->ButtonStopConvert->isEnabled());
}

// Two 30-second 320x240 clips encoded with H264 take long enough for both to be running when Esc
// arrives. The third, short row has not started.
TEST_F(SimultaneousTest, StopDuringTwoConversionsAbortsBoth) {
  StartWindow();
  form->Form4->SpinSimultaneous->setMaximum(2);
  form->Form4->SpinSimultaneous->setValue(2);
  AddFiles({MakeClip(inputs.File("one.rm"), 30.0, 320, 240),
            MakeClip(inputs.File("two.rm"), 30.0, 320, 240),
            MakeClip(inputs.File("three.rm"), 1.0)});
  form->ComboVideoCodec->setCurrentIndex(1);  // H264, slower
  // setCurrentIndex does not emit activated, so the signal is emitted by hand to let the window
  // react as to a choice made by a person.
  form->ComboVideoCodec->activated(1);
  form->EditOutputFolder->setText(QString::fromStdString(outputs.Path()));
  form->ButtonConvert->click();
  ASSERT_TRUE(WaitFor([this] {
    return Cell(0, colProgress).endsWith('%') && Cell(1, colProgress).endsWith('%');
  })) << "both rows show their own progress";
  prompts.Answer = [] { return true; };
  QTest::keyClick(form.get(), Qt::Key_Escape);  // Esc stops, after the question
  EXPECT_EQ(prompts.Questions, std::vector<QString>{"Stop all conversions?"});
  ASSERT_TRUE(WaitFor(
      [this] { return Cell(0, colProgress) == "Abort" && Cell(1, colProgress) == "Abort"; }));
  // The row that had not started keeps an empty mark, and stopping counts as no batch end.
  EXPECT_EQ(Cell(2, colProgress), "");
  EXPECT_EQ(BatchEnds(), 0);
  EXPECT_FALSE(form->Converting);
}
