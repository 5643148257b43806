// The five stored settings and the "Additional Options" dialog.
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include "Form4.h"
#include "SettingsStore.h"
#include "WindowTestSupport.h"

using namespace windowtest;

namespace {

// Fixture that reads and writes the settings file directly in INI format, next to the window, so a
// test can set what a start loads and check what a close or first run wrote.
class SettingsTest : public WindowTest {
 protected:
  // Each call builds its own QSettings on the file path, so it reads the file as it stands at that
  // moment. A key that is absent gives an invalid QVariant.
  QVariant Stored(const QString& name) const {
    QSettings settings(TSettingsKey::FilePath(), QSettings::IniFormat);
    return settings.value(name);
  }
  void Store(std::initializer_list<std::pair<QString, QVariant>> values) {
    // The settings file sits in the "Quillmark" folder under config.Path(), as the first-run test
    // checks. The folder is made first so that the values can be written before the window has
    // ever run.
    QDir().mkpath(QString::fromStdString(config.Path()) + "/Quillmark");
    QSettings settings(TSettingsKey::FilePath(), QSettings::IniFormat);
    // QSettings writes these to disk at the latest when it goes out of scope at the end of this
    // method, so a StartWindow right after sees them.
    for (const auto& [name, value] : values) settings.setValue(name, value);
  }
  // Closes the window and starts the program again.
  void Restart() {
    // close() must be accepted, since the window saves its settings there. The old form is
    // destroyed before the new one is created, so the new one reads only what the file holds.
    ASSERT_TRUE(form->close());
    form.reset();
    StartWindow();
  }
  void TypeIntoSpinEdit(const QString& text) {
    TSpinEdit* spin = form->Form4->SpinEdit1;
    // Selecting all and deleting empties the field first, so the typed text replaces the value
    // instead of joining it.
    spin->selectAll();
    QTest::keyClick(spin, Qt::Key_Delete);
    QTest::keyClicks(spin, text);
  }
};

}  // namespace

// With no settings file, starting writes the five first-run values. INI stores text, so the
// numbers read back as strings such as "0" and "27".
TEST_F(SettingsTest, FirstRunWritesTheFiveFirstRunValues) {
  StartWindow();
  EXPECT_EQ(TSettingsKey::FilePath().toStdString(), config.Path() + "/Quillmark/Reelshift.conf");
  EXPECT_EQ(Stored("Output Folder"), QVariant(QString()));
  EXPECT_EQ(Stored("ComboOutputFormat").toString(), "0");
  EXPECT_EQ(Stored("Overwrite").toString(), "0");
  EXPECT_EQ(Stored("DropDownItems").toString(), "27");
  EXPECT_EQ(Stored("LetterBox").toString(), "0");
  EXPECT_EQ(form->Form4->SpinEdit1->value(), 27);
  EXPECT_FALSE(form->Form4->CheckBoxOverWrite->isChecked());
}

// Values stored before the start are shown. Changes made in the window are written by the close
// inside Restart and read back by the next start.
TEST_F(SettingsTest, StoredValuesComeBackAndAreSavedOnClose) {
  Store({{"Output Folder", "/no/such/folder"},
         {"ComboOutputFormat", 7},
         {"Overwrite", 1},
         {"DropDownItems", 30},
         {"LetterBox", 1}});
  StartWindow();
  EXPECT_EQ(form->EditOutputFolder->text(), "/no/such/folder");  // shown as it is
  // Stored index 7 selects the MP4 entry, which also sets the extension and fills the codec list.
  EXPECT_EQ(form->ComboOutputFormat->currentText(), "MP4 - MPEG4 Video (*.mp4)");
  EXPECT_EQ(form->OutputExtension(), "MP4");
  EXPECT_GT(form->ComboVideoCodec->count(), 0);
  EXPECT_TRUE(form->Form4->CheckBoxOverWrite->isChecked());
  EXPECT_EQ(form->Form4->SpinEdit1->value(), 30);
  EXPECT_EQ(form->DropDownCount(), 30);
  EXPECT_EQ(form->ComboLetterBox->currentText(), "LetterBox");

  SelectOutputFormat("FLV - Flash Video (*.flv)");
  form->Form4->CheckBoxOverWrite->setChecked(false);
  Restart();
  EXPECT_EQ(form->ComboOutputFormat->currentText(), "FLV - Flash Video (*.flv)");
  EXPECT_FALSE(form->Form4->CheckBoxOverWrite->isChecked());
  // The FLV entry sits at index 5 of the format combo, so the close stores "5".
  EXPECT_EQ(Stored("ComboOutputFormat").toString(), "5");
}

