// The Android side of the Java bridge: JNI glue between the game and the app's Java class
// com.lumora.Quillonbergstead.AndroidNDKHelper.
//
// Loading this library (System.load / loadLibrary) makes the class's static RecieveCppMessage(String)
// the game's Java side: every envelope the bridge sends goes there. The class's native
// CPPNativeCallHandler(String) hands incoming text to the bridge's one entry. The activity calls it
// on the game's thread (it queues its replies onto the GL thread), where everything of the game runs.
//
// Java strings are UTF-16; the game's text is UTF-8. Both directions convert exactly (JNI's own
// "modified UTF-8" differs from UTF-8 for characters outside the BMP and for NUL).
#include <jni.h>

#include <string>

#include "engine/core/log.h"
#include "engine/platform/application.h"

namespace {

constexpr const char* kHelperClass = "com/lumora/Quillonbergstead/AndroidNDKHelper";
constexpr const char* kReceiveName = "RecieveCppMessage";
constexpr const char* kReceiveSignature = "(Ljava/lang/String;)V";

JavaVM* g_vm = nullptr;
jclass g_helper = nullptr;  // a global reference
jmethodID g_receive = nullptr;

// The calling thread's environment, attaching the thread when the VM does not know it yet.
JNIEnv* currentEnv() {
    if (!g_vm) return nullptr;
    JNIEnv* env = nullptr;
    jint got = g_vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    if (got == JNI_EDETACHED && g_vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK)
        return nullptr;
    return (got == JNI_OK || got == JNI_EDETACHED) ? env : nullptr;
}

// Clears a pending Java exception (printing its stack trace to stderr); true when there was one.
bool dropException(JNIEnv* env, const char* during) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionDescribe();
    env->ExceptionClear();
    engine::log("java bridge: a Java exception during %s", during);
    return true;
}

// Finds the helper class and its receiving method once; retried on the next message after a failure.
bool findHelper(JNIEnv* env) {
    if (g_receive) return true;
    jclass local = env->FindClass(kHelperClass);
    if (!local || dropException(env, "the class lookup")) {
        engine::log("java bridge: no class %s", kHelperClass);
        return false;
    }
    jmethodID m = env->GetStaticMethodID(local, kReceiveName, kReceiveSignature);
    if (!m || dropException(env, "the method lookup")) {
        engine::log("java bridge: no static %s%s in %s", kReceiveName, kReceiveSignature, kHelperClass);
        env->DeleteLocalRef(local);
        return false;
    }
    g_helper = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    g_receive = m;
    return true;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string toUtf8(const jchar* s, jsize n) {
    std::string out;
    out.reserve(size_t(n));
    for (jsize i = 0; i < n; ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
}

// UTF-8 to UTF-16; a byte that does not start a well-formed sequence becomes U+FFFD.
std::u16string toUtf16(const std::string& s) {
    std::u16string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
        char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        bool ok = extra >= 0 && i + size_t(extra) < s.size();
        for (int k = 1; ok && k <= extra; ++k) {
            unsigned char t = static_cast<unsigned char>(s[i + size_t(k)]);
            ok = (t & 0xC0) == 0x80;
            c = (c << 6) | (t & 0x3F);
        }
        static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        ok = ok && c >= kMin[extra] && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
        if (!ok) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            out += char16_t(0xD800 + ((c - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += char16_t(c);
        }
        i += size_t(extra) + 1;
    }
    return out;
}

// The game's Java side: one envelope to RecieveCppMessage.
void sendToJava(const std::string& json) {
    JNIEnv* env = currentEnv();
    if (!env) {
        engine::log("java bridge: no Java environment, message dropped");
        return;
    }
    if (!findHelper(env)) return;
    std::u16string text = toUtf16(json);
    jstring s = env->NewString(reinterpret_cast<const jchar*>(text.data()), jsize(text.size()));
    if (!s || dropException(env, "making the message")) return;
    env->CallStaticVoidMethod(g_helper, g_receive, s);
    dropException(env, kReceiveName);
    env->DeleteLocalRef(s);
}

}  // namespace

extern "C" JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void*) {
    g_vm = vm;
    if (JNIEnv* env = currentEnv()) findHelper(env);
    engine::setJavaSide(&sendToJava);
    return JNI_VERSION_1_6;
}

extern "C" JNIEXPORT void JNICALL
Java_com_lumora_Quillonbergstead_AndroidNDKHelper_CPPNativeCallHandler(JNIEnv* env, jclass, jstring json) {
    if (!json) {
        engine::log("java bridge: a null message from the Java side, dropped");
        return;
    }
    jsize n = env->GetStringLength(json);
    const jchar* chars = env->GetStringChars(json, nullptr);
    if (!chars) {
        dropException(env, "reading the message");
        return;
    }
    std::string text = toUtf8(chars, n);
    env->ReleaseStringChars(json, chars);
    engine::deliverBridgeMessage(text);
}
