// Screen capture and screenshots: real PNG files in the writable folder, completed at the end of
// the frame, and failures that leave nothing half-written behind.
#include <SDL.h>

#include <filesystem>

#include "engine/media/widgets.h"
#include "media_fixture.h"

using namespace engine;
using namespace mediatest;

namespace {

// Filled in by the callback that into() makes. A capture still pending and one that failed both
// have ok false, so tests look at calls to tell them apart, and at the exact count to catch a
// callback run twice.
struct Result {
    int calls = 0;
    bool ok = false;
    std::string path;
};

// Gives the picture as RGBA bytes, rows from the top, the layout at() indexes. Its expectations
// are not fatal: after a failed read the caller still gets a vector, which then fails the
// comparison there.
std::vector<uint8_t> decodeFile(const std::string& path, int& w, int& h) {
    std::vector<uint8_t> bytes, rgba;
    EXPECT_TRUE(Files::instance()->readBytes(path, bytes)) << path;
    EXPECT_TRUE(decodeImage(bytes, w, h, rgba)) << path;
    return rgba;
}

}  // namespace

class CaptureTest : public MediaTest {
protected:
    CaptureTest() {
        // What the platform layer does: the current canvas ends every frame.
        Stage::instance()->addFrameHook([] {
            // Looked up again on each frame, not kept from set-up, because tests destroy the
            // fixture's canvas or make a window's canvas current. With no canvas left the hook
            // must do nothing.
            if (Canvas* c = Canvas::current()) c->endFrame();
        });
        // Red and green grow with x and y (63 * 4 = 252 still fits a byte) and blue stays 128, so
        // a shifted or turned picture gives other bytes and no picture pixel equals kBlack.
        Sprite* s = Sprite::create(picture("scene.png", 64, 64, [](int x, int y) {
            return Rgba{uint8_t(x * 4), uint8_t(y * 4), 128, 255};
        }));
        s->setPosition(100, 200);
        s->setRotation(30);
        runScene()->addChild(s);
    }
    // The callback keeps a reference to r, so r has to live until the frame that completes the
    // capture has run.
    std::function<void(bool, const std::string&)> into(Result& r) {
        return [&r](bool ok, const std::string& path) {
            ++r.calls;
            r.ok = ok;
            r.path = path;
        };
    }
};

TEST_F(CaptureTest, CaptureDecodesBackToTheDrawnPixels) {
    rt.frames(2);
    EXPECT_EQ(canvas->framesDrawn(), 0u) << "headless frames without a picture to make are not drawn";

    Result r;
    captureFrame(into(r), "capture.png");
    EXPECT_EQ(r.calls, 0) << "completed after the frame is drawn, not at once";
    rt.frames(1);
    ASSERT_EQ(r.calls, 1);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.path, Files::instance()->dataFolder() + "capture.png");
    EXPECT_EQ(canvas->framesDrawn(), 1u);
    EXPECT_EQ(Trace::get().count("capture", {{"path", r.path}, {"ok", "true"}}), 1u);

    int w = 0, h = 0;
    std::vector<uint8_t> file = decodeFile(r.path, w, h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 960);
    EXPECT_TRUE(file == canvas->readScreen()) << "the file holds exactly the drawn frame";
    // Design points count y from the bottom and picture rows from the top: the sprite at (100,
    // 200) is looked up in row 960 - 200 = 760.
    EXPECT_NE(at(file, 640, 100, 760), kBlack) << "and the frame has the sprite in it";

    // screenshot() takes a full path and has the file ready on return, with no frame run in
    // between. The scene has not changed, so its pixels must equal the captured file's.
    EXPECT_TRUE(canvas->screenshot(rt.dataDir() + "/shot.png"));
    EXPECT_TRUE(decodeFile(rt.dataDir() + "/shot.png", w, h) == file);
}

