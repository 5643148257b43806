// Batches one at a time: on worker threads (StartConvert(1)) and on the host's
// thread (StartConvert(0)); stop, pause and resume; refused starts; the list.
#include <atomic>
#include <cstdlib>

#include "ComponentTestSupport.h"
#include "DispatchLoop.h"
#include "MediaInspect.h"

namespace {

using namespace componenttest;

// Each test gets a converter from ConverterTest. recorder collects terminations and logs, hooks
// watches each hooked task's pictures and thread, and clip is a generated file in dir.
class Batch : public ConverterTest {
 protected:
  void SetUp() override {
    ConverterTest::SetUp();
    recorder.Attach(converter);
    hooks.Attach(converter, recorder);
    clip = MakeClip(dir, "clip.rm");
  }

  // `count` hooked tasks writing out0.avi, out1.avi, ...
  void AddHookedTasks(int count) {
    for (int i = 0; i < count; ++i) AddTask(clip, Output(i), HookedOutput());
  }
  std::string Output(int i) const { return dir.File("out" + std::to_string(i) + ".avi"); }

  // Video packet count of output i, or -1 when the output has no video stream; a full conversion
  // of the clip gives 10.
  int64_t VideoPackets(int i) {
    const fixtures::MediaFacts facts = fixtures::Inspect(Output(i));
    const fixtures::StreamFacts* video = facts.First("video");
    return video ? video->packets : -1;
  }

