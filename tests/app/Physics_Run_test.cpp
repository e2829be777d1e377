// Physics in the real runner (a runner carrying the physics test game, Physics_Game_Main.cpp) on a
// wad-built file: a room with a physics world where a ball falls onto a floor, the Collision
// events with their contact values, and the world's debug view on the screenshot.

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/Runner_Process.h"
#include "tests/app/Shot_Colours.h"
#include "tests/support/Temp_Folder.h"
#include "tests/support/Test_Paths.h"
#include "tools/wad/Wad_Assets.h"
#include "tools/wad/Wad_File.h"
#include "tools/wad/Wad_Header.h"
#include "tools/wad/Wad_Layers.h"
#include "tools/wad/Wad_Sprites.h"
#include "tools/wad/Wad_Textures.h"

namespace app {
namespace {

using testing_support::RunnerRun;

constexpr int32_t kPhysicsRoomSpeed = 60;

constexpr int32_t kDot = 4;  // the particles' sprite: white, kDot pixels a side, its origin the centre

// o_ball at (160, 100) falls in a world of 10 pixels a metre onto o_floor, a 200 x 32 box whose
// top is at y 184; o_debug makes four particles and draws the world and two of them.
wad::WadFile PhysicsGame() {
  wad::WadWriter writer;
  std::string error;
  std::optional<wad::TexturePageDesc> page =
      wad::TexturePageFromPixels(std::vector<uint32_t>(kDot * kDot, 0xFFFFFFFFu), kDot, kDot, &error);
  if (!page) {
    wad::WadFile failed;
    failed.error = error;
    return failed;
  }
  wad::TexturePageEntryDesc entry = wad::WholePageEntry(*page, 0);
  entry.at = writer.NewLabel();
  wad::SpriteDesc dot;
  dot.name = "spr_dot";
  dot.width = dot.height = kDot;
  dot.x_origin = dot.y_origin = kDot / 2;
  dot.frames = {entry.at};
  wad::AddSprites(writer, {dot});
  wad::AddTexturePages(writer, {*page});
  wad::AddTexturePageEntries(writer, {entry});
  wad::Gen8Desc general;
  general.project_name = "Physics";
  general.display_name = "Physics";
  general.room_order = {0};
  general.game_speed = kPhysicsRoomSpeed;
  wad::AddGeneralSettings(writer, general);
  wad::AddOptions(writer, wad::OptionsDesc{});
  wad::AddCode(writer, {{"tsl_Object_o_ball_Create_0", {}, std::nullopt},
                        {"tsl_Object_o_floor_Create_0", {}, std::nullopt},
                        {"tsl_Object_o_ball_Collision_1", {}, std::nullopt},
                        {"tsl_Object_o_floor_Collision_0", {}, std::nullopt},
                        {"tsl_Object_o_debug_Draw_0", {}, std::nullopt},
                        {"tsl_Object_o_debug_Create_0", {}, std::nullopt}});
  wad::ObjectDesc ball;
  ball.name = "o_ball";
  ball.events = {{world::EventKind::Create, 0, 0}, {world::EventKind::Collision, 1, 2}};
  wad::ObjectDesc floor;
  floor.name = "o_floor";
  floor.events = {{world::EventKind::Create, 0, 1}, {world::EventKind::Collision, 0, 3}};
  wad::ObjectDesc debug;
  debug.name = "o_debug";
  debug.events = {{world::EventKind::Create, 0, 5}, {world::EventKind::Draw, 0, 4}};
  wad::AddObjects(writer, {ball, floor, debug});
  wad::RoomDesc room;
  room.name = "rm_fall";
  room.width = 320;
  room.height = 240;
  room.speed = kPhysicsRoomSpeed;
  room.physics = true;
  room.gravity_y = 10;
  room.pixels_to_metres = 0.1f;
  const int32_t places[3][2] = {{160, 100}, {160, 200}, {0, 0}};
  for (int32_t i = 0; i < 3; ++i) {
    wad::RoomInstanceDesc instance;
    instance.object = i;
    instance.id = 100001 + i;
    instance.x = places[i][0];
    instance.y = places[i][1];
    room.instances.push_back(instance);
    room.creation_order.push_back(instance.id);
  }
  // The instances' layer over a black background that clears each frame.
  wad::LayerDesc instances;
  instances.name = "Instances";
  instances.id = 1;
  instances.instances = room.creation_order;
  wad::LayerDesc background;
  background.name = "Background";
  background.id = 2;
  background.depth = 100;
  background.type = int32_t(wad::LayerDescType::kBackground);
  background.background.blend = 0xFF000000u;
  room.layers = {instances, background};
  wad::AddRooms(writer, {room});
  writer.AddStringTable();
  return writer.Finish();
}

struct Contact {
  std::string who;
  double points = 0, x = 0, y = 0, nx = 0, ny = 0, instance_y = 0;
};

std::vector<Contact> Contacts(const std::string& p_output) {
  std::vector<Contact> contacts;
  std::istringstream lines(p_output);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.starts_with("contact ")) continue;
    std::istringstream words(line.substr(8));
    Contact contact;
    std::string word;
    words >> contact.who >> word >> contact.points >> word >> contact.x >> contact.y >> word >> contact.nx >>
        contact.ny >> word >> contact.instance_y;
    contacts.push_back(contact);
  }
  return contacts;
}

