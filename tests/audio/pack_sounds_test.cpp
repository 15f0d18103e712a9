// Every sound of the built greybox pack, decoded through SDL_mixer the way the game loads it.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const std::string kPack = QB_CONTENT_DIR;

// kind ("speech", "effect", "music") by pack path, as the generator listed them.
std::map<std::string, std::string> listedSounds() {
    std::map<std::string, std::string> sounds;
    std::ifstream f(kPack + "/sounds.txt");
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#') continue;
        size_t tab = line.find('\t');
        if (tab != std::string::npos) sounds[line.substr(tab + 1)] = line.substr(0, tab);
    }
    return sounds;
}

std::string ending(const std::string& path) {
    std::string e = fs::path(path).extension().string();
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return e;
}

std::string head(const std::string& path, size_t n) {
    std::ifstream f(path, std::ios::binary);
    std::string bytes(n, '\0');
    f.read(bytes.data(), std::streamsize(n));
    bytes.resize(size_t(f.gcount()));
    return bytes;
}

bool isMp3(const std::string& b) {
    if (b.rfind("ID3", 0) == 0) return true;
    return b.size() >= 2 && uint8_t(b[0]) == 0xFF && (uint8_t(b[1]) & 0xE0) == 0xE0;
}

bool isWav(const std::string& b) {
    return b.size() >= 12 && b.compare(0, 4, "RIFF") == 0 && b.compare(8, 4, "WAVE") == 0;
}

struct Range {
    double low, high;
};
const std::map<std::string, Range> kLengths = {
    {"speech", {0.3, 6.0}}, {"effect", {0.05, 3.0}}, {"music", {5.0, 120.0}}};

// The mixer opened on the silent driver, in a format the test reads back sample by sample.
struct PackSoundsTest : ::testing::Test {
    int rate = 0, channels = 0;
    Uint16 format = 0;
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
        Mix_Init(MIX_INIT_MP3);
        ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16SYS, 1, 1024), 0) << Mix_GetError();
        Mix_QuerySpec(&rate, &format, &channels);
        ASSERT_EQ(format, AUDIO_S16SYS);
    }
    void TearDown() override {
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
};

}  // namespace

// The list names exactly the sound files of the pack, and there are sounds of every kind.
TEST_F(PackSoundsTest, ListCoversEverySoundFile) {
    std::set<std::string> onDisk, listed;
    for (const auto& e : fs::recursive_directory_iterator(kPack)) {
        std::string rel = fs::relative(e.path(), kPack).generic_string();
        if (e.is_regular_file() && (ending(rel) == ".mp3" || ending(rel) == ".wav")) onDisk.insert(rel);
    }
    std::set<std::string> kinds;
    for (const auto& [path, kind] : listedSounds()) listed.insert(path), kinds.insert(kind);
    EXPECT_EQ(onDisk, listed);
    EXPECT_EQ(kinds, (std::set<std::string>{"effect", "music", "speech"}));
}

// Each file holds what its name says, decodes, lasts as long as its kind should and is not silent;
// the music starts and ends quiet, so its loop does not click.
TEST_F(PackSoundsTest, EverySoundDecodesToItsKindsLength) {
    const auto sounds = listedSounds();
    ASSERT_GT(sounds.size(), 50u);
    for (const auto& [path, kind] : sounds) {
        SCOPED_TRACE(path + " (" + kind + ")");
        const std::string full = kPack + "/" + path;
        const std::string bytes = head(full, 12);
        if (ending(path) == ".mp3") {
            EXPECT_TRUE(isMp3(bytes)) << "not MP3 data";
        } else {
            EXPECT_TRUE(isWav(bytes)) << "not WAV data";
        }
        Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromFile(full.c_str(), "rb"), 1);
        ASSERT_NE(chunk, nullptr) << Mix_GetError();
        const auto* samples = reinterpret_cast<const int16_t*>(chunk->abuf);
        const size_t count = chunk->alen / sizeof(int16_t);
        const double seconds = double(count) / (rate * channels);
        const Range range = kLengths.at(kind);
        EXPECT_GE(seconds, range.low);
        EXPECT_LE(seconds, range.high);
        int peak = 0;
        for (size_t i = 0; i < count; ++i) peak = std::max(peak, std::abs(int(samples[i])));
        EXPECT_GT(peak, 1000) << "silent";
        if (kind == "music" && count > 0) {
            EXPECT_LT(std::abs(int(samples[0])), 2000);
            EXPECT_LT(std::abs(int(samples[count - 1])), 2000);
        }
        Mix_FreeChunk(chunk);
    }
}
