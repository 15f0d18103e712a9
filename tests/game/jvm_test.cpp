// The Java bridge against a real JVM: the JNI glue library is loaded by a Java class of the app's
// name, com.lumora.Quillonbergstead.AndroidNDKHelper, compiled here at test time. The class records
// every envelope the game sends and calls back into the native handler, as the activity does.
#include <dlfcn.h>

#include <fstream>
#include <memory>
#include <regex>

#include "ads/JavaBridge.h"
#include "ads/loadAd.h"
#include "engine/core/log.h"
#include "tests/game/game_harness.h"

#ifdef QB_JNI_GLUE
#include <jni.h>
#endif

// Under the leak checker: its scan cannot stop the JVM's threads, so the check runs once before the
// JVM starts (and not again at exit).
extern "C" void __lsan_do_leak_check() __attribute__((weak));

namespace {

#ifndef QB_JNI_GLUE

// The only test in a build without QB_JNI_GLUE. It skips instead of passing, so the results show
// that the bridge was not exercised.
TEST(JavaSide, NeedsAJvm) {
    GTEST_SKIP() << "no JNI headers were found when this was built";
}

#else

// An answer is delivered from inside RecieveCppMessage, so the native handler is entered while the
// game's own send is still on the stack. A message is recorded before the throw, so one that
// raises an exception still shows up in drain.
const char* kHelperSource = R"JAVA(
package com.lumora.Quillonbergstead;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

public class AndroidNDKHelper {
    static final List<String> received = new ArrayList<>();
    static final Map<String, String> answers = new HashMap<>();

    static native void CPPNativeCallHandler(String json);

    public static void load(String library) { System.load(library); }

    // What the game sends: recorded, answered at once when an answer is set for its name.
    public static void RecieveCppMessage(String json) {
        received.add(json);
        if (json.contains("\"calling_method_name\":\"throwFromJava\"")) throw new IllegalStateException("from Java");
        for (Map.Entry<String, String> a : answers.entrySet())
            if (json.contains("\"calling_method_name\":\"" + a.getKey() + "\"")) CPPNativeCallHandler(a.getValue());
    }

    public static void answer(String name, String reply) { answers.put(name, reply); }
    public static void deliver(String json) { CPPNativeCallHandler(json); }
    public static String[] drain() {
        String[] all = received.toArray(new String[0]);
        received.clear();
        answers.clear();
        return all;
    }
}
)JAVA";

// One JVM for the whole test program (a process can start only one).
struct Jvm {
    JavaVM* vm = nullptr;
    // A JNIEnv is valid only on its own thread, here the one that created the JVM, so the helpers
    // below must be called from that thread.
    JNIEnv* env = nullptr;
    // A global reference, so it stays valid when a test's local frame is popped.
    jclass helper = nullptr;
    void* glue = nullptr;
    std::string why;  // why there is none

    // The local static runs start() on first use only. A failed start is kept too, so later tests
    // see the same reason without trying again.
    static Jvm& get() {
        static Jvm j = start();
        return j;
    }

