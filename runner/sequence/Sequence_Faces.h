#pragma once
// The struct faces of the engine's objects: which face each track kind, key type and object
// wears (class and prototype names, native properties).
//
// Threads: main thread only.

#include "runner/sequence/Sequence_Keys.h"

namespace sequence {

void InstallKeyFace(script::VVObjectBase* p_key, TrackType p_type);
void InstallTrackFace(script::VVObjectBase* p_track, TrackType p_type);
void InstallKeyframeFace(script::VVObjectBase* p_keyframe);
void InstallSequenceFace(script::VVObjectBase* p_sequence);
void InstallSequenceInstanceFace(script::VVObjectBase* p_instance);
void InstallEvalNodeFace(script::VVObjectBase* p_node);
// The getter and setter of a store's own "keyframes" member (bound to the store).
void GetStoreKeyframes(script::RValue& r_result, script::VVObjectBase* p_self, script::VVObjectBase*, int,
                       script::RValue* p_args);
void SetStoreKeyframes(script::RValue& r_result, script::VVObjectBase* p_self, script::VVObjectBase*, int,
                       script::RValue* p_args);
void InstallCurveFace(script::VVObjectBase* p_curve);
void InstallChannelFace(script::VVObjectBase* p_channel);
void InstallPointFace(script::VVObjectBase* p_point);

}  // namespace sequence
