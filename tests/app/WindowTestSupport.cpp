/*
 * Implements the window tests' helpers: prompts that record every question and return scripted
 * answers, a drag-and-drop sender, clip generation, and a fixture that drives the real forms.
 * SetUp points XDG_CONFIG_HOME at a temporary folder before StartWindow creates the forms, so
 * their settings land there. AddFiles and SelectOutputFormat work the controls through the
 * scripted prompts, and ConvertAndWait spins the event loop until the batch is over. TearDown
 * stops a running conversion before the window is destroyed.
 */
#include "WindowTestSupport.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "Form4.h"
#include "Startup.h"

namespace windowtest {

void TScriptedPrompts::Information(QWidget*, const QString& text) {
  Informations.push_back(text);
}

bool TScriptedPrompts::Confirm(QWidget*, const QString& text) {
  Questions.push_back(text);
  // Answer is called anew on each Confirm, so a test can change the reply between questions by
  // replacing the function.
  return Answer();
}

QStringList TScriptedPrompts::ChooseFiles(QWidget*, const QString& filter) {
  FileFilters.push_back(filter);
  return FilesToChoose;
}

QString TScriptedPrompts::ChooseFolder(QWidget*, const QString& headline) {
  FolderHeadlines.push_back(headline);
  return FolderToChoose;
}

TBatchEndAnswer TScriptedPrompts::BatchEnded(QWidget*, const QString& text) {
  BatchReports.push_back(text);
  return BatchEndAnswer;
}

void TScriptedPrompts::OpenUrl(const QUrl& url) {
  OpenedUrls.push_back(url);
}

int TScriptedPrompts::Count(const QString& information) const {
  return int(std::count(Informations.begin(), Informations.end(), information));
}

bool Drop(QWidget* target, const QList<QUrl>& urls) {
  QMimeData data;
  data.setUrls(urls);
  QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  // A widget that ignores the enter event never receives the drop, and the function reports false.
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  return true;
}

QUrl Url(const std::string& path) {
  return QUrl::fromLocalFile(QString::fromStdString(path));
}

bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
  return QTest::qWaitFor(condition, timeoutMs);
}

std::string MakeClip(const std::string& path, double seconds, int width, int height, bool video) {
  fixtures::FixtureSpec spec;
  spec.path = path;
  spec.width = width;
  spec.height = height;
  spec.fpsNum = 10;
  spec.seconds = seconds;
  // When video is false, the video codec is cleared before the fixture is made.
  if (!video) spec.videoCodec.clear();
  std::string error;
  // A failed fixture is a non-fatal failure carrying the maker's error, and the path is returned
  // anyway.
  EXPECT_TRUE(fixtures::MakeFixture(spec, &error)) << error;
  return path;
}

void WindowTest::SetUp() {
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.Path()));
}

void WindowTest::TearDown() {
  if (form && form->Converting) {
    // Stopping asks for confirmation; making every Confirm return true lets this click end the
    // batch.
    prompts.Answer = [] { return true; };
    form->ButtonStopConvert->click();
  }
  form.reset();
}

void WindowTest::StartWindow() {
  form = CreateForms(prompts, REELSHIFT_APP_DIR);
  // ASSERT_TRUE inside a helper returns only from this function, not from the test.
  ASSERT_TRUE(form) << "the media libraries did not load";
  form->show();
  QApplication::processEvents();
}

void WindowTest::AddFiles(const std::vector<std::string>& files) {
  prompts.FilesToChoose.clear();
  for (const std::string& file : files) prompts.FilesToChoose << QString::fromStdString(file);
  form->ButtonAddFile->click();
}

void WindowTest::ConvertAndWait() {
  form->EditOutputFolder->setText(QString::fromStdString(outputs.Path()));
  form->ButtonConvert->click();
  ASSERT_TRUE(WaitFor([this] {
    return !form->Converting && !form->ControlsDisabled() && !form->TimerConvertAgain->isActive();
  })) << "the batch did not end";
  // Let the end of the batch reach the window.
  WaitFor([this] { return form->Converter.Tasks.Count() == 0; }, 5000);
}

void WindowTest::SelectOutputFormat(const QString& text) {
  const int index = form->ComboOutputFormat->findText(text);
  ASSERT_GE(index, 0) << text.toStdString();
  form->ComboOutputFormat->setCurrentIndex(index);
  // setCurrentIndex does not emit activated, so it is emitted by hand to run the window's handler.
  form->ComboOutputFormat->activated(index);
}

}  // namespace windowtest
