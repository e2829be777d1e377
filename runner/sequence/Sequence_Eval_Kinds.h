#pragma once
// What each kind of track shows or plays, evaluated by EvaluateTracks for every evaluated track
// at every evaluation, also when the head did not move: a graphic track's sprite, the instances
// an instance track drives, one particle system per particle key path, the nested sequences a
// sequence track enters, a text track's effect switches, and the sounds, buses and effects of
// audio tracks. What a key made (instance, particle system, sound) is found again by its path on
// the evaluation stack in the instance's maps.
//
// Threads: main thread only.

#include <cstdint>
#include <vector>

#include "runner/sequence/Sequence_Eval.h"

namespace sequence {

// --- Before the node's transform is built -------------------------------------------------------
// The graphic track's sprite at the head; its origin joins the node's when p_changed.
void EvaluateGraphicTrack(const EvalContext& p_context, CSequenceBaseTrack* p_track, TrackEvalNode* p_node,
                          bool p_changed);
// A sequence track's first pass: the nested sequences it enters give the node their origins
// when p_changed.
void EvaluateSequenceTrackOrigins(const EvalContext& p_context, CSequenceBaseTrack* p_track,
                                  TrackEvalNode* p_node, bool p_changed);

// --- After it, with the track's world transform -------------------------------------------------
// A sequence track's second pass: every nested sequence it enters is evaluated under the node.
void EvaluateSequenceTrack(const EvalContext& p_context, CSequenceBaseTrack* p_track, TrackEvalNode* p_node,
                           const Matrix44& p_world, bool p_changed);
void EvaluateInstanceTrack(const EvalContext& p_context, CSequenceBaseTrack* p_track, TrackEvalNode* p_node,
                           const Matrix44& p_world);
void EvaluateParticleTrack(const EvalContext& p_context, CSequenceBaseTrack* p_track, TrackEvalNode* p_node,
                           const Matrix44& p_world);
void EvaluateTextTrack(const EvalContext& p_context, CSequenceBaseTrack* p_track, TrackEvalNode* p_node);
void EvaluateAudioTrack(const EvalContext& p_context, CSequenceBaseTrack* p_track, TrackEvalNode* p_node,
                        const Matrix44& p_world);

// --- Audio effects ------------------------------------------------------------------------------
// The audio-effect sub-track p_sub of audio track p_track applied at p_head: the bus's parameters
// (the bus kind) or its effect's (made and put in the bus's first free slot on first use).
void ApplyAudioEffectParameter(CSequenceBaseTrack* p_track, CSequenceBaseTrack* p_sub, float p_head,
                               float p_length);
// Channel p_channel of an audio-effect track read from its baked points at p_position, with the
// default, range and whole-number rule of the parameter it drives.
[[nodiscard]] bool ReadAudioEffectChannel(CSequenceBaseTrack* p_track, int32_t p_channel, float p_position,
                                          const std::vector<BakedPoint>& p_points, float* out_value);

// --- Frame and nested sequences -----------------------------------------------------------------
// How many frames of p_frames pass in one frame of p_played.
[[nodiscard]] double FrameSequenceRatio(const CSequence* p_frames, const CSequence* p_played, double p_fps);
// p_position kept inside p_target by its loop mode; a reflection in ping-pong sets *r_direction
// to -1, an unreflected position to +1 (null: no direction wanted).
[[nodiscard]] float WrapIntoSequence(const CSequence* p_target, float p_position, float* r_direction);
// The image index of the keyframe of p_frames' frames track that holds p_position, or -1.
[[nodiscard]] float FrameOfFrameSequence(const CSequence* p_frames, float p_position);

}  // namespace sequence
