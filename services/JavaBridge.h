#pragma once
// The Java bridge: named JSON messages between the game and the app's Java activity.
//
// Outgoing: {"calling_method_name":NAME[,"calling_method_params":{...}]}, compact and ASCII-escaped,
// handed to the engine's Java side (engine::sendToJavaSide: the JNI glue's call of the static Java
// method RecieveCppMessage, or the desktop stand-in for the activity). Incoming text enters through
// receive(), the engine's bridge entry on every platform. Reply handlers are registered by group and
// name for a target screen and run on the next frame, only while that screen still exists.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/node.h"

namespace JavaBridge {

// The photo file in the writable folder: written by every photo's capture, read by the snapshot
// screen and by the Java side's gallery copy ("savePhoto").
inline constexpr const char* kPhotoFile = "GalleryImageName.png";

using Params = std::map<std::string, std::string>;
using Handler = std::function<void(engine::Node* target, const Params& params)>;

// The banner report's height is taken up to this share of the screen's height: a quarter. The
// tallest banner there is (an adaptive one, at most 15 % of the screen) fits with room to spare,
// and the story keeps at least three quarters of the screen; a larger report is no banner.
inline constexpr long kMaxBannerShareDivisor = 4;

// Sends a message; params may be empty (then no "calling_method_params"). An empty name is not sent.
void sendMessage(const std::string& name, const Params& params = {});
// Adds one handler; registering first removes every handler of that group (the game's rule).
void addSelector(const std::string& group, const std::string& name, Handler handler, engine::Node* target);
void removeSelectorsInGroup(const std::string& group);
// The one entry for incoming text (the JNI function and the desktop stand-in both call it).
void receive(const std::string& json);
// Makes receive() the engine's bridge entry for this run (the application object does it at
// creation; registering a handler does it too). The handlers are forgotten when the run ends.
void install();

// The envelope text for a message (what sendMessage hands to the Java side).
std::string envelope(const std::string& name, const Params& params);

}  // namespace JavaBridge
