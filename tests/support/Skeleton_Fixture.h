#pragma once
// Skeleton texts the skeleton tests read: an atlas of one 64 x 64 page, and a skeleton JSON
// text with a three-bone arm under a root, a weighted mesh, two skins (one with a linked mesh),
// a two-bone IK chain, a clipping polygon, a bounding box, an event timeline and two animations.

namespace skeleton_fixture {

inline constexpr const char* kAtlas = R"(
arm.png
	size: 64, 64
	format: RGBA8888
	filter: Linear, Linear
	pma: false
upper
	bounds: 0, 0, 32, 8
lower
	bounds: 0, 8, 32, 8
hand
	bounds: 32, 0, 16, 16
	offsets: 2, 2, 20, 20
skin
	bounds: 0, 32, 32, 32
red
	bounds: 32, 32, 16, 16
)";

// Bones: root at the origin, upper (length 50) turned by the animations, lower at 50 along
// upper, hand at 40 along lower; the ik bones and target beside them. The "wave" animation turns
// upper from 0 to 90 degrees over 1 second, fires "step" at 0.5 s and shows "red" at 0.75 s.
inline constexpr const char* kSkeleton = R"({
"skeleton": { "hash": "fixture", "spine": "4.0.00", "x": -10, "y": -10, "width": 120, "height": 40 },
"bones": [
  { "name": "root" },
  { "name": "upper", "parent": "root", "length": 50 },
  { "name": "lower", "parent": "upper", "x": 50, "length": 40 },
  { "name": "hand", "parent": "lower", "x": 40, "transform": "noRotationOrReflection" },
  { "name": "thigh", "parent": "root", "y": 100, "length": 30 },
  { "name": "shin", "parent": "thigh", "x": 30, "length": 30 },
  { "name": "foot_target", "parent": "root", "x": 40, "y": 100 }
],
"slots": [
  { "name": "upper", "bone": "upper", "attachment": "upper" },
  { "name": "lower", "bone": "lower", "attachment": "lower", "color": "ff8040c0", "blend": "additive" },
  { "name": "hand", "bone": "hand", "attachment": "hand", "dark": "102030" },
  { "name": "clip", "bone": "root", "attachment": "clip" },
  { "name": "body", "bone": "root", "attachment": "body" },
  { "name": "box", "bone": "root", "attachment": "box" }
],
"ik": [
  { "name": "leg", "bones": [ "thigh", "shin" ], "target": "foot_target", "bendPositive": false }
],
"skins": [
  { "name": "default", "attachments": {
    "upper": { "upper": { "x": 25, "width": 50, "height": 8 }, "red": { "x": 25, "width": 50, "height": 8 } },
    "lower": { "lower": { "x": 20, "width": 40, "height": 8 } },
    "hand": { "hand": { "width": 20, "height": 20 } },
    "clip": { "clip": { "type": "clipping", "end": "body", "vertexCount": 4,
                        "vertices": [ 0, -20, 100, -20, 100, 20, 0, 20 ] } },
    "body": { "body": { "type": "mesh", "path": "skin", "width": 32, "height": 32,
                        "uvs": [ 0, 1, 1, 1, 1, 0, 0, 0 ],
                        "triangles": [ 0, 1, 2, 2, 3, 0 ],
                        "vertices": [ 1, 1, 0, 0, 1,
                                      1, 1, 10, 0, 1,
                                      2, 1, 10, 10, 0.5, 2, -40, 10, 0.5,
                                      1, 0, 0, 10, 1 ],
                        "hull": 4 } },
    "box": { "box": { "type": "boundingbox", "vertexCount": 4, "vertices": [ 0, -5, 90, -5, 90, 5, 0, 5 ] } }
  } },
  { "name": "red", "attachments": {
    "upper": { "upper": { "name": "red", "x": 25, "width": 50, "height": 8 } },
    "body": { "body": { "type": "linkedmesh", "path": "red", "skin": "default", "parent": "body",
                        "width": 16, "height": 16 } }
  } }
],
"events": { "step": { "int": 3, "float": 0.5, "string": "left" }, "quiet": { } },
"animations": {
  "wave": {
    "bones": { "upper": { "rotate": [ { "time": 0 }, { "time": 1, "value": 90 } ] } },
    "slots": { "upper": { "attachment": [ { "time": 0.75, "name": "red" } ] } },
    "events": [ { "time": 0.5, "name": "step" }, { "time": 0.9, "name": "quiet" } ]
  },
  "bend": {
    "bones": {
      "lower": { "rotate": [ { "time": 0, "value": 0, "curve": "stepped" }, { "time": 0.5, "value": 45 } ],
                 "translate": [ { "time": 0, "x": 0, "y": 0, "curve": [ 0.25, 0, 0.75, 0, 0.25, 0, 0.75,
                     10 ] },
                                { "time": 1, "x": 10, "y": 10 } ] }
    },
    "slots": { "lower": { "rgba": [ { "time": 0, "color": "ffffffff" }, { "time": 1, "color":
        "00000000" } ] } },
    "deform": { "default": { "body": { "body": [ { "time": 0 },
        { "time": 1, "offset": 2, "vertices": [ 5, 0 ] } ] } } },
    "drawOrder": [ { "time": 0.5, "offsets": [ { "slot": "upper", "offset": 2 } ] } ]
  }
}
})";

}  // namespace skeleton_fixture
