// Frame-hook modules: loading, entry points, configuration, the module cache,
// the -vhook option with its word splitting and folder handling, and a module
// drawing into a real conversion.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "EngineRunner.h"
#include "FFmpeg.h"
#include "FixtureMaker.h"
#include "FrameHooks.h"
#include "MediaInspect.h"
#include "TestSupport.h"

namespace {

// Both modules are named by path under this folder. The relative-folder test splits it at its last
// slash.
const std::string kHookDir = REELSHIFT_HOOK_DIR;
const std::string kDrawBox = kHookDir + "/reelshift_drawbox.so";
const std::string kNoProcess = kHookDir + "/reelshift_noprocess.so";

// The library log lines of the test, collected from the log callback.
std::mutex gLogLock;
// Guarded by gLogLock because the library may call the log callback from any thread.
std::vector<std::string> gLibraryLog;

// Keeps only lines at AV_LOG_ERROR or more severe; in the library's scale, a larger level is less
// severe. vsnprintf cuts any line longer than 1023 characters.
void CollectLog(void*, int level, const char* format, va_list args) {
  if (level > AV_LOG_ERROR) return;
  char line[1024];
  std::vsnprintf(line, sizeof line, format, args);
  std::lock_guard<std::mutex> guard(gLogLock);
  gLibraryLog.push_back(line);
}

// Owns the words handed to FrameHookAdd.
struct Words {
  // The pointers aim into the strings in text, so text must not be changed after construction or
  // they dangle. The list has no trailing null; Count gives its length.
  explicit Words(std::vector<std::string> words) : text(std::move(words)) {
    for (std::string& w : text) pointers.push_back(w.data());
  }
  int Count() { return static_cast<int>(pointers.size()); }
  char** Argv() { return pointers.data(); }
  std::vector<std::string> text;
  std::vector<char*> pointers;
};

// A planar 4:2:0 picture of one grey level.
struct Picture {
  // Luma is filled with 16 and both chroma planes with 128. Chroma has a quarter of the bytes and
  // half the stride; for 64x48 that is 3072 luma bytes at stride 64 and 768 per chroma plane at
  // stride 32.
  Picture(int w, int h)
      : width(w),
        height(h),
        planes{std::vector<uint8_t>(w * h, 16), std::vector<uint8_t>(w * h / 4, 128),
               std::vector<uint8_t>(w * h / 4, 128)} {
    for (int p = 0; p < 3; ++p) {
      record.data[p] = planes[p].data();
      record.linesize[p] = p ? w / 2 : w;
    }
    // The fourth plane is unused and is cleared, so nothing reads a stray pointer.
    record.data[3] = nullptr;
    record.linesize[3] = 0;
  }
  // Indexes with the plane's own linesize, so chroma coordinates are half the luma ones.
  uint8_t At(int plane, int x, int y) const {
    return planes[plane][y * record.linesize[plane] + x];
  }
  int width, height;
  std::vector<uint8_t> planes[3];
  THookPicture record;
};

class HookModules : public ::testing::Test {
 protected:
  // The callback is installed and the log emptied per test, so each test sees only its own lines.
  void SetUp() override {
    ASSERT_TRUE(fixtures::EnsureLibraries());
    ml::av_log_set_callback(CollectLog);
    std::lock_guard<std::mutex> guard(gLogLock);
    gLibraryLog.clear();
  }
  void TearDown() override {
    // Releases every module context still in list, then puts the default log callback back.
    engine::FrameHookRelease(list);
    ml::av_log_set_callback(ml::av_log_default_callback);
  }
  std::vector<std::string> LibraryLog() {
    std::lock_guard<std::mutex> guard(gLogLock);
    return gLibraryLog;
  }
  // Returns FrameHookAdd's code: 0 when the module was added, negative otherwise. The words live
  // only for this call.
  int Add(std::vector<std::string> words) {
    Words w(std::move(words));
    return engine::FrameHookAdd(list, w.Count(), w.Argv());
  }
  std::vector<TFrameHookEntry> list;
};

TEST_F(HookModules, DrawBoxFillsItsBoxInEveryPlane) {
  // The box at x 8, y 6, size 16x12, covers luma columns 8 to 23 and rows 6 to 17, as the checks
  // below show. Chroma then covers columns 4 to 11 and rows 3 to 8.
  ASSERT_EQ(Add({kDrawBox, "8", "6", "16", "12", "200", "50", "100"}), 0);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_NE(list[0].Context, nullptr);
  Picture picture(64, 48);
  engine::FrameHookProcess(list, &picture.record, AV_PIX_FMT_YUV420P, 64, 48, 0);
  EXPECT_EQ(picture.At(0, 8, 6), 200);
  EXPECT_EQ(picture.At(0, 23, 17), 200);
  EXPECT_EQ(picture.At(0, 24, 17), 16);
  EXPECT_EQ(picture.At(0, 8, 18), 16);
  EXPECT_EQ(picture.At(0, 7, 6), 16);
  EXPECT_EQ(picture.At(1, 4, 3), 50);
  EXPECT_EQ(picture.At(2, 11, 8), 100);
  EXPECT_EQ(picture.At(1, 12, 9), 128);
  // Other pixel formats are left alone.
  Picture packed(64, 48);
  // The packed picture shares the same memory layout, but with RGB24 the module changes nothing
  // and logs nothing.
  engine::FrameHookProcess(list, &packed.record, AV_PIX_FMT_RGB24, 64, 48, 0);
  EXPECT_EQ(packed.At(0, 8, 6), 16);
  EXPECT_TRUE(LibraryLog().empty());
}

TEST_F(HookModules, ConfigureIsGivenTheHighestArgumentIndex) {
  // The box module refuses a fourth value other than argc - 1, so loading it
  // through the engine shows what the engine passes.
  Words words({kDrawBox, "0", "0", "8", "8", "1", "2", "3"});
  // This call succeeding already shows the engine passed the accepted index, 7 for these 8 words.
  ASSERT_EQ(engine::FrameHookAdd(list, words.Count(), words.Argv()), 0);
  using Configure = int (*)(void**, int, char*[], int);
  void* module = dlopen(kDrawBox.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  auto configure = reinterpret_cast<Configure>(dlsym(module, "Configure"));
  auto release = reinterpret_cast<void (*)(void*)>(dlsym(module, "Release"));
  ASSERT_TRUE(configure && release);
  void* context = nullptr;
  // Passing argc (8) is refused and leaves context null; argc - 1 (7) is accepted.
  EXPECT_NE(configure(&context, words.Count(), words.Argv(), words.Count()), 0);
  EXPECT_EQ(context, nullptr);
  EXPECT_EQ(configure(&context, words.Count(), words.Argv(), words.Count() - 1), 0);
  // Only the directly configured context is released here. The engine's own stays in list for
  // TearDown.
  release(context);
  dlclose(module);
}

// Each case empties the log first, so exactly one line belongs to that failure. The codes are -2
// when Process is missing, -22 when Configure refuses, and -1 when the file cannot be opened.
TEST_F(HookModules, FailuresReturnTheirCodesAndLogTheirLines) {
  struct {
    std::vector<std::string> words;
    int code;
    std::string logged;  // start of the library log line
  } cases[] = {
      {{kNoProcess}, -2, "Failed to find Process entrypoint in " + kNoProcess + "\n"},
      {{kDrawBox, "1", "2", "3"}, -22, "Failed to Configure " + kDrawBox + "\n"},
      {{kDrawBox, "0", "0", "0", "8", "1", "2", "3"}, -22, "Failed to Configure " + kDrawBox},
      {{kHookDir + "/missing.so"}, -1, kHookDir + "/missing.so: cannot open shared object file"},
  };
  for (auto& c : cases) {
    {
      std::lock_guard<std::mutex> guard(gLogLock);
      gLibraryLog.clear();
    }
    EXPECT_EQ(Add(c.words), c.code) << c.words[0];
    const std::vector<std::string> log = LibraryLog();
    ASSERT_EQ(log.size(), 1u) << c.words[0];
    // A comparison with rfind at position 0 checks that the line starts with the expected text.
    // The open failure line goes on in the system's own wording, so only its start is fixed.
    EXPECT_EQ(log[0].rfind(c.logged, 0), 0u) << log[0];
  }
  // An empty word list is refused with -2. After all five failures nothing has been added.
  EXPECT_EQ(engine::FrameHookAdd(list, 0, nullptr), -2);
  EXPECT_TRUE(list.empty());
}

TEST_F(HookModules, TheCacheLoadsEachFileOnce) {
  ASSERT_EQ(Add({kDrawBox, "0", "0", "2", "2", "1", "1", "1"}), 0);
  // The cache size after the first load. Loading the same path again must not grow it, yet each
  // entry gets its own context.
  const size_t cached = engine::FrameHookCachedModules();
  ASSERT_EQ(Add({kDrawBox, "4", "4", "2", "2", "9", "9", "9"}), 0);
  EXPECT_EQ(engine::FrameHookCachedModules(), cached);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_NE(list[0].Context, list[1].Context);
  Picture picture(16, 16);
  // The entries run in list order. The first box at 0,0 paints luma 1, and the second at 4,4
  // paints luma 9.
  engine::FrameHookProcess(list, &picture.record, AV_PIX_FMT_YUV420P, 16, 16, 0);
  EXPECT_EQ(picture.At(0, 0, 0), 1);
  EXPECT_EQ(picture.At(0, 4, 4), 9);
}

class VideoHookOption : public HookModules {
 protected:
  void SetUp() override {
    HookModules::SetUp();
    // One prepared engine is shared by every Refusal call in a test.
    e.PrepareTask();
  }
  // Returns the FFMpegException text, or "(accepted)" when ParseOption did not throw. Other
  // exception types pass through.
  std::string Refusal(const std::string& text) {
    try {
      e.ParseOption("vhook", text);
    } catch (const FFMpegException& ex) {
      return ex.what();
    }
    return "(accepted)";
  }
  TCustomFFmpeg e;
};

TEST_F(VideoHookOption, WordsSplitAtBlanksOrBars) {
  // Runs of blanks and empty words between bars split the same way here, so all three texts load
  // one module. A fresh engine per text keeps the modules from piling up.
  for (const std::string& text :
       {kDrawBox + " 8  6 16 12 200 50 100", kDrawBox + "|8|6|16|12|200|50|100",
        kDrawBox + "|8||6|16|12|200|50|100"}) {
    TCustomFFmpeg fresh;
    fresh.PrepareTask();
    fresh.ParseOption("vhook", text);
    EXPECT_EQ(fresh.UsingVHook, 1) << text;
    ASSERT_EQ(fresh.HookModules.size(), 1u) << text;
  }
}

TEST_F(VideoHookOption, FailuresNameTheWholeText) {
  const std::string noProcess = kNoProcess + " a b";
  EXPECT_EQ(Refusal(noProcess), "Failed to add video hook function: " + noProcess);
  const std::vector<std::string> log = LibraryLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "Failed to find Process entrypoint in " + kNoProcess + "\n");
  std::string tooMany = kDrawBox;
  // The module path followed by 64 more words.
  for (int i = 0; i < 64; ++i) tooMany += " 1";
  EXPECT_EQ(Refusal(tooMany), "Failed to add video hook function: " + tooMany);
  // Text with only a blank and a bar names no module.
  EXPECT_EQ(Refusal(" | "), "Failed to add video hook function:  | ");
  // After three refusals nothing is registered and UsingVHook stays 0.
  EXPECT_EQ(e.UsingVHook, 0);
  EXPECT_TRUE(e.HookModules.empty());
}

TEST_F(VideoHookOption, RelativeFolderIsFoundAndTheDirectoryRestored) {
  char before[PATH_MAX];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  // kHookDir is split into its parent and its last folder name. The test then works from the
  // parent, so the option text names the module by a relative path.
  const std::string parent = kHookDir.substr(0, kHookDir.rfind('/'));
  const std::string folder = kHookDir.substr(kHookDir.rfind('/') + 1);
  ASSERT_EQ(chdir(parent.c_str()), 0);
  const std::string text = folder + "/reelshift_drawbox.so 0 0 2 2 1 2 3";
  EXPECT_EQ(Refusal(text), "(accepted)");
  EXPECT_EQ(Refusal(folder + "/reelshift_noprocess.so"),
            "Failed to add video hook function: " + folder + "/reelshift_noprocess.so");
  char after[PATH_MAX];
  ASSERT_NE(getcwd(after, sizeof after), nullptr);
  // After one accepted load and one refused load, the working directory is back at the parent.
  EXPECT_EQ(std::string(after), parent);
  const char* path = std::getenv("PATH");
  ASSERT_NE(path, nullptr);
  // PATH now contains the hook folder followed by a colon.
  EXPECT_NE(std::string(path).find(kHookDir + ":"), std::string::npos);
  ASSERT_EQ(chdir(before), 0);
  // Only the accepted drawbox load counts.
  EXPECT_EQ(e.HookModules.size(), 1u);
}

TEST_F(VideoHookOption, TheBoxIsInTheConvertedPictures) {
  testsupport::TempDir dir;
  fixtures::FixtureSpec spec;
  spec.path = dir.File("in.rm");
  spec.seconds = 1;
  spec.audioCodec.clear();
  ASSERT_TRUE(fixtures::MakeFixture(spec));
  const enginetest::Options common = {{"vcodec", "mpeg4"}, {"qscale", "2"}};
  enginetest::Options hooked = common;
  // The box at 32,32, size 64x48, covers luma columns 32 to 95 and rows 32 to 79. The sample point
  // 64,56 lies inside it, and chroma 32,28 is the same point at half scale.
  hooked.push_back({"vhook", kDrawBox + " 32 32 64 48 200 60 180"});
  const std::string withHook = dir.File("hooked.avi"), without = dir.File("plain.avi");
  ASSERT_TRUE(enginetest::Convert(spec.path, hooked, withHook).finished);
  ASSERT_TRUE(enginetest::Convert(spec.path, common, without).finished);
  auto boxCentre = [](const std::string& file) {
    std::vector<std::array<int, 3>> centres;
    fixtures::DecodeFrames(file, "video", [&](const AVFrame* f) {
      centres.push_back({f->data[0][56 * f->linesize[0] + 64], f->data[1][28 * f->linesize[1] + 32],
                         f->data[2][28 * f->linesize[2] + 32]});
    });
    return centres;
  };
  // Both runs use the same input and encoder settings, so their frame counts must match.
  const auto hookedCentres = boxCentre(withHook), plainCentres = boxCentre(without);
  ASSERT_FALSE(hookedCentres.empty());
  ASSERT_EQ(hookedCentres.size(), plainCentres.size());
  int differing = 0;
  for (size_t i = 0; i < hookedCentres.size(); ++i) {
    // The tolerance of 4 allows for lossy mpeg4 coding at qscale 2.
    EXPECT_NEAR(hookedCentres[i][0], 200, 4) << i;
    EXPECT_NEAR(hookedCentres[i][1], 60, 4) << i;
    EXPECT_NEAR(hookedCentres[i][2], 180, 4) << i;
    // Counts frames where the unhooked output is far from 200, so the box value comes from the
    // hook and not from the source.
    if (std::abs(plainCentres[i][0] - 200) > 8) ++differing;
  }
  EXPECT_GT(differing, 0);
}

}  // namespace
