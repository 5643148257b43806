// TForm1, the program's main window: the button row, the file list, the
// output format and folder, the video, audio and general settings, the
// progress bar and the status bar; the menus; and the batch driver that
// converts the ticked rows one after another.
//
// Threads: everything here runs on the UI thread, except ConverterProgress and
// ConverterTerminate, which the component raises on a conversion's worker
// thread. They only post their work to the UI thread (queued calls) and never
// wait for it; work posted by tasks that have been released since is dropped.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BatchReport.h"
#include "BatchSlot.h"
#include "ComboMirror.h"
#include "ElidedLabel.h"
#include "FileList.h"
#include "MediaConverter.h"
#include "OptionRecords.h"
#include "SettingLists.h"

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QSlider;
class QStatusBar;
class QTimer;
class QToolButton;
class TForm4;
class TFormAbout;
class TPrompts;

class TForm1 : public QMainWindow {
 public:
  // Builds the window and runs FormCreate: loads the media libraries from
  // programFolder + "/Common Files"; without them LibrariesLoaded() is false
  // after the message, and the program is to end.
  TForm1(TPrompts& prompts, const QString& programFolder);
  ~TForm1() override;

  bool LibrariesLoaded() const { return librariesLoaded_; }
  TPrompts& Prompts() { return prompts_; }
  const QString& HelpFile() const { return helpFile_; }

  // Components, named as on the form.
  QToolButton* ButtonAddFile = nullptr;
  QToolButton* ButtonRemove = nullptr;
  QToolButton* ButtonClear = nullptr;
  QToolButton* ButtonStopConvert = nullptr;
  QToolButton* ButtonConvert = nullptr;
  TFileListView* ListView1 = nullptr;
  QLabel* Label2 = nullptr;
  TComboBox* ComboOutputFormat = nullptr;
  QLabel* Label1 = nullptr;
  QLineEdit* EditOutputFolder = nullptr;
  QToolButton* ButtonBrowseForFolder = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QGroupBox* GroupBox2 = nullptr;
  QGroupBox* GroupBox3 = nullptr;
  TComboBox* ComboVideoCodec = nullptr;
  TComboBox* ComboVideoSize = nullptr;
  TComboBox* ComboVideoBitrate = nullptr;
  TComboBox* ComboVideoFramerate = nullptr;
  TComboBox* ComboAudioCodec = nullptr;
  TComboBox* ComboAudioBitrate = nullptr;
  TComboBox* ComboAudioChannels = nullptr;
  TComboBox* ComboSamplingRate = nullptr;
  TComboBox* ComboLetterBox = nullptr;
  TComboBox* ComboAspectRatio = nullptr;
  QSlider* TrackBar1 = nullptr;
  QLabel* LabelVolume = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QToolButton* ButtonStopSmall = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  QLabel* StatusPanel[3] = {};
  // Beyond the three panels: the batch's figures while it runs, else why the
  // selected row failed.
  TElidedLabel* StatusBatch = nullptr;
  // The selected row's log lines, below the list; LogToggle shows and hides it.
  QPlainTextEdit* LogPane = nullptr;
  QToolButton* LogToggle = nullptr;
  QMenu* File1 = nullptr;
  QMenu* Options1 = nullptr;
  QMenu* Help1 = nullptr;
  QMenu* PopupListView1 = nullptr;
  QAction* AddFiles1 = nullptr;
  QAction* Convert1 = nullptr;
  QAction* Exit1 = nullptr;
  QAction* SetGeneralOptions1 = nullptr;
  QAction* OpenHelpFile1 = nullptr;
  QAction* VisitOurWebsite1 = nullptr;
  QAction* About1 = nullptr;
  QAction* CheckAllItems1 = nullptr;
  QAction* UncheckAllItems1 = nullptr;
  QAction* DeleteSelectedItem1 = nullptr;
  QAction* ClearAllItems1 = nullptr;
  QTimer* TimerConvertAgain = nullptr;
  TFormAbout* FormAbout = nullptr;
  TForm4* Form4 = nullptr;

  TMediaConverter Converter;
  // The window's setting lists; the combo boxes above show them.
  presets::TSettingLists Lists;
  TOutputOptions WindowOutputOptions;

  // Window state.
  bool AddingFiles = false;
  std::atomic<bool> Converting{false};
  std::atomic<bool> UserAborted{false};
  int CurrentRow = 0;
  bool LastRow = false;
  bool BatchDone = false;
  int VolumeValue = 0;
  int LastFormatIndex = 0;
  const std::string& OutputExtension() const { return Lists.OutputExtension; }

