// Failures explained: the reason in the row's tooltips and the status bar,
// each file's log lines in the log pane, the end-of-batch message with its
// counts and its two buttons, and marks that stay until a row is converted
// again.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <filesystem>

#include "WindowTestSupport.h"

using namespace windowtest;

namespace {

class FailureTest : public WindowTest {
 protected:
  // Converts into a folder where no file can be made.
  void ConvertInto(const QString& folder) {
    form->EditOutputFolder->setText(folder);
    form->ButtonConvert->click();
    ASSERT_TRUE(WaitFor([this] { return !form->Converting && !form->ControlsDisabled(); }));
  }
  void SelectRow(int row) {
    QTreeWidget* list = form->ListView1;
    const QRect cell = list->visualItemRect(list->topLevelItem(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
  }
};

}  // namespace

TEST_F(FailureTest, EveryFileFailingIsNoCompletionAndEachRowSaysWhy) {
  StartWindow();
  AddFiles({MakeClip(inputs.File("one.rm")), MakeClip(inputs.File("two.rm"))});
  ConvertInto("/proc");
  EXPECT_EQ(Cell(0, colProgress), "Fail");
  EXPECT_EQ(Cell(1, colProgress), "Fail");
  EXPECT_EQ(Completions(), 0);
  EXPECT_EQ(prompts.BatchReports,
            std::vector<QString>{"Not All Conversions Completed\n2 of 2 files: 2 failed."});
  const QString reason = form->ListView1->RowReason(0);
  ASSERT_FALSE(reason.isEmpty());
  EXPECT_TRUE(reason.contains("/proc/one.avi")) << reason.toStdString();
  QTreeWidgetItem* row = form->ListView1->topLevelItem(0);
  for (int column = colVideoSize; column < kColumnCount; ++column)
    EXPECT_EQ(row->toolTip(column), reason) << column;
  EXPECT_TRUE(row->toolTip(colVideoFileName).endsWith("\n" + reason));

  SelectRow(1);
  EXPECT_EQ(form->StatusBatch->text(), "Why: " + form->ListView1->RowReason(1));
  SelectRow(0);
  EXPECT_EQ(form->StatusBatch->text(), "Why: " + reason);
}

TEST_F(FailureTest, ShowLogSelectsTheFailedRowAndOpensItsLog) {
  StartWindow();
  AddFiles({MakeClip(inputs.File("good.rm")), MakeClip(inputs.File("bad.rm"))});
  ConvertAndWait();  // both done; their log lines are kept
  ASSERT_EQ(Cell(0, colProgress), "Done");
  const QStringList goodLog = form->ListView1->RowLog(0);
  EXPECT_FALSE(goodLog.isEmpty());

  form->ListView1->SetChecked(0, false);
  prompts.BatchEndAnswer = TBatchEndAnswer::beShowLog;
  ConvertInto("/proc");
  EXPECT_EQ(Cell(0, colProgress), "Done");  // not converted again: the mark stays
  EXPECT_EQ(form->ListView1->RowLog(0), goodLog);
  ASSERT_EQ(Cell(1, colProgress), "Fail");
  ASSERT_EQ(prompts.BatchReports.size(), 1u);
  EXPECT_EQ(prompts.BatchReports[0], "Not All Conversions Completed\n1 of 1 file: 1 failed.");
  EXPECT_TRUE(form->LogPane->isVisible());
  EXPECT_TRUE(form->LogToggle->isChecked());
  EXPECT_EQ(form->ListView1->SelectedRow(), 1);
  EXPECT_EQ(form->LogPane->toPlainText(), form->ListView1->RowLog(1).join("\n"));

  SelectRow(0);
  EXPECT_EQ(form->LogPane->toPlainText().toStdString(), goodLog.join("\n").toStdString());
  form->LogToggle->click();
  EXPECT_FALSE(form->LogPane->isVisible());
}

TEST_F(FailureTest, OpenOutputFolderOpensIt) {
  StartWindow();
  AddFiles({MakeClip(inputs.File("clip.rm"))});
  prompts.BatchEndAnswer = TBatchEndAnswer::beOpenFolder;
  ConvertInto("/proc");
  ASSERT_EQ(prompts.OpenedUrls.size(), 1u);
  EXPECT_EQ(prompts.OpenedUrls[0], QUrl::fromLocalFile("/proc"));
}

TEST_F(FailureTest, AddingFilesKeepsTheMarksOfEarlierBatches) {
  StartWindow();
  const std::string text = inputs.File("notes.rm");
  fixtures::WriteTextFile(text, "not a media file");
  AddFiles({MakeClip(inputs.File("clip.rm")), text});
  ConvertAndWait();
  ASSERT_EQ(Cell(0, colProgress), "Done");
  ASSERT_EQ(Cell(1, colProgress), "Fail");
  AddFiles({MakeClip(inputs.File("more.rm"))});
  EXPECT_EQ(Cell(0, colProgress), "Done");
  EXPECT_EQ(Cell(1, colProgress), "Fail");
  EXPECT_FALSE(form->ListView1->RowReason(1).isEmpty());
  EXPECT_EQ(Cell(2, colProgress), "");

  // A batch of the new row alone: the others keep their marks.
  form->ListView1->SetChecked(0, false);
  form->ListView1->SetChecked(1, false);
  ConvertAndWait();
  EXPECT_EQ(Cell(0, colProgress), "Done");
  EXPECT_EQ(Cell(1, colProgress), "Fail");
  EXPECT_EQ(Cell(2, colProgress), "Done");
  EXPECT_EQ(Completions(), 1);

  // Converted again, a row loses its old mark and reason as it starts.
  form->ListView1->SetChecked(1, true);
  std::filesystem::copy_file(inputs.File("clip.rm"), text,
                             std::filesystem::copy_options::overwrite_existing);
  ConvertAndWait();
  EXPECT_EQ(Cell(1, colProgress), "Done");
  EXPECT_TRUE(form->ListView1->RowReason(1).isEmpty());
  EXPECT_EQ(form->ListView1->topLevelItem(1)->toolTip(colProgress), "");
  EXPECT_EQ(Completions(), 2);
}
