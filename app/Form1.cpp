// The main window's creation, showing and closing, its output-format and
// volume handlers, its menus and the enabling of its controls.
#include "Form1.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <thread>

#include "BatchRules.h"
#include "Catalogue.h"
#include "Form4.h"
#include "FormAbout.h"
#include "Help.h"
#include "InputTypes.h"
#include "Prompts.h"
#include "SettingsStore.h"
#include "WindowFont.h"

namespace {

// The output-format list shows this many visible items until the options dialog supplies its own
// count.
constexpr int kInitialDropDownCount = 25;
// The volume slider's starting position; TrackBar1Change turns it into the label text and
// VolumeValue.
constexpr int kVolumeStart = 5;
// The longest the destructor waits for stopped tasks, counted once over all places together.
constexpr auto kTaskEndWait = std::chrono::seconds(10);

// Input the menu bar takes no more while its menus are disabled.
bool OpensMenu(QEvent::Type type) {
  // Clicks, key presses and shortcuts count; hover and paint events still pass, so the bar keeps
  // drawing while it is locked.
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::Shortcut:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The order matters. The components exist before the handlers connect to them, and FormCreate runs
// last because it fills those controls and mirrors the lists into them.
TForm1::TForm1(TPrompts& prompts, const QString& programFolder) : prompts_(prompts) {
  setObjectName("Form1");
  ApplyWindowFont(*this);
  CreateComponents();
  ConnectHandlers();
  ConnectDesktop();
  FormCreate(programFolder);
}

TForm1::~TForm1() {
  // The dialogs go first, while this window is whole: hiding the options
  // dialog still reports its spin edit's text to this window.
  delete Form4;
  Form4 = nullptr;
  delete FormAbout;
  FormAbout = nullptr;
  // No event may reach this window once it starts to go.
  for (auto& slot : slots_) {
    slot->Converter.UnassignEvents();
    slot->Converter.StopConvert();
  }
  // A stopped task still drains its encoders and writes its trailer; let it
  // end before the components and their tasks are freed.
  const auto deadline = std::chrono::steady_clock::now() + kTaskEndWait;
  // Each place is polled every 10 ms until its finished count reaches its task count or the shared
  // deadline passes; after the deadline the destructor goes on without waiting.
  for (auto& slot : slots_)
    while (slot->Converter.FinishedCount() < slot->Converter.Tasks.Count() &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  RemoveFetchedCopy();  // web targets of pointers fetched for the running rows
}

void TForm1::FormCreate(const QString& programFolder) {
  std::string filter;
  // The open dialog's filter and the patterns a drop may add both come from presets.
  presets::GetInputFileFilter(filter);
  inputFilter_ = QString::fromStdString(filter);
  for (const std::string& pattern : presets::AcceptedInputPatterns())
    inputPatterns_ << QString::fromStdString(pattern);
  libraryFolder_ = programFolder + "/Common Files";
  // Place 0 is registered before the libraries load, so slots_ is never empty, even when loading
  // fails, and the destructor still stops this component.
  slots_.push_back(std::make_unique<TBatchSlot>(Converter));
  librariesLoaded_ = Converter.LoadLibraries(libraryFolder_.toStdString(), true);
  // Without the libraries the window stays half built: no title, lists or events.
  // LibrariesLoaded() then tells the caller to end the program.
  if (!librariesLoaded_) {
    prompts_.Information(this, "Some files are missing. Please re-install this software");
    return;
  }
  setWindowTitle("Reelshift");
  helpFile_ = HelpFilePath(programFolder);
  setWindowFlags(Qt::Window);
  TrackBar1->setValue(kVolumeStart);
  // It is called directly so the label and VolumeValue are set even if the slider already held
  // this value and reported no change.
  TrackBar1Change();
  presets::FillOutputFormatCombo(Lists);
  MirrorLists();
  SetDropDownCount(kInitialDropDownCount);
  // Nothing is converting yet, so the retry timer must not start a row.
  TimerConvertAgain->stop();
  EnableControls();  // and the Stop buttons off: nothing runs yet
  // Routes the first component's events to this window as place 0.
  AttachSlotEvents(0, Converter);
}

void TForm1::ConnectHandlers() {
  connect(ButtonAddFile, &QToolButton::clicked, this, [this] { ButtonAddFileClick(); });
  connect(ButtonRemove, &QToolButton::clicked, this, [this] { DeleteSelectedItem1Click(); });
  connect(ButtonClear, &QToolButton::clicked, this, [this] { ClearAllItems1Click(); });
  connect(ButtonStopConvert, &QToolButton::clicked, this, [this] { ButtonStopConvertClick(); });
  connect(ButtonConvert, &QToolButton::clicked, this, [this] { ButtonConvertClick(); });
  connect(ButtonBrowseForFolder, &QToolButton::clicked, this,
          [this] { ButtonBrowseForFolderClick(); });
  connect(ButtonStopSmall, &QToolButton::clicked, this, [this] { ButtonStopSmallClick(); });
  connect(TrackBar1, &QSlider::valueChanged, this, [this] { TrackBar1Change(); });
  connect(TimerConvertAgain, &QTimer::timeout, this, [this] { TimerConvertAgainTimer(); });
  // Each menu action calls its handler through a member pointer, so a new action needs only one
  // more pair here.
  const std::pair<QAction*, void (TForm1::*)()> actions[] = {
      {AddFiles1, &TForm1::AddFiles1Click},
      {Convert1, &TForm1::Convert1Click},
      {Exit1, &TForm1::Exit1Click},
      {SetGeneralOptions1, &TForm1::SetGeneralOptions1Click},
      {OpenHelpFile1, &TForm1::OpenHelpFile1Click},
      {VisitOurWebsite1, &TForm1::VisitOurWebsite1Click},
      {About1, &TForm1::About1Click},
      {CheckAllItems1, &TForm1::CheckAllItems1Click},
      {UncheckAllItems1, &TForm1::UncheckAllItems1Click},
      {DeleteSelectedItem1, &TForm1::DeleteSelectedItem1Click},
      {ClearAllItems1, &TForm1::ClearAllItems1Click},
  };
  for (const auto& [action, handler] : actions)
    connect(action, &QAction::triggered, this, [this, handler = handler] { (this->*handler)(); });
  connect(ListView1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& position) { ShowListPopup(position); });
  ListView1->OnFilesDropped = [this](const QList<QUrl>& urls) { FilesDropped(urls); };
  for (presets::TComboModel* model :
       {&Lists.ComboOutputFormat, &Lists.ComboVideoCodec, &Lists.ComboVideoSize,
        &Lists.ComboVideoBitrate, &Lists.ComboVideoFramerate, &Lists.ComboAudioCodec,
        &Lists.ComboAudioBitrate, &Lists.ComboSamplingRate, &Lists.ComboAudioChannels,
        &Lists.ComboAspectRatio, &Lists.ComboLetterBox}) {
    // Each combo is found by its model's name, so a combo's object name must equal its list's
    // name. Picking an item selects it in the model, and a format pick then runs the format
    // change.
    auto* combo = findChild<TComboBox*>(QString::fromStdString(model->Name()));
    connect(combo, &QComboBox::activated, this,
            [this, model](int index) { ListPicked(*model, index); });
  }
  // The count is refreshed just before the list drops down, so a count changed in the options
  // dialog takes effect at once.
  ComboOutputFormat->OnDropDown = [this] { ComboOutputFormatDropDown(); };
}

void TForm1::MirrorLists() {
  for (const std::string_view name : presets::TSettingLists::ListNames()) {
    // A list whose name has no combo on the window is skipped.
    auto* combo = findChild<TComboBox*>(QString::fromUtf8(name.data(), int(name.size())));
    if (combo) MirrorCombo(*Lists.Find(name), *combo);
  }
}

void TForm1::ListPicked(presets::TComboModel& model, int index) {
  model.Select(index);
  if (&model == &Lists.ComboOutputFormat) ComboOutputFormatChange();
}

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Only the first show that is not spontaneous centres the window and runs FormShow; a show from
  // the system, such as a restore, does neither.
  if (event->spontaneous() || shownOnce_) return;  // not again on a restore
  shownOnce_ = true;
  if (QScreen* screen = this->screen())
    move(screen->availableGeometry().center() - frameGeometry().center() + pos());
  FormShow();
}

void TForm1::FormShow() {
  ComboOutputFormatChange();
}

void TForm1::ComboOutputFormatChange() {
  // Whether the text names a real format is checked before OutputFormatChanged runs. For a
  // separator the lists are still mirrored, but the output cells, the enabling and LastFormatIndex
  // stay as they were.
  const bool isEntry = presets::FindOutputFormat(Lists.ComboOutputFormat.Text()) != nullptr;
  const int index = presets::OutputFormatChanged(Lists, LastFormatIndex);
  MirrorLists();
  if (!isEntry) return;
  ListView1->SetOutputOfUnconverted(QString::fromStdString(Lists.OutputExtension));
  UpdateSettingEnabling();
  ComboOutputFormatDropDown();
  LastFormatIndex = index;
}

void TForm1::ComboOutputFormatDropDown() {
  // The options dialog's count is used once that dialog exists; until then it is 25.
  SetDropDownCount(Form4 ? Form4->DropDownItems() : kInitialDropDownCount);
}

void TForm1::SetDropDownCount(int count) {
  // A typed count is taken as it is, but a list always shows one item at least.
  ComboOutputFormat->setMaxVisibleItems(std::max(count, 1));
  Lists.ComboOutputFormat.SetDropDownCount(count);
}

int TForm1::DropDownCount() const {
  return ComboOutputFormat->maxVisibleItems();
}

void TForm1::RestoreOutputFormat(int index) {
  const auto& items = Lists.ComboOutputFormat.Items();
  if (index < 0 || index >= int(items.size())) return;
  // Besides the range check, an index that names no output format is ignored and the current
  // choice stays.
  if (!presets::FindOutputFormat(items[index])) return;  // a separator is never restored
  Lists.ComboOutputFormat.Select(index);
  MirrorCombo(Lists.ComboOutputFormat, *ComboOutputFormat);
}

void TForm1::RestoreLetterBox(int index) {
  // An index outside the letter-box list is ignored.
  if (index < 0 || index >= Lists.ComboLetterBox.Count()) return;
  Lists.ComboLetterBox.Select(index);
  MirrorCombo(Lists.ComboLetterBox, *ComboLetterBox);
}

void TForm1::TrackBar1Change() {
  const presets::TVolumeStep step = presets::VolumeStep(TrackBar1->value());
  LabelVolume->setText(QString::fromUtf8(step.Label.data(), int(step.Label.size())));
  // The slider position is only a step index; the volume passed on is the step's Value.
  VolumeValue = step.Value;
}

void TForm1::AddFiles1Click() {
  ButtonAddFile->click();
}

void TForm1::Convert1Click() {
  ButtonConvert->click();
}

void TForm1::Exit1Click() {
  prompts_.Quit();
}

void TForm1::SetGeneralOptions1Click() {
  if (!Form4) return;
  Form4->show();
  Form4->raise();
  Form4->activateWindow();
}

void TForm1::OpenHelpFile1Click() {
  prompts_.OpenUrl(QUrl::fromLocalFile(helpFile_));
}

void TForm1::VisitOurWebsite1Click() {
  prompts_.OpenUrl(WebsiteUrl());
}

void TForm1::About1Click() {
  if (FormAbout) FormAbout->exec();
}

void TForm1::ShowListPopup(const QPoint& position) {
  // No context menu appears while a batch holds the controls.
  if (controlsDisabled_) return;
  PopupListView1->popup(ListView1->viewport()->mapToGlobal(position));
}

void TForm1::DisableControls() {
  controlsDisabled_ = true;
  // Locking covers the inputs, the menus and the browse button, but turns both Stop buttons on.
  // EnableControls does the reverse, then turns the video lists off again for formats without
  // video.
  for (QWidget* control : LockedControls()) control->setEnabled(false);
  for (QMenu* menu : {File1, Options1, Help1}) menu->menuAction()->setEnabled(false);
  for (QAction* action : {AddFiles1, Convert1, Exit1, SetGeneralOptions1})
    action->setEnabled(false);
  ButtonBrowseForFolder->setEnabled(false);
  ButtonStopConvert->setEnabled(true);
  ButtonStopSmall->setEnabled(true);
}

void TForm1::EnableControls() {
  controlsDisabled_ = false;
  for (QWidget* control : LockedControls()) control->setEnabled(true);
  for (QMenu* menu : {File1, Options1, Help1}) menu->menuAction()->setEnabled(true);
  for (QAction* action : {AddFiles1, Convert1, Exit1, SetGeneralOptions1}) action->setEnabled(true);
  ButtonBrowseForFolder->setEnabled(true);
  ButtonStopConvert->setEnabled(false);
  ButtonStopSmall->setEnabled(false);
  UpdateSettingEnabling();
}

std::vector<QWidget*> TForm1::LockedControls() const {
  return {ButtonAddFile,     ButtonClear,        ButtonRemove,      ButtonConvert,
          ComboOutputFormat, ComboVideoSize,     ComboVideoBitrate, ComboVideoFramerate,
          ComboAudioBitrate, ComboAudioChannels, ComboVideoCodec,   ComboSamplingRate,
          ComboAudioCodec,   TrackBar1,          ComboAspectRatio,  ComboLetterBox};
}

// An entry without video choices (the audio formats) has nothing to set in
// the video lists, nor in the picture's zoom and aspect ratio.
void TForm1::UpdateSettingEnabling() {
  // While the controls are locked nothing here may turn one back on; EnableControls clears the
  // flag before calling this.
  if (controlsDisabled_) return;
  // An empty video codec list is taken as the sign of a format without video.
  const bool video = Lists.ComboVideoCodec.Count() > 0;
  for (QWidget* control :
       {static_cast<QWidget*>(ComboVideoCodec), static_cast<QWidget*>(ComboVideoSize),
        static_cast<QWidget*>(ComboVideoBitrate), static_cast<QWidget*>(ComboVideoFramerate),
        static_cast<QWidget*>(ComboLetterBox), static_cast<QWidget*>(ComboAspectRatio)})
    control->setEnabled(video);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  // While the controls are disabled the menus do not open.
  if (watched == menuBar() && controlsDisabled_ && OpensMenu(event->type())) return true;
  return QMainWindow::eventFilter(watched, event);
}

void TForm1::closeEvent(QCloseEvent* event) {
  // During a conversion the window asks first, as Stop does.
  if (Converting) ButtonStopConvertClick();
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
}

bool TForm1::FormCloseQuery() {
  if (Converting) return false;
  // Events are detached before the stop, so nothing raised while stopping reaches a window that is
  // closing. The retry timer is stopped so no new row starts.
  Converter.UnassignEvents();
  Converter.StopConvert();
  TimerConvertAgain->stop();
  return true;
}

void TForm1::FormClose() {
  if (Form4) {
    // A failure to save the settings is swallowed so it cannot keep the window from closing.
    try {
      SaveSettings(*this, *Form4);
    } catch (...) {
    }
    Form4->hide();
  }
  if (FormAbout) FormAbout->hide();
}
