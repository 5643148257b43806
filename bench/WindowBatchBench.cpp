// reelshift-bench-window WORK [FILES] [SECONDS]: the window's batch, driven
// offscreen as a person drives it: FILES generated clips (8 by default, each
// SECONDS long, 640x480), converted with the window's default settings once
// with one and once with two simultaneous conversions. Prints the wall times
// and the throughput ratio.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSpinBox>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <functional>
#include <string>

#include "FixtureMaker.h"
#include "Form1.h"
#include "Form4.h"
#include "Prompts.h"
#include "Startup.h"

namespace {

// Nobody is there: every question is answered at once and counted.
class TQuietPrompts : public TPrompts {
 public:
  void Information(QWidget*, const QString&) override { ++Ends; }
  bool Confirm(QWidget*, const QString&) override { return false; }
  QStringList ChooseFiles(QWidget*, const QString&) override { return Files; }
  QString ChooseFolder(QWidget*, const QString&) override { return {}; }
  TBatchEndAnswer BatchEnded(QWidget*, const QString&) override {
    ++Ends;
    ++Failures;
    return TBatchEndAnswer::beClose;
  }
  void OpenUrl(const QUrl&) override {}
  void Quit() override {}
  QStringList Files;
  int Ends = 0;
  int Failures = 0;
};

// Runs the event loop until the condition holds.
bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

// Seconds for one batch of every row with `simultaneous` places, or -1.
double TimeBatch(TForm1& form, TQuietPrompts& prompts, int simultaneous, const QString& out) {
  QDir(out).removeRecursively();
  QDir().mkpath(out);
  form.Form4->SpinSimultaneous->setMaximum(std::max(2, simultaneous));
  form.Form4->SpinSimultaneous->setValue(simultaneous);
  form.EditOutputFolder->setText(out);
  const int ends = prompts.Ends;
  QElapsedTimer clock;
  clock.start();
  form.ButtonConvert->click();
  if (!WaitFor([&] { return prompts.Ends > ends; }, 3600 * 1000)) return -1;
  return clock.elapsed() / 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  NameApplication();
  if (argc < 2) {
    std::fprintf(stderr, "usage: reelshift-bench-window WORK [FILES] [SECONDS]\n");
    return 2;
  }
  const QString work = QString::fromLocal8Bit(argv[1]);
  const int files = argc > 2 ? std::atoi(argv[2]) : 8;
  const double seconds = argc > 3 ? std::atof(argv[3]) : 20.0;
  qputenv("XDG_CONFIG_HOME", (work + "/config").toLocal8Bit());
  TQuietPrompts prompts;
  std::unique_ptr<TForm1> form = CreateForms(prompts, QCoreApplication::applicationDirPath());
  if (!form) return 1;
  form->show();
  for (int i = 0; i < files; ++i) {
    fixtures::FixtureSpec spec;
    spec.path = QString("%1/in/clip%2.rm").arg(work).arg(i).toStdString();
    QDir().mkpath(work + "/in");
    spec.width = 640;
    spec.height = 480;
    spec.seconds = seconds;
    std::string error;
    if (!fixtures::MakeFixture(spec, &error)) {
      std::fprintf(stderr, "cannot make %s: %s\n", spec.path.c_str(), error.c_str());
      return 1;
    }
    prompts.Files << QString::fromStdString(spec.path);
  }
  form->ButtonAddFile->click();
  const double one = TimeBatch(*form, prompts, 1, work + "/out1");
  const double two = TimeBatch(*form, prompts, 2, work + "/out2");
  std::printf("window batch, %d files of %.0f s 640x480 rv20/ac3 -> AVI (MPEG4/MP3 defaults)\n",
              files, seconds);
  std::printf("  1 simultaneous conversion:  %8.2f s\n", one);
  std::printf("  2 simultaneous conversions: %8.2f s\n", two);
  if (one > 0 && two > 0) std::printf("  throughput ratio (1 / 2):   %8.2fx\n", one / two);
  if (prompts.Failures) std::printf("  batches with failures: %d\n", prompts.Failures);
  return 0;
}