TEST_F(CaptureTest, FailuresCallBackFalseAndLeaveNoFile) {
    std::string dir = Files::instance()->dataFolder();
    std::filesystem::create_directory(dir + "taken.png");  // a folder in the way of the rename
    struct Case {
        const char* filename;
        std::string path;    // what the callback gets
        const char* reason;  // the system's, in the log line that names the path
    };
    // The first three names are turned down without a path, so the callback gets an empty one and
    // no log line is looked for. The last two get as far as the file system, so the full path and
    // the system's reason are checked.
    const std::vector<Case> cases = {
        {"../outside.png", "", ""},
        {"/tmp/absolute.png", "", ""},
        {"", "", ""},
        {"no-such-folder/a.png", dir + "no-such-folder/a.png", "No such file or directory"},
        {"taken.png", dir + "taken.png", "Is a directory"},
    };
    for (const Case& c : cases) {
        Result r;
        // Events before this mark belong to earlier cases, so the log count below sees only what
        // this capture added.
        size_t mark = Trace::get().size();
        captureFrame(into(r), c.filename);
        rt.frames(1);
        ASSERT_EQ(r.calls, 1) << c.filename;
        EXPECT_FALSE(r.ok) << c.filename;
        EXPECT_EQ(r.path, c.path) << c.filename;
        if (*c.reason) {
            EXPECT_EQ(Trace::get().count("log", {{"text", "canvas: cannot write " + c.path + ": " + c.reason}}, mark),
                      1u)
                << c.filename;
        }
    }
    // Counted over the whole trace, without a mark: five cases must give five failed captures.
    EXPECT_EQ(Trace::get().count("capture", {{"ok", "false"}}), cases.size());
    std::vector<std::string> left;
    for (auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.path().extension() == ".part" || e.path().filename() == "outside.png") left.push_back(e.path());
    // The message is evaluated only when the expectation fails, that is when left has an element,
    // so front() is not called on an empty vector.
    EXPECT_TRUE(left.empty()) << left.front();
    // This spot lies one level above dir, where the walk above does not look.
    EXPECT_FALSE(std::filesystem::exists(dir + "../outside.png"));
    EXPECT_TRUE(std::filesystem::is_directory(dir + "taken.png"));
}

TEST_F(CaptureTest, ANameThatIsNotUtf8KeepsItsBytesInTheTrace) {
    Result r;
    captureFrame(into(r), "caf\xe9.png");  // Latin-1, as a name from outside may be
    rt.frames(1);
    ASSERT_TRUE(r.ok);
    const TraceEvent* e = Trace::get().last("capture");
    ASSERT_NE(e, nullptr);
    // The trace holds the byte 0xe9 as four plain characters, a backslash, x, e and 9, while the
    // file itself was written under the raw name.
    EXPECT_EQ(e->field("path"), Files::instance()->dataFolder() + "caf\\xe9.png");
}

