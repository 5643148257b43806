// The main window as the program starts it: its components, places, texts,
// hints, menus and fixed lists, the volume table, the enabling of the
// controls around a conversion, and the start without media libraries.
#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSlider>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <fstream>
#include <map>

#include "Form4.h"
#include "FormAbout.h"
#include "MediaLib.h"
#include "Startup.h"
#include "WindowTestSupport.h"

using namespace windowtest;

namespace {

// An expected top-left corner, and size where it is fixed. Width or Height 0 skips that check.
struct TExpectedPlace {
  const char* Name;
  int Left, Top, Width, Height;  // 0: not fixed
};

// Also drives the resize test, which compares each Top with 66, the list's top. Entries above it
// stay put, and entries below it move down with the window.
constexpr TExpectedPlace kPlaces[] = {
    {"ButtonAddFile", 18, 3, 130, 52},
    {"ButtonRemove", 165, 3, 121, 52},
    {"ButtonClear", 304, 3, 130, 52},
    {"ButtonStopConvert", 453, 3, 130, 52},
    {"ButtonConvert", 603, 3, 130, 52},
    {"ListView1", 5, 66, 753, 208},
    {"Label2", 7, 286, 0, 0},
    {"ComboOutputFormat", 100, 282, 330, 0},
    {"Label1", 441, 286, 0, 0},
    {"EditOutputFolder", 534, 284, 177, 0},
    {"ButtonBrowseForFolder", 717, 280, 40, 28},
    {"GroupBox1", 14, 315, 285, 133},
    {"GroupBox2", 309, 315, 219, 133},
    {"GroupBox3", 538, 315, 213, 133},
    {"ProgressBar1", 69, 462, 585, 16},
    {"ButtonStopSmall", 668, 456, 77, 28},
};

// Hint is compared with the widget's tooltip. An empty string means no tooltip.
struct TExpectedText {
  const char* Name;
  const char* Text;
  const char* Hint;
};

constexpr TExpectedText kTexts[] = {
    {"ButtonAddFile", "Add Files", "Add Files to Convert"},
    {"ButtonRemove", "Remove", "Remove A Single File From List"},
    {"ButtonClear", "Clear All ", "Clear All Files Listed"},
    {"ButtonStopConvert", "Stop Convert", "Stop Conversion"},
    {"ButtonConvert", "Convert Now !", "Start Conversion"},
    {"ButtonBrowseForFolder", "", "Browse For Folder"},
    {"ButtonStopSmall", "Stop", ""},
};

// Gives the caption of a tool button, label or group box. Any other widget gives an empty string,
// so only an expected "" can match it.
QString WidgetText(QWidget* widget) {
  if (auto* button = qobject_cast<QToolButton*>(widget)) return button->text();
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->title();
  return {};
}

// The items' texts as shown (each with one mnemonic, which the "&" marks).
QStringList MenuTexts(const QMenu* menu) {
  QStringList texts;
  // Separators are listed as "-" so their places in the menu are checked too.
  for (const QAction* action : menu->actions()) {
    if (action->isSeparator()) {
      texts << "-";
      continue;
    }
    // Exactly one '&' per item is required, so removing every '&' leaves the shown text.
    EXPECT_EQ(action->text().count('&'), 1) << action->text().toStdString();
    texts << QString(action->text()).remove('&');
  }
  return texts;
}

QStringList ComboItems(const QComboBox* combo) {
  QStringList items;
  for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
  return items;
}

QStringList GroupLabels(const QGroupBox* group) {
  QStringList texts;
  // findChildren searches the whole subtree of the group, so labels nested deeper are listed as
  // well.
  for (const QLabel* label : group->findChildren<QLabel*>()) texts << label->text();
  return texts;
}

}  // namespace