TEST_F(SettingsTest, StoredFormatIndexThatIsNoEntryLeavesTheFirstFormat) {
  // The list mixes values outside the combo's 55 entries (-1, 1000) with values inside that range
  // (15, 29, 50). Every one of them leaves index 0 and the AVI choices.
  for (int stored : {-1, 15, 29, 50, 1000}) {
    SCOPED_TRACE(stored);
    Store({{"Output Folder", ""},
           {"ComboOutputFormat", stored},
           {"Overwrite", 0},
           {"DropDownItems", 27},
           {"LetterBox", 0}});
    StartWindow();
    EXPECT_EQ(form->ComboOutputFormat->currentIndex(), 0);
    EXPECT_EQ(form->OutputExtension(), "AVI");
    // The setting lists are filled, never left empty.
    EXPECT_EQ(form->ComboVideoCodec->currentText(), "MPEG4");
    EXPECT_EQ(form->ComboSamplingRate->currentText(), "48000 Hz");
    // The window is destroyed without a close, so the next iteration's Store is what the new
    // window reads.
    form.reset();
  }
}

TEST_F(SettingsTest, StoredFormatIndexRestoresItsEntryWithTheModernGroupAdded) {
  // Each case pairs a stored index with the entry text and the extension it must restore. Index 54
  // is the combo's last entry.
  const struct {
    int Stored;
    const char* Entry;
    const char* Extension;
  } cases[] = {
      {0, "AVI - Audio Video Interleave (*.avi)", "AVI"},
      {7, "MP4 - MPEG4 Video (*.mp4)", "MP4"},
      {49, "iRiver PMP100 (*.avi)", "AVI"},
      {51, "MP4 - H.264 / AAC Video (*.mp4)", "MP4"},
      {54, "OPUS - Opus Audio (*.opus)", "OPUS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Stored);
    Store({{"Output Folder", ""},
           {"ComboOutputFormat", c.Stored},
           {"Overwrite", 0},
           {"DropDownItems", 27},
           {"LetterBox", 0}});
    StartWindow();
    EXPECT_EQ(form->ComboOutputFormat->currentText(), c.Entry);
    EXPECT_EQ(form->OutputExtension(), c.Extension);
    form.reset();
  }
}

TEST_F(SettingsTest, DropDownItemsAreKeptWithinTheSpinEditsBounds) {
  // Stored values are clamped to the spin edit's 26..47 range. 100 shows as 47, 5 as 26, and 40
  // stays 40. The list's drop-down count follows the clamped value.
  for (const auto& [stored, shown] : {std::pair{100, 47}, std::pair{5, 26}, std::pair{40, 40}}) {
    SCOPED_TRACE(stored);
    Store({{"Output Folder", ""},
           {"ComboOutputFormat", 0},
           {"Overwrite", 0},
           {"DropDownItems", stored},
           {"LetterBox", 0}});
    StartWindow();
    EXPECT_EQ(form->Form4->SpinEdit1->value(), shown);
    EXPECT_EQ(form->DropDownCount(), shown);
    form.reset();
  }
}

// The dialog is not modal, and typing takes effect before any commit. "5", below the minimum 26,
// sets the count to 5 at once. Restart's close saves "5", and the next start clamps it to 26 but
// does not rewrite the file.
TEST_F(SettingsTest, TypedCountTakesEffectAtOnceAndIsSavedAsTyped) {
  StartWindow();
  form->SetGeneralOptions1->trigger();
  ASSERT_TRUE(form->Form4->isVisible());
  EXPECT_FALSE(form->Form4->isModal());
  TypeIntoSpinEdit("5");
  EXPECT_EQ(form->DropDownCount(), 5);
  EXPECT_EQ(form->Form4->DropDownItems(), 5);
  Restart();
  EXPECT_EQ(form->Form4->SpinEdit1->value(), 26);
  EXPECT_EQ(form->DropDownCount(), 26);
  EXPECT_EQ(Stored("DropDownItems").toString(), "5");  // as typed, until the next save
}

// A real focus change is needed here, so the dialog is activated and focused, and the test waits
// until the field holds the focus. Leaving the field by Tab and then by clicking Done must both
// keep "5" as typed. The close then saves it.
TEST_F(SettingsTest, TypedCountSurvivesLeavingTheFieldForDone) {
  StartWindow();
  form->SetGeneralOptions1->trigger();
  TForm4& dialog = *form->Form4;
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  dialog.SpinEdit1->setFocus();
  ASSERT_TRUE(WaitFor([&] { return dialog.SpinEdit1->hasFocus(); }, 2000));
  TypeIntoSpinEdit("5");
  QTest::keyClick(dialog.SpinEdit1, Qt::Key_Tab);  // focus moves on, as a person moves it
  ASSERT_FALSE(dialog.SpinEdit1->hasFocus());
  EXPECT_EQ(dialog.SpinEdit1->text(), "5");
  dialog.SpinEdit1->setFocus();
  QTest::mouseClick(dialog.Button1, Qt::LeftButton);  // "Done" takes the focus and hides
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.SpinEdit1->text(), "5");
  EXPECT_EQ(dialog.DropDownItems(), 5);
  EXPECT_EQ(form->DropDownCount(), 5);
  ASSERT_TRUE(form->close());
  EXPECT_EQ(Stored("DropDownItems").toString(), "5");
}

