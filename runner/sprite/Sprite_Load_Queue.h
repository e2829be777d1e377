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
// A ".json" skeleton's load runs in stages on the texture loads' job threads: a parse job reads
// the atlas and JSON texts and builds the skeleton data; then a read job per atlas page, and when
// the last read is in, a decode job per page; the main thread makes the page textures and the
// sprite once every decode is in. The stages' jobs touch only their `SkeletonLoad` record: each
// writes its own results before it lowers the pending count, the last one to lower it moves the
// state on (atomically), and the main thread reads a stage's results only once the state says
// that stage is over.
//
// Threads: main thread, except the decode jobs and the skeleton stages (see above).

#include <atomic>
#include <cstdint>
#include <functional>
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

class SkeletonSpriteData;

// The states of a skeleton load.
enum class SkeletonLoadState : int32_t {
  Reading = 0,      // the parse job reads and parses the texts
  DataReady = 2,    // the skeleton data is built: the page reads, started by the main thread, run
  DecodePages = 4,  // every page is read: the decodes run
  PagesReady = 6,   // every page is decoded: the main thread builds the sprite
  Failed = 13,      // a text did not read or the skeleton data did not build
};

struct SkeletonLoad {
  std::atomic<SkeletonLoadState> state{SkeletonLoadState::Reading};
  std::atomic<int32_t> pending{0};  // jobs of the stage still running
  // Set before the parse job starts: the mapped paths of the texts and the skeleton's folder.
  std::string atlas_path, json_path, folder;
  std::unique_ptr<SkeletonSpriteData> data;  // the parse job's
  std::string error;                         // why the texts did not read (empty: a file was gone)
  // One per atlas page: the mapped path (main thread, before the reads), the file's bytes (its
  // read job), the decoded image (its decode job; empty when the page has none).
  struct Page {
    std::string path;
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> pixels;
    int32_t width = 0;
    int32_t height = 0;
  };
  std::vector<Page> pages;
  bool page_reads_started = false;  // main thread only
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
  bool skeleton = false;   // a ".json" skeleton, loaded in the stages of `skeleton_load`
  std::shared_ptr<SkeletonLoad> skeleton_load;
};

struct SpriteLoadQueue {
  std::vector<SpriteLoadRequest> requests;
  std::shared_ptr<SpriteLoadMailbox> mailbox = std::make_shared<SpriteLoadMailbox>();
  int32_t next_key = 0;  // restarts at 0 after the largest key
};

// The sprites' owner's queue (Sprite_Main.cpp).
[[nodiscard]] SpriteLoadQueue& LoadQueue();

// Runs p_job on one of the texture loads' job threads, or at once when none takes it.
void RunLoadJob(std::function<void()> p_job);

// Starts a skeleton load's parse job for the ".json" file p_name (Sprite_Skeleton_Async.cpp).
[[nodiscard]] std::shared_ptr<SkeletonLoad> StartSkeletonLoad(const std::string& p_name);
// Moves a skeleton load on by what its jobs have done; true once it has ended, its sprite built
// into the request's slot and its event posted.
[[nodiscard]] bool StepSkeletonLoad(const SpriteLoadRequest& p_request);

}  // namespace sprite