// Every placed component must be a direct child of the central widget, so its geometry is in
// client-area coordinates.
TEST_F(WindowTest, EveryComponentSitsAtItsPlaceOnAFixedClientArea) {
  StartWindow();
  QWidget* client = form->centralWidget();
  for (const TExpectedPlace& place : kPlaces) {
    auto* widget = client->findChild<QWidget*>(place.Name);
    ASSERT_TRUE(widget) << place.Name;
    EXPECT_EQ(widget->parentWidget(), client) << place.Name;
    const QRect geometry = widget->geometry();
    EXPECT_EQ(geometry.topLeft(), QPoint(place.Left, place.Top)) << place.Name;
    if (place.Width) {
      EXPECT_EQ(geometry.width(), place.Width) << place.Name;
    }
    if (place.Height) {
      EXPECT_EQ(geometry.height(), place.Height) << place.Name;
    }
  }
  // The client area (below the menu, status bar included) starts at 767 x 515,
  // its smallest size.
  EXPECT_EQ(form->width(), 767);
  // The menu bar's height is taken off the window's height, leaving the client area with the
  // status bar included.
  EXPECT_EQ(form->height() - form->menuBar()->height(), 515);
  // The minimum size equals the start size, so the window cannot shrink below its layout.
  EXPECT_EQ(form->minimumSize(), form->size());
  EXPECT_EQ(form->windowTitle(), "Reelshift");
}

TEST_F(WindowTest, ALargerWindowGivesTheListTheRoomAndKeepsTheSettingsLayout) {
  StartWindow();
  QWidget* client = form->centralWidget();
  std::map<QString, QRect> before;
  for (const TExpectedPlace& place : kPlaces)
    before[place.Name] = client->findChild<QWidget*>(place.Name)->geometry();
  // The window grows by 300 x 200, and processEvents lets the layout apply the new size before
  // anything is measured.
  form->resize(form->width() + 300, form->height() + 200);
  QApplication::processEvents();
  EXPECT_EQ(form->ListView1->geometry(), before["ListView1"].adjusted(0, 0, 300, 200));
  for (const TExpectedPlace& place : kPlaces) {
    const QRect now = client->findChild<QWidget*>(place.Name)->geometry();
    // Components above y 66 keep their geometry, and those below move down 200 with unchanged
    // size. The list itself (Top 66) is compared with itself here, having been checked above to
    // grow by 300 x 200.
    const QRect expected = place.Top < 66   ? before[place.Name]
                           : place.Top > 66 ? before[place.Name].translated(0, 200)
                                            : now;
    EXPECT_EQ(now, expected) << place.Name;
  }
  // 16 is the progress bar's height, so the status bar must begin at or below the bar's bottom
  // edge in window coordinates.
  EXPECT_GE(form->StatusBar1->geometry().top(),
            form->ProgressBar1->mapTo(form.get(), QPoint(0, 16)).y());

  // The log pane takes its part of the list's room and gives it back.
  form->LogToggle->click();
  // Shown, the pane lies between the list and the settings groups and takes height from the list.
  // Hidden again, the list returns to its full grown size.
  ASSERT_TRUE(form->LogPane->isVisible());
  EXPECT_LT(form->ListView1->height(), before["ListView1"].height() + 200);
  EXPECT_GT(form->LogPane->geometry().top(), form->ListView1->geometry().bottom());
  EXPECT_LT(form->LogPane->geometry().bottom(), form->GroupBox1->geometry().top());
  form->LogToggle->click();
  EXPECT_FALSE(form->LogPane->isVisible());
  EXPECT_EQ(form->ListView1->geometry(), before["ListView1"].adjusted(0, 0, 300, 200));
}

