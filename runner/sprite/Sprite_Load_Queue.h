#pragma once
// The queue of sprite_add_ext loads, held by the sprites' owner (sprite code only): each request
// names the slot that waits for its image, the decode runs on a job thread, and the main thread
// builds the sprite from the result once a frame (Sprite_UpdateLoads).
//
// Invariants: the request list is the main thread's alone. A decode job touches nothing but its
// own copy of the file's bytes and the mailbox, where it leaves its result under the mailbox's
// lock by request key; the jobs share the mailbox, so an owner freed first leaves them somewhere
// harmless to write into. A result whose request was cancelled or dropped meanwhile is discarded.
//
// Threads: main thread, except the decode jobs (see above).

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runner/graphics/Graphics.h"

namespace sprite {

// What a decode job leaves: the image's pixels and the frames' trimmed entries, or why not.
struct DecodedStrip {
  bool ok = false;
  bool unknown_format = false;           // no decoder reads the file: a failure without a word
  const char* failed_decoder = nullptr;  // the decoder that could not decode it ("PNG", ...)
  bool load_failed = false;              // the download brought nothing to decode
  std::string error;
  std::vector<uint32_t> pixels;  // R, G, B, A bytes, red lowest; rows top to bottom
  int32_t width = 0;
  int32_t height = 0;
  std::vector<graphics::TPageEntry> entries;       // one per frame; texture_page -1 until built
  float left = 0, right = 0, top = 0, bottom = 0;  // union of the frames' opaque pixels
};

struct SpriteLoadMailbox {
  std::mutex lock;
  std::map<int32_t, DecodedStrip> results;  // by request key
};

struct SpriteLoadRequest {
  int32_t key = 0;
  int32_t slot = -1;
  std::string name;  // as the script gave it, for the event
  int32_t frames = 1;
  int32_t x_origin = 0;
  int32_t y_origin = 0;
  bool cancelled = false;
  double http_status = 0;  // the download's, or none for a file
  bool skeleton = false;   // a ".json" skeleton, read and built on the main thread at the update
};

struct SpriteLoadQueue {
  std::vector<SpriteLoadRequest> requests;
  std::shared_ptr<SpriteLoadMailbox> mailbox = std::make_shared<SpriteLoadMailbox>();
  int32_t next_key = 0;  // restarts at 0 after the largest key
};

// The sprites' owner's queue (Sprite_Main.cpp).
[[nodiscard]] SpriteLoadQueue& LoadQueue();

}  // namespace sprite