  // Handlers of the main window and its file list.
  void FormShow();
  void ButtonAddFileClick();
  void DeleteSelectedItem1Click();
  void ClearAllItems1Click();
  void CheckAllItems1Click();
  void UncheckAllItems1Click();
  void ButtonBrowseForFolderClick();
  void ComboOutputFormatChange();
  void ComboOutputFormatDropDown();
  void TrackBar1Change();
  void AddFiles1Click();
  void Convert1Click();
  void Exit1Click();
  void SetGeneralOptions1Click();
  void OpenHelpFile1Click();
  void VisitOurWebsite1Click();
  void About1Click();
  // The add-files routine for files already chosen (the open-file dialog's
  // choice, or a drop on the list).
  void AddFileNames(const std::vector<std::string>& fileNames);
  // Files and folders dropped anywhere on the window: the accepted input
  // files are added, the others refused with a word in the status bar.
  void FilesDropped(const QList<QUrl>& urls);
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return controlsDisabled_; }

  // The batch driver.
  void ButtonConvertClick();
  void ButtonStopConvertClick();
  void ButtonStopSmallClick();
  void TimerConvertAgainTimer();
  void StartNextRow();
  // Raised on the first place's worker thread; hand over to ShowProgress /
  // ShowTermination.
  void ConverterProgress(int AIndex, int AFrameNumber, int AFPS, int ACurrentDuration,
                         float AQuality, float ABitRate, int64_t ACurrentSize,
                         int ATotalOutputDuration);
  void ConverterTerminate(int AIndex, bool AFinished, bool AException, const std::string& AMessage);
  // FormCloseQuery: false while converting. FormClose saves the settings.
  bool FormCloseQuery();
  void FormClose();

  // How the rows of the last batch ended.
  const TBatchOutcome& Outcome() const { return outcome_; }
  // Shows the log pane with the selected row's lines, or hides it.
  void ShowLogPane(bool shown);

  // For the settings: the selected items, and restoring them (the item must
  // exist; an output format must be a real entry, not a separator).
  int OutputFormatIndex() const { return Lists.ComboOutputFormat.ItemIndex(); }
  int LetterBoxIndex() const { return Lists.ComboLetterBox.ItemIndex(); }
  void RestoreOutputFormat(int index);
  void RestoreLetterBox(int index);
  // The output-format list's number of visible items when it drops down.
  void SetDropDownCount(int count);
  int DropDownCount() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Building the window (Form1Layout.cpp).
  void CreateComponents();
  void CreateButtonRow(QWidget* client);
  void CreateFormatRow(QWidget* client);
  void CreateSettingGroups(QWidget* client);
  void CreateBottomRow(QWidget* client);
  void CreateMenus();
  void ConnectHandlers();
  // Drops, the log pane, the selected row's reason, mnemonics and shortcuts.
  void ConnectDesktop();
  void PlaceComponents();
  void SetUpWindowSize();
  void CreateLogPane(QWidget* client);
  void ShowSelectedReason();
  void ShowRowLog();
  void ShowFirstFailure();
  void UpdateSettingEnabling();

  void FormCreate(const QString& programFolder);
  void MirrorLists();
  void ListPicked(presets::TComboModel& model, int index);
  void ShowListPopup(const QPoint& position);
  std::vector<QWidget*> LockedControls() const;

  // Batch steps (Form1Batch.cpp). A slot is an index into slots_.
  void StartNextRow(size_t slot);
  int LastRowIndex() const;
  int& SlotRow(size_t slot);
  bool PrepareRow(size_t slot, int row);
  std::string OutputFor(const std::string& source) const;
  bool TakenInBatch(const std::string& path) const;
  bool IsListedSource(const std::string& path) const;
  // Whether overwriting may not take `path`: a file of the list, or the
  // output of an earlier row of this batch.
  bool KeptFromOverwriting(const std::string& path) const;
  void BuildOutputOptions(int row, const std::string& file);
  // The file the row converts (Form1Pointer.cpp): its own, or what its
  // ".ram" pointer names, a web target fetched into the output folder for the
  // place; "" with the reason when the pointer leads nowhere.
  std::string RowSource(size_t slot, int row, const std::string& file, std::string& error);
  void RemoveFetchedCopy(size_t slot);
  void RemoveFetchedCopy();
  // The charset of the sources' tags chosen in the options dialog ("Auto").
  std::string TagEncoding() const;
  void RowFailed(size_t slot, int row, const std::string& reason);
  void MarkRow(int row, const char* mark, const std::string& reason);
  void EndBatch();
  void ReportBatchEnd();
  void StartBatch(size_t slot);
  void SlotProgress(size_t slot, int AIndex, int AFrameNumber, int AFPS, int ACurrentDuration,
                    float AQuality, float ABitRate, int64_t ACurrentSize, int ATotalOutputDuration);
  void SlotTerminate(size_t slot, int AIndex, bool AFinished, bool AException,
                     const std::string& AMessage);
  void SlotLog(size_t slot, int AIndex, TLogLevel ALogLevel, const std::string& AMsg);
  void ShowProgress(size_t slot, int frameNumber, int64_t currentDuration, int64_t currentSize,
                    int64_t totalDuration);
  void ShowTermination(size_t slot, int index, bool exception, const std::string& message);
  void UpdateConverting();
  void ShowBatchFigures();
  void PrepareSlots(int count);
  void AttachSlotEvents(size_t slot, TMediaConverter& converter);
  // Frees the components' tasks; what they posted and has not run yet is
  // dropped, so it cannot reach a row or batch started after this.
  void ReleaseTasks();
  void ReleaseTasks(size_t slot);
  // Called on a task's thread: runs `work` on the UI thread unless the
  // slot's tasks have been released by then.
  void PostFromTask(size_t slot, std::function<void()> work);

  TPrompts& prompts_;
  bool librariesLoaded_ = false;
  bool controlsDisabled_ = false;
  bool shownOnce_ = false;
  std::thread::id uiThread_ = std::this_thread::get_id();
  QString libraryFolder_;
  // The places of the batch; the first one converts with Converter.
  std::vector<std::unique_ptr<TBatchSlot>> slots_;
  int pickedRow_ = -1;     // the last row handed to a place
  int preparingRow_ = -1;  // the row being set up, UI thread only
  TBatchOutcome outcome_;
  TBatchFigures figures_;
  QElapsedTimer batchClock_;
  // The outputs the rows of the running batch were given.
  std::vector<std::string> batchOutputs_;
  QString inputFilter_;
  QStringList inputPatterns_;  // "*.rm", ...: the names a drop may add
  QString helpFile_;
};
