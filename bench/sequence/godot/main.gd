# 1,000 sprites, each with an AnimationPlayer playing one looping 2-second animation of 8 value
# tracks (position, scale, rotation, offset, modulate, self modulate, frame, z index), 4 linear
# keys each, advanced by 1/60 s a frame: the mean processor time per track and frame, in ns.
# "short" (after --) runs 10 frames instead of 600.
extends Node

const INSTANCES = 1000
const TRACKS = 8
const WARM_UP = 4

func make_animation():
	var animation = Animation.new()
	animation.length = 2.0
	animation.loop = true
	var tracks = [
		["position", [Vector2(0, 0), Vector2(10, 1), Vector2(20, 2), Vector2(30, 3)]],
		["scale", [Vector2(1, 1), Vector2(2, 2), Vector2(3, 3), Vector2(4, 4)]],
		["rotation_degrees", [0.0, 10.0, 20.0, 30.0]],
		["offset", [Vector2(0, 0), Vector2(1, 1), Vector2(2, 2), Vector2(3, 3)]],
		["modulate", [Color(1, 0, 0), Color(0, 1, 0), Color(0, 0, 1), Color(1, 1, 1)]],
		["self_modulate", [Color(1, 1, 1), Color(0.5, 0.5, 0.5), Color(0.2, 0.2, 0.2), Color(1, 1, 1)]],
		["frame", [0, 10, 20, 30]],
		["z_index", [0, 1, 2, 3]],
	]
	for entry in tracks:
		var track = animation.add_track(Animation.TYPE_VALUE)
		animation.track_set_path(track, NodePath(".:" + entry[0]))
		animation.track_set_interpolation_type(track, Animation.INTERPOLATION_LINEAR)
		animation.value_track_set_update_mode(track, Animation.UPDATE_CONTINUOUS)
		for k in range(4):
			animation.track_insert_key(track, k * 0.5, entry[1][k])
	return animation

func _ready():
	var frames = 600
	for argument in OS.get_cmdline_args():
		if argument == "short":
			frames = 10
	var animation = make_animation()
	var players = []
	for i in range(INSTANCES):
		var sprite = Sprite.new()
		sprite.hframes = 64
		add_child(sprite)
		var player = AnimationPlayer.new()
		sprite.add_child(player)
		player.add_animation("play", animation)
		player.play("play")
		player.seek(float(i % 120) / 60.0, true)
		players.append(player)
	for f in range(WARM_UP):
		for player in players:
			player.advance(1.0 / 60.0)
	var start = OS.get_ticks_usec()
	for f in range(frames):
		for player in players:
			player.advance(1.0 / 60.0)
	var elapsed = OS.get_ticks_usec() - start
	print("sequencebench godot ns per track-step %.2f over %d frames" % [elapsed * 1000.0 / (frames * INSTANCES * TRACKS), frames])
	get_tree().quit()