TEST_F(WindowTest, ComponentsCarryTheirTextsHintsAndKinds) {
  StartWindow();
  for (const TExpectedText& expected : kTexts) {
    // Searched on the whole window, not only the client area, since this checks texts and not
    // places.
    auto* widget = form->findChild<QWidget*>(expected.Name);
    ASSERT_TRUE(widget) << expected.Name;
    EXPECT_EQ(WidgetText(widget), expected.Text) << expected.Name;
    EXPECT_EQ(widget->toolTip(), expected.Hint) << expected.Name;
  }
  // Tooltip display time in milliseconds.
  EXPECT_EQ(form->ButtonConvert->toolTipDuration(), 30000);
  EXPECT_TRUE(form->ButtonAddFile->font().bold());
  EXPECT_TRUE(form->ButtonAddFile->autoRaise());
  EXPECT_FALSE(form->ButtonAddFile->icon().isNull());
  EXPECT_EQ(form->Label2->text(), "Output Format : ");
  EXPECT_EQ(form->Label1->text(), "Output Folder : ");
  EXPECT_TRUE(form->Label2->font().bold());
  EXPECT_TRUE(form->EditOutputFolder->isReadOnly());
  EXPECT_FALSE(form->EditOutputFolder->isEnabled());
  EXPECT_EQ(form->GroupBox1->title(), " Video Settings ");
  EXPECT_EQ(form->GroupBox2->title(), " Audio Settings ");
  EXPECT_EQ(form->GroupBox3->title(), " General Settings ");
  EXPECT_EQ(
      GroupLabels(form->GroupBox1),
      (QStringList{"Video Codec : ", "Video Size : ", "Video Bitrate : ", "Video Framerate : "}));
  EXPECT_EQ(
      GroupLabels(form->GroupBox2),
      (QStringList{"Audio Codec : ", "Audio Bitrate :", "Audio Channels :", "Sampling Rate : "}));
  // "100%" is the volume label inside the General Settings group.
  EXPECT_EQ(GroupLabels(form->GroupBox3),
            (QStringList{"Video Zoom : ", "Aspect Ratio : ", "Volume : ", "100%"}));
  EXPECT_EQ(form->ComboLetterBox->toolTip(), "Add a letterbox to keep video aspect ratio");
  EXPECT_EQ(form->ProgressBar1->minimum(), 0);
  EXPECT_EQ(form->ProgressBar1->maximum(), 100);
  EXPECT_EQ(form->StatusPanel[0]->text(), "Ready");
  EXPECT_EQ(form->StatusPanel[0]->width(), 150);
  EXPECT_EQ(form->StatusPanel[1]->width(), 300);
  EXPECT_EQ(form->StatusPanel[2]->width(), 50);
  EXPECT_FALSE(form->TimerConvertAgain->isActive());
  EXPECT_EQ(form->TimerConvertAgain->interval(), 100);
}

// Checks every column's caption, width and alignment, and that the list selects one whole row at a
// time, cannot be edited in place and accepts drops.
TEST_F(WindowTest, FileListHasSevenColumnsAndIsASingleRowChecklist) {
  StartWindow();
  struct TColumnSpec {
    const char* Caption;
    int Width;
    bool Centred;
  };
  constexpr TColumnSpec kColumns[] = {{"Video File Name", 300, false},
                                      {"Video Size", 90, true},
                                      {"FrameRate", 90, true},
                                      {"Duration", 60, true},
                                      {"Output", 65, true},
                                      {"Progress", 57, true},
                                      {"Frames", 60, true}};
  TFileListView* list = form->ListView1;
  ASSERT_EQ(list->columnCount(), 7);
  for (int c = 0; c < 7; ++c) {
    EXPECT_EQ(list->headerItem()->text(c), kColumns[c].Caption);
    // Wider only where the desktop's font needs more room for the caption.
    EXPECT_EQ(list->columnWidth(c), std::max(kColumns[c].Width, list->header()->sectionSizeHint(c)))
        << kColumns[c].Caption;
    // Only the horizontal-centre bit of the alignment is tested.
    const bool centred = list->headerItem()->textAlignment(c) & Qt::AlignHCenter;
    EXPECT_EQ(centred, kColumns[c].Centred) << kColumns[c].Caption;
  }
  EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_TRUE(list->acceptDrops());
}