// Queued screenshots: each frame as it was when asked for (the scene moves on meanwhile), written in
// order by the writer, the "screenshot" event in its own frame, the write's outcome in a later one;
// a shot that cannot be written is named by finishScreenshots and leaves nothing behind.
TEST_F(CaptureTest, QueuedScreenshotsHoldTheirOwnFramesAndFailuresAreNamed) {
    std::string dir = Files::instance()->dataFolder();
    // The sprite the constructor added is the scene's only child.
    Node* moving = Stage::instance()->runningScene()->getChildren().front().get();
    std::vector<std::vector<uint8_t>> shown;
    for (int i = 0; i < 5; ++i) {
        moving->setPosition(float(100 + 60 * i), 200);
        // Read before queueing and with no frame run between, so this is the picture the shot must
        // hold. The sprite stands at x = 100, 160, 220, 280 and 340 in turn.
        shown.push_back(canvas->readScreen());
        ASSERT_TRUE(canvas->queueScreenshot(dir + "q" + std::to_string(i) + ".png"));
        EXPECT_EQ(Trace::get().count("screenshot", {{"path", dir + "q" + std::to_string(i) + ".png"}}), 1u);
    }
    // Queueing succeeds even here, since the missing folder is only met when the file is written.
    ASSERT_TRUE(canvas->queueScreenshot(dir + "no-such-folder/q.png"));
    EXPECT_EQ(canvas->finishScreenshots(), std::vector<std::string>{dir + "no-such-folder/q.png"});
    EXPECT_TRUE(canvas->finishScreenshots().empty()) << "a failure is named once";
    std::vector<std::string> written;
    // Path and outcome go into one string, so a single comparison checks both the order of the
    // writes and which one failed.
    for (const TraceEvent* e : Trace::get().find("screenshot-written"))
        written.push_back(e->field("path") + (e->field("ok") == "true" ? "" : " failed"));
    std::vector<std::string> expected;
    for (int i = 0; i < 5; ++i) expected.push_back(dir + "q" + std::to_string(i) + ".png");
    expected.push_back(dir + "no-such-folder/q.png failed");
    EXPECT_EQ(written, expected);
    // The sprite now stands at x = 340, so a shot drawn late would match only the last of the five
    // pictures.
    for (int i = 0; i < 5; ++i) {
        int w = 0, h = 0;
        EXPECT_TRUE(decodeFile(dir + "q" + std::to_string(i) + ".png", w, h) == shown[size_t(i)]) << i;
    }
    EXPECT_FALSE(std::filesystem::exists(dir + "no-such-folder"));
}

TEST_F(CaptureTest, WithoutACanvasTheCaptureFailsOnTheNextFrame) {
    // Destroying the canvas also clears Canvas::current(), which leaves the frame hook nothing to
    // end. The capture must still answer, on the next frame and with false.
    canvas.reset();
    ASSERT_EQ(Canvas::current(), nullptr);
    Result r;
    captureFrame(into(r), "c.png");
    EXPECT_EQ(r.calls, 0);
    rt.frames(1);
    EXPECT_EQ(r.calls, 1);
    EXPECT_FALSE(r.ok);
}

TEST_F(CaptureTest, SeveralCapturesInOneFrameShareIt) {
    Result a, b;
    captureFrame(into(a), "a.png");
    captureFrame(into(b), "b.png");
    rt.frames(1);
    EXPECT_TRUE(a.ok && b.ok);
    // Two requests, one drawing: both files come from the same frame.
    EXPECT_EQ(canvas->framesDrawn(), 1u);
    int w = 0, h = 0;
    EXPECT_TRUE(decodeFile(a.path, w, h) == decodeFile(b.path, w, h));
}

// A window canvas (SDL's dummy video driver: no display needed) draws and presents every frame.
TEST_F(CaptureTest, AWindowIsDrawnEveryFrame) {
    // SDL chooses its video driver while the subsystem starts, so the variable must be set before
    // that call.
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("test", 0, 0, 320, 480, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    {
        // The inner block ends the canvas's life before the window it draws to is destroyed below.
        auto win = Canvas::createForWindow(window);
        ASSERT_NE(win, nullptr);
        EXPECT_FALSE(win->isHeadless());
        // From here the frame hook ends frames on this canvas and no longer on the fixture's
        // headless one.
        win->makeCurrent();
        rt.frames(3);
        EXPECT_EQ(win->framesDrawn(), 3u);
        Result r;
        captureFrame(into(r), "window.png");
        rt.frames(1);
        EXPECT_TRUE(r.ok);
        int w = 0, h = 0;
        std::vector<uint8_t> file = decodeFile(r.path, w, h);
        EXPECT_EQ(w, 320);
        EXPECT_EQ(h, 480);
        // The window is half the design size: x is 100 / 2 = 50 and the row is (960 - 200) / 2 =
        // 380.
        EXPECT_NE(at(file, 320, 50, 380), kBlack)
            << "the sprite at design (100, 200), exact fit at half size";
    }
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
