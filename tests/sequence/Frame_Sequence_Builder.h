#pragma once
// A sprite's frame sequence built in a test: one sprite-frames track whose keyframes stand at the
// given frames and lengths, showing the images 0, 1, 2 ... in that order. The sequence is kept
// in the object container, as the sprite loader keeps the ones it reads; the sequence owner must
// live while it is built.

#include <initializer_list>
#include <utility>

#include "runner/sequence/Sequence.h"

namespace sequence::testing_support {

inline CSequence* BuildFrameSequence(std::initializer_list<std::pair<float, float>> p_keys) {
  auto* frames = new CSequence();
  script::AddToObjectContainer(frames);
  CSequenceBaseTrack* track = CreateTrack(TrackType::SpriteFrames);
  frames->AddTrackAtHead(track);
  int32_t image = 0;
  for (auto [frame, length] : p_keys) {
    ChannelMap* channels = NewChannelMap();
    auto* key = new CSpriteFramesTrackKey();
    key->channel = 0;
    key->imageIndex = image++;
    channels->Insert(0, key);
    if (!track->GetKeyframeStore()->AddKeyframe(frame, length, false, false, channels))
      DeleteChannelMap(channels);
  }
  return frames;
}

}  // namespace sequence::testing_support