TEST_F(WindowTest, MenusAndTheListPopupHoldTheirItemsInOrder) {
  StartWindow();
  QStringList titles;
  // The titles are compared unchanged, with '&' kept, so each mnemonic letter is checked too.
  for (const QAction* action : form->menuBar()->actions()) titles << action->text();
  // With their mnemonics: Alt+F, Alt+O, Alt+H.
  EXPECT_EQ(titles, (QStringList{"&File", "&Options", "&Help"}));
  EXPECT_EQ(MenuTexts(form->File1), (QStringList{"Add Files", "-", "Convert", "-", "Exit"}));
  EXPECT_EQ(MenuTexts(form->Options1), (QStringList{"Set Additional Options"}));
  EXPECT_EQ(MenuTexts(form->Help1),
            (QStringList{"Open Help File", "-", "Visit Quillmark Website", "-", "About"}));
  EXPECT_EQ(MenuTexts(form->PopupListView1),
            (QStringList{"Check All Items", "Uncheck All Items", "-", "Remove Selected Item",
                         "Clear All Items"}));
}

TEST_F(WindowTest, FixedListsAndTheOutputFormatListAfterStart) {
  StartWindow();
  EXPECT_EQ(ComboItems(form->ComboLetterBox), (QStringList{"None", "LetterBox"}));
  EXPECT_EQ(form->ComboLetterBox->currentIndex(), 0);
  EXPECT_EQ(ComboItems(form->ComboAspectRatio),
            (QStringList{"Original", "4:3 (Standard", "16:9 (Wide Screen)"}));
  EXPECT_EQ(form->ComboAspectRatio->currentIndex(), 0);
  // The format list holds 55 entries, indexes 0 to 54.
  EXPECT_EQ(form->ComboOutputFormat->count(), 55);
  EXPECT_EQ(form->ComboOutputFormat->currentText(), "AVI - Audio Video Interleave (*.avi)");
  EXPECT_FALSE(form->ComboOutputFormat->isEditable());
  // Showing the window applied the first entry's choices.
  EXPECT_EQ(form->OutputExtension(), "AVI");
  EXPECT_EQ(ComboItems(form->ComboVideoCodec), (QStringList{"MPEG4", "H264"}));
  EXPECT_EQ(form->ComboVideoBitrate->currentText(), "1200 Kbps");
  EXPECT_EQ(form->ComboSamplingRate->currentText(), "48000 Hz");
  EXPECT_EQ(ComboItems(form->ComboAudioChannels), (QStringList{"Stereo", "Mono"}));
  // 25 at creation, then the options dialog's 27 when the window is shown.
  EXPECT_EQ(form->DropDownCount(), 27);
}

TEST_F(WindowTest, VolumeTrackBarFollowsItsTable) {
  StartWindow();
  EXPECT_EQ(form->TrackBar1->minimum(), 0);
  EXPECT_EQ(form->TrackBar1->maximum(), 10);
  EXPECT_EQ(form->TrackBar1->value(), 5);
  EXPECT_EQ(form->LabelVolume->text(), "100%");
  EXPECT_EQ(form->VolumeValue, 255);
  // The volume value for each slider position 0..10. For example, position 5 shows "100%" (20 x 5)
  // and gives 255, position 0 shows "0%" and gives 1, and position 10 shows "200%" and gives 600.
  const int values[] = {1, 50, 100, 150, 200, 255, 300, 350, 400, 450, 600};
  for (int p = 10; p >= 0; --p) {
    form->TrackBar1->setValue(p);
    EXPECT_EQ(form->LabelVolume->text(), QString::number(20 * p) + "%") << p;
    EXPECT_EQ(form->VolumeValue, values[p]) << p;
  }
}

