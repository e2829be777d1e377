# 200 Skeleton2D chains of 50 Bone2D, each with a Polygon2D skinned to its first two bones and an
# AnimationTree blending two looping animations that rotate every bone (a Blend2 at 0.5), advanced
# by 1/60 s a frame, every chain's last bone's global transform read back so that the chain's
# transforms are computed: the mean processor time per bone and frame, in ns. "short" (after --)
# runs 10 frames instead of 600.
extends Node

const SKELETONS = 200
const BONES = 50
const WARM_UP = 4

func make_animation(name, amplitude, length):
	var animation = Animation.new()
	animation.length = length
	animation.loop = true
	for b in range(BONES):
		var track = animation.add_track(Animation.TYPE_VALUE)
		var path = "."
		for i in range(b + 1):
			path += "/b%d" % i
		animation.track_set_path(track, NodePath(path + ":rotation_degrees"))
		animation.track_set_interpolation_type(track, Animation.INTERPOLATION_LINEAR)
		animation.value_track_set_update_mode(track, Animation.UPDATE_CONTINUOUS)
		animation.track_insert_key(track, 0.0, 0.0)
		animation.track_insert_key(track, length / 3.0, amplitude)
		animation.track_insert_key(track, length * 2.0 / 3.0, -amplitude)
	return animation

func _ready():
	var frames = 600
	for argument in OS.get_cmdline_args():
		if argument == "short":
			frames = 10
	var wave = make_animation("wave", 10.0, 1.5)
	var sway = make_animation("sway", 5.0, 2.0)
	var trees = []
	var tips = []
	for s in range(SKELETONS):
		var skeleton = Skeleton2D.new()
		add_child(skeleton)
		var parent = skeleton
		var bones = []
		for b in range(BONES):
			var bone = Bone2D.new()
			bone.name = "b%d" % b
			bone.position = Vector2(10 if b > 0 else 0, 0)
			bone.default_length = 10
			parent.add_child(bone)
			bone.rest = bone.transform
			bones.append(bone)
			parent = bone
		var polygon = Polygon2D.new()
		skeleton.add_child(polygon)
		polygon.polygon = PoolVector2Array([Vector2(0, -5), Vector2(20, -5), Vector2(20, 5), Vector2(0, 5)])
		polygon.skeleton = polygon.get_path_to(skeleton)
		polygon.add_bone(skeleton.get_path_to(bones[0]), PoolRealArray([1, 0.5, 0.5, 1]))
		polygon.add_bone(skeleton.get_path_to(bones[1]), PoolRealArray([0, 0.5, 0.5, 0]))
		var player = AnimationPlayer.new()
		skeleton.add_child(player)
		player.root_node = player.get_path_to(skeleton)
		player.add_animation("wave", wave)
		player.add_animation("sway", sway)
		var root = AnimationNodeBlendTree.new()
		var a = AnimationNodeAnimation.new()
		a.animation = "wave"
		var b2 = AnimationNodeAnimation.new()
		b2.animation = "sway"
		var mix = AnimationNodeBlend2.new()
		root.add_node("wave", a)
		root.add_node("sway", b2)
		root.add_node("mix", mix)
		root.connect_node("mix", 0, "wave")
		root.connect_node("mix", 1, "sway")
		root.connect_node("output", 0, "mix")
		var tree = AnimationTree.new()
		skeleton.add_child(tree)
		tree.tree_root = root
		tree.anim_player = tree.get_path_to(player)
		tree.process_mode = AnimationTree.ANIMATION_PROCESS_MANUAL
		tree.active = true
		tree.set("parameters/mix/blend_amount", 0.5)
		tree.advance(float(s) / 60.0)
		trees.append(tree)
		tips.append(bones[BONES - 1])
	var sum = 0.0
	for f in range(WARM_UP):
		for i in range(SKELETONS):
			trees[i].advance(1.0 / 60.0)
			sum += tips[i].get_global_transform().origin.x
	var start = OS.get_ticks_usec()
	for f in range(frames):
		for i in range(SKELETONS):
			trees[i].advance(1.0 / 60.0)
			sum += tips[i].get_global_transform().origin.x
	var elapsed = OS.get_ticks_usec() - start
	print("skeletonbench godot ns per bone-frame %.2f over %d frames (checksum %d)" % [elapsed * 1000.0 / (frames * SKELETONS * BONES), frames, int(sum) % 1000])
	get_tree().quit()