  EventRecorder recorder;
  HookWatch hooks;
  std::string clip;
};

// StartConvert(1) runs one task at a time on worker threads. Terminations arrive as 0, 1, 2 and
// then -1 for the batch end, and terminationsAtBegin[i] == i shows that each task began only after
// all earlier ones had ended.
TEST_F(Batch, OneAtATimeOnWorkerThreads) {
  AddHookedTasks(3);
  // A library log line emitted from inside task i's thread; the check below expects it to be
  // recorded under index i.
  hooks.OnFirstPicture = [](int index) {
    ml::av_log(nullptr, AV_LOG_INFO, "from task %d\n", index);
  };
  converter.StartConvert(1);
  ASSERT_TRUE(recorder.WaitForBatchEnd());
  EXPECT_EQ(recorder.TerminatedIndexes(), (std::vector<int>{0, 1, 2, -1}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(hooks.terminationsAtBegin[i], i) << "task " << i << " began after the ones before";
    EXPECT_NE(hooks.threads[i], CurrentThreadId());
    EXPECT_TRUE(recorder.terminations[i].finished);
    EXPECT_FALSE(recorder.terminations[i].exception) << recorder.terminations[i].message;
    EXPECT_EQ(VideoPackets(i), 10);
    EXPECT_TRUE(recorder.HasLog(i, llInfo, "from task " + std::to_string(i)))
        << "a library line logged on a task's thread carries its index";
  }
  EXPECT_EQ(recorder.terminations[3].thread, recorder.terminations[2].thread)
      << "the end of the batch comes on the thread of the last termination";
}

// With a dispatcher and StartConvert(0), each task is posted to the loop with a 100 ms delay and
// runs when the loop fires it on this thread. Nothing terminates until RunUntil pumps the loop.
TEST_F(Batch, OneAtATimeOnTheHostThreadThroughTheDispatcher) {
  AddHookedTasks(3);
  TDispatchLoop loop;
  std::vector<int> delays;
  converter.SetDispatcher([&](int delayMs, std::function<void()> call) {
    delays.push_back(delayMs);
    loop.Post(delayMs, std::move(call));
  });
  converter.StartConvert(0);
  EXPECT_TRUE(recorder.terminations.empty()) << "the first task waits for its timer";
  // Read under recorder.lock. The batch is over once the last termination carries index -1.
  auto ended = [this] {
    std::lock_guard<std::mutex> guard(recorder.lock);
    return !recorder.terminations.empty() && recorder.terminations.back().index == -1;
  };
  ASSERT_TRUE(loop.RunUntil(ended, std::chrono::seconds(60)));
  EXPECT_EQ(recorder.TerminatedIndexes(), (std::vector<int>{0, 1, 2, -1}));
  // One 100 ms delay per task, three in all, and none for the batch end.
  EXPECT_EQ(delays, (std::vector<int>{100, 100, 100}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(hooks.threads[i], CurrentThreadId()) << "task " << i << " runs on the host thread";
    EXPECT_EQ(recorder.terminations[i].thread, CurrentThreadId());
    EXPECT_TRUE(recorder.terminations[i].finished);
    EXPECT_EQ(VideoPackets(i), 10);
  }
}

// Without a dispatcher StartConvert(0) runs the batch itself on the calling
// thread. Another thread keeps logging through the libraries meanwhile: its
// lines take the registry lock and then the component's lock, so a task run
// while the component's lock is held deadlocks with it once the task logs.
TEST_F(Batch, OneAtATimeWithoutADispatcherRunsOnTheCallingThreadOutsideTheLock) {
  AddHookedTasks(3);
  hooks.OnFirstPicture = [](int index) {
    ml::av_log(nullptr, AV_LOG_INFO, "from task %d\n", index);
  };
  // Lines from the logger thread are dropped, so that only the tasks' own lines are recorded.
  converter.OnLog = [this](int index, TLogLevel level, const std::string& text) {
    if (text != "from another thread")
      recorder.Add([&] { recorder.logs.push_back({index, level, text}); });
  };
  Signal logging;
  std::atomic<bool> stopLogging{false};
  // The logger raises `logging` after its first line, so the batch starts only while the other
  // thread is already logging. It then keeps logging until stopLogging is set.
  std::thread logger([&] {
    ml::av_log(nullptr, AV_LOG_INFO, "from another thread\n");
    logging.Raise();
    while (!stopLogging) ml::av_log(nullptr, AV_LOG_INFO, "from another thread\n");
  });
  ASSERT_TRUE(logging.Wait());
  int32_t host = 0;
  // StartConvert(0) runs on its own thread so this thread can give up on WaitForBatchEnd if the
  // two threads deadlock.
  std::thread hostThread([&] {
    host = CurrentThreadId();
    converter.StartConvert(0);
  });
  if (!recorder.WaitForBatchEnd()) {
    ADD_FAILURE() << "the batch did not end: the host thread and the logging thread deadlock";
    std::_Exit(1);  // both threads are stuck for good
  }
  hostThread.join();
  stopLogging = true;
  logger.join();
  EXPECT_EQ(recorder.TerminatedIndexes(), (std::vector<int>{0, 1, 2, -1}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(hooks.threads[i], host) << "task " << i << " runs on the calling thread";
    EXPECT_EQ(recorder.terminations[i].thread, host);
    EXPECT_TRUE(recorder.terminations[i].finished);
    EXPECT_EQ(VideoPackets(i), 10);
    EXPECT_TRUE(recorder.HasLog(i, llInfo, "from task " + std::to_string(i)));
  }
}

// Task 0 is held inside its first picture until StopConvert has been called, so the stop lands
// while a task runs. Every task still gets a termination, none of them finished, and only task 0
// ever begins.
TEST_F(Batch, StopDuringTheFirstTaskEndsEveryTask) {
  AddHookedTasks(3);
  Signal begun, stopped;
  hooks.OnFirstPicture = [&](int index) {
    if (index != 0) return;
    begun.Raise();
    stopped.Wait();
  };
  converter.StartConvert(1);
  ASSERT_TRUE(begun.Wait());
  converter.StopConvert();
  stopped.Raise();
  ASSERT_TRUE(recorder.WaitForBatchEnd());
  const std::vector<int> order = recorder.TerminatedIndexes();
  ASSERT_EQ(order.size(), 4u);
  EXPECT_EQ(std::count(order.begin(), order.end(), -1), 1);
  for (const Termination& t : recorder.terminations) {
    if (t.index < 0) continue;
    EXPECT_FALSE(t.finished) << "task " << t.index;
    EXPECT_FALSE(t.exception) << "task " << t.index << ": " << t.message;
  }
  EXPECT_EQ(hooks.begun, std::vector<int>{0}) << "the other tasks never start";
  const fixtures::MediaFacts stoppedOutput = fixtures::Inspect(Output(0));
  EXPECT_TRUE(stoppedOutput.ok) << "the stopped output is finished and readable: "
                                << stoppedOutput.error;
  // Fewer than 10 packets shows that the stop cut the output short.
  EXPECT_LT(VideoPackets(0), 10);
}

// The first 300 ms sleep lets the task reach the paused state after `paused` is raised. The
// picture count taken then must not change over the next 300 ms.
TEST_F(Batch, PauseHoldsTheTaskAndResumeCompletesTheOutput) {
  AddHookedTasks(1);
  Signal begun, paused;
  hooks.OnFirstPicture = [&](int) {
    begun.Raise();
    paused.Wait();
  };
  converter.StartConvert(1);
  ASSERT_TRUE(begun.Wait());
  converter.PauseConvert();
  paused.Raise();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const int held = hooks.Pictures(0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(hooks.Pictures(0), held) << "no picture is processed while paused";
  EXPECT_LT(held, 10);
  EXPECT_TRUE(recorder.TerminatedIndexes().empty());
  converter.ResumeConvert();
  ASSERT_TRUE(recorder.WaitForBatchEnd());
  EXPECT_TRUE(recorder.terminations[0].finished);
  EXPECT_EQ(hooks.Pictures(0), 10);
  EXPECT_EQ(VideoPackets(0), 10);
}

// With no tasks, StartConvert with 1, 0 or 3 must terminate nothing and leave nothing pending. The
// loop is pumped for 300 ms so that anything dispatched would have run.
TEST_F(Batch, EmptyListStartsNothing) {
  TDispatchLoop loop;
  converter.SetDispatcher(loop.Dispatcher());
  converter.StartConvert(1);
  converter.StartConvert(0);
  converter.StartConvert(3);
  loop.RunUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_TRUE(recorder.TerminatedIndexes().empty());
  EXPECT_EQ(converter.PendingCount(), 0);
}

// Task 0 has an input but no output, so its start is refused. It ends with an exception and the
// library's message, logged at llQuiet, and task 1 still runs to completion.
TEST_F(Batch, RefusedStartFailsThatTaskAndTheBatchGoesOn) {
  ASSERT_EQ(converter.AddInputFile(clip, nullptr), 0);  // no output
  AddTask(clip, Output(1), HookedOutput());
  converter.SetProgressInterval(1000);
  converter.StartConvert(1);
  ASSERT_TRUE(recorder.WaitForBatchEnd());
  EXPECT_EQ(recorder.TerminatedIndexes(), (std::vector<int>{0, 1, -1}));
  const Termination& refused = recorder.terminations[0];
  EXPECT_FALSE(refused.finished);
  EXPECT_TRUE(refused.exception);
  EXPECT_EQ(refused.message, "Must supply at least one output file");
  EXPECT_TRUE(recorder.HasLog(0, llQuiet, "Must supply at least one output file"));
  EXPECT_TRUE(recorder.terminations[1].finished);
  // A converter interval of 1000 appears on the task as 1000000, the value multiplied by 1000.
  EXPECT_EQ(converter.Tasks.Items(0)->ProgressInterval, 1000000);
}

// OnTerminate is replaced so that ClearTasks runs from inside the batch-end termination (index
// -1). The batch must still end, leave no tasks and keep output 1 complete.
TEST_F(Batch, TasksMayBeClearedFromTheirOwnTermination) {
  AddHookedTasks(2);
  converter.OnTerminate = [this](int index, bool finished, bool exception,
                                 const std::string& message) {
    if (index < 0) converter.ClearTasks();
    recorder.Add([&] {
      recorder.terminations.push_back({index, finished, exception, message, CurrentThreadId()});
    });
  };
  converter.StartConvert(1);
  ASSERT_TRUE(recorder.WaitForBatchEnd());
  EXPECT_EQ(converter.Tasks.Count(), 0);
  EXPECT_EQ(VideoPackets(1), 10);
}

// RemoveTask(0) renumbers the remaining tasks to 0 and 1, and an index past the end throws
// out_of_range. SetProgressInterval(50) reads back 100, while 1000 is kept as given.
TEST_F(Batch, ListAndProperties) {
  for (int i = 0; i < 3; ++i) ASSERT_EQ(converter.AddInputFile(clip, nullptr), i);
  converter.RemoveTask(0);
  ASSERT_EQ(converter.Tasks.Count(), 2);
  EXPECT_EQ(converter.Tasks.Items(0)->Index, 0);
  EXPECT_EQ(converter.Tasks.Items(1)->Index, 1);
  EXPECT_THROW(converter.RemoveTask(2), std::out_of_range);
  converter.SetProgressInterval(50);
  EXPECT_EQ(converter.ProgressInterval(), 100);
  converter.SetProgressInterval(1000);
  EXPECT_EQ(converter.ProgressInterval(), 1000);
  EXPECT_EQ(converter.Version(), "2.0b");
  EXPECT_EQ(converter.LogLevel(), llInfo);
  EXPECT_EQ(converter.ThreadPriority(), tpNormal);
  EXPECT_TRUE(TCustomMediaConverter::HasEncoder("mpeg4"));
  EXPECT_FALSE(TCustomMediaConverter::HasEncoder("no-such-encoder"));
  converter.ClearTasks();
  EXPECT_EQ(converter.Tasks.Count(), 0);
  EXPECT_EQ(converter.ParallelCount(), 0);
}

}  // namespace

namespace {

// A stopped task may still be draining its encoder when the component goes
// away; its termination then arrives while the task is being destroyed and
// must still see the whole task (the sanitizer build checks the object).
TEST(BatchTeardown, ComponentDestroyedRightAfterAStopStillReportsTheTask) {
  ASSERT_TRUE(fixtures::EnsureLibraries());
  testsupport::TempDir dir;
  fixtures::FixtureSpec spec;
  spec.path = dir.File("long.rm");
  // A 20 s clip at 640×480, encoded with libx264, keeps the task busy long enough for StopConvert
  // to land mid-conversion.
  spec.seconds = 20;
  spec.width = 640;
  spec.height = 480;
  ASSERT_TRUE(fixtures::MakeFixture(spec));
  std::mutex lock;
  std::vector<int> indexes;
  std::atomic<bool> started{false};
  {
    TMediaConverter converter;
    ASSERT_TRUE(converter.LoadLibraries("", true));
    TOutputOptions options;
    InitOutputOptions(options);
    options.VideoCodec = "libx264";
    options.DisableAudio = true;
    const int index = converter.AddInputFile(spec.path, nullptr);
    ASSERT_EQ(index, 0) << converter.LastError();
    ASSERT_TRUE(converter.SetOutputFile(index, dir.File("long.mp4"), &options));
    converter.OnProgress = [&](int, int, int, int, float, float, int64_t, int) { started = true; };
    converter.OnTerminate = [&](int i, bool, bool, const std::string&) {
      std::lock_guard<std::mutex> guard(lock);
      indexes.push_back(i);
    };
    converter.SetProgressInterval(100);
    converter.StartConvert(1);
    // Waits up to 500 × 10 ms = 5 s for the first progress report, so the stop normally follows
    // the start of encoding; on timeout it stops anyway.
    for (int i = 0; i < 500 && !started; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    converter.StopConvert();
  }
  // The converter has been destroyed at the end of the block. The lock is taken because
  // OnTerminate pushes into indexes under it from the task's thread. Task 0's termination must be
  // among those recorded.
  std::lock_guard<std::mutex> guard(lock);
  ASSERT_FALSE(indexes.empty());
  EXPECT_EQ(indexes.front(), 0);
}

}  // namespace
