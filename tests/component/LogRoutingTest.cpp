// The libraries' log output as it reaches OnLog: lines joined and split per
// thread, the object prefix, the level filter, every component.
#include <cinttypes>
#include <cstdio>

#include "ComponentTestSupport.h"

namespace {

using componenttest::ConverterTest;
using componenttest::EventRecorder;

// Attaches an event recorder to the converter that ConverterTest sets up, so every line routed to
// that converter is captured.
class LogRouting : public ConverterTest {
 protected:
  void SetUp() override {
    ConverterTest::SetUp();
    recorder.Attach(converter);
  }
  // Copies the recorded texts under the recorder's lock, since lines can arrive from other threads
  // while the test reads them.
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> guard(recorder.lock);
    std::vector<std::string> lines;
    for (const auto& line : recorder.logs) lines.push_back(line.text);
    return lines;
  }
  EventRecorder recorder;
};

// Text is held until a line feed: "first part " waits and the next call completes it. One call
// holding two line feeds yields two lines, and a bare line feed yields an empty line.
TEST_F(LogRouting, PartsAreJoinedAndLineFeedsSplit) {
  ml::av_log(nullptr, AV_LOG_INFO, "first part ");
  EXPECT_TRUE(Lines().empty()) << "nothing is delivered before the line-feed";
  ml::av_log(nullptr, AV_LOG_INFO, "and the %s\n", "rest");
  ml::av_log(nullptr, AV_LOG_INFO, "two\nlines\n");
  ml::av_log(nullptr, AV_LOG_INFO, "\n");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"first part and the rest", "two", "lines", ""}));
  EXPECT_TRUE(recorder.HasLog(-1, llInfo, "two")) << "a thread without a task gives AIndex -1";
}

// The pending "main " is kept for the main thread only, so the other thread's whole line comes out
// first and unmixed; the main line is finished afterwards.
TEST_F(LogRouting, PendingTextBelongsToItsThread) {
  ml::av_log(nullptr, AV_LOG_INFO, "main ");
  std::thread other([] { ml::av_log(nullptr, AV_LOG_INFO, "other\n"); });
  other.join();
  ml::av_log(nullptr, AV_LOG_INFO, "line\n");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"other", "main line"}));
}

// A 10000-character message that follows pending text must come out in one line joined to
// "start:", and a second one with nothing pending must come out whole as well.
TEST_F(LogRouting, LongMessageAfterPendingTextIsDeliveredWhole) {
  const std::string longText(10000, 'x');
  ml::av_log(nullptr, AV_LOG_INFO, "start:");
  ml::av_log(nullptr, AV_LOG_INFO, "%s|end\n", longText.c_str());
  ml::av_log(nullptr, AV_LOG_INFO, "%s\n", longText.c_str());
  EXPECT_EQ(Lines(), (std::vector<std::string>{"start:" + longText + "|end", longText}));
}

// An object with a class gets the prefix "[<class name> @ <address>]", where the address is the
// class description's pointer in at least 8 upper-case hex digits. The prefix goes only at the
// start of a line, so "joined " then "text" carry it once.
TEST_F(LogRouting, ObjectsWithAClassArePrefixed) {
  AVFormatContext* context = ml::avformat_alloc_context();
  ASSERT_NE(context, nullptr);
  ml::av_log(context, AV_LOG_INFO, "hello\n");
  ml::av_log(context, AV_LOG_INFO, "joined ");
  ml::av_log(context, AV_LOG_INFO, "text\n");
  char address[32];
  // The address is taken before the context is freed, because av_class is read through the
  // context.
  std::snprintf(address, sizeof address, "%08" PRIXPTR,
                reinterpret_cast<uintptr_t>(context->av_class));
  ml::avformat_free_context(context);
  const std::string head = "[AVFormatContext @ " + std::string(address) + "]";
  EXPECT_EQ(Lines(), (std::vector<std::string>{head + "hello", head + "joined text"}))
      << "the class name and the class description's address; the prefix starts a line only";
}

// At llError an info message is filtered out before it reaches the recorder, and switching back to
// llInfo lets info through again; the error line arrives at level llError with index -1.
TEST_F(LogRouting, LevelsAboveTheLibraryLevelAreDropped) {
  converter.SetLogLevel(llError);
  ml::av_log(nullptr, AV_LOG_INFO, "information\n");
  ml::av_log(nullptr, AV_LOG_ERROR, "an error\n");
  converter.SetLogLevel(llInfo);
  ml::av_log(nullptr, AV_LOG_INFO, "information again\n");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"an error", "information again"}));
  EXPECT_TRUE(recorder.HasLog(-1, llError, "an error"));
}

// Each live converter gets every line; once the second one is destroyed it is no longer called,
// while the first still is.
TEST_F(LogRouting, EveryComponentGetsTheLine) {
  auto second = std::make_unique<TMediaConverter>();
  EventRecorder secondRecorder;
  secondRecorder.Attach(*second);
  ml::av_log(nullptr, AV_LOG_INFO, "for both\n");
  // Destroying the second converter between the two calls checks that it stops receiving lines;
  // its recorder keeps only the earlier one.
  second.reset();
  ml::av_log(nullptr, AV_LOG_INFO, "for one\n");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"for both", "for one"}));
  ASSERT_EQ(secondRecorder.logs.size(), 1u);
  EXPECT_EQ(secondRecorder.logs[0].text, "for both");
}

// A level set before LoadLibraries is applied when the libraries load: llError is expected to give
// the library level of component level 0. A later change applies at once, and llDebug is cached as
// 2.
TEST_F(LogRouting, LogLevelAppliesAtLoadingAndAtOnce) {
  TMediaConverter late;
  late.SetLogLevel(llError);
  ASSERT_TRUE(late.LoadLibraries("", true));
  EXPECT_EQ(ml::av_log_get_level(), medialib::ToLibraryLogLevel(0));
  late.SetLogLevel(llDebug);
  EXPECT_EQ(ml::av_log_get_level(), medialib::ToLibraryLogLevel(2));
  EXPECT_EQ(medialib::CachedLogLevel(), 2);
  // Returns the shared library level to info, so it does not stay at debug for the tests that
  // follow.
  late.SetLogLevel(llInfo);
}

}  // namespace