TEST_F(WindowTest, DisableControlsLocksInputButLeavesStopAndTheList) {
  StartWindow();
  form->DisableControls();
  // Every input that could change a running conversion is locked, while Stop, the small Stop
  // button and the list stay usable.
  const QWidget* locked[] = {
      form->ButtonAddFile,      form->ButtonClear,         form->ButtonRemove,
      form->ButtonConvert,      form->ComboOutputFormat,   form->ComboVideoSize,
      form->ComboVideoBitrate,  form->ComboVideoFramerate, form->ComboAudioBitrate,
      form->ComboAudioChannels, form->ComboVideoCodec,     form->ComboSamplingRate,
      form->ComboAudioCodec,    form->TrackBar1,           form->ComboAspectRatio,
      form->ComboLetterBox};
  for (const QWidget* widget : locked)
    EXPECT_FALSE(widget->isEnabled()) << widget->objectName().toStdString();
  EXPECT_FALSE(form->ButtonBrowseForFolder->isEnabled());
  EXPECT_TRUE(form->ButtonStopConvert->isEnabled());
  EXPECT_TRUE(form->ButtonStopSmall->isEnabled());
  EXPECT_TRUE(form->ListView1->isEnabled());

  // The menus are shown disabled and do not open; nor does the list's popup.
  QMenuBar* bar = form->menuBar();
  // The File title's centre is taken once and clicked both while disabled and after enabling, so
  // the two outcomes are compared at the same point.
  const QPoint file = bar->actionGeometry(form->File1->menuAction()).center();
  for (const QMenu* menu : {form->File1, form->Options1, form->Help1})
    EXPECT_FALSE(menu->menuAction()->isEnabled()) << menu->title().toStdString();
  EXPECT_FALSE(form->Exit1->isEnabled());
  QTest::mouseClick(bar, Qt::LeftButton, {}, file);
  QApplication::processEvents();
  EXPECT_FALSE(form->File1->isVisible());
  // Emitting the signal directly stands for a right-click on the list.
  form->ListView1->customContextMenuRequested(QPoint(10, 10));
  EXPECT_FALSE(form->PopupListView1->isVisible());

  form->EnableControls();
  for (const QWidget* widget : locked) EXPECT_TRUE(widget->isEnabled());
  EXPECT_TRUE(form->ButtonBrowseForFolder->isEnabled());
  EXPECT_TRUE(form->File1->menuAction()->isEnabled());
  // Nothing to stop while nothing runs.
  EXPECT_FALSE(form->ButtonStopConvert->isEnabled());
  EXPECT_FALSE(form->ButtonStopSmall->isEnabled());
  QTest::mouseClick(bar, Qt::LeftButton, {}, file);
  // A menu opens asynchronously, so its appearance is awaited.
  EXPECT_TRUE(WaitFor([this] { return form->File1->isVisible(); }, 2000));
  form->File1->close();
  form->ListView1->customContextMenuRequested(QPoint(10, 10));
  EXPECT_TRUE(WaitFor([this] { return form->PopupListView1->isVisible(); }, 2000));
  form->PopupListView1->close();
}

TEST_F(WindowTest, WindowsUseTheDesktopsFontAndSize) {
  StartWindow();
  const QFont desktop = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  if (QFontDatabase::hasFamily("Segoe UI")) GTEST_SKIP() << "the Segoe UI rule applies here";
  // Each is cast to QWidget* so the initializer list has a single element type.
  for (const QWidget* window :
       {static_cast<QWidget*>(form.get()), static_cast<QWidget*>(form->Form4),
        static_cast<QWidget*>(form->FormAbout)}) {
    EXPECT_EQ(window->font().family(), desktop.family());
    EXPECT_EQ(window->font().pointSize(), desktop.pointSize());
  }
}

TEST(WindowStart, WithoutTheMediaLibrariesTheProgramSaysSoAndEnds) {
  // Once the libraries are loaded in this process the failure cannot be reproduced, so the test is
  // skipped.
  if (medialib::LibrariesLoaded()) GTEST_SKIP() << "the libraries are loaded in this process";
  testsupport::TempDir program;
  std::filesystem::create_directory(program.File("Common Files"));
  // A file with the library's name but not a library's contents, so loading it fails.
  std::ofstream(program.File("Common Files/libavcodec.so.59")) << "not a library";
  TScriptedPrompts prompts;
  const std::unique_ptr<TForm1> form = CreateForms(prompts, QString::fromStdString(program.Path()));
  // When loading fails, CreateForms returns no window and shows a single information message
  // instead.
  EXPECT_FALSE(form);
  EXPECT_EQ(prompts.Informations,
            std::vector<QString>{"Some files are missing. Please re-install this software"});
}