    // The steps depend on each other: the library, the compiled class, the JVM, the class, then
    // the glue loaded through it. A step that fails sets why and returns at once.
    static Jvm start() {
        Jvm j;
        // The declaration is weak, so the address is null in a build without the leak checker and
        // the call is left out.
        if (__lsan_do_leak_check) __lsan_do_leak_check();
        void* lib = dlopen(QB_JVM_LIBRARY, RTLD_NOW | RTLD_GLOBAL);
        if (!lib) {
            j.why = std::string("no JVM: ") + dlerror();
            return j;
        }
        std::string dir = enginetest::tempFolder("quillon-jvm");
        if (dir.empty()) {
            j.why = "no temporary folder";
            return j;
        }
        std::filesystem::create_directories(dir + "/src/com/lumora/Quillonbergstead");
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before javac reads it.
        std::ofstream(dir + "/src/com/lumora/Quillonbergstead/AndroidNDKHelper.java") << kHelperSource;
        std::string javac = std::filesystem::exists(QB_JAVAC) ? QB_JAVAC : "javac";
        // With -d, javac lays out the package folders below classes, so the class path needs to
        // name only that folder.
        std::string cmd = javac + " -d " + dir + "/classes " + dir +
                          "/src/com/lumora/Quillonbergstead/AndroidNDKHelper.java";
        if (std::system(cmd.c_str()) != 0) {
            j.why = "javac failed: " + cmd;
            return j;
        }
        using Create = jint (*)(JavaVM**, void**, void*);
        auto create = reinterpret_cast<Create>(dlsym(lib, "JNI_CreateJavaVM"));
        // Kept in a named variable because the option holds just a pointer into it, which must
        // stay valid while the JVM is created.
        std::string classPath = "-Djava.class.path=" + dir + "/classes";
        // -Xcheck:jni makes the JVM report wrong JNI use, which the banner test looks for on
        // stderr. -Xrs reduces the JVM's own use of operating system signals, leaving more of them
        // to the test program.
        JavaVMOption opts[] = {{const_cast<char*>(classPath.c_str()), nullptr},
                               {const_cast<char*>("-Xcheck:jni"), nullptr},
                               {const_cast<char*>("-Xrs"), nullptr},
                               {const_cast<char*>("-XX:+UseSerialGC"), nullptr}};
        // The 4 must match the number of entries in opts. JNI_FALSE makes an option the JVM does
        // not recognise fail the start instead of being ignored.
        JavaVMInitArgs args{JNI_VERSION_1_6, 4, opts, JNI_FALSE};
        if (!create || create(&j.vm, reinterpret_cast<void**>(&j.env), &args) != JNI_OK) {
            j.why = "the JVM did not start";
            return j;
        }
        jclass local = j.env->FindClass("com/lumora/Quillonbergstead/AndroidNDKHelper");
        if (!local) {
            j.env->ExceptionDescribe();
            j.why = "the helper class did not load";
            return j;
        }
        j.helper = static_cast<jclass>(j.env->NewGlobalRef(local));
        jstring path = j.env->NewStringUTF(QB_JNI_GLUE);
        // The load goes through the Java class because System.load ties a library to the class
        // loader of its caller. That lets the class's native method be found in the glue.
        j.env->CallStaticVoidMethod(
            j.helper, j.env->GetStaticMethodID(j.helper, "load", "(Ljava/lang/String;)V"), path);
        if (j.env->ExceptionCheck()) {
            j.env->ExceptionDescribe();
            j.why = "System.load of the glue failed";
            return j;
        }
        // RTLD_NOLOAD loads nothing: it returns a handle to the copy System.load has already
        // mapped, so attach() works on the same library, with the same globals, that Java calls
        // into.
        j.glue = dlopen(QB_JNI_GLUE, RTLD_NOW | RTLD_NOLOAD);
        std::filesystem::remove_all(dir);
        return j;
    }

    // Makes the glue the game's Java side again (the host of each run installs its desktop stand-in).
    void attach() {
        using OnLoad = jint (*)(JavaVM*, void*);
        // The JVM calls JNI_OnLoad itself when it loads the library, which happens once per
        // process, so each later game run needs this direct call.
        reinterpret_cast<OnLoad>(dlsym(glue, "JNI_OnLoad"))(vm, nullptr);
    }

    // Takes UTF-16 because NewStringUTF expects modified UTF-8, which writes characters outside
    // the BMP differently from standard UTF-8. The result is a local reference, released with the
    // test's local frame.
    jstring str(const std::u16string& s) {
        return env->NewString(reinterpret_cast<const jchar*>(s.data()), jsize(s.size()));
    }

    // For a method with one string the second argument is surplus: the signature decides how many
    // are read. A pending exception fails the test and is then cleared, because most JNI calls are
    // not allowed while one is pending.
    void call(const char* method, const char* sig, jstring a, jstring b = nullptr) {
        env->CallStaticVoidMethod(helper, env->GetStaticMethodID(helper, method, sig), a, b);
        EXPECT_FALSE(env->ExceptionCheck()) << method;
        env->ExceptionClear();
    }