// The physics game written into the folder: its path, "" after a failure.
std::string WriteGame(const ::testing_support::TempFolder& p_temp) {
  const wad::WadFile file = PhysicsGame();
  EXPECT_TRUE(file.Ok()) << file.error;
  const std::string path = p_temp.Root() + "/data.win";
  return file.Ok() && wad::WriteFileBytes(path, file.bytes) ? path : "";
}

TEST(PhysicsRunTest, ABallFallsOntoTheFloorWithItsContactsAndTheDebugViewIsDrawn) {
  ::testing_support::TempFolder temp;
  const std::string path = WriteGame(temp);
  ASSERT_FALSE(path.empty());
  const std::string shot = temp.Root() + "/shot.png";
  const RunnerRun run = testing_support::RunProgram(
      test_paths::kPhysicsGame, {"-game", path, "-frames", "120", "-virtualclock", "-screenshot", shot},
      temp.Root() + "/output.txt",
      {"XDG_DATA_HOME=" + temp.Root(), "SDL_VIDEODRIVER=offscreen", "GALLIUM_DRIVER=llvmpipe",
       "RUNNER_WINDOW=sdl"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
  const std::vector<Contact> contacts = Contacts(run.output);
  ASSERT_GE(contacts.size(), 20u) << "the ball rests on the floor for the last frames\n" << run.output;
  // Each frame of contact: both events, with one shared point on the floor's top and normals from
  // each towards the other.
  const Contact& first = contacts[contacts.size() - 2];
  const Contact& second = contacts.back();
  ASSERT_NE(first.who, second.who);
  const Contact& ball = first.who == "ball" ? first : second;
  const Contact& floor = first.who == "floor" ? first : second;
  EXPECT_EQ(ball.points, 1);
  EXPECT_EQ(floor.points, 1);
  EXPECT_NEAR(ball.x, 160, 0.5);
  EXPECT_NEAR(ball.y, 184, 1.0);
  EXPECT_NEAR(ball.ny, 1, 1e-3) << "from the ball down to the floor";
  EXPECT_NEAR(floor.ny, -1, 1e-3);
  EXPECT_NEAR(ball.instance_y, 168, 1.0) << "the ball rests a radius above the floor's top";

  const std::string bytes = temp.Read("shot.png");
  const graphics::DecodedImage image = testing_support::DecodeShot(bytes);
  ASSERT_GT(image.width, 0);
  // The room is drawn over the whole window: a room pixel is k window pixels a side.
  const int k = int(image.width) / 320;
  ASSERT_EQ(int(image.height), 240 * k);
  auto box = [&](int p_x0, int p_y0, int p_x1, int p_y1, const testing_support::PixelTest& p_test) {
    return testing_support::CountInPixelBox(image, p_x0 * k, p_y0 * k, p_x1 * k, p_y1 * k, p_test) / (k * k);
  };
  // Box2D draws static shapes green and sleeping dynamic ones grey (the ball is at rest by now);
  // the rest of the room is the black background.
  auto green = [](int r, int g, int b) { return g > 100 && g > r + 40 && g > b + 40; };
  auto grey = [](int r, int g, int b) { return r > 100 && std::abs(r - g) < 8 && std::abs(g - b) < 8; };
  EXPECT_GT(box(60, 184, 260, 216, green), 2000) << "the floor";
  EXPECT_EQ(box(0, 0, 320, 140, green), 0);
  EXPECT_GT(box(144, 152, 176, 184, grey), 300) << "the ball";
  EXPECT_EQ(box(0, 0, 320, 140, grey), 0) << "no trace of its fall";
  // The particles drawn in their own colour with the dot, as selected by their flags and category.
  auto red = [](int r, int g, int b) { return r > 200 && g < 60 && b < 60; };
  const int32_t dot = kDot * kDot;
  EXPECT_EQ(box(36, 36, 44, 44, red), dot) << "a wall particle of category 1";
  EXPECT_EQ(box(190, 168, 210, 186, red), dot)
      << "a particle without flags, drawn whatever the mask, on the floor";
  EXPECT_EQ(box(276, 36, 284, 44, red), 0) << "a wall particle of category 2";
  EXPECT_EQ(box(90, 168, 110, 186, red), 0) << "a viscous particle, not in the mask";
  EXPECT_EQ(box(0, 0, 320, 140, red), dot) << "nothing else where the walls are";
}

// The world's update is measured as its own block of the profile, once a frame.
TEST(PhysicsRunTest, TheProfileMeasuresTheWorldsUpdateEachFrame) {
  ::testing_support::TempFolder temp;
  const std::string path = WriteGame(temp);
  ASSERT_FALSE(path.empty());
  const RunnerRun run =
      testing_support::RunProgram(test_paths::kPhysicsGame,
                                  {"-game", path, "-headless", "-frames", "4", "-virtualclock",
                                   "-profiledump", temp.Root() + "/profile.txt", "0"},
                                  temp.Root() + "/output.txt", {"XDG_DATA_HOME=" + temp.Root()});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const std::string report = temp.Read("profile.txt");
  const size_t at = report.find("[PhysicsWorldUpdate]");
  ASSERT_NE(at, std::string::npos) << report;
  const std::string line = report.substr(at, report.find('\n', at) - at);
  EXPECT_EQ(std::stod(line.substr(line.find_last_of(' ') + 1)), 1.0) << line;  // calls a frame
}

}  // namespace
}  // namespace app