// "-" is no number, so the read value falls to the minimum 26.
TEST_F(SettingsTest, TextThatIsNoNumberReadsAsTheMinimum) {
  StartWindow();
  form->SetGeneralOptions1->trigger();
  TypeIntoSpinEdit("-");
  EXPECT_EQ(form->Form4->DropDownItems(), 26);
  EXPECT_EQ(form->DropDownCount(), 26);
}

TEST_F(SettingsTest, AMissingValueStopsLoadingAndSavesWhatWasLoaded) {
  // Only three of the five keys are stored, and Overwrite holds "yes" instead of a number. Output
  // Folder and ComboOutputFormat are kept (24 gives the MP3 entry). Overwrite, DropDownItems and
  // LetterBox are written back with their first-run values.
  Store({{"Output Folder", "/kept"}, {"ComboOutputFormat", 24}, {"Overwrite", "yes"}});
  StartWindow();
  EXPECT_EQ(form->ComboOutputFormat->currentText(), "MP3 - Mpeg Layer3 Audio (*.mp3)");
  EXPECT_EQ(Stored("Output Folder").toString(), "/kept");
  EXPECT_EQ(Stored("ComboOutputFormat").toString(), "24");
  EXPECT_EQ(Stored("Overwrite").toString(), "0");
  EXPECT_EQ(Stored("DropDownItems").toString(), "27");
  EXPECT_EQ(Stored("LetterBox").toString(), "0");
}

TEST_F(SettingsTest, OptionsDialogLayoutAndDoneHidesIt) {
  StartWindow();
  TForm4& dialog = *form->Form4;
  EXPECT_EQ(dialog.windowTitle(), "Additional Options");
  // The dialog is created with the window, so its size and layout can be checked before it is
  // first shown.
  EXPECT_EQ(dialog.size(), QSize(408, 247));
  EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(dialog.GroupBox1->title(), " Additional Options ");
  EXPECT_EQ(dialog.GroupBox1->geometry(), QRect(8, 9, 392, 144));
  EXPECT_EQ(dialog.CheckBoxOverWrite->text(), "Overwrite Existing File With The Same Name");
  EXPECT_EQ(dialog.CheckBoxOverWrite->pos(), QPoint(12, 35));
  EXPECT_EQ(dialog.CheckBoxOverWrite->width(), 373);
  EXPECT_GE(dialog.CheckBoxOverWrite->height(), 13);
  EXPECT_EQ(dialog.SpinEdit1->geometry(), QRect(12, 84, 40, 22));
  EXPECT_EQ(dialog.SpinEdit1->minimum(), 26);
  EXPECT_EQ(dialog.SpinEdit1->maximum(), 47);
  EXPECT_EQ(dialog.Label1->text(), " Drop Down Items in Output Format List");
  EXPECT_EQ(dialog.Label1->pos(), QPoint(58, 87));
  EXPECT_EQ(dialog.Button1->text(), "Done");
  EXPECT_EQ(dialog.Button1->geometry(), QRect(282, 178, 118, 43));
  // Done hides the dialog without destroying it, so triggering the menu action again shows the
  // same object with the check box still ticked.
  form->SetGeneralOptions1->trigger();
  dialog.CheckBoxOverWrite->setChecked(true);
  dialog.Button1->click();
  EXPECT_FALSE(dialog.isVisible());
  form->SetGeneralOptions1->trigger();
  EXPECT_TRUE(dialog.CheckBoxOverWrite->isChecked());  // only hidden, state kept
}