    // Everything the Java side received since the last call (and no answers set any more).
    std::vector<std::u16string> drain() {
        auto* all = static_cast<jobjectArray>(env->CallStaticObjectMethod(
            helper, env->GetStaticMethodID(helper, "drain", "()[Ljava/lang/String;")));
        EXPECT_FALSE(env->ExceptionCheck());
        std::vector<std::u16string> out;
        for (jsize i = 0; i < env->GetArrayLength(all); ++i) {
            auto* s = static_cast<jstring>(env->GetObjectArrayElement(all, i));
            const jchar* c = env->GetStringChars(s, nullptr);
            // GetStringChars does not promise a terminating zero, so the length is passed. It
            // counts UTF-16 units, so an emoji counts as two.
            out.emplace_back(reinterpret_cast<const char16_t*>(c), size_t(env->GetStringLength(s)));
            env->ReleaseStringChars(s, c);
            // Released in each pass so that a long list does not fill up the local frame.
            env->DeleteLocalRef(s);
        }
        env->DeleteLocalRef(all);
        return out;
    }
};

// Widens byte by byte, so it is right for ASCII only: a two-byte UTF-8 character would become two
// wrong units.
std::u16string u16(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// A screen of the game's chain that asks for a banner.
class BannerScreen : public loadAd {
public:
    bool init() { return Layer::init(); }
};

class JavaSide : public ::testing::Test {
protected:
    // The order matters. Creating the GameRun installs the desktop Java side, so attach() has to
    // follow it to put the glue back. The last drain drops messages and answers left from an
    // earlier test, since the Java lists live as long as the JVM.
    void SetUp() override {
        if (!jvm.vm) GTEST_SKIP() << jvm.why;
        run = std::make_unique<GameRun>(GameOptions{.launch = false, .frame = {1080, 1920}});
        JavaBridge::install();
        jvm.attach();
        // The test thread does not return to Java between tests, so without a frame its local
        // references would pile up. TearDown pops it and frees them together.
        jvm.env->PushLocalFrame(64);
        jvm.drain();
    }
    void TearDown() override {
        // TearDown also runs after a skipped SetUp, when there is no JVM and no frame to pop.
        if (jvm.vm) jvm.env->PopLocalFrame(nullptr);
    }
    Jvm& jvm = Jvm::get();
    std::unique_ptr<GameRun> run;
};

TEST_F(JavaSide, EveryEnvelopeReachesRecieveCppMessageAsTheBridgeSentIt) {
    struct Case {
        std::string name;
        JavaBridge::Params params;
        std::u16string java;  // what the Java side must receive
    } cases[] = {
        {"showAd", {}, u16(R"({"calling_method_name":"showAd"})")},
        {"loadAdMobInterstitial",
         {{"bundleid", "loadADMob"}},
         u16(R"({"calling_method_name":"loadAdMobInterstitial","calling_method_params":{"bundleid":"loadADMob"}})")},
        // Text beyond ASCII travels escaped; the Java side's JSON reader turns it back.
        {"savePhoto",
         {{"title", "Caf\xc3\xa9 \xf0\x9f\x98\x80"}},
         u16(R"({"calling_method_name":"savePhoto","calling_method_params":{"title":"Caf\u00E9 \uD83D\uDE00"}})")},
    };
    for (const Case& c : cases) JavaBridge::sendMessage(c.name, c.params);
    JavaBridge::sendMessage("");  // an empty name is not sent
    std::vector<std::u16string> expected;
    for (const Case& c : cases) expected.push_back(c.java);
    EXPECT_EQ(jvm.drain(), expected);
    auto out = run->trace().find("bridge-out");
    // Three records for four sends: the empty name leaves no trace either. The third record must
    // hold the escaped text, the same as Java received.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(u16(out[2]->field("json")), cases[2].java);

    // Whatever else reaches the Java side as UTF-8 arrives as the same characters.
    engine::sendToJavaSide("caf\xc3\xa9 \xf0\x9f\x98\x80 \xff!");
    // The emoji arrives as a surrogate pair, and the byte 0xFF, which cannot occur in UTF-8,
    // becomes one U+FFFD without losing the character after it.
    EXPECT_EQ(jvm.drain(), (std::vector<std::u16string>{u"caf\u00e9 \U0001F600 \uFFFD!"}));
}

TEST_F(JavaSide, JavaTextEntersThroughTheNativeHandlerAndRunsOnTheNextFrame) {
    class Target : public engine::Layer {};
    engine::RefPtr<Target> target(new Target);
    // Gives up the reference that came with new, leaving the RefPtr to keep the target alive.
    target->release();
    std::vector<JavaBridge::Params> got;
    JavaBridge::addSelector(
        "AdSelectors", "onCloseReturn", [&](engine::Node*, const JavaBridge::Params& p) { got.push_back(p); },
        target.get());
    // UTF-16 from Java, with a character outside the BMP: the handler gets exact UTF-8.
    jvm.call("deliver", "(Ljava/lang/String;)V",
             jvm.str(u"{\"calling_method_name\":\"onCloseReturn\",\"calling_method_params\":{\"who\":"
                     u"\"Zo\u00eb \U0001F476\"}}"));
    // The selector has not run when deliver returns; the single step below runs it.
    EXPECT_TRUE(got.empty());
    run->host().step();
    ASSERT_EQ(got.size(), 1u);
    // U+1F476 must come out as these four bytes. Modified UTF-8 would give six, three for each
    // surrogate.
    EXPECT_EQ(got[0].at("who"), "Zo\xc3\xab \xf0\x9f\x91\xb6");

    testing::internal::CaptureStderr();
    jvm.call("deliver", "(Ljava/lang/String;)V", jvm.str(u"{\"calling_method_name\":"));
    jvm.call("deliver", "(Ljava/lang/String;)V", nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    // regex_match has to cover the whole output, so there is exactly one line: the cut-off JSON
    // reports an error and the null string adds nothing.
    EXPECT_TRUE(std::regex_match(err, std::regex("error: on line 1: [^\n]+\n"))) << err;
    run->host().step();
    EXPECT_EQ(got.size(), 1u);
}

TEST_F(JavaSide, ABannerReportAnsweredAtOnceIsHeard) {
    // The reply is set before the banner is requested, so it comes back while the request is still
    // being sent.
    jvm.call("answer", "(Ljava/lang/String;Ljava/lang/String;)V", jvm.str(u"loadAdMobBanner"),
             jvm.str(u"{\"calling_method_name\":\"returnFromBanner\",\"calling_method_params\":{\"bundleid\":"
                     u"\"100\"}}"));
    BannerScreen* screen = createScreen<BannerScreen>();
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(screen);
    run->stage()->startWith(scene);
    testing::internal::CaptureStderr();  // the JVM's JNI checks report misuse there
    screen->loadBannerAd(screen);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(
        jvm.drain(),
        (std::vector<std::u16string>{
            u16(R"({"calling_method_name":"loadAdMobBanner","calling_method_params":{"bundleid":"loadADMob"}})"),
            u16(R"({"calling_method_name":"hideAd"})")}));
    EXPECT_EQ(run->settings()->readInt("adData", 0), 100);
    EXPECT_TRUE(run->settings()->readBool("scaleY", false));
    screen->setSceneScale(screen);
    // The report's 100 is taken from the frame height of 1920 chosen in SetUp: 1 - 100/1920 is
    // about 0.948.
    EXPECT_NEAR(screen->getScaleY(), 1 - 100.0 / 1920, 1e-4);
}

TEST_F(JavaSide, AJavaExceptionIsLoggedAndTheNextMessageStillGoes) {
    testing::internal::CaptureStderr();  // the exception's stack trace
    JavaBridge::sendMessage("throwFromJava");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("IllegalStateException: from Java"),
              std::string::npos);
    // The bridge must have cleared the exception itself, or the next send would make its JNI calls
    // with one pending.
    EXPECT_FALSE(jvm.env->ExceptionCheck());
    JavaBridge::sendMessage("hideAd");
    EXPECT_EQ(jvm.drain(), (std::vector<std::u16string>{u16(R"({"calling_method_name":"throwFromJava"})"),
                                                        u16(R"({"calling_method_name":"hideAd"})")}));
    EXPECT_EQ(run->trace().count("log", {{"text", "java bridge: a Java exception during RecieveCppMessage"}}),
              1u);
}

#endif

}  // namespace
