#pragma once
// Drawing an opaque picture without blending: the post-processing pass over the window, the
// dive's graded ocean copy and the island's ocean surface laid over its view are opaque wherever
// they land, so at full draw alpha blending gives each pixel the picture's own colour and alpha
// all the same, and without it the software rasteriser fills them about three times faster.
//
// Threads: main thread only, like all game code.

namespace game {

// While it lives, blending is off when it was on and the draw alpha is full; it is turned back
// on as the scope goes. Only for draws whose every drawn texel is opaque.
class OpaqueDrawScope {
 public:
  OpaqueDrawScope();
  ~OpaqueDrawScope();
  OpaqueDrawScope(const OpaqueDrawScope&) = delete;
  OpaqueDrawScope& operator=(const OpaqueDrawScope&) = delete;

 private:
  bool m_unblended;
};

}  // namespace game
