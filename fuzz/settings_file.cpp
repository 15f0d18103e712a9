// A settings file's bytes: opened as the stored settings (checked, moved aside when bad), read,
// written and committed.
#include <filesystem>

#include "engine/core/settings.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::run();
    std::string dir = engine::Files::instance()->dataFolder() + "fuzz-settings/";
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);  // the last input's file, its companions and the moved-aside copies
    std::filesystem::create_directories(dir, ec);
    std::string path = dir + "settings.db";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    {
        engine::Settings s;
        s.open(path);
        s.readBool("touchState", true);
        s.readInt("totalCoins", 20);
        s.readFloat("volume", 1);
        s.readString("rulesMetaResponce", "NULL");
        s.hasKey("scene_0");
        s.writeInt("totalCoins", 21);
        s.writeString("adImagePath", "NULL");
        s.commit();
        s.readInt("totalCoins", 20);
    }
    fuzzing::settle();
    return 0;
}
